// SPDX-License-Identifier: MIT
// The sixteen Protein Block reference fragments: row r is block r (A..P); its first 45
// doubles are 5 residues x (N, CA, C) x (x, y, z) in Å, the other 99 are 0.0.
#pragma once

extern const double claster_motif_coordinates_[16][144];
