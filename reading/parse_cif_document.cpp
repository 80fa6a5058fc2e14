// SPDX-License-Identifier: MIT
#include "reading/parse_cif_document.h"

#include <cctype>
#include <stdexcept>
#include <utility>

namespace {

constexpr char msg_syntax[] = "CIF syntax error, line ";

// end marks the end of the text; data and save carry the name after their prefix; value is a bare,
// quoted or text-field value.
enum class Token_kind { end, data, loop, save, global, stop, tag, value };

struct Token {
    Token_kind kind = Token_kind::end;
    std::string text;  // the token as written; for data_ and save_ the name after the prefix
    int line = 0;
};

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Compares case-insensitively against a lower-case word, so "DATA_x" matches "data_". It checks
// only the prefix, not where the token ends.
bool starts_with_word(const std::string& text, std::size_t at, const char* word) {
    for (std::size_t k = 0; word[k] != '\0'; ++k) {
        if (at + k >= text.size() ||
            std::tolower(static_cast<unsigned char>(text[at + k])) != word[k]) {
            return false;
        }
    }
    return true;
}

// Splits a CIF text into tokens: whitespace and '#' comments separate them; a ';' in the
// first column opens a text field that ends at the next line starting with ';'.
class Cif_lexer {
  public:
    explicit Cif_lexer(const std::string& text) : text_(text) {}

    // The order of the checks decides the kind. A ';' at the start of a line opens a text field,
    // and a quote opens a quoted value. Otherwise the token runs to whitespace: data_ and save_
    // match as prefixes of any length, while loop_, global_ and stop_ must match exactly, so
    // "loop_x" is a plain value.
    Token next() {
        skip_blanks_and_comments();
        Token token;
        token.line = line_;
        // At the end of the text the token keeps kind end and carries the last line reached.
        if (position_ >= text_.size()) {
            return token;
        }
        const std::size_t start = position_;
        const char c = text_[position_];
        // A ';' anywhere other than the first column is just part of a bare value.
        if (c == ';' && (start == 0 || text_[start - 1] == '\n')) {
            token.kind = Token_kind::value;
            token.text = text_field();
            return token;
        }
        if (c == '\'' || c == '"') {
            token.kind = Token_kind::value;
            token.text = quoted(c);
            return token;
        }
        while (position_ < text_.size() && !is_blank(text_[position_])) {
            ++position_;
        }
        // A bare word stops only at whitespace, so "a#b" is one token rather than a value and a
        // comment.
        token.text = text_.substr(start, position_ - start);
        if (c == '_') {
            token.kind = Token_kind::tag;
        } else if (starts_with_word(text_, start, "data_")) {
            token.kind = Token_kind::data;
            // Cutting the five-character prefix leaves the block or frame name; a lone "save_"
            // leaves an empty name, which the parser reads as the end of a frame.
            token.text = token.text.substr(5);
        } else if (starts_with_word(text_, start, "save_")) {
            token.kind = Token_kind::save;
            token.text = token.text.substr(5);
        } else if (token.text.size() == 5 && starts_with_word(text_, start, "loop_")) {
            token.kind = Token_kind::loop;
        } else if (token.text.size() == 7 && starts_with_word(text_, start, "global_")) {
            token.kind = Token_kind::global;
        } else if (token.text.size() == 5 && starts_with_word(text_, start, "stop_")) {
            token.kind = Token_kind::stop;
        } else {
            token.kind = Token_kind::value;
        }
        return token;
    }

  private:
    // A '#' comment is skipped up to its newline, and that newline is counted on the next pass, so
    // line_ stays right.
    void skip_blanks_and_comments() {
        while (position_ < text_.size()) {
            const char c = text_[position_];
            if (c == '\n') {
                ++line_;
                ++position_;
            } else if (is_blank(c)) {
                ++position_;
            } else if (c == '#') {
                while (position_ < text_.size() && text_[position_] != '\n') {
                    ++position_;
                }
            } else {
                return;
            }
        }
    }

    // 'text' or "text": ends at the same quote followed by whitespace or the end.
    std::string quoted(char quote) {
        // A quote that is followed by a non-blank character does not close the value, so 'it's x'
        // is one value. The returned text keeps both quotes, and a quoted value may not cross a
        // newline.
        const std::size_t start = position_;
        for (std::size_t k = start + 1; k < text_.size(); ++k) {
            if (text_[k] == '\n') {
                break;
            }
            if (text_[k] == quote && (k + 1 == text_.size() || is_blank(text_[k + 1]))) {
                position_ = k + 1;
                return text_.substr(start, position_ - start);
            }
        }
        throw std::runtime_error(msg_syntax + std::to_string(line_) + ": unclosed quote");
    }

    // From the opening ';' through the ';' that starts a later line.
    std::string text_field() {
        // The returned text runs from the opening ';' through the closing one, newlines included.
        // line_ gains one for each newline crossed, so the following token's line stays right.
        const std::size_t start = position_;
        const int first_line = line_;
        for (std::size_t k = start + 1; k < text_.size(); ++k) {
            if (text_[k] != '\n') {
                continue;
            }
            ++line_;
            if (k + 1 < text_.size() && text_[k + 1] == ';') {
                position_ = k + 2;
                return text_.substr(start, position_ - start);
            }
        }
        throw std::runtime_error(msg_syntax + std::to_string(first_line) +
                                 ": text field without its closing ';'");
    }

    // Only a reference is held, so the text must outlive the lexer; parse_cif_document keeps both
    // in one call.
    const std::string& text_;
    std::size_t position_ = 0;
    int line_ = 1;
};

[[noreturn]] void syntax_error(const Token& token, const std::string& what) {
    throw std::runtime_error(msg_syntax + std::to_string(token.line) + ": " + what);
}

}  // namespace

// items is where tags and loops go (the block, or a save frame inside it), and block_items is the
// current block's own list. in_frame is set only when a filter is given, and tags met while it is
// set are dropped. Each branch of the loop leaves token holding the next unread token.
gemmi::cif::Document parse_cif_document(const std::string& text, const std::string& source_name,
                                        const Cif_tag_filter& keep_tag) {
    gemmi::cif::Document document;
    document.source = source_name;
    Cif_lexer lexer(text);
    std::vector<gemmi::cif::Item>* items = nullptr;  // of the current block, or of its frame
    std::vector<gemmi::cif::Item>* block_items = nullptr;
    bool in_frame = false;
    // Whether the values of a tag met now are stored.
    const auto kept = [&](const std::string& tag) {
        // With no filter every tag is kept. With a filter, tags inside save frames are always
        // dropped and any other tag is kept only when keep_tag accepts it.
        return keep_tag == nullptr || (!in_frame && keep_tag(tag));
    };
    Token token = lexer.next();
    while (token.kind != Token_kind::end) {
        switch (token.kind) {
            case Token_kind::data:
                document.blocks.emplace_back(token.text);
                items = block_items = &document.blocks.back().items;
                in_frame = false;
                token = lexer.next();
                break;
            case Token_kind::save:
                // A save_ before any data_ block is a syntax error.
                if (block_items == nullptr) {
                    syntax_error(token, "save frame outside a data block");
                }
                if (token.text.empty()) {
                    items = block_items;  // the frame ends
                    in_frame = false;
                } else if (keep_tag == nullptr) {
                    block_items->emplace_back(gemmi::cif::FrameArg{token.text});
                    items = &block_items->back().frame.items;
                } else {
                    in_frame = true;
                }
                token = lexer.next();
                break;
            case Token_kind::tag: {
                if (items == nullptr) {
                    syntax_error(token, "tag before the first data block");
                }
                // The very next token must be a value, so a tag followed by another tag or by
                // loop_ is an error.
                const Token value = lexer.next();
                if (value.kind != Token_kind::value) {
                    syntax_error(token, "tag " + token.text + " without a value");
                }
                if (kept(token.text)) {
                    items->emplace_back(token.text, value.text);
                    items->back().line_number = token.line;
                }
                token = lexer.next();
                break;
            }
            case Token_kind::loop: {
                if (items == nullptr) {
                    syntax_error(token, "loop before the first data block");
                }
                // column_kept records the keep decision for each tag in order, and values are then
                // dealt out to the columns in turn. For example, with tags _a, _b, _c, _b dropped,
                // and values 1 to 6, the kept values are 1 3 4 6 and column ends back at 0.
                gemmi::cif::Item item{gemmi::cif::LoopArg{}};
                item.line_number = token.line;
                std::vector<bool> column_kept;
                token = lexer.next();
                while (token.kind == Token_kind::tag) {
                    column_kept.push_back(kept(token.text));
                    if (column_kept.back()) {
                        item.loop.tags.push_back(std::move(token.text));
                    }
                    token = lexer.next();
                }
                std::size_t column = 0;  // of the next value
                while (token.kind == Token_kind::value) {
                    if (column < column_kept.size() && column_kept[column]) {
                        item.loop.values.push_back(std::move(token.text));
                    }
                    // Wraps to the first column after the last one, so column is 0 exactly when
                    // the values so far fill whole rows.
                    column = column + 1 == column_kept.size() ? 0 : column + 1;
                    token = lexer.next();
                }
                // This is checked after the values are read, so the error carries the line of the
                // token that ended the loop.
                if (column_kept.empty()) {
                    syntax_error(token, "loop without tags");
                }
                // For example, two tags with three values leave column at 1.
                if (column != 0) {
                    syntax_error(token, "loop values do not fill its rows");
                }
                // A loop whose columns were all filtered out is left out entirely.
                if (!item.loop.tags.empty()) {
                    items->push_back(std::move(item));
                }
                // No further read is needed: the token that ended the value loop is already in
                // token.
                break;
            }
            case Token_kind::global:
            case Token_kind::stop:
            case Token_kind::value:
                // syntax_error never returns, so this case cannot fall through into end.
                syntax_error(token, "unexpected '" + token.text + "'");
            // The while condition already stops at end, so this case is never taken.
            case Token_kind::end:
                break;
        }
    }
    return document;
}
