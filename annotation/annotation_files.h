// SPDX-License-Identifier: MIT
// The annotated structures of a batch (--annotate DIR): one stem per input, the block rows of
// a file's assigned chains, and the three files STEM.cif, STEM.cxc and STEM.pml per file.
#pragma once

#include <string>
#include <vector>

#include "annotation/annotate_structure.h"
#include "assignment/assign_chain.h"
#include "ensemble/ensemble_outputs.h"
#include "reading/list_input_files.h"

// One file to write into the annotation folder.
struct Annotation_file {
    std::string name;  // "STEM.cif", "STEM.cxc" or "STEM.pml"
    std::string text;
};

// The stem of each input, in input order: the file name without ".gz" and its structure
// extension (.pdb, .ent, .brk, .cif, .mmcif, any case), characters other than letters, digits,
// '.', '-' and '_' as '_', never empty nor starting with '.' or '-'. A stem already taken (in
// any case) gets "-2", "-3", ... so no two inputs write the same file.
std::vector<std::string> annotation_stems(const std::vector<Input_file>& inputs);

// The rows of _mirvox_block of the assigned chains, in the order of the residue table; with
// with_neq, each row carries the Neq of its position over the chain's models from counted
// (count_chains of chains), as the counts table writes it.
std::vector<Block_row> block_rows(const std::vector<Chain_assignment>& chains,
                                  const std::vector<Chain_counts>& counted, bool with_neq);

// The three files of a file's annotation in files. structure is the file's structure (null
// when it could not be read, structure_error saying why). Returns why there are none, or empty.
std::string annotate_chains(const gemmi::Structure* structure, const std::string& structure_error,
                            const std::vector<Chain_assignment>& chains,
                            const std::vector<Chain_counts>& counted, bool with_neq,
                            const std::string& stem, std::vector<Annotation_file>& files);
