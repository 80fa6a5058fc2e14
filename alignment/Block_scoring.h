// SPDX-License-Identifier: MIT
// How two block strings are scored when aligned: a 16×16 matrix over the blocks A..P, one
// score for a residue without a block ('Z') against anything, and affine gap costs.
#pragma once

#include <array>

struct Block_scoring {
    // matrix[a][b]: block 'A' + a of the query against block 'A' + b of the target.
    std::array<std::array<int, 16>, 16> matrix{};
    // A residue without a block against any residue, with or without one.
    int no_block = 0;
    // A gap of k positions costs gap_open + (k - 1) * gap_extend (both positive).
    int gap_open = 1;
    int gap_extend = 1;
    // The blocks the matrix is for: the RMSDA assignment's (true) or the RMSD one's.
    bool rmsda_blocks = true;
};

// identical on the diagonal and different elsewhere, with the given no-block score and gaps.
Block_scoring uniform_block_scoring(int identical, int different, int no_block, int gap_open,
                                    int gap_extend);

// The scoring of data/block_alignment.json, read when the build is configured.
Block_scoring default_block_scoring();
