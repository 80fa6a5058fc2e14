// SPDX-License-Identifier: MIT
// Annotated structures: a structure's atoms as mmCIF (written by gemmi) with one loop
// _mirvox_block of the Protein Blocks of its assigned residues, and the ChimeraX and PyMOL
// scripts that colour those residues by block. Distances in Å (RMSD) and degrees (RMSDA).
#pragma once

#include <gemmi/model.hpp>
#include <limits>
#include <string>
#include <vector>

// One row of _mirvox_block: one residue of an assigned chain in one model, in the order of
// the residue table (PREFIX.tsv).
struct Block_row {
    int model = 1;
    std::string chain;   // author chain name as the tables show it ("_" for a blank one)
    std::string number;  // residue number with insertion code; empty: no coordinates
    // The serial number, in the structure, of an atom the residue was assembled from (its
    // record as read); 0: none. The row's residue is the one holding that atom.
    int record = 0;
    std::size_t position = 0;  // 0-based index in the chain's sequence
    char rmsd_block = '*';     // 'A'..'P'; anything else: no block
    double rmsd = 0.0;         // when rmsd_block is a block
    char rmsda_block = '*';    // 'A'..'P'; anything else: no block
    double rmsda = 0.0;        // when rmsda_block is a block
    double rmsd_neq = std::numeric_limits<double>::quiet_NaN();   // NaN: none
    double rmsda_neq = std::numeric_limits<double>::quiet_NaN();  // NaN: none
};

// The three files of one annotated input, named STEM.cif, STEM.cxc and STEM.pml.
struct Annotation_texts {
    std::string mmcif;
    std::string chimerax;
    std::string pymol;
};

// The texts for structure and its rows: the atoms with the loop (with_neq: with the items
// rmsd_neq and rmsda_neq), and the scripts that open STEM.cif. A row's residue is the one that
// holds the atom of its record; items it has no value for are '?'. A row with a record and no
// number or chain takes its residue's. Throws std::runtime_error when rows have records and
// none of them is in the structure.
Annotation_texts annotate_structure(const gemmi::Structure& structure,
                                    const std::vector<Block_row>& rows, bool with_neq,
                                    const std::string& stem);
