// SPDX-License-Identifier: MIT
// Pictures of an ensemble's Protein Blocks as standalone SVG documents: a block map (models
// down, positions across), a stacked block-frequency plot with Neq under it, and the
// comparison of two conditions (both logos and the JSD between them). All have axes labelled
// with the residue numbers and a legend of the block colours. And the pictures of a chain's
// dynamics: Neq per residue and window with the change points, and the transitions between
// blocks.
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

// What the pictures of a chain's dynamics show: Neq per window (rows) and residue (columns),
// NaN where a window has no block; the windows' first and last frames; the change points; the
// transitions between blocks summed over the residues.
struct Dynamics_picture {
    struct Change {
        int residue;  // 0-based
        long long frame;
        int before;  // blocks 0-15; any other value: none
        int after;
        double q;
    };
    std::string chain;
    std::string method;
    std::vector<std::string> labels;   // per residue
    std::vector<std::string> letters;  // per residue: its amino acid
    int window = 0;                    // frames per window
    int lag = 1;                       // frames between the two blocks of a transition
    double q = 0.05;                   // the threshold the changes were called at
    std::vector<double> neq;           // windows x residues, row by row
    std::vector<long long> window_first;
    std::vector<long long> window_last;
    std::vector<Change> changes;
    long long transitions[16][16] = {};  // row: block at t, column: block at t + lag
};

// The fill colour of a block letter 'A'..'P' ("#rrggbb"); any other letter gets the grey of
// no block.
const char* block_colour(char letter);
// Width (px) of one position's column in the pictures: narrower for long chains, 1 to 14.
double column_width(int positions);
// One row per model, one column per position, one cell coloured by its block; the rows are
// labelled row_label ("Frame" for the frames of a trajectory).
void write_block_map_svg(std::ostream& out, const Block_counts& counts, const std::string& title,
                         const std::string& row_label = "Model");
// Per position the fraction of models with each block, stacked (no block on top, grey), with
// the letter in each segment tall enough for it; under it Neq on a 1 to 16 scale.
void write_block_logo_svg(std::ostream& out, const Block_counts& counts, const std::string& title);
// Both conditions' logos one above the other, under them the JSD per position (changed
// positions black, marked by a triangle) on an axis that ends at 0.05, 0.1, 0.2, 0.5 or 1.
void write_comparison_svg(std::ostream& out, const Comparison_picture& picture);
// Residues across, windows down, each cell coloured by Neq from 1 (blue) over white to the top
// of the scale (red), each change a triangle at its residue and frame, with a colour scale.
void write_dynamics_svg(std::ostream& out, const Dynamics_picture& picture);
// The 16 x 16 transitions: row i, column j shaded by the share of block i's pairs that go to j
// (white 0, black 1), with the count in each cell's tip.
void write_transitions_svg(std::ostream& out, const Dynamics_picture& picture);
