// SPDX-License-Identifier: MIT
// The superposition of aligned CA atoms that maximises the TM-score (Zhang, Y. & Skolnick, J.
// (2004) Scoring function for automated assessment of protein structure template quality.
// Proteins 57, 702-710). Coordinates: 3 doubles per residue (CA x, y, z, Å).
#pragma once

#include <utility>
#include <vector>

#include "alignment/superpose_points.h"

// The distance scale of the TM-score for a normalising length: 1.24 (L - 15)^(1/3) - 1.8 Å,
// at least 0.5 Å.
double tm_d0(int length);

// A superposition of the target onto the query and its scores over the aligned pairs.
struct Tm_superposition {
    Rigid_transform transform;  // target onto query
    double tm_score = 0.0;      // (1 / length) Σ 1 / (1 + (d / d0)²) over the pairs
    double rmsd = 0.0;          // of every aligned pair under transform (Å)
};

// The TM-score of pairs (query residue, target residue) under transform, normalised by length.
double tm_score(const double* query_ca, const double* target_ca,
                const std::vector<std::pair<int, int>>& pairs, const Rigid_transform& transform,
                int length);

// The RMSD of every pair under transform (0 without pairs).
double pairs_rmsd(const double* query_ca, const double* target_ca,
                  const std::vector<std::pair<int, int>>& pairs, const Rigid_transform& transform);

// The best TM-score normalised by length over superpositions found by the usual search: each
// fragment of the aligned pairs of L, L/2, L/4, ... down to 4 pairs, slid along the alignment,
// is superposed, then the pairs closer than d0 (more when fewer than 3 are) are superposed
// again until that set stops changing. Without pairs: the identity, TM-score 0. With seeds,
// also the best superposition each seed led to (rmsd left 0), appended in the order found.
// shortest_seed: the seeds stop halving below it (a quicker, coarser search when larger).
Tm_superposition tm_superpose(const double* query_ca, const double* target_ca,
                              const std::vector<std::pair<int, int>>& pairs, int length,
                              std::vector<Tm_superposition>* seeds = nullptr,
                              int shortest_seed = 4);
