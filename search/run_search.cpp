// SPDX-License-Identifier: MIT
#include "search/run_search.h"

#include <unistd.h>

#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "search/Block_database.h"
#include "search/Search_command.h"
#include "search/load_search_set.h"
#include "search/search_chains.h"
#include "search/search_hits_table.h"
#include "text/Progress_bar.h"
#include "text/write_through_temporary.h"

namespace {

constexpr char msg_prefix[] = "mirvox-search: ";
constexpr char msg_skipped[] = "skipped ";
constexpr char msg_cannot_write[] = "cannot write ";
constexpr char msg_out_of_memory[] = "out of memory";
constexpr char temporary_suffix[] = ".mirvox-search-part";
constexpr char progress_unit[] = "queries";
constexpr int input_failure_status = 1;

Search_set load(const std::vector<std::string>& paths) {
    std::vector<std::string> warnings;
    // Warnings are printed after the whole load; a failure of a path given directly throws before
    // any is printed.
    Search_set set = load_search_set(paths, warnings);
    for (const std::string& warning : warnings) {
        std::cerr << msg_prefix << msg_skipped << warning << '\n';
    }
    return set;
}

int make_database(const Search_command& command) {
    // The database is written only after every input has loaded, so a load that throws writes
    // nothing.
    write_block_database(command.make_db, load(command.inputs));
    return 0;
}

int search(const Search_command& command) {
    const Search_set queries = load(command.queries);
    // The database path goes through the same loader, so it may be a folder, a structure file or a
    // block database.
    const Search_set database = load({command.database});
    Progress_bar bar(std::cerr, isatty(STDERR_FILENO) != 0, queries.chains.size(), progress_unit,
                     progress_unit);
    const std::vector<Search_hit> hits =
        search_chains(queries, database, command.options,
                      [&](std::size_t done) { bar.update(done, static_cast<long>(done)); });
    bar.finish();
    if (!write_through_temporary(command.hits_file, search_hits_table(queries, database, hits),
                                 temporary_suffix)) {
        std::cerr << msg_prefix << msg_cannot_write << command.hits_file << std::endl;
        return input_failure_status;
    }
    return 0;
}

}  // namespace

int run_search(int argc, char** argv) {
    Search_command command;
    const int parsed = parse_search_command(argc, argv, command);
    // 0 after --help or --version, 2 for a usage error; -1 goes on.
    if (parsed >= 0) {
        return parsed;
    }
    try {
        // Search_input_error and bad_alloc become one line and status 1; any other exception
        // passes on.
        return command.make_db.empty() ? search(command) : make_database(command);
    } catch (const Search_input_error& e) {
        std::cerr << msg_prefix << e.what() << std::endl;
    } catch (const std::bad_alloc&) {
        std::cerr << msg_prefix << msg_out_of_memory << std::endl;
    }
    return input_failure_status;
}
