// SPDX-License-Identifier: MIT
// Reads one structure file, PDB or mmCIF, plain or gzip-compressed (both known by content),
// into its chain records. Never prints: what went wrong is in the result.
#pragma once

#include <string>

#include "reading/Structure_records.h"

// The records of the protein chains of path selected by selection.
Structure_records read_structure_records(const std::string& path,
                                         const Record_selection& selection);
