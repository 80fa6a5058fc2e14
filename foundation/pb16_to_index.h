// SPDX-License-Identifier: MIT
// The Protein Block alphabet: indices 0..15 are the letters A..P, -1 is '*'
// (and the letter X maps to 16 in the letter-to-index direction only).
#pragma once

#include <map>

// Index of a block letter: A..P give 0..15, X gives 16, anything else -1.
int pb16_to_index(char letter);
// Letter of a block index in -1..15; any other index is an internal error (assertion).
char index_to_16pb(int index);
// As index_to_16pb; any other index is reported on standard output and thrown as the
// text "error!! wrong index " (a const char*).
char get_letter_pb16(int index);
// A new letter -> index map with the 17 letter entries.
std::map<char, int> set_index_by_pb16();
// A new index -> letter map with the 17 index entries.
std::map<int, char> set_pb16_by_index();
