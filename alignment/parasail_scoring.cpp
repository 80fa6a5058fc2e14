// SPDX-License-Identifier: MIT
#include "alignment/parasail_scoring.h"

#include <new>

std::string parasail_letters(const std::string& blocks) {
    std::string letters(blocks);
    for (char& letter : letters) {
        // Each letter goes through its index. Example: 'C' has index 2 and stays 'C', while 'Z',
        // 'a' or '-' has index 16 and becomes 'Z'. The length never changes.
        letter = parasail_block_alphabet[parasail_block_index(letter)];
    }
    return letters;
}

Parasail_matrix parasail_scoring_matrix(const Block_scoring& scoring) {
    // Created over the 17-letter alphabet with match and mismatch 0; every cell is then set by the
    // loops below.
    Parasail_matrix matrix(parasail_matrix_create(parasail_block_alphabet, 0, 0));
    if (!matrix) {
        throw std::bad_alloc();
    }
    for (int a = 0; a <= parasail_no_block_index; ++a) {
        for (int b = 0; b <= parasail_no_block_index; ++b) {
            // Any pair involving the no-block index, including 'Z' against 'Z', scores
            // scoring.no_block. Only the 16 × 16 block pairs come from scoring.matrix.
            const int value =
                a == parasail_no_block_index || b == parasail_no_block_index
                    ? scoring.no_block
                    : scoring.matrix[static_cast<std::size_t>(a)][static_cast<std::size_t>(b)];
            parasail_matrix_set_value(matrix.get(), a, b, value);
        }
    }
    return matrix;
}
