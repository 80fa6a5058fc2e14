// SPDX-License-Identifier: MIT
#include "alignment/align_structures.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// The TM-score must rise by more than this for a realignment to be kept.
constexpr double least_gain = 1e-9;
// Seeds whose TM-scores differ by less than this count as one start of the refinement.
constexpr double same_start = 1e-4;

// Where each state of a cell came from, two bits per state.
enum Source : std::uint8_t { from_start = 0, from_pair = 1, from_row_gap = 2, from_column_gap = 3 };

Structure_alignment scored(const Chain_blocks& query, const Chain_blocks& target,
                           std::vector<std::pair<int, int>> pairs, const Block_scoring& scoring) {
    Structure_alignment result;
    result.pairs = std::move(pairs);
    result.score = block_alignment_score(query.blocks, target.blocks, result.pairs, scoring);
    for (const auto& [i, j] : result.pairs) {
        const char q = query.blocks[static_cast<std::size_t>(i)];
        result.identical += q >= 'A' && q <= 'P' && q == target.blocks[static_cast<std::size_t>(j)];
    }
    const auto query_length = static_cast<int>(query.blocks.size());
    result.by_query = tm_superpose(query.ca.data(), target.ca.data(), result.pairs, query_length);
    return result;
}

// Per offset of the target along the query (pairs i, i + offset) where at least half the
// shorter chain overlaps, the best superposition of a quick search on those pairs.
std::vector<Tm_superposition> threading_starts(const Chain_blocks& query,
                                               const Chain_blocks& target, int length) {
    const auto query_length = static_cast<int>(query.blocks.size());
    const auto target_length = static_cast<int>(target.blocks.size());
    const int overlap_needed = std::max(1, std::min(query_length, target_length) / 2);
    std::vector<Tm_superposition> starts;
    std::vector<std::pair<int, int>> pairs;
    for (int offset = overlap_needed - query_length; offset <= target_length - overlap_needed;
         ++offset) {
        pairs.clear();
        for (int i = std::max(0, -offset); i < query_length && i + offset < target_length; ++i) {
            pairs.emplace_back(i, i + offset);
        }
        const auto count = static_cast<int>(pairs.size());
        starts.push_back(tm_superpose(query.ca.data(), target.ca.data(), pairs, length, nullptr,
                                      std::max(4, count / 4)));
    }
    return starts;
}

// The alignment of the chains on their distances with the target moved by transform.
std::vector<std::pair<int, int>> realign(const Chain_blocks& query, const Chain_blocks& target,
                                         const Rigid_transform& transform, int length,
                                         const Structure_alignment_options& options) {
    const double scale = std::max(tm_d0(length), options.least_distance_scale);
    std::vector<double> moved(target.ca.size());
    for (std::size_t n = 0; n < target.blocks.size(); ++n) {
        transform_point(transform, target.ca.data() + 3 * n, moved.data() + 3 * n);
    }
    const auto score = [&](int i, int j) {
        const double* q = query.ca.data() + 3 * i;
        const double* t = moved.data() + 3 * j;
        const double d2 = (q[0] - t[0]) * (q[0] - t[0]) + (q[1] - t[1]) * (q[1] - t[1]) +
                          (q[2] - t[2]) * (q[2] - t[2]);
        const int block =
            block_pair_score(query.blocks[static_cast<std::size_t>(i)],
                             target.blocks[static_cast<std::size_t>(j)], options.scoring);
        return 1.0 / (1.0 + d2 / (scale * scale)) + options.block_weight * block;
    };
    return align_by_scores(score, static_cast<int>(query.blocks.size()),
                           static_cast<int>(target.blocks.size()), options.gap_open,
                           options.gap_extend);
}

}  // namespace

std::vector<std::pair<int, int>> align_by_scores(const std::function<double(int, int)>& score,
                                                 int rows, int columns, double gap_open,
                                                 double gap_extend) {
    std::vector<std::pair<int, int>> pairs;
    if (rows <= 0 || columns <= 0) {
        return pairs;
    }
    constexpr double minus_infinity = -std::numeric_limits<double>::infinity();
    const auto width = static_cast<std::size_t>(columns) + 1;
    // Per cell (i, j), 1-based: pair ends at (i, j); row i against a gap after a pair; column
    // j against a gap after a pair. Two rows of scores, every cell's sources.
    std::vector<double> pair_prev(width, minus_infinity), pair_row(width, minus_infinity);
    std::vector<double> rgap_prev(width, minus_infinity), rgap_row(width, minus_infinity);
    std::vector<double> cgap_prev(width, minus_infinity), cgap_row(width, minus_infinity);
    std::vector<std::uint8_t> sources((static_cast<std::size_t>(rows) + 1) * width, 0);
    double best = minus_infinity;
    int best_i = 0;
    int best_j = 0;
    for (int i = 1; i <= rows; ++i) {
        pair_row[0] = rgap_row[0] = cgap_row[0] = minus_infinity;
        for (int j = 1; j <= columns; ++j) {
            const auto col = static_cast<std::size_t>(j);
            // A pair: the first one (everything before it free) or after any state.
            double before = 0.0;
            std::uint8_t pair_source = from_start;
            if (pair_prev[col - 1] > before) {
                before = pair_prev[col - 1];
                pair_source = from_pair;
            }
            if (rgap_prev[col - 1] > before) {
                before = rgap_prev[col - 1];
                pair_source = from_row_gap;
            }
            if (cgap_prev[col - 1] > before) {
                before = cgap_prev[col - 1];
                pair_source = from_column_gap;
            }
            pair_row[col] = before + score(i - 1, j - 1);
            // Row i unpaired: after a pair or a column gap (a new run), or a longer run.
            double rgap = pair_prev[col] - gap_open;
            std::uint8_t rgap_source = from_pair;
            if (rgap_prev[col] - gap_extend > rgap) {
                rgap = rgap_prev[col] - gap_extend;
                rgap_source = from_row_gap;
            }
            if (cgap_prev[col] - gap_open > rgap) {
                rgap = cgap_prev[col] - gap_open;
                rgap_source = from_column_gap;
            }
            rgap_row[col] = rgap;
            // Column j unpaired.
            double cgap = pair_row[col - 1] - gap_open;
            std::uint8_t cgap_source = from_pair;
            if (cgap_row[col - 1] - gap_extend > cgap) {
                cgap = cgap_row[col - 1] - gap_extend;
                cgap_source = from_column_gap;
            }
            if (rgap_row[col - 1] - gap_open > cgap) {
                cgap = rgap_row[col - 1] - gap_open;
                cgap_source = from_row_gap;
            }
            cgap_row[col] = cgap;
            sources[static_cast<std::size_t>(i) * width + col] =
                static_cast<std::uint8_t>(pair_source | rgap_source << 2 | cgap_source << 4);
            if (pair_row[col] > best) {
                best = pair_row[col];
                best_i = i;
                best_j = j;
            }
        }
        pair_prev.swap(pair_row);
        rgap_prev.swap(rgap_row);
        cgap_prev.swap(cgap_row);
    }
    // Back from the best pair (gaps after it free) to the first pair.
    int i = best_i;
    int j = best_j;
    Source state = from_pair;
    while (i > 0 && j > 0) {
        const std::uint8_t cell =
            sources[static_cast<std::size_t>(i) * width + static_cast<std::size_t>(j)];
        if (state == from_pair) {
            pairs.emplace_back(i - 1, j - 1);
            state = static_cast<Source>(cell & 3);
            if (state == from_start) {
                break;
            }
            --i;
            --j;
        } else if (state == from_row_gap) {
            state = static_cast<Source>(cell >> 2 & 3);
            --i;
        } else {
            state = static_cast<Source>(cell >> 4 & 3);
            --j;
        }
    }
    std::reverse(pairs.begin(), pairs.end());
    return pairs;
}

Structure_alignment align_structures(const Chain_blocks& query, const Chain_blocks& target,
                                     const Structure_alignment_options& options) {
    assert(query.ca.size() == 3 * query.blocks.size() &&
           target.ca.size() == 3 * target.blocks.size() &&
           "alignment/align_structures.cpp: align_structures: CA and blocks differ");
    const auto query_length = static_cast<int>(query.blocks.size());
    const auto target_length = static_cast<int>(target.blocks.size());
    const Block_alignment blocks =
        align_blocks(query.blocks, target.blocks, options.scoring, options.mode);
    Structure_alignment best = scored(query, target, blocks.pairs, options.scoring);
    if (options.refine && !best.pairs.empty()) {
        // The refinement keeps a realignment when it raises the TM-score normalised by the
        // shorter chain: the whole of a small chain found in a larger one counts in full.
        const int shorter = std::min(query_length, target_length);
        std::vector<Tm_superposition> seeds;
        Tm_superposition best_fit =
            tm_superpose(query.ca.data(), target.ca.data(), best.pairs, shorter, &seeds);
        // Realigned from the superpositions the seeds of the block alignment led to, the best
        // first: a seed on a part the blocks aligned well may find the rest in 3D. Then from
        // the best superpositions of the chains laid along each other without gaps, which
        // find a common fold when the blocks align it wrongly.
        const auto by_score = [](const auto& a, const auto& b) { return a.tm_score > b.tm_score; };
        std::sort(seeds.begin(), seeds.end(), by_score);
        if (static_cast<int>(seeds.size()) > options.refine_starts) {
            seeds.resize(static_cast<std::size_t>(options.refine_starts));
        }
        std::vector<Tm_superposition> threaded = threading_starts(query, target, shorter);
        std::sort(threaded.begin(), threaded.end(), by_score);
        if (static_cast<int>(threaded.size()) > options.threading_starts) {
            threaded.resize(static_cast<std::size_t>(options.threading_starts));
        }
        seeds.insert(seeds.end(), threaded.begin(), threaded.end());
        std::vector<double> starts_taken;
        std::vector<std::pair<int, int>> refined_pairs;  // the best realignment (none: blocks)
        for (const Tm_superposition& seed : seeds) {
            if (std::any_of(starts_taken.begin(), starts_taken.end(), [&](double taken) {
                    return std::fabs(taken - seed.tm_score) < same_start;
                })) {
                continue;
            }
            starts_taken.push_back(seed.tm_score);
            Tm_superposition fit = seed;
            std::vector<std::pair<int, int>> previous;
            for (int round = 0; round < options.refine_rounds; ++round) {
                std::vector<std::pair<int, int>> pairs =
                    realign(query, target, fit.transform, shorter, options);
                if (pairs == previous) {
                    break;
                }
                previous = pairs;
                const int quick_seed =
                    options.refine_seed_share > 0
                        ? static_cast<int>(pairs.size()) / options.refine_seed_share
                        : 0;
                fit = tm_superpose(query.ca.data(), target.ca.data(), pairs, shorter, nullptr,
                                   std::max(4, quick_seed));
                if (fit.tm_score > best_fit.tm_score + least_gain) {
                    best_fit = fit;
                    refined_pairs = std::move(pairs);
                }
            }
        }
        if (!refined_pairs.empty()) {
            best = scored(query, target, std::move(refined_pairs), options.scoring);
            best.refined = true;
        }
    }
    best.by_target = tm_superpose(query.ca.data(), target.ca.data(), best.pairs, target_length);
    return best;
}
