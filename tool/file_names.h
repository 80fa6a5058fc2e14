// SPDX-License-Identifier: MIT
// File-name helpers shared across the program.
#pragma once

#include <string>

// The name up to its first '.' (anywhere, directory part included), then '.', then extension;
// a name without '.' is kept whole.
std::string new_extension_file_name(const std::string& name, const std::string& extension);
// The characters after the first '.' of the name, or the whole name when it holds no '.'.
std::string get_extension_file_name(const std::string& name);
