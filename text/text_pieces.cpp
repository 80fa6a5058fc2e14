// SPDX-License-Identifier: MIT
#include "text/text_pieces.h"

#include <charconv>

std::string fixed(double value, int decimals) {
    char text[400];  // room for the largest double written in full
    const auto written =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    return std::string(text, written.ptr);
}

std::string lower_case(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

std::string unique_stem(const std::string& base, std::set<std::string>& taken) {
    std::string stem = base;
    for (int k = 2; !taken.insert(lower_case(stem)).second; ++k) {
        stem = base + "-" + std::to_string(k);
    }
    return stem;
}

std::string file_name_part(const std::string& text) {
    std::string part;
    for (const char c : text) {
        const bool safe = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                          (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_';
        part += safe ? c : '_';
    }
    return part.empty() || part == "." || part == ".." ? "_" + part : part;
}
