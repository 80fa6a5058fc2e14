// SPDX-License-Identifier: MIT
// mirvox-align: two protein chains aligned by their Protein Blocks and superposed.
#include "alignment/run_align.h"

int main(int argc, char** argv) { return run_align(argc, argv); }
