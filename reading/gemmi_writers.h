// SPDX-License-Identifier: MIT
// gemmi's PDB, CIF and mmCIF writers, compiled once for every room that writes a structure
// (their implementation is in gemmi_writers.cpp; include gemmi's headers for the functions).
#pragma once

#include <gemmi/to_cif.hpp>
#include <gemmi/to_mmcif.hpp>
#include <gemmi/to_pdb.hpp>
