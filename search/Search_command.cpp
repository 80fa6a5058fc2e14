// SPDX-License-Identifier: MIT
#include "search/Search_command.h"

#include <CLI/CLI.hpp>

namespace {

// CLI11 shows this as the description in --help.
constexpr char msg_description[] =
    "Searches protein chains against a database of chains by their Protein Blocks: local "
    "block alignment scores with E-values, the best hits superposed by the TM-score. Inputs "
    "are PDB or mmCIF files (plain or gzip-compressed), folders of them, or block databases "
    "made with --make-db.";
// MIRVOX_VERSION has to be a string literal, since it is joined to the text by concatenation.
constexpr char msg_version[] = "mirvox-search " MIRVOX_VERSION;
constexpr char msg_make_db_alone[] =
    "--make-db takes its inputs as the positional arguments, without -d or -o";
constexpr char msg_need_database[] = "a search needs -d DB and -o HITS.tsv";
constexpr char msg_need_inputs[] = "no input given";
constexpr char msg_report[] = "--report: report pages are not available in this build";

}  // namespace

// The positional paths mean the stored inputs with --make-db and the queries otherwise. The checks
// throw CLI::ValidationError so that app.exit reports them in the same way as CLI11's own errors.
int parse_search_command(int argc, char** argv, Search_command& command) {
    CLI::App app{msg_description, "mirvox-search"};
    app.set_version_flag("--version", msg_version);
    std::vector<std::string> paths;
    app.add_option("paths", paths,
                   "QUERY... (structure files, folders, databases); with --make-db, its INPUT...");
    app.add_option("-d,--database", command.database,
                   "the database: a block database, structure file or folder")
        ->type_name("DB");
    app.add_option("-o,--output", command.hits_file, "the hits' table (tab-separated)")
        ->type_name("HITS.tsv");
    app.add_option("--make-db", command.make_db,
                   "write a block database of the inputs to DB instead of searching")
        ->type_name("DB");
    // capture_default_str shows the value command.options holds at this point, so the options must
    // hold their defaults before the call.
    app.add_option("--evalue", command.options.max_evalue,
                   "report hits with an E-value at most this")
        ->check(CLI::NonNegativeNumber)
        ->capture_default_str();
    app.add_option("--max-hits", command.options.max_hits, "at most this many hits per query")
        ->check(CLI::NonNegativeNumber)
        ->capture_default_str();
    app.add_option("--tm", command.options.tm_hits,
                   "superpose the best N hits of each query in 3D (TM-scores; 0: none)")
        ->check(CLI::NonNegativeNumber)
        ->capture_default_str();
    app.add_option("-j,--threads", command.options.threads, "threads")
        ->check(CLI::PositiveNumber)
        ->capture_default_str();
    // No default is shown; when the option is omitted, search_chains takes the database's chain
    // count if this value is not positive.
    app.add_option("--db-size", command.options.database_size,
                   "the database size E-values are for (default: the database's chains; set "
                   "it to the whole database's size when searching a part of it)")
        ->check(CLI::PositiveNumber)
        ->type_name("N");
    app.add_option("--report", command.report_dir, "a page per query in DIR")->type_name("DIR");
    try {
        app.parse(argc, argv);
        if (!command.make_db.empty()) {
            // With --make-db, -d and -o would go unused, so they are refused.
            if (!command.database.empty() || !command.hits_file.empty()) {
                throw CLI::ValidationError(msg_make_db_alone);
            }
            command.inputs = paths;
        } else {
            if (command.database.empty() || command.hits_file.empty()) {
                throw CLI::ValidationError(msg_need_database);
            }
            command.queries = paths;
        }
        // Checked after the mode checks, so a missing -d or -o is reported first.
        if (paths.empty()) {
            throw CLI::ValidationError(msg_need_inputs);
        }
        if (!command.report_dir.empty()) {
            // --report parses but is always refused here, after the other checks.
            throw CLI::ValidationError(msg_report);
        }
    } catch (const CLI::ParseError& e) {
        // app.exit prints help, the version or the error; any nonzero status becomes
        // search_usage_error_status.
        const int status = app.exit(e);
        return status == 0 ? 0 : search_usage_error_status;
    }
    // -1 tells run_search to go on.
    return -1;
}
