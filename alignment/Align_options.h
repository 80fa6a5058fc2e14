// SPDX-License-Identifier: MIT
// The command line of mirvox-align, parsed with CLI11.
#pragma once

#include <string>

struct Align_options {
    std::string query;            // structure file
    std::string target;           // structure file
    std::string query_chain;      // --query-chain: empty for the first protein chain
    std::string target_chain;     // --target-chain
    std::string fasta_file;       // --fasta: the aligned residues as FASTA
    std::string tsv_file;         // --tsv: header and one row
    std::string superposed_file;  // --superposed: the target moved onto the query
    bool local = false;           // --local: the best-scoring segments, not whole chains
    bool refine = true;           // --no-refine clears it: the block alignment alone
};

// Exit status of a usage error.
constexpr int align_usage_error_status = 2;

// Fills options from the command line. Returns -1 to go on, or the status to exit with after
// --help or --version (0) or a usage error (2; the message is on standard error).
int parse_align_options(int argc, char** argv, Align_options& options);
