// SPDX-License-Identifier: MIT
#include "foundation/Chain_store/aminoacid_codes.h"

#include <cctype>

namespace {

// The twenty standard residues, in the order the tables are filled.
constexpr struct {
    // Three-letter key, upper case, as tri_to_one_letter_aa compares after converting.
    const char* tri;
    char one;
} standard_pairs[] = {
    {"ALA", 'A'}, {"ARG", 'R'}, {"ASN", 'N'}, {"ASP", 'D'}, {"VAL", 'V'},
    {"HIS", 'H'}, {"GLY", 'G'}, {"GLN", 'Q'}, {"GLU", 'E'}, {"ILE", 'I'},
    {"LEU", 'L'}, {"LYS", 'K'}, {"MET", 'M'}, {"PRO", 'P'}, {"SER", 'S'},
    {"TYR", 'Y'}, {"THR", 'T'}, {"TRP", 'W'}, {"PHE", 'F'}, {"CYS", 'C'},
};

// Returned by tri_to_one_letter_aa for any name not in the twenty, including an empty one.
constexpr char unknown_one_letter = 'X';
constexpr char unknown_tri_letter[] = "???";

// The cast to unsigned char keeps bytes above 127 from reaching std::toupper as negative values,
// which it does not accept.
char to_upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

// Built once on the first call and then shared by every lookup; C++ static initialisation runs it
// only once even with several threads.
const std::map<std::string, char>& tri_one_table() {
    static const std::map<std::string, char> table = init_tri_one_map();
    return table;
}

const std::map<char, std::string>& one_tri_table() {
    static const std::map<char, std::string> table = init_one_tri_map();
    return table;
}

}  // namespace

// The twenty codes and names in standard_pairs are all distinct, so each map ends with exactly
// twenty entries and no pair overwrites another.
std::map<std::string, char> init_tri_one_map() {
    std::map<std::string, char> table;
    for (const auto& pair : standard_pairs) {
        table[pair.tri] = pair.one;
    }
    return table;
}

std::map<char, std::string> init_one_tri_map() {
    std::map<char, std::string> table;
    for (const auto& pair : standard_pairs) {
        table[pair.one] = pair.tri;
    }
    return table;
}

// Upper-cases a copy, so "ala" and "Ala" both give 'A', while "SEC" gives 'X'.
char tri_to_one_letter_aa(const std::string& name) {
    std::string upper = name;
    for (char& c : upper) {
        c = to_upper(c);
    }
    const auto& table = tri_one_table();
    const auto found = table.find(upper);
    return found == table.end() ? unknown_one_letter : found->second;
}

std::string one_to_tri_letter_aa(char code) {
    const auto& table = one_tri_table();
    const auto found = table.find(to_upper(code));
    return found == table.end() ? std::string(unknown_tri_letter) : found->second;
}

bool is_standard_tri_letter_aminoacid(const std::string& name) {
    // Exact lookup: lower-case "ala" is not standard, unlike in tri_to_one_letter_aa.
    return tri_one_table().count(name) != 0;
}

bool is_standard_tri_letter_aminoacid_sequence(const std::vector<std::string>& names) {
    bool all_standard = true;
    for (const auto& name : names) {
        // The call comes before &&, so every name is tested even after a failure; {"ALA", "ala"}
        // gives false.
        all_standard = is_standard_tri_letter_aminoacid(name) && all_standard;
    }
    return all_standard;
}

// Unknown names add 'X', so the result length always equals names.size(); {"ALA", "XYZ", "gly"}
// gives "AXG".
std::string tri_to_one_letter_sequence(const std::vector<std::string>& names) {
    std::string sequence;
    sequence.reserve(names.size());
    for (const auto& name : names) {
        sequence += tri_to_one_letter_aa(name);
    }
    return sequence;
}
