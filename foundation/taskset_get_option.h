// SPDX-License-Identifier: MIT
// Reader of a key/value option file: one pair per line, first word the key, second word the
// meaning; lines that are empty or start with '/', '#', a blank or NUL are ignored.
#pragma once

#include <fstream>
#include <map>
#include <string>

// Reads in to its end, storing options[key] = meaning for every pair line (a line of one word
// gives an empty meaning; a later line of a key replaces its meaning).
void taskset_get_option(std::ifstream& in, std::map<std::string, std::string>& options);
