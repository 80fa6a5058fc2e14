// SPDX-License-Identifier: MIT
// A structure moved by a rigid transform, written again as PDB or mmCIF text.
#pragma once

#include <string>

#include "alignment/superpose_points.h"

namespace gemmi {
struct Structure;
}

// Every atom of every model of structure moved by transform, as an mmCIF text (mmcif true) or
// a PDB one. Throws std::runtime_error (gemmi's reason) when gemmi cannot write it.
std::string superposed_structure(const gemmi::Structure& structure,
                                 const Rigid_transform& transform, bool mmcif);

// True when path names an mmCIF file: it ends in .cif or .mmcif, in any case (anything else
// is written as PDB).
bool is_mmcif_path(const std::string& path);
