// SPDX-License-Identifier: MIT
// The command line of mirvox-batch, parsed with CLI11.
#pragma once

#include <string>
#include <vector>

struct Batch_options {
    std::vector<std::string> inputs;  // files and directories
    std::string list_file;            // --list: one path per line, "-" for standard input
    std::string output_prefix;        // -o: PREFIX.fasta, PREFIX.tsv, PREFIX.summary.tsv
    std::vector<std::string> chains;  // --chain A,B: only these chains
    bool all_models = false;          // --all-models
    unsigned threads = 0;             // -j: worker threads
    bool quiet = false;               // --quiet: no progress bar
    bool print_inputs = false;        // --print-inputs: list the input files and stop
    std::string counts_prefix;        // --counts: PREFIX.counts.tsv
    std::string svg_prefix;           // --svg: PREFIX.<file>.<chain>.<method>.<map|logo>.svg
    std::string annotate_dir;         // --annotate: DIR/STEM.cif, .cxc and .pml per input
    std::string report_dir;           // --report: the HTML report's folder
};

// Exit status of a usage error.
constexpr int usage_error_status = 2;

// Fills options from the command line. Returns -1 to go on, or the status to exit with
// after --help or --version (0) or a usage error (2; the message is on standard error).
int parse_batch_options(int argc, char** argv, Batch_options& options);
