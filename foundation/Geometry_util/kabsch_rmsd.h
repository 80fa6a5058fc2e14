// SPDX-License-Identifier: MIT
// RMSD (Å) of two point sets after optimal proper superposition. Both arrays are changed:
// first is centred, second is centred and rotated onto first.
#pragma once

// count points (3 doubles each); centres with centroid(count / 3). Returns -1.0 and sets
// failed when the superposition fails.
double kabsch_rmsd(double* first, double* second, double* weights, int count, bool& failed);
// The same, centring all count points (count need not be a multiple of 3).
double kabsch_rmsd_flexible_centroid(double* first, double* second, double* weights, int count,
                                     bool& failed);
