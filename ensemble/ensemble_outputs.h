// SPDX-License-Identifier: MIT
// The ensemble outputs of one input file: block counts with Neq per chain, position and method
// (rows of PREFIX.counts.tsv) and the two pictures per chain and method (SVG documents).
#pragma once

#include <string>
#include <vector>

#include "assignment/assign_chain.h"
#include "ensemble/Block_counts.h"

// One SVG document and the part of its file name after the prefix.
struct Svg_picture {
    std::string name;  // ".<file>.<chain>.<method>.<map|logo>.svg"
    std::string text;
};

// What aligns residue i of a chain with the same residue of its other models: the SEQRES
// index where the file gives a sequence, else the residue number with insertion code.
std::string ensemble_position_key(const Chain_assignment& chain, std::size_t i);

// The block counts of one chain over its assigned models, for both methods.
struct Chain_counts {
    std::string name;
    Block_counts rmsd;
    Block_counts rmsda;
};
// The counts of each chain with an assigned model, chains in the order they first appear.
// Positions align by ensemble_position_key, so a residue missing from one model is unassigned
// there, never shifted. The counts table, the pictures, the report and the annotations all
// read these.
std::vector<Chain_counts> count_chains(const std::vector<Chain_assignment>& chains);

// Header line of PREFIX.counts.tsv (with its '\n').
std::string counts_table_header();

// Appends the map and the logo of both methods (RMSD, then RMSDA) of the chain named name,
// named stem + "RMSD.map.svg", stem + "RMSD.logo.svg", ...
void append_chain_pictures(const std::string& file, const std::string& name,
                           const Block_counts& rmsd, const Block_counts& rmsda,
                           const std::string& stem, std::vector<Svg_picture>& pictures);

// The title of both pictures of a chain and method over models models ("frame" as unit for
// the frames of a trajectory: "98 frame(s)").
std::string picture_title(const std::string& file, const std::string& chain,
                          const std::string& method, int models, const std::string& unit = "model");

// For each chain of the file's counts (count_chains), appends the count rows to counts (when
// counts is not null) and the pictures to pictures (when pictures is not null).
void append_ensemble_outputs(const std::string& file, const std::vector<Chain_counts>& counted,
                             std::string* counts, std::vector<Svg_picture>* pictures);
