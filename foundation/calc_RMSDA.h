// SPDX-License-Identifier: MIT
// Root-mean-square deviation of the psi and phi torsions (degrees) of two fragments
// of n residues (9 doubles per residue); omega is not compared.
#pragma once

#include <vector>

// RMSDA in degrees, in [0, 180]; n must be at least 2. The fragments are only read.
double calc_RMSDA(double const* first, double const* second, int n);

// RMSDA of two torsion lists already in degrees (as fill_up_fragment_torsion_angles gives
// them for n residues); calc_RMSDA is this applied to the lists of its two fragments.
double calc_RMSDA_by_torsions(const std::vector<double>& first, const std::vector<double>& second,
                              int n);
