// SPDX-License-Identifier: MIT
// The block scoring as parasail takes it: the alphabet, letters mapped into it and the
// substitution matrix. Shared by the alignment room's parasail callers; parasail's header
// stays out of the room's public headers.
#pragma once

#include <parasail.h>

#include <memory>
#include <string>

#include "alignment/Block_scoring.h"

// The sixteen blocks, then 'Z' for a residue without one: parasail scores each symbol by its
// place in this alphabet.
constexpr char parasail_block_alphabet[] = "ABCDEFGHIJKLMNOPZ";
constexpr int parasail_no_block_index = 16;

inline int parasail_block_index(char letter) {
    return letter >= 'A' && letter <= 'P' ? letter - 'A' : parasail_no_block_index;
}

// Letters outside the alphabet become 'Z', so that parasail scores them as no block.
std::string parasail_letters(const std::string& blocks);

struct Parasail_matrix_free {
    void operator()(parasail_matrix_t* matrix) const { parasail_matrix_free(matrix); }
};
using Parasail_matrix = std::unique_ptr<parasail_matrix_t, Parasail_matrix_free>;

struct Parasail_result_free {
    void operator()(parasail_result_t* result) const { parasail_result_free(result); }
};
using Parasail_result = std::unique_ptr<parasail_result_t, Parasail_result_free>;

// The matrix of scoring over the alphabet (throws std::bad_alloc when parasail cannot make it).
Parasail_matrix parasail_scoring_matrix(const Block_scoring& scoring);
