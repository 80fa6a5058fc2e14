// SPDX-License-Identifier: MIT
// Two protein chains aligned by their block strings, superposed on the aligned CA atoms by
// the TM-score, and optionally refined in 3D: realigned on the distances of the superposed
// chains until the TM-score stops improving.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "alignment/Block_scoring.h"
#include "alignment/align_blocks.h"
#include "alignment/tm_superpose.h"

// One chain as the alignment sees it: per residue with a CA atom, its block ('Z': none) and
// the CA's coordinates (3 doubles per residue, Å).
struct Chain_blocks {
    std::string blocks;
    std::vector<double> ca;
};

struct Structure_alignment_options {
    Block_scoring scoring;
    Alignment_mode mode = Alignment_mode::semi_global;
    // Realign on the distances after superposition, while the TM-score normalised by the
    // shorter chain improves.
    bool refine = true;
    int refine_rounds = 6;
    // Starts of the refinement: the best distinct superpositions found from seeds of the
    // block alignment, and from the chains laid along each other without gaps.
    int refine_starts = 20;
    int threading_starts = 10;
    // Each realignment is superposed by a quicker search whose seeds stop halving at this
    // share of the pairs (1/n; 0: down to 4 pairs, the full search); the alignment kept is
    // superposed by the full search at the end.
    int refine_seed_share = 8;
    // The realignment's score of a pair: 1 / (1 + (d / d0)²), plus block_weight times the
    // pair's block score; a run of k gaps costs gap_open + (k - 1) gap_extend, gaps at the
    // ends free.
    double block_weight = 0.0;
    // d0 of the shorter chain, at least this (Å).
    double least_distance_scale = 0.0;
    double gap_open = 0.6;
    double gap_extend = 0.0;
};

// The outcome: the pairs (query residue, target residue), their block score and identical
// blocks, and the superpositions that maximise the TM-score normalised by each chain's length.
struct Structure_alignment {
    int score = 0;  // block_alignment_score of the pairs
    std::vector<std::pair<int, int>> pairs;
    int identical = 0;           // pairs with the same block (not 'Z')
    Tm_superposition by_query;   // normalised by the query's residues
    Tm_superposition by_target;  // normalised by the target's residues
    bool refined = false;        // the 3D refinement changed the block alignment
};

// Aligns query and target (each with at least one residue).
Structure_alignment align_structures(const Chain_blocks& query, const Chain_blocks& target,
                                     const Structure_alignment_options& options);

// Semi-global alignment of rows against columns maximising the sum of score(i, j) over the
// pairs minus the gap costs (a run of k gaps: gap_open + (k - 1) gap_extend; none at the
// ends).
std::vector<std::pair<int, int>> align_by_scores(const std::function<double(int, int)>& score,
                                                 int rows, int columns, double gap_open,
                                                 double gap_extend);
