// SPDX-License-Identifier: MIT
// The batch: lists the inputs, assigns their chains on worker threads and streams the results
// to the output files in input order.
#pragma once

// Runs mirvox-batch with its command line. Returns the exit status: 0 when every input gave
// a chain, 1 when any did not (or an output could not be written), 2 for a usage error.
int run_batch(int argc, char** argv);
