// SPDX-License-Identifier: MIT
// Centring of point sets (3 doubles per point) on their centroid, in place.
#pragma once

// Centres the 3·residues points (9 doubles per residue) on their centroid.
void centroid(double* points, int residues);
// Centres the count points on their centroid.
void centroid_no_idiotic(double* points, int count);
// Centres the count points on their centroid (same effect as centroid_no_idiotic).
void origin_to_zero(double* points, int count);
