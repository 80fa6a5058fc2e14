// SPDX-License-Identifier: MIT
// mirvox-search from its command line to its output file: the hits' table, or a block
// database with --make-db; one line on standard error when something fails.
#pragma once

// Returns the exit status: 0, 1 (an input cannot be used, the output cannot be written; no
// output file is left behind) or 2 (a usage error).
int run_search(int argc, char** argv);
