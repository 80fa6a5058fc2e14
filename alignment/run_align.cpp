// SPDX-License-Identifier: MIT
#include "alignment/run_align.h"

#include <cstdio>
#include <exception>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "alignment/Align_options.h"
#include "alignment/alignment_texts.h"
#include "alignment/block_evalue.h"
#include "alignment/superposed_structure.h"
#include "text/write_through_temporary.h"

namespace {

constexpr char msg_prefix[] = "mirvox-align: ";
constexpr char msg_cannot_write[] = "cannot write ";
constexpr char msg_cannot_superpose[] = "cannot write the superposed target: ";
constexpr char temporary_suffix[] = ".mirvox-align-part";
// The same status covers unreadable inputs, a failed superposition and a failed write.
constexpr int input_failure_status = 1;

// An output: its path and its text.
using Output = std::pair<std::string, std::string>;

// Writes each text to a temporary name beside its path, then renames it; on a failure removes
// what it wrote and returns the path that failed (empty: all written).
std::string write_outputs(const std::vector<Output>& outputs) {
    std::vector<std::string> written;
    for (const auto& [path, text] : outputs) {
        if (!write_through_temporary(path, text, temporary_suffix)) {
            for (const std::string& done : written) {
                // Removes only outputs already written in full; a failed removal is ignored. The
                // path that failed is returned for the message.
                std::remove(done.c_str());
            }
            return path;
        }
        written.push_back(path);
    }
    return std::string();
}

}  // namespace

int run_align(int argc, char** argv) {
    Align_options options;
    const int parsed = parse_align_options(argc, argv, options);
    // A non-negative result is an exit status to return at once; a negative one means the options
    // are complete and the run goes on.
    if (parsed >= 0) {
        return parsed;
    }
    Structure_alignment_options settings;
    settings.scoring = default_block_scoring();
    settings.mode = options.local ? Alignment_mode::local : Alignment_mode::semi_global;
    settings.refine = options.refine;
    // Blocks are read with the assignment (RMSDA or RMSD) the default scoring was built for.
    const bool rmsda = settings.scoring.rmsda_blocks;
    // The query is read and checked before the target, so when both fail only the query's error is
    // printed.
    const Structure_chain query = read_structure_chain(options.query, options.query_chain, rmsda);
    if (!query.error.empty()) {
        std::cerr << msg_prefix << query.error << std::endl;
        return input_failure_status;
    }
    const Structure_chain target =
        read_structure_chain(options.target, options.target_chain, rmsda);
    if (!target.error.empty()) {
        std::cerr << msg_prefix << target.error << std::endl;
        return input_failure_status;
    }
    const Structure_alignment alignment =
        align_structures(query.residues, target.residues, settings);
    // The pair's E-value as a search of a one-chain database would give it.
    const double evalue =
        block_pair_evalue(query.residues.blocks, target.residues.blocks, settings.scoring, 1);
    const Alignment_side query_side{options.query, &query};
    const Alignment_side target_side{options.target, &target};

    // Every output's text first, so that nothing is written when one cannot be made.
    std::vector<Output> outputs;
    if (!options.fasta_file.empty()) {
        outputs.emplace_back(options.fasta_file, aligned_fasta(query_side, target_side, alignment));
    }
    if (!options.tsv_file.empty()) {
        outputs.emplace_back(options.tsv_file,
                             alignment_table(query_side, target_side, alignment, evalue));
    }
    if (!options.superposed_file.empty()) {
        try {
            // target.structure is set for every chain that read without error, so dereferencing it
            // is sound here. The output format follows the superposed file's path.
            outputs.emplace_back(
                options.superposed_file,
                superposed_structure(*target.structure, alignment.by_query.transform,
                                     is_mmcif_path(options.superposed_file)));
        } catch (const std::exception& e) {
            std::cerr << msg_prefix << msg_cannot_superpose << e.what() << std::endl;
            // Returns before write_outputs runs, so no output file is made.
            return input_failure_status;
        }
    }
    const std::string failed = write_outputs(outputs);
    if (!failed.empty()) {
        std::cerr << msg_prefix << msg_cannot_write << failed << std::endl;
        return input_failure_status;
    }
    // Printed only after every file is written; on a write failure nothing goes to standard
    // output.
    std::cout << alignment_summary(query_side, target_side, alignment, evalue) << std::flush;
    return 0;
}
