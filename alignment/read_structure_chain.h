// SPDX-License-Identifier: MIT
// One protein chain of a structure file (PDB or mmCIF, plain or gzip) read and assigned for
// alignment: its residues with a CA atom in file order, their blocks and CA coordinates (Å).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "alignment/align_structures.h"

namespace gemmi {
struct Structure;
}

struct Assigned_residue;
struct Chain_assignment;

// Fewest residues with a CA atom a chain needs to be aligned: one block window.
constexpr int shortest_alignable_chain = 5;

// The block an alignment sees for an assigned residue: its RMSDA block when rmsda is true, else
// its RMSD one; 'Z' where it has none.
char alignment_block(const Assigned_residue& residue, bool rmsda);

// Why a chain with residues_with_ca residues with a CA atom, assigned as assigned, cannot be
// aligned: fewer than shortest_alignable_chain such residues, or no residue with a block. Empty
// when it can.
std::string unalignable_reason(int residues_with_ca, const Chain_assignment& assigned);

struct Structure_chain {
    std::string chain;      // author chain identifier ("_" for a blank one)
    Chain_blocks residues;  // per residue with a CA atom: block ('Z': none) and CA
    std::string letters;    // per residue with a CA atom: its one-letter code ('X': unknown)
    // Every atom of the file (all models), as the reader holds it, for writing it again.
    std::shared_ptr<gemmi::Structure> structure;
    std::string error;  // non-empty: why the chain cannot be aligned (the rest is empty)
};

// The chain named chain of path's first model (empty: its first protein chain). Blocks are
// the RMSDA assignment's when rmsda is true, else the RMSD one's. The error names the file and
// says: it cannot be read, it has no protein chain, the chain is not there, the chain cannot
// be assigned, or fewer than shortest_alignable_chain of its residues have a CA atom.
Structure_chain read_structure_chain(const std::string& path, const std::string& chain, bool rmsda);

// Every protein chain of path's first model, in file order, each as read_structure_chain
// gives it (a chain that cannot be aligned carries its error). error (else empty) names the
// file when it cannot be read or has no protein chain.
std::vector<Structure_chain> read_structure_chains(const std::string& path, bool rmsda,
                                                   std::string& error);
