// SPDX-License-Identifier: MIT
#include "alignment/align_blocks.h"

#include <cassert>
#include <initializer_list>
#include <memory>
#include <new>

#include "alignment/parasail_scoring.h"

namespace {

// Frees the CIGAR on every path out of align_blocks, including the bad_alloc throws that follow
// it.
struct Cigar_free {
    void operator()(parasail_cigar_t* cigar) const { parasail_cigar_free(cigar); }
};

}  // namespace

// If either letter has no block, the result is no_block whatever the other letter is; otherwise
// the query letter picks the matrix row and the target letter the column.
int block_pair_score(char query, char target, const Block_scoring& scoring) {
    const int a = parasail_block_index(query);
    const int b = parasail_block_index(target);
    if (a == parasail_no_block_index || b == parasail_no_block_index) {
        return scoring.no_block;
    }
    return scoring.matrix[static_cast<std::size_t>(a)][static_cast<std::size_t>(b)];
}

Block_alignment align_blocks(const std::string& query, const std::string& target,
                             const Block_scoring& scoring, Alignment_mode mode) {
    Block_alignment alignment;
    // Returning here means parasail is never called with a zero length.
    if (query.empty() || target.empty()) {
        return alignment;
    }
    const std::string q = parasail_letters(query);
    const std::string t = parasail_letters(target);
    const auto matrix = parasail_scoring_matrix(scoring);
    const int q_length = static_cast<int>(q.size());
    const int t_length = static_cast<int>(t.size());
    // 32-bit lanes: no score of a long chain saturates. (The semi-global call with a profile
    // and statistics is avoided: it crashes in its AVX2 build here.)
    Parasail_result result(
        mode == Alignment_mode::semi_global
            ? parasail_sg_trace_striped_32(q.c_str(), q_length, t.c_str(), t_length,
                                           scoring.gap_open, scoring.gap_extend, matrix.get())
            : parasail_sw_trace_striped_32(q.c_str(), q_length, t.c_str(), t_length,
                                           scoring.gap_open, scoring.gap_extend, matrix.get()));
    if (!result) {
        throw std::bad_alloc();
    }
    // The score is parasail's own, taken from the DP under its gap rules, not recomputed from the
    // pairs by block_alignment_score.
    alignment.score = result->score;
    std::unique_ptr<parasail_cigar_t, Cigar_free> cigar(parasail_result_get_cigar(
        result.get(), q.c_str(), q_length, t.c_str(), t_length, matrix.get()));
    if (!cigar) {
        throw std::bad_alloc();
    }
    // The CIGAR runs from (beg_query, beg_ref): '=', 'X' and 'M' pair a query position with a
    // target one, 'I' a query position with a gap, 'D' a target position with a gap.
    int i = cigar->beg_query;
    int j = cigar->beg_ref;
    for (int k = 0; k < cigar->len; ++k) {
        const char op = parasail_cigar_decode_op(cigar->seq[k]);
        const int length = static_cast<int>(parasail_cigar_decode_len(cigar->seq[k]));
        for (int n = 0; n < length; ++n) {
            if (op == 'I') {
                ++i;
            } else if (op == 'D') {
                ++j;
            } else {
                assert(i < q_length && j < t_length &&
                       "alignment/align_blocks.cpp: align_blocks: pair out of range");
                // Both indices advance after each pair, so the pairs rise strictly in both
                // strings.
                alignment.pairs.emplace_back(i++, j++);
            }
        }
    }
    return alignment;
}

// Indices are not checked: the pairs must lie within both strings and rise in each. Each gap is
// measured in each string on its own between consecutive pairs, so a step that skips residues on
// both sides is charged twice.
int block_alignment_score(const std::string& query, const std::string& target,
                          const std::vector<std::pair<int, int>>& pairs,
                          const Block_scoring& scoring) {
    int score = 0;
    for (std::size_t k = 0; k < pairs.size(); ++k) {
        const auto [i, j] = pairs[k];
        score += block_pair_score(query[static_cast<std::size_t>(i)],
                                  target[static_cast<std::size_t>(j)], scoring);
        if (k > 0) {
            // For example, (2, 3) then (5, 4) gives a query gap of 2, costing gap_open +
            // gap_extend, and a target gap of 0, costing nothing; a negative or zero gap adds no
            // cost.
            for (const int gap : {i - pairs[k - 1].first - 1, j - pairs[k - 1].second - 1}) {
                if (gap > 0) {
                    score -= scoring.gap_open + (gap - 1) * scoring.gap_extend;
                }
            }
        }
    }
    return score;
}
