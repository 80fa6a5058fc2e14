// SPDX-License-Identifier: MIT
#include "annotation/cif_values.h"

#include <algorithm>

#include "text/text_pieces.h"

namespace {

// These are the four characters that separate CIF tokens.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The characters allowed in a block name; a name with anything else, or an empty one, takes the
// stem.
bool is_name_character(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '-' || c == '_';
}

// Whether a value is one CIF 1.1 token as it stands: a quoted string that no inner quote
// ends early, a text field, or a bare word that starts with no character of the syntax.
bool is_one_token(const std::string& value) {
    if (value.empty()) {
        return false;
    }
    const char first = value.front();
    if (first == '\'' || first == '"') {
        // A quoted value may not hold a newline. Inside it, a quote ends the string only when a
        // blank follows, so "'it's'" passes and "'a' b'" fails.
        if (value.size() < 2 || value.back() != first || value.find('\n') != std::string::npos) {
            return false;
        }
        for (std::size_t k = 1; k + 1 < value.size(); ++k) {
            if (value[k] == first && is_blank(value[k + 1])) {
                return false;
            }
        }
        return true;
    }
    if (first == ';') {
        // A text field must end with "\n;" and hold no earlier "\n;". For example, ";abc\n;"
        // passes and a lone ";" fails.
        return value.size() >= 3 && value.compare(value.size() - 2, 2, "\n;") == 0 &&
               value.find("\n;") == value.size() - 2;
    }
    // A bare word starting with one of these would be read as a tag, a comment, a frame code or a
    // bracket.
    if (first == '_' || first == '#' || first == '$' || first == '[' || first == ']') {
        return false;
    }
    for (const char c : value) {
        if (is_blank(c)) {
            return false;
        }
    }
    // Seven characters are enough to hold "global_". Lowering the case also catches "DATA_x".
    const std::string word = lower_case(value.substr(0, 7));
    for (const char* reserved : {"data_", "save_", "loop_", "global_", "stop_"}) {
        if (word.rfind(reserved, 0) == 0) {
            return false;
        }
    }
    return true;
}

}  // namespace

void quote_loose_values(gemmi::cif::Document& document, const std::string& stem) {
    for (gemmi::cif::Block& block : document.blocks) {
        if (block.name.empty() ||
            !std::all_of(block.name.begin(), block.name.end(), is_name_character)) {
            block.name = stem;
        }
        for (gemmi::cif::Item& item : block.items) {
            // For a pair, only the value at index 1 is checked; the tag is left as written.
            if (item.type == gemmi::cif::ItemType::Pair && !is_one_token(item.pair[1])) {
                item.pair[1] = gemmi::cif::quote(item.pair[1]);
            } else if (item.type == gemmi::cif::ItemType::Loop) {
                // Every value of a loop is checked, the loop's tags are not.
                for (std::string& value : item.loop.values) {
                    if (!is_one_token(value)) {
                        value = gemmi::cif::quote(value);
                    }
                }
            }
        }
    }
}
