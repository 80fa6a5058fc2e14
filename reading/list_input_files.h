// SPDX-License-Identifier: MIT
// The structure files of a batch, in input order: files as given, directories searched
// recursively with their entries sorted by name.
#pragma once

#include <istream>
#include <string>
#include <vector>

// One file of the batch, or an entry that could not be listed or opened.
struct Input_file {
    std::string path;
    std::string error;  // non-empty: the entry fails with this reason
};

// Expands paths in order. In a directory, regular files whose name ends in .pdb, .ent, .brk,
// .cif or .mmcif, each optionally followed by .gz (any case), are taken; subdirectories are
// searched (symbolic links to directories are not followed). A path given directly is taken
// whatever its name.
std::vector<Input_file> list_input_files(const std::vector<std::string>& paths);

// The paths of a list: one per line, empty lines skipped, a trailing '\r' dropped.
std::vector<std::string> read_path_list(std::istream& in);

// True when the file name looks like a structure file (see list_input_files).
bool is_structure_file_name(const std::string& name);
