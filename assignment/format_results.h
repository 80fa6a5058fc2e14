// SPDX-License-Identifier: MIT
// Text of the batch outputs: FASTA records of the block strings, per-residue table rows and
// summary rows. Tab-separated tables; distances in Å (RMSD, 3 decimals) and degrees (RMSDA,
// 2 decimals).
#pragma once

#include <string>

#include "assignment/assign_chain.h"

// Letter of a position without a block in the FASTA records (the block tools' convention).
constexpr char no_block_letter = 'Z';

// Header line of PREFIX.tsv and PREFIX.summary.tsv (with their '\n').
extern const char residue_table_header[];
extern const char summary_table_header[];

// Appends one record of the block FASTA: '>' and header, then the blocks, 60 a line, '*' (no
// block) written as 'Z'. The one writer of the format: the batch's records and, through the
// Python package, those of trajectories.
void append_fasta_record(std::string& out, const std::string& header, const std::string& blocks);
// Appends the two records (RMSD, RMSDA) of an assigned chain: header
// ">file|model=M|chain=C|method=RMSD", then the blocks, 60 a line, 'Z' where none.
void append_fasta_records(std::string& out, const std::string& file, const Chain_assignment& chain);
// Appends one row per residue of an assigned chain.
void append_residue_rows(std::string& out, const std::string& file, const Chain_assignment& chain);
// A field safe for a tab-separated line: tabs and line ends become blanks.
std::string table_field(const std::string& text);
