// SPDX-License-Identifier: MIT
// Text pieces every output shares: numbers with fixed decimals, names in ASCII lower case, and
// file names: base names, pieces cleaned of unsafe characters and stems made unique without
// regard to case; and a command line as a report shows it.
#pragma once

#include <set>
#include <string>

// value with the given decimals, as printf's "%.*f" writes it (both round the exact binary
// value correctly, ties to even), without printf's cost per call.
std::string fixed(double value, int decimals);
// text with the ASCII letters A-Z in lower case, every other byte as it is.
std::string lower_case(std::string text);
// base, or base-2, base-3, ... when that is taken (compared in lower case, so two files stay two
// on a file system that ignores case); the stem returned is added to taken, in lower case.
std::string unique_stem(const std::string& base, std::set<std::string>& taken);
// The part of path after its last '/' (all of it without one).
std::string base_name(const std::string& path);
// A piece of a file name: letters, digits, '.', '-' and '_' kept, anything else '_' (and a
// leading '_' for an empty, "." or ".." piece), so no input name can leave its directory.
std::string file_name_part(const std::string& text);
// The command line as a report's index shows it: the words joined by blanks, a word with a
// blank or quote in single quotes.
std::string command_line(int argc, char** argv);
