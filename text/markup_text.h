// SPDX-License-Identifier: MIT
// Text inside markup: JSON strings safe inside a <script> element, HTML text, and numbers with
// the tables' digits as JSON.
#pragma once

#include <string>

// text as a JSON string with its quotes; '<', '>' and '&' are written as \u003c, \u003e and
// \u0026, so the value can never end the <script> element it is embedded in. Bytes that are
// not valid UTF-8 become U+FFFD.
std::string json_string(const std::string& text);
// text with '&', '<', '>', '"' and '\'' as character references.
std::string html_text(const std::string& text);
// text for XML (the SVG pictures): '&', '<', '>', '"' and '\'' as references ("&apos;" for the
// last), control bytes, which XML text cannot hold, as '?'.
std::string xml_text(const std::string& text);
// value with the given decimals as the tables write it; "null" when has_value is false.
std::string json_number(bool has_value, double value, int decimals);
// Whether text is a number as JSON writes it (-?int frac? exp?), nothing before or after.
bool is_json_number(const std::string& text);
