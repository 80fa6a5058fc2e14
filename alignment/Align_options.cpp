// SPDX-License-Identifier: MIT
#include "alignment/Align_options.h"

#include <CLI/CLI.hpp>

namespace {

constexpr char msg_description[] =
    "Aligns two protein chains by their Protein Blocks, superposes them on the aligned CA "
    "atoms by the TM-score and refines the alignment in 3D. PDB or mmCIF files, plain or "
    "gzip-compressed.";
// MIRVOX_VERSION is joined to the literal at compile time, so it must expand to a string literal.
constexpr char msg_version[] = "mirvox-align " MIRVOX_VERSION;

}  // namespace

// CLI11 writes into the bound fields only for what the command line gives, so anything left off
// keeps the value options already held, such as the Align_options defaults.
int parse_align_options(int argc, char** argv, Align_options& options) {
    CLI::App app{msg_description, "mirvox-align"};
    app.set_version_flag("--version", msg_version);
    app.add_option("query", options.query, "query structure (PDB or mmCIF)")->required();
    app.add_option("target", options.target, "target structure (PDB or mmCIF)")->required();
    app.add_option("--query-chain", options.query_chain,
                   "the query's chain (author identifier, '_' for a blank one; default: its "
                   "first protein chain)");
    app.add_option("--target-chain", options.target_chain,
                   "the target's chain (default: its first protein chain)");
    app.add_option("--fasta", options.fasta_file,
                   "aligned FASTA: the query's residues, then the target's, '-' opposite a "
                   "residue aligned to nothing")
        ->type_name("FILE");
    app.add_option("--tsv", options.tsv_file, "a header and the row of scores")->type_name("FILE");
    app.add_option("--superposed", options.superposed_file,
                   "the target's atoms moved onto the query: mmCIF when FILE ends in .cif or "
                   ".mmcif, else PDB")
        ->type_name("FILE");
    app.add_flag("--local", options.local,
                 "local block alignment (the best-scoring segments) instead of semi-global");
    // The flag is read into a local and turned into refine only after a successful parse, so on
    // --help, --version or a usage error options.refine is left unchanged.
    bool no_refine = false;
    app.add_flag("--no-refine", no_refine,
                 "keep the block alignment: no realignment on the superposed CA atoms");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // app.exit prints the help, the version or the error message and returns 0 for --help and
        // --version; any other status becomes align_usage_error_status, so callers only ever see 0
        // or 2 here.
        const int status = app.exit(e);
        return status == 0 ? 0 : align_usage_error_status;
    }
    options.refine = !no_refine;
    // -1 means go on; it cannot be confused with the exit statuses 0 and 2.
    return -1;
}
