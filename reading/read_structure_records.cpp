// SPDX-License-Identifier: MIT
#include "reading/read_structure_records.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <system_error>
#include <utility>

#include "foundation/Chain_store/Pdb_line_source.h"
#include "foundation/Chain_store/pdb_records.h"
#include "reading/read_mmcif_records.h"
#include "reading/read_pdb_records.h"
#include "reading/read_pdb_structure.h"

namespace {

constexpr char msg_cannot_open[] = "cannot open: ";
constexpr char msg_cannot_read[] = "cannot read: ";
constexpr char msg_empty_file[] = "empty file";
constexpr char msg_too_large[] = "text larger than 1 GiB";

// Text kept of one file: a decompressed file may be far larger than its name suggests.
constexpr std::size_t largest_text = std::size_t{1} << 30;
// Text buffer a thread keeps for the next file.
constexpr std::size_t kept_capacity = std::size_t{64} << 20;

// An mmCIF file starts with data_ (any case) after blank and comment lines.
bool starts_like_mmcif(const std::string& text) {
    std::size_t at = 0;
    while (at < text.size()) {
        if (std::isspace(static_cast<unsigned char>(text[at]))) {
            ++at;
        } else if (text[at] == '#') {
            at = text.find('\n', at);
        } else {
            break;
        }
    }
    if (at >= text.size() || text.size() - at < 5) {
        return false;
    }
    std::string word = text.substr(at, 5);
    for (char& c : word) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return word == "data_";
}

}  // namespace

Structure_records read_structure_records(const std::string& path,
                                         const Record_selection& selection) {
    Structure_records records;
    auto file = std::make_unique<Pdb_file_byte_source>(path);
    if (!file->is_open()) {
        records.error = msg_cannot_open + file->get_error();
        return records;
    }
    // The text once, each line cut to the line source's longest line and ended by '\n'. The
    // buffer stays with the thread from file to file, so a mirror's files reuse its memory
    // instead of asking the system for fresh pages each time; an unusually large one is
    // given back.
    thread_local std::string text;
    struct Release_large {
        std::string& text;
        ~Release_large() {
            if (text.capacity() > kept_capacity) {
                std::string().swap(text);
            }
        }
    } release{text};
    text.clear();
    std::error_code size_error;
    const auto file_size = std::filesystem::file_size(path, size_error);
    if (!size_error) {
        text.reserve(std::min<std::size_t>(static_cast<std::size_t>(file_size) + 1, largest_text));
    }
    Pdb_line_source source(std::move(file));
    if (!source.append_lines(text, largest_text)) {
        records.error = msg_too_large;
        return records;
    }
    const bool has_bytes = !text.empty();
    if (!source.get_error().empty()) {
        records.error = msg_cannot_read + source.get_error();
        return records;
    }
    if (!has_bytes) {
        records.error = msg_empty_file;
        return records;
    }
    const std::string compression = source.is_gzip() ? ".gz" : "";
    if (starts_like_mmcif(text)) {
        records.format = "mmcif" + compression;
        read_mmcif_records(text, path, selection, records);
    } else {
        records.format = "pdb" + compression;
        read_pdb_records(text, selection, records);
        if (selection.whole_structure && records.error.empty()) {
            auto structure = std::make_shared<gemmi::Structure>();
            records.structure_error = read_pdb_structure(text, path, *structure);
            if (records.structure_error.empty()) {
                records.structure = std::move(structure);
            }
        }
    }
    return records;
}

int Model_numbering::next(std::string_view number_text) {
    ++ordinal_;
    const std::string text(number_text);
    char* end = nullptr;
    const long number = std::strtol(text.c_str(), &end, 10);
    int chosen = 0;
    if (end != text.c_str() && *end == '\0' && number > 0 && number < 1000000000 &&
        taken_.count(static_cast<int>(number)) == 0) {
        chosen = static_cast<int>(number);
    } else if (taken_.count(ordinal_) == 0) {
        chosen = ordinal_;
    } else {
        chosen = 1;
        for (const int taken : taken_) {  // in increasing order, each positive
            if (taken != chosen) {
                break;
            }
            ++chosen;
        }
    }
    taken_.insert(chosen);
    return chosen;
}

int Model_numbering::next_of_record(std::string_view model_line) {
    return next(pdb_word_view(model_line, 7, pdb_line_end));  // cols 7 on: after "MODEL "
}
