// SPDX-License-Identifier: MIT
// mirvox-align from its command line to its outputs: the summary on standard output, the
// files asked for, one line on standard error when something fails.
#pragma once

// Returns the exit status: 0, 1 (an input cannot be aligned, an output cannot be written) or
// 2 (a usage error). A failed run leaves no output file behind.
int run_align(int argc, char** argv);
