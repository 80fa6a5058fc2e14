// SPDX-License-Identifier: MIT
// Three-letter and one-letter codes of the twenty standard amino acids.
#pragma once

#include <map>
#include <string>
#include <vector>

// A new three-letter -> one-letter map with the twenty pairs.
std::map<std::string, char> init_tri_one_map();
// A new one-letter -> three-letter map with the twenty pairs.
std::map<char, std::string> init_one_tri_map();
// One-letter code of a name, compared in upper case; 'X' when unknown.
char tri_to_one_letter_aa(const std::string& name);
// Three-letter name of a code, compared in upper case; "???" when unknown.
std::string one_to_tri_letter_aa(char code);
// True when the name, exactly as given (no case conversion), is one of the twenty.
bool is_standard_tri_letter_aminoacid(const std::string& name);
// True when every name is standard (every name is tested); an empty sequence is standard.
bool is_standard_tri_letter_aminoacid_sequence(const std::vector<std::string>& names);
// One code per name, in order.
std::string tri_to_one_letter_sequence(const std::vector<std::string>& names);
