// SPDX-License-Identifier: MIT
// The process-wide run log ("log" in the working directory). It is defined by the program
// that links the foundation (tool/globals.cpp); library code only writes to it.
#pragma once

#include <fstream>

extern std::ofstream log_stream;
