// SPDX-License-Identifier: MIT
// Protein Block assignment of many conformations of one chain, the frames split over threads.
// Coordinates per frame: 9 values per residue (N, CA, C, each x, y, z, Å), float or double.
#pragma once

#include <string>
#include <vector>

#include "assignment/assign_chain.h"

// The conformations: n_frames frames of n_residues residues, one after another.
struct Frames_input {
    const void* coordinates = nullptr;
    bool single_precision = false;  // float values, else double
    long n_frames = 0;
    int n_residues = 0;
    std::vector<std::string> names;  // three-letter residue names, n_residues of them
    bool rmsd = true;                // the methods computed; one left out gives no block
    bool rmsda = true;
};

// Where the results go, n_frames × n_residues each: block indices 0..15 (255: no block) and
// the distance to that block (RMSD in Å, RMSDA in degrees; NaN: no block).
struct Frames_output {
    unsigned char* rmsd_index = nullptr;
    unsigned char* rmsda_index = nullptr;
    float* rmsd = nullptr;
    float* rmsda = nullptr;
};

// Index stored for a residue without a block.
constexpr unsigned char no_block_index = 255;

// Assigns every frame as a bare backbone is assigned (backbone_chain_image, then
// assign_chain_image), frames taken by threads threads (at least 1) in any order: each frame
// starts from fresh reference fragments, so the results do not depend on the order. Returns
// the first frame holding an infinite coordinate (its results are left untouched), or -1.
// Touches nothing but its arguments and may run without the interpreter lock.
long assign_frames(const Frames_input& input, const Frames_output& output, int threads);

// The block index (0..15, or no_block_index) of each residue of an assignment, and its two
// distances (NaN where no block), into index and distance (n values each).
void assignment_indices(const Chain_assignment& assignment, bool rmsda, unsigned char* index,
                        double* distance);
