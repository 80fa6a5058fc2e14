// SPDX-License-Identifier: MIT
#include "batch/read_structure_records.h"

#include <cctype>
#include <memory>
#include <utility>
#include <vector>

#include "batch/read_mmcif_records.h"
#include "batch/read_pdb_records.h"
#include "foundation/Chain_store/Pdb_line_source.h"

namespace {

constexpr char msg_cannot_open[] = "cannot open: ";
constexpr char msg_cannot_read[] = "cannot read: ";
constexpr char msg_empty_file[] = "empty file";

// An mmCIF file starts with data_ (any case) after blank and comment lines.
bool starts_like_mmcif(const std::vector<std::string>& lines) {
    for (const auto& line : lines) {
        std::size_t first = 0;
        while (first < line.size() && std::isspace(static_cast<unsigned char>(line[first]))) {
            ++first;
        }
        if (first == line.size() || line[first] == '#') {
            continue;
        }
        const std::string word = line.substr(first, 5);
        std::string lower;
        for (char c : word) {
            lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        return lower == "data_";
    }
    return false;
}

}  // namespace

// Reads every line before choosing a parser, so the format check can look past leading comments
// and a read error is reported before either parser runs. On each early return format stays unset
// and only error is filled.
Structure_records read_structure_records(const std::string& path,
                                         const Record_selection& selection) {
    Structure_records records;
    auto file = std::make_unique<Pdb_file_byte_source>(path);
    if (!file->is_open()) {
        records.error = msg_cannot_open + file->get_error();
        return records;
    }
    Pdb_line_source source(std::move(file));
    std::vector<std::string> lines;
    bool has_bytes = false;
    // has_bytes turns true on the first line returned, so a file that yields no line at all is
    // reported as empty.
    for (std::string line; source.get_line(line);) {
        has_bytes = true;
        lines.push_back(std::move(line));
    }
    // A read error is checked before emptiness and wins over it; the lines read before the error
    // are dropped.
    if (!source.get_error().empty()) {
        records.error = msg_cannot_read + source.get_error();
        return records;
    }
    if (!has_bytes) {
        records.error = msg_empty_file;
        return records;
    }
    // Gzip is detected by the line source, so format becomes for example "mmcif.gz" or plain
    // "pdb".
    const std::string compression = source.is_gzip() ? ".gz" : "";
    if (starts_like_mmcif(lines)) {
        records.format = "mmcif" + compression;
        std::string text;
        // The mmCIF reader takes one text, so the lines are joined again, each ending in '\n', the
        // last one included.
        for (const auto& line : lines) {
            text += line;
            text += '\n';
        }
        // Releasing the line copies before parsing means the file is held only once, as text,
        // while the mmCIF reader runs.
        lines.clear();
        lines.shrink_to_fit();
        read_mmcif_records(text, path, selection, records);
    } else {
        records.format = "pdb" + compression;
        read_pdb_records(lines, selection, records);
    }
    return records;
}
