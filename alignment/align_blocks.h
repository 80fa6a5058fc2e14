// SPDX-License-Identifier: MIT
// Alignment of two block strings (letters A..P, 'Z' for a residue without a block) by
// dynamic programming with affine gaps (parasail), semi-global or local.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "alignment/Block_scoring.h"

// Semi-global: both strings whole, gaps at either end free (a structure against another).
// Local: the best-scoring pair of segments (a query against a database).
enum class Alignment_mode { semi_global, local };

// Aligned positions (query index, target index, both from 0, increasing) and the score.
struct Block_alignment {
    int score = 0;
    std::vector<std::pair<int, int>> pairs;
};

// Aligns query to target under scoring. Any letter outside A..P counts as 'Z' (no block).
// Empty strings give score 0 and no pair.
Block_alignment align_blocks(const std::string& query, const std::string& target,
                             const Block_scoring& scoring, Alignment_mode mode);

// The score of given pairs under scoring: the matrix over the pairs, minus the gaps between
// consecutive pairs (gaps before the first pair and after the last are free).
int block_alignment_score(const std::string& query, const std::string& target,
                          const std::vector<std::pair<int, int>>& pairs,
                          const Block_scoring& scoring);

// The score of one query letter against one target letter.
int block_pair_score(char query, char target, const Block_scoring& scoring);
