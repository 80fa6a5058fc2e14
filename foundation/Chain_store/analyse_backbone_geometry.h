// SPDX-License-Identifier: MIT
// Backbone geometry checks that set a residue's geometrically-admissible flag. Lengths in Å,
// angles in radians; coordinates are the residue's 9 doubles N, CA, C (each x, y, z).
#pragma once

#include <string>
#include <vector>

#include "foundation/Chain_store/Residue.h"

// Pair test over N, CA, C of residue and next: five bond lengths and four bond angles each
// strictly within its tolerance of the standard value. On success sets both residues
// admissible; otherwise (or when either lacks coordinates) changes nothing.
void analyse_backbone_geometry(Residue* residue, Residue* next, double distance_tolerance,
                               double angle_tolerance);

// Bond-length check of every residue with coordinates (N-CA, CA-C and, after a residue with
// coordinates, the peptide C-N); sets each such residue's flag to the outcome and appends a
// remark per failed bond to remarks[i] (resized to the chain). angle_tolerance is unused.
void check_geometry_admissible(std::vector<Residue*>& chain, double distance_tolerance,
                               double angle_tolerance, std::vector<std::string>& remarks);
