// SPDX-License-Identifier: MIT
#include "foundation/Chain_store/residue_names.h"

#include <algorithm>
#include <gemmi/resinfo.hpp>

#include "foundation/Chain_store/aminoacid_codes.h"

namespace {

// Names CHARMM and AMBER force fields give a standard residue in one of its protonation or
// bonding states, with that residue's name. gemmi's residue table does not list them, so
// they are kept here.
struct Simulation_name {
    const char* name;
    const char* standard;
};
constexpr Simulation_name simulation_names[] = {
    {"HSD", "HIS"},  // CHARMM: histidine protonated on ND1
    {"HSE", "HIS"},  // CHARMM: histidine protonated on NE2
    {"HSP", "HIS"},  // CHARMM: doubly protonated histidine
    {"HID", "HIS"},  // AMBER: histidine protonated on ND1
    {"HIE", "HIS"},  // AMBER: histidine protonated on NE2
    {"HIP", "HIS"},  // AMBER: doubly protonated histidine
    {"CYX", "CYS"},  // AMBER: cysteine in a disulfide bond
    {"CYM", "CYS"},  // AMBER: deprotonated cysteine
    {"ASH", "ASP"},  // AMBER: protonated aspartate
    {"GLH", "GLU"},  // AMBER: protonated glutamate
    {"LYN", "LYS"},  // AMBER: neutral lysine
};

const char* standard_name_of(std::string_view name) {
    for (const Simulation_name& entry : simulation_names) {
        if (name == entry.name) {
            return entry.standard;
        }
    }
    return nullptr;
}

}  // namespace

bool is_amino_acid_name(std::string_view name) {
    // gemmi's table shifts each character as a (signed) char: a byte outside ASCII, which no
    // residue name holds, would be a negative value shifted. Such a name is no amino acid.
    if (std::any_of(name.begin(), name.end(),
                    [](char c) { return static_cast<unsigned char>(c) > 0x7f; })) {
        return false;
    }
    return standard_name_of(name) != nullptr ||
           gemmi::find_tabulated_residue(std::string(name)).is_amino_acid();
}

char residue_letter(const std::string& name) {
    const char letter = tri_to_one_letter_aa(name);
    if (letter != 'X') {
        return letter;
    }
    const char* standard = standard_name_of(name);
    return standard != nullptr ? tri_to_one_letter_aa(standard) : letter;
}

std::string residue_letters(const std::vector<std::string>& names) {
    std::string letters;
    letters.reserve(names.size());
    for (const std::string& name : names) {
        letters += residue_letter(name);
    }
    return letters;
}
