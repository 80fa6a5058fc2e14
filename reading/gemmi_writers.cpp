// SPDX-License-Identifier: MIT
// gemmi's writers are compiled here, in one unit, so that programs linking several rooms that
// write structures get them once. Their numbers are written by the C library's snprintf:
// Debian's gemmi leaves out the formatter it bundles.
#define GEMMI_WRITE_IMPLEMENTATION
#define USE_STD_SNPRINTF
#include "reading/gemmi_writers.h"
