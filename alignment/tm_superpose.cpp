// SPDX-License-Identifier: MIT
#include "alignment/tm_superpose.h"

#include <algorithm>
#include <cmath>

namespace {

// How far the cut-off of the iteration widens at a time when fewer than three pairs are
// within it (Å).
constexpr double cutoff_step = 0.5;
// Beyond this cut-off (Å) every pair is taken (also what non-finite distances come to).
constexpr double widest_cutoff = 1000.0;
// The iteration stops when its set of pairs repeats, or after this many rounds.
constexpr int most_rounds = 20;

// Squared distances of every pair under transform, into squared.
void squared_distances(const double* query_ca, const double* target_ca,
                       const std::vector<std::pair<int, int>>& pairs,
                       const Rigid_transform& transform, std::vector<double>& squared) {
    // Resizing keeps the vector's capacity, so the rounds of tm_superpose reuse one buffer rather
    // than allocating each time.
    squared.resize(pairs.size());
    for (std::size_t k = 0; k < pairs.size(); ++k) {
        // Each residue index is scaled by 3 because every residue takes three doubles. first
        // indexes the query, which stays put. second indexes the target, which is the one moved.
        const double* q = query_ca + 3 * pairs[k].first;
        double moved[3];
        transform_point(transform, target_ca + 3 * pairs[k].second, moved);
        const double dx = moved[0] - q[0];
        const double dy = moved[1] - q[1];
        const double dz = moved[2] - q[2];
        squared[k] = dx * dx + dy * dy + dz * dz;
    }
}

// The sum is divided by the normalising length, not by the number of pairs, so residues without a
// pair add 0. For example, with d0 = 2, a pair 2 Å apart adds 1 / (1 + 1) = 0.5, and ten such
// pairs over length 20 give 0.25.
double tm_of(const std::vector<double>& squared, double d0, int length) {
    double sum = 0.0;
    for (const double d2 : squared) {
        sum += 1.0 / (1.0 + d2 / (d0 * d0));
    }
    return sum / length;
}

// The transform superposing the pairs picked (indices into pairs).
Rigid_transform superpose_picked(const double* query_ca, const double* target_ca,
                                 const std::vector<std::pair<int, int>>& pairs,
                                 const std::vector<int>& picked, std::vector<double>& fixed,
                                 std::vector<double>& moving) {
    fixed.resize(3 * picked.size());
    moving.resize(3 * picked.size());
    for (std::size_t n = 0; n < picked.size(); ++n) {
        const auto [i, j] = pairs[static_cast<std::size_t>(picked[n])];
        std::copy(query_ca + 3 * i, query_ca + 3 * i + 3, fixed.begin() + 3 * static_cast<long>(n));
        std::copy(target_ca + 3 * j, target_ca + 3 * j + 3,
                  moving.begin() + 3 * static_cast<long>(n));
    }
    return superpose_points(fixed.data(), moving.data(), static_cast<int>(picked.size()));
}

}  // namespace

// Lengths up to 21 fall to the floor of 0.5 Å. Length 100 gives 1.24 × 85^(1/3) − 1.8 ≈ 3.65 Å.
// The max with 0 keeps the cube root off negative numbers.
double tm_d0(int length) {
    const double d0 = 1.24 * std::cbrt(std::max(length - 15, 0)) - 1.8;
    return std::max(d0, 0.5);
}

double tm_score(const double* query_ca, const double* target_ca,
                const std::vector<std::pair<int, int>>& pairs, const Rigid_transform& transform,
                int length) {
    // This guard keeps tm_of from dividing by a zero or negative length.
    if (pairs.empty() || length <= 0) {
        return 0.0;
    }
    std::vector<double> squared;
    squared_distances(query_ca, target_ca, pairs, transform, squared);
    return tm_of(squared, tm_d0(length), length);
}

double pairs_rmsd(const double* query_ca, const double* target_ca,
                  const std::vector<std::pair<int, int>>& pairs, const Rigid_transform& transform) {
    if (pairs.empty()) {
        return 0.0;
    }
    std::vector<double> squared;
    squared_distances(query_ca, target_ca, pairs, transform, squared);
    double sum = 0.0;
    for (const double d2 : squared) {
        sum += d2;
    }
    // The result is the root of the mean squared distance, taken over every pair.
    return std::sqrt(sum / static_cast<double>(squared.size()));
}

Tm_superposition tm_superpose(const double* query_ca, const double* target_ca,
                              const std::vector<std::pair<int, int>>& pairs, int length,
                              std::vector<Tm_superposition>* seeds, int shortest_seed) {
    // The default is the identity with score 0, which is returned unchanged when there is nothing
    // to superpose.
    Tm_superposition best;
    const int count = static_cast<int>(pairs.size());
    if (count == 0 || length <= 0) {
        return best;
    }
    const double d0 = tm_d0(length);
    // Starting at −1 lets the first seed's score, which is at least 0, always replace it.
    best.tm_score = -1.0;
    std::vector<double> squared;
    std::vector<double> fixed;
    std::vector<double> moving;
    std::vector<int> picked;
    std::vector<int> previous;
    // The shortest seed is clamped to 1..count. For example, count 3 with the default 4 gives 3,
    // and shortest_seed 0 gives 1.
    const int shortest = std::max(1, std::min(shortest_seed, count));
    // For count 50 and shortest 4, the seed lengths are 50, 25, 12, 6 and then 4 (3 is raised to
    // 4), and the search stops after 4.
    for (int seed = count;; seed /= 2) {
        seed = std::max(seed, shortest);
        // Seeds overlap by half their length or more; the last one ends at the last pair.
        const int step = std::max(1, seed / 4);
        // With count 50 and seed 12, the step is 3. The starts run 0, 3, …, 36, and then 39 is
        // clamped to 38, whose window ends at pair 50.
        for (int start = 0;; start += step) {
            start = std::min(start, count - seed);
            picked.clear();
            for (int k = start; k < start + seed; ++k) {
                picked.push_back(k);
            }
            previous.clear();
            Tm_superposition of_seed;
            of_seed.tm_score = -1.0;
            // previous starts empty and picked never does, so at least one round runs. The loop
            // ends once a round picks the same set it superposed.
            for (int round = 0; round < most_rounds && picked != previous; ++round) {
                const Rigid_transform transform =
                    superpose_picked(query_ca, target_ca, pairs, picked, fixed, moving);
                squared_distances(query_ca, target_ca, pairs, transform, squared);
                const double score = tm_of(squared, d0, length);
                // The seed keeps its best round, not its last one, because a later set can score
                // lower.
                if (score > of_seed.tm_score) {
                    of_seed.tm_score = score;
                    of_seed.transform = transform;
                }
                // After the swap, previous holds the set just superposed and the old buffer is
                // refilled as picked.
                previous.swap(picked);
                // The pairs within the cut-off, widened until three are (or all pairs).
                const int wanted = std::min(3, count);
                for (double cutoff = d0;; cutoff += cutoff_step) {
                    picked.clear();
                    for (int k = 0; k < count; ++k) {
                        // Past 1000 Å every pair is taken, even NaN distances whose comparisons
                        // fail. Since wanted never exceeds count, the widening loop always ends.
                        if (cutoff > widest_cutoff ||
                            squared[static_cast<std::size_t>(k)] < cutoff * cutoff) {
                            picked.push_back(k);
                        }
                    }
                    if (static_cast<int>(picked.size()) >= wanted) {
                        break;
                    }
                }
            }
            // The comparison is strict, so among equal scores the earlier seed, which is the
            // longer or earlier window, is kept.
            if (of_seed.tm_score > best.tm_score) {
                best = of_seed;
            }
            // Every window's result is recorded, including ones worse than best.
            if (seeds != nullptr) {
                seeds->push_back(of_seed);
            }
            if (start + seed >= count) {
                break;
            }
        }
        // The comparison uses seed after clamping, so the search ends once the shortest length has
        // been slid along the alignment.
        if (seed == shortest) {
            break;
        }
    }
    // The RMSD is taken over all pairs, not only those the iteration last picked.
    best.rmsd = pairs_rmsd(query_ca, target_ca, pairs, best.transform);
    return best;
}
