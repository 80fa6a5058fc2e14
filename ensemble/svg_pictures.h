// SPDX-License-Identifier: MIT
// Pictures of an ensemble's Protein Blocks as standalone SVG documents: a block map (models
// down, positions across), a stacked block-frequency plot with Neq under it, and the
// comparison of two conditions (both logos and the JSD between them). All have axes labelled
// with the residue numbers and a legend of the block colours.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "ensemble/Block_counts.h"

// What the picture of a comparison of two conditions shows, per position: the share of each
// block on each side (17 doubles a position: blocks A-P, then no block), the Jensen-Shannon
// divergence between the sides (0 to 1; NaN: none), whether it changed, its residue label.
struct Comparison_picture {
    std::string title;
    std::string name_a;  // the two conditions
    std::string name_b;
    std::vector<double> shares_a;
    std::vector<double> shares_b;
    std::vector<double> jsd;
    std::vector<bool> changed;
    std::vector<std::string> labels;
    double q = 0.05;  // the threshold the changed positions were called at
};

// The fill colour of a block letter 'A'..'P' ("#rrggbb"); any other letter gets the grey of
// no block.
const char* block_colour(char letter);
// Width (px) of one position's column in the pictures: narrower for long chains, 1 to 14.
double column_width(int positions);
// One row per model, one column per position, one cell coloured by its block.
void write_block_map_svg(std::ostream& out, const Block_counts& counts, const std::string& title);
// Per position the fraction of models with each block, stacked (no block on top, grey), with
// the letter in each segment tall enough for it; under it Neq on a 1 to 16 scale.
void write_block_logo_svg(std::ostream& out, const Block_counts& counts, const std::string& title);
// Both conditions' logos one above the other, under them the JSD per position (changed
// positions black, marked by a triangle) on an axis that ends at 0.05, 0.1, 0.2, 0.5 or 1.
void write_comparison_svg(std::ostream& out, const Comparison_picture& picture);
