// SPDX-License-Identifier: MIT
// Colouring scripts of an annotated structure: ChimeraX (.cxc) and PyMOL (.pml) commands that
// open STEM.cif beside them and colour each assigned residue by its RMSD block, in the colours
// of the SVG pictures (grey where a residue has no block).
#pragma once

#include <gemmi/model.hpp>
#include <string>
#include <vector>

#include "annotation/annotate_structure.h"
#include "annotation/residue_index.h"

// One residue to colour.
struct Coloured_residue {
    std::string chain;  // author chain name as the tables show it
    int number = 0;     // author residue number
    char code = ' ';    // insertion code, ' ' for none
    int first_serial = 0;
    int last_serial = 0;
    char block = '*';  // RMSD block 'A'..'P'; anything else: none
    // Named by its atoms: it has no number, or its chain and number name another residue too.
    bool by_atoms = false;
};

// The residues to colour, each once: per chain the rows of the first model it has rows in,
// those whose residue the structure holds (sites[i] belongs to rows[i]), named by the chain
// of their residue.
std::vector<Coloured_residue> coloured_residues(const std::vector<Block_row>& rows,
                                                const std::vector<Residue_site>& sites);
// ChimeraX commands: open STEM.cif, then one color command per residue.
std::string chimerax_script(const std::string& stem, const std::vector<Coloured_residue>& residues);
// PyMOL commands: load STEM.cif, one set_color per block colour, one color command per residue.
std::string pymol_script(const std::string& stem, const std::vector<Coloured_residue>& residues);
