// SPDX-License-Identifier: MIT
#include "alignment/Block_scoring.h"

Block_scoring uniform_block_scoring(int identical, int different, int no_block, int gap_open,
                                    int gap_extend) {
    Block_scoring scoring;
    // Every one of the 16×16 cells is set: with identical 5 and different -1, the 16 diagonal
    // cells get 5 and the other 240 get -1.
    for (std::size_t a = 0; a < 16; ++a) {
        for (std::size_t b = 0; b < 16; ++b) {
            scoring.matrix[a][b] = a == b ? identical : different;
        }
    }
    scoring.no_block = no_block;
    scoring.gap_open = gap_open;
    scoring.gap_extend = gap_extend;
    return scoring;
}
