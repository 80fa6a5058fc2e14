// SPDX-License-Identifier: MIT
#include "text/markup_text.h"

#include <cmath>
#include <cstdint>

#include "text/text_pieces.h"

namespace {

constexpr char hex_digits[] = "0123456789abcdef";

void append_escape(std::string& out, unsigned code) {
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) {
        out += hex_digits[(code >> shift) & 0xfu];
    }
}

// Length of the valid UTF-8 sequence at text[i], 0 when it is not one.
std::size_t utf8_length(const std::string& text, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    std::size_t length;
    std::uint32_t code;
    // ASCII bytes have length 1. Continuation bytes 0x80 to 0xbf, 0xc0 and 0xc1 (which could only
    // start overlong two-byte forms) and 0xf5 to 0xff are rejected as leads.
    if (lead < 0x80) {
        return 1;
    } else if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
        code = lead & 0x1fu;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        code = lead & 0x0fu;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        code = lead & 0x07u;
    } else {
        return 0;
    }
    // A sequence cut off by the end of text is invalid, which also keeps the loop below inside the
    // string.
    if (i + length > text.size()) {
        return 0;
    }
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xc0u) != 0x80u) {
            return 0;
        }
        // Each continuation byte adds its low six bits: e2 82 ac gives 0x2, then 0x82, then
        // 0x20ac.
        code = (code << 6) | (byte(i + k) & 0x3fu);
    }
    // overlong forms, surrogates and code points past U+10FFFF are not valid
    const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
    if (overlong || (code >= 0xd800 && code <= 0xdfff) || code > 0x10ffff) {
        return 0;
    }
    return length;
}

}  // namespace

std::string json_string(const std::string& text) {
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const std::size_t length = utf8_length(text, i);
        // Each invalid byte becomes one U+FFFD and decoding restarts at the next byte, so a stray
        // byte followed by valid text loses only that byte.
        if (length == 0) {
            append_escape(out, 0xfffd);
            ++i;
            continue;
        }
        // Valid multi-byte characters are copied as raw UTF-8, not escaped.
        if (length > 1) {
            out.append(text, i, length);
            i += length;
            continue;
        }
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            // Escaping these means the output never contains </script> or <!-- literally, so it
            // can sit inside a script element.
            case '<':
            case '>':
            case '&':
                append_escape(out, c);
                break;
            default:
                if (c < 0x20 || c == 0x7f) {
                    append_escape(out, c);
                } else {
                    out += static_cast<char>(c);
                }
        }
        ++i;
    }
    out += '"';
    return out;
}

namespace {

// text with the five characters of markup syntax as references; apostrophe is the one for '\'',
// and with replace_controls the control bytes (not allowed in XML text) become '?'.
std::string markup_escaped(const std::string& text, const char* apostrophe, bool replace_controls) {
    std::string out;
    // Works byte by byte; UTF-8 sequences pass through unchanged because all their bytes are 0x80
    // or above.
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += apostrophe;
                break;
            default:
                out += replace_controls && static_cast<unsigned char>(c) < 0x20 ? '?' : c;
        }
    }
    return out;
}

}  // namespace

// HTML gets the numeric reference for the apostrophe, and tabs and line breaks stay as they are.
std::string html_text(const std::string& text) { return markup_escaped(text, "&#39;", false); }

std::string xml_text(const std::string& text) { return markup_escaped(text, "&apos;", true); }

std::string json_number(bool has_value, double value, int decimals) {
    // NaN and the infinities have no JSON form, so they are written as null, like absent values.
    if (!has_value || !std::isfinite(value)) {
        return "null";
    }
    return fixed(value, decimals);
}

// Follows the JSON number grammar: a leading zero must stand alone ("01" fails), a dot needs
// digits after it ("1." fails), an exponent needs digits ("1e" fails), and "-0.5e+3" passes. Empty
// text fails.
bool is_json_number(const std::string& text) {
    const auto digit = [&](std::size_t i) {
        return i < text.size() && text[i] >= '0' && text[i] <= '9';
    };
    std::size_t i = 0;
    if (i < text.size() && text[i] == '-') {
        ++i;
    }
    if (i < text.size() && text[i] == '0') {
        ++i;
    } else if (digit(i)) {
        while (digit(i)) {
            ++i;
        }
    } else {
        return false;
    }
    if (i < text.size() && text[i] == '.') {
        if (!digit(++i)) {
            return false;
        }
        while (digit(i)) {
            ++i;
        }
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
            ++i;
        }
        if (!digit(i)) {
            return false;
        }
        while (digit(i)) {
            ++i;
        }
    }
    return i == text.size();
}
