// SPDX-License-Identifier: MIT
// Writes the report of search_report_support.h's example search for the browser test:
// write_search_report_example EXAMPLE_PDB DIR.
#include <cstdio>
#include <exception>
#include <string>

#include "search/search_report.h"
#include "search_report_support.h"

// Exit codes: 2 for a wrong argument count, 1 when the example chains cannot be read or the report
// cannot be written (with the failing path printed), and 0 otherwise.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: write_search_report_example EXAMPLE_PDB DIR\n");
        return 2;
    }
    try {
        // example_case throws std::runtime_error when a chain of the PDB cannot be read; the catch
        // below turns that into status 1.
        const search_test::Search_case c = search_test::example_case(argv[1]);
        std::string failed;
        if (!write_search_report(argv[2], c.queries, c.database, c.hits, "mirvox-search example",
                                 failed)) {
            std::fprintf(stderr, "cannot write %s\n", failed.c_str());
            return 1;
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
