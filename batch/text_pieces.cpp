// SPDX-License-Identifier: MIT
#include "batch/text_pieces.h"

#include <charconv>

// Always writes exactly decimals digits after the point, for example fixed(3.0, 2) gives "3.00".
std::string fixed(double value, int decimals) {
    char text[400];  // room for the largest double written in full
    const auto written =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    return std::string(text, written.ptr);
}

// Only the ASCII letters A to Z change; every other byte is kept whatever the locale.
std::string lower_case(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

// Collisions are checked on the lower-case form, and every stem returned is recorded in taken:
// with "abc" taken, "ABC" becomes "ABC-2", then "ABC-3".
std::string unique_stem(const std::string& base, std::set<std::string>& taken) {
    std::string stem = base;
    for (int k = 2; !taken.insert(lower_case(stem)).second; ++k) {
        stem = base + "-" + std::to_string(k);
    }
    return stem;
}
