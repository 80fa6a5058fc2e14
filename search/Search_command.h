// SPDX-License-Identifier: MIT
// The command line of mirvox-search, parsed with CLI11.
#pragma once

#include <string>
#include <vector>

#include "search/search_types.h"

struct Search_command {
    std::vector<std::string> queries;  // QUERY...: structure files, folders, databases
    std::string database;              // -d: structure file, folder or database
    std::string hits_file;             // -o: the hits' table
    std::string make_db;               // --make-db: the database file to write
    std::vector<std::string> inputs;   // the inputs of --make-db
    std::string report_dir;            // --report: a page per query
    Search_options options;
};

// Exit status of a usage error.
constexpr int search_usage_error_status = 2;

// Fills command from the command line. Returns -1 to go on, or the status to exit with after
// --help or --version (0) or a usage error (2; the message is on standard error).
int parse_search_command(int argc, char** argv, Search_command& command);
