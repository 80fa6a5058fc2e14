// SPDX-License-Identifier: MIT
// The texts mirvox-align writes for one pair of chains: the readable summary, the aligned
// FASTA records and the table row.
#pragma once

#include <string>

#include "alignment/align_structures.h"
#include "alignment/read_structure_chain.h"

// One side of the alignment: the file it was read from and its chain.
struct Alignment_side {
    std::string path;
    const Structure_chain* chain = nullptr;
};

// Score, E-value (evalue, of the pair's search score: see block_pair_evalue), aligned residues,
// identical blocks, RMSD and both TM-scores, then the alignment (blocks and residues of each chain,
// identical blocks marked between them) in blocks of 60 columns.
std::string alignment_summary(const Alignment_side& query, const Alignment_side& target,
                              const Structure_alignment& alignment, double evalue);

// Two FASTA records, the query's first, header ">PATH:CHAIN": every residue with a CA atom
// in file order, '-' opposite a residue aligned to nothing, 60 columns a line.
std::string aligned_fasta(const Alignment_side& query, const Alignment_side& target,
                          const Structure_alignment& alignment);

// The header line and the row of the table.
std::string alignment_table(const Alignment_side& query, const Alignment_side& target,
                            const Structure_alignment& alignment, double evalue);
