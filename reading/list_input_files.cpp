// SPDX-License-Identifier: MIT
#include "reading/list_input_files.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "text/text_pieces.h"

namespace fs = std::filesystem;

namespace {

// Prefixes that get the system error's message appended, as in "cannot open: " followed by the
// reason.
constexpr char msg_no_such_path[] = "cannot open: ";
constexpr char msg_cannot_list[] = "cannot read directory: ";
constexpr char msg_not_regular[] = "not a regular file";

// Matched against the lower-cased name after one trailing .gz has been removed.
constexpr const char* structure_extensions[] = {".pdb", ".ent", ".brk", ".cif", ".mmcif"};
constexpr char gzip_extension[] = ".gz";

bool ends_with(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Declared ahead because add_entry and add_directory call each other.
void add_directory(const fs::path& directory, std::vector<Input_file>& files);

// A path met in a directory: searched when a directory, taken when a structure file name.
void add_entry(const fs::path& path, std::vector<Input_file>& files) {
    std::error_code error;
    // symlink_status does not follow links, so a link to a directory is not a directory here and
    // is never recursed into. This keeps link cycles from looping.
    const fs::file_status link = fs::symlink_status(path, error);
    if (error) {
        files.push_back({path.string(), msg_no_such_path + error.message()});
        return;
    }
    if (fs::is_directory(link)) {
        add_directory(path, files);
        return;
    }
    // Names that are not structure names are skipped silently and produce no error entry.
    if (!is_structure_file_name(path.filename().string())) {
        return;
    }
    // fs::status follows the link. A dangling link gives an error entry, and a link to a directory
    // gives "not a regular file".
    const fs::file_status target = fs::status(path, error);
    if (error) {
        files.push_back({path.string(), msg_no_such_path + error.message()});
    } else if (!fs::is_regular_file(target)) {
        files.push_back({path.string(), msg_not_regular});
    } else {
        files.push_back({path.string(), ""});
    }
}

void add_directory(const fs::path& directory, std::vector<Input_file>& files) {
    std::error_code error;
    std::vector<fs::path> entries;
    fs::directory_iterator it(directory, error);
    // increment(error) stops at the first error. The entries read so far are then dropped and the
    // directory is reported as one failed entry.
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        entries.push_back(it->path());
    }
    if (error) {
        files.push_back({directory.string(), msg_cannot_list + error.message()});
        return;
    }
    // Names compare as byte strings, so "B.pdb" sorts before "a.pdb" and "10.pdb" before "9.pdb".
    std::sort(entries.begin(), entries.end(), [](const fs::path& a, const fs::path& b) {
        return a.filename().string() < b.filename().string();
    });
    for (const fs::path& entry : entries) {
        add_entry(entry, files);
    }
}

}  // namespace

bool is_structure_file_name(const std::string& name) {
    // For example, "X.PDB.GZ" becomes "x.pdb.gz", then "x.pdb" once the three characters of ".gz"
    // are cut (sizeof counts the terminating NUL), and then matches.
    std::string lower = lower_case(name);
    if (ends_with(lower, gzip_extension)) {
        lower.resize(lower.size() - (sizeof gzip_extension - 1));
    }
    return std::any_of(std::begin(structure_extensions), std::end(structure_extensions),
                       [&lower](const char* extension) { return ends_with(lower, extension); });
}

std::vector<Input_file> list_input_files(const std::vector<std::string>& paths) {
    std::vector<Input_file> files;
    for (const std::string& path : paths) {
        std::error_code error;
        // At the top level fs::status follows links, so a link given directly to a directory is
        // searched.
        const fs::file_status status = fs::status(path, error);
        if (error) {
            files.push_back({path, msg_no_such_path + error.message()});
        } else if (fs::is_directory(status)) {
            // Files inside a directory are appended in place of the directory itself; an empty
            // directory adds nothing.
            add_directory(path, files);
        } else if (!fs::is_regular_file(status)) {
            files.push_back({path, msg_not_regular});
        } else {
            files.push_back({path, ""});
        }
    }
    return files;
}

std::vector<std::string> read_path_list(std::istream& in) {
    std::vector<std::string> paths;
    for (std::string line; std::getline(in, line);) {
        // Drops the '\r' that remains from CRLF line endings, so Windows-written lists give the
        // same paths.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (!line.empty()) {
            paths.push_back(line);
        }
    }
    return paths;
}
