// SPDX-License-Identifier: MIT
#include "text/text_pieces.h"

#include <charconv>

std::string fixed(double value, int decimals) {
    // Fixed notation writes every digit, so 1e308 alone takes 309 digits before the point.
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
    // Names are compared lower-cased, so "A" and "a" collide; the later one gets base-2, then
    // base-3, until a free name is found, and that name is recorded in taken.
    for (int k = 2; !taken.insert(lower_case(stem)).second; ++k) {
        stem = base + "-" + std::to_string(k);
    }
    return stem;
}

std::string base_name(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string file_name_part(const std::string& text) {
    std::string part;
    for (const char c : text) {
        const bool safe = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                          (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_';
        part += safe ? c : '_';
    }
    // Empty text, "." and ".." get a leading '_' so that they cannot name the current or parent
    // directory; "q<b>" gives q_b_.
    return part.empty() || part == "." || part == ".." ? "_" + part : part;
}

std::string command_line(int argc, char** argv) {
    std::string line;
    for (int i = 0; i < argc; ++i) {
        const std::string word = argv[i];
        if (i > 0) {
            line += ' ';
        }
        // Words with no shell-special character are written bare. Others are single-quoted, with
        // each quote written as '\'' to close, escape and reopen, so it's becomes 'it'\''s'; an
        // empty word becomes ''.
        if (!word.empty() && word.find_first_of(" \t\n'\"\\$`;&|<>()*?") == std::string::npos) {
            line += word;
            continue;
        }
        line += '\'';
        for (const char c : word) {
            line += c == '\'' ? std::string("'\\''") : std::string(1, c);
        }
        line += '\'';
    }
    return line;
}
