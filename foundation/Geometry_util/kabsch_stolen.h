// SPDX-License-Identifier: MIT
// Kabsch fit of two centred point sets (3 doubles per point, Å) and the plain RMSD.
#pragma once

// Rotates second onto first in place (each new coordinate rounded to float); sets failed.
// On failure (collinear sets) writes one line to standard output and leaves second as is.
void kabsch_stolen(double* first, double* second, double* weights, int count, bool& failed);
// Unweighted root-mean-square deviation of count points; weights are not used.
double rmsd(double* first, double* second, double* weights, int count);
