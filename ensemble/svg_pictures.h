// SPDX-License-Identifier: MIT
// Pictures of an ensemble's Protein Blocks as standalone SVG documents: a block map (models
// down, positions across) and a stacked block-frequency plot with Neq under it. Both have
// axes labelled with the residue numbers and a legend of the block colours.
#pragma once

#include <ostream>
#include <string>

#include "ensemble/Block_counts.h"

// The fill colour of a block letter 'A'..'P' ("#rrggbb"); any other letter gets the grey of
// no block.
const char* block_colour(char letter);
// One row per model, one column per position, one cell coloured by its block.
void write_block_map_svg(std::ostream& out, const Block_counts& counts, const std::string& title);
// Per position the fraction of models with each block, stacked (no block on top, grey), with
// the letter in each segment tall enough for it; under it Neq on a 1 to 16 scale.
void write_block_logo_svg(std::ostream& out, const Block_counts& counts, const std::string& title);
