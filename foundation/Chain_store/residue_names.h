// SPDX-License-Identifier: MIT
// Residue names beyond the twenty standard ones: which names are amino acids (for reading
// their atom names at any justification) and the one-letter codes of the names simulation
// programs give to protonation and bonding states (HSD, HIE, CYX, ...).
#pragma once

#include <string>
#include <string_view>
#include <vector>

// True when the residue name is an amino acid: in gemmi's residue table as one (standard,
// modified or D-amino acid), or one of the simulation programs' names of a standard residue.
bool is_amino_acid_name(std::string_view name);
// The one-letter code of a name: the twenty standard names (tri_to_one_letter_aa), then the
// simulation programs' names of a standard residue; 'X' for any other name.
char residue_letter(const std::string& name);
// One code per name, in order.
std::string residue_letters(const std::vector<std::string>& names);
