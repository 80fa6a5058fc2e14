// SPDX-License-Identifier: MIT
#include "batch/Batch_options.h"

#include <CLI/CLI.hpp>
#include <iostream>
#include <thread>

namespace {

constexpr char msg_description[] =
    "Protein Block assignment (RMSD and RMSDA) of every protein chain of many PDB and mmCIF "
    "files, plain or gzip-compressed.";
// MIRVOX_VERSION must be a string literal defined at build time, since it is joined to the text by
// literal concatenation.
constexpr char msg_version[] = "mirvox-batch " MIRVOX_VERSION;
constexpr char msg_no_input[] = "no input: give files, directories or --list";
constexpr char msg_no_output[] = "--output is required";

}  // namespace

int parse_batch_options(int argc, char** argv, Batch_options& options) {
    CLI::App app{msg_description, "mirvox-batch"};
    app.set_version_flag("--version", msg_version);
    app.add_option("inputs", options.inputs,
                   "PDB or mmCIF files and directories (searched recursively)");
    app.add_option("-l,--list", options.list_file,
                   "file listing one input path per line ('-': standard input)");
    app.add_option("-o,--output", options.output_prefix,
                   "output prefix: PREFIX.fasta, PREFIX.tsv, PREFIX.summary.tsv");
    // Each --chain occurrence is kept whole, so "-c A,B -c C" gives "A,B" and "C", and the
    // splitting below turns these into A, B and C.
    std::vector<std::string> chain_lists;  // "A,B" each; split below
    app.add_option("-c,--chain", chain_lists,
                   "only these chains, comma-separated (author chain identifiers, '_' for a "
                   "blank one)")
        ->allow_extra_args(false)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    app.add_flag("--all-models", options.all_models, "every model, not only the first");
    // hardware_concurrency may report 0 when the count is unknown, which falls back to 1. The
    // default is set before the option is added, so it stands when -j is absent, and the 1 to 1024
    // range is checked only on a given value.
    const unsigned cores = std::thread::hardware_concurrency();
    options.threads = cores == 0 ? 1 : cores;
    app.add_option("-j,--threads", options.threads, "worker threads (default: every core)")
        ->check(CLI::Range(1u, 1024u));
    app.add_flag("-q,--quiet", options.quiet, "no progress bar");
    app.add_option("--counts", options.counts_prefix,
                   "per chain, position and method: models with each block, and Neq, in "
                   "PREFIX.counts.tsv (with --all-models: over the ensemble)");
    app.add_option("--svg", options.svg_prefix,
                   "per chain and method a block map and a block-frequency plot with Neq: "
                   "PREFIX.<file>.<chain>.<RMSD|RMSDA>.<map|logo>.svg");
    app.add_option("--annotate", options.annotate_dir,
                   "per input DIR/STEM.cif (its atoms and the blocks of its assigned residues) "
                   "and colouring scripts DIR/STEM.cxc (ChimeraX) and DIR/STEM.pml (PyMOL)")
        ->type_name("DIR");
    app.add_option("--report", options.report_dir,
                   "HTML report in folder DIR: index.html, a page per chain with a 3D view, "
                   "and the viewer's files (opens from disk, no network needed)")
        ->type_name("DIR");
    app.add_flag("--print-inputs", options.print_inputs,
                 "print the input files, one per line in processing order, and stop");
    // The chain splitting and the two checks sit inside the try, so their errors go through
    // app.exit and are reported and given a status just as parse errors are.
    try {
        app.parse(argc, argv);
        for (const std::string& list : chain_lists) {
            std::size_t start = 0;
            for (std::size_t comma; (comma = list.find(',', start)) != std::string::npos;
                 start = comma + 1) {
                options.chains.push_back(list.substr(start, comma - start));
            }
            options.chains.push_back(list.substr(start));
        }
        if (options.inputs.empty() && options.list_file.empty()) {
            throw CLI::ValidationError(msg_no_input);
        }
        // The output prefix is needed only when files will be processed; --print-inputs lists them
        // and stops.
        if (options.output_prefix.empty() && !options.print_inputs) {
            throw CLI::RequiredError(msg_no_output);
        }
    } catch (const CLI::ParseError& e) {
        // app.exit prints help or version text and returns 0, or prints the error on standard
        // error and returns nonzero. Any nonzero status becomes usage_error_status.
        const int status = app.exit(e);
        return status == 0 ? 0 : usage_error_status;
    }
    // -1 tells the caller that the options are complete and processing goes on.
    return -1;
}
