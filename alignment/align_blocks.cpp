// SPDX-License-Identifier: MIT
#include "alignment/align_blocks.h"

#include <parasail.h>

#include <cassert>
#include <initializer_list>
#include <memory>
#include <new>

namespace {

// The sixteen blocks, then 'Z' for a residue without one: parasail scores each symbol by its
// place in this alphabet.
constexpr char alphabet[] = "ABCDEFGHIJKLMNOPZ";
constexpr int no_block_index = 16;

int block_index(char letter) {
    return letter >= 'A' && letter <= 'P' ? letter - 'A' : no_block_index;
}

// Letters outside the alphabet become 'Z', so that parasail scores them as no block.
std::string normalised(const std::string& blocks) {
    std::string letters(blocks);
    for (char& letter : letters) {
        letter = alphabet[block_index(letter)];
    }
    return letters;
}

struct Matrix_free {
    void operator()(parasail_matrix_t* matrix) const { parasail_matrix_free(matrix); }
};
struct Result_free {
    void operator()(parasail_result_t* result) const { parasail_result_free(result); }
};
struct Cigar_free {
    void operator()(parasail_cigar_t* cigar) const { parasail_cigar_free(cigar); }
};

std::unique_ptr<parasail_matrix_t, Matrix_free> scoring_matrix(const Block_scoring& scoring) {
    std::unique_ptr<parasail_matrix_t, Matrix_free> matrix(parasail_matrix_create(alphabet, 0, 0));
    if (!matrix) {
        throw std::bad_alloc();
    }
    for (int a = 0; a <= no_block_index; ++a) {
        for (int b = 0; b <= no_block_index; ++b) {
            const int value =
                a == no_block_index || b == no_block_index
                    ? scoring.no_block
                    : scoring.matrix[static_cast<std::size_t>(a)][static_cast<std::size_t>(b)];
            parasail_matrix_set_value(matrix.get(), a, b, value);
        }
    }
    return matrix;
}

}  // namespace

int block_pair_score(char query, char target, const Block_scoring& scoring) {
    const int a = block_index(query);
    const int b = block_index(target);
    if (a == no_block_index || b == no_block_index) {
        return scoring.no_block;
    }
    return scoring.matrix[static_cast<std::size_t>(a)][static_cast<std::size_t>(b)];
}

Block_alignment align_blocks(const std::string& query, const std::string& target,
                             const Block_scoring& scoring, Alignment_mode mode) {
    Block_alignment alignment;
    if (query.empty() || target.empty()) {
        return alignment;
    }
    const std::string q = normalised(query);
    const std::string t = normalised(target);
    const auto matrix = scoring_matrix(scoring);
    const int q_length = static_cast<int>(q.size());
    const int t_length = static_cast<int>(t.size());
    // 32-bit lanes: no score of a long chain saturates. (The semi-global call with a profile
    // and statistics is avoided: it crashes in its AVX2 build here.)
    std::unique_ptr<parasail_result_t, Result_free> result(
        mode == Alignment_mode::semi_global
            ? parasail_sg_trace_striped_32(q.c_str(), q_length, t.c_str(), t_length,
                                           scoring.gap_open, scoring.gap_extend, matrix.get())
            : parasail_sw_trace_striped_32(q.c_str(), q_length, t.c_str(), t_length,
                                           scoring.gap_open, scoring.gap_extend, matrix.get()));
    if (!result) {
        throw std::bad_alloc();
    }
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
                alignment.pairs.emplace_back(i++, j++);
            }
        }
    }
    return alignment;
}

int block_alignment_score(const std::string& query, const std::string& target,
                          const std::vector<std::pair<int, int>>& pairs,
                          const Block_scoring& scoring) {
    int score = 0;
    for (std::size_t k = 0; k < pairs.size(); ++k) {
        const auto [i, j] = pairs[k];
        score += block_pair_score(query[static_cast<std::size_t>(i)],
                                  target[static_cast<std::size_t>(j)], scoring);
        if (k > 0) {
            for (const int gap : {i - pairs[k - 1].first - 1, j - pairs[k - 1].second - 1}) {
                if (gap > 0) {
                    score -= scoring.gap_open + (gap - 1) * scoring.gap_extend;
                }
            }
        }
    }
    return score;
}
