// SPDX-License-Identifier: MIT
// mirvox-search: protein chains searched against a database by their Protein Blocks.
#include "search/run_search.h"

int main(int argc, char** argv) { return run_search(argc, argv); }
