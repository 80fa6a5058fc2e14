// SPDX-License-Identifier: MIT
// mirvox-batch: Protein Block assignment of every chain of many structure files.
#include "batch/run_batch.h"

int main(int argc, char** argv) { return run_batch(argc, argv); }
