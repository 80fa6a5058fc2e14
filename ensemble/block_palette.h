// SPDX-License-Identifier: MIT
// The colours of the sixteen Protein Blocks. They are written in data/block_palette.json
// alone: the build defines block_palette from it (ensemble/block_palette.cpp.in), and the
// Python package (mirvox._core.block_palette()) and the report pages' script take the same
// values.
#pragma once

struct Block_palette {
    const char* blocks[16];    // fill of blocks A..P, "#rrggbb"
    const char* no_block;      // grey of a residue without a block
    const char* dark_letters;  // blocks light enough that the report pages write them dark
};

extern const Block_palette block_palette;
