// SPDX-License-Identifier: MIT
// Backbone torsion list of a fragment (9 doubles per residue: N, CA, C, each x, y, z):
// psi1, omega1, phi2, psi2, ... phi_n, 3·n - 3 entries.
#pragma once

#include <vector>

// Empties angles and fills it with the 3·n - 3 torsions; degrees when unit is 'd',
// radians for any other character.
void fill_up_fragment_torsion_angles(double const* fragment, int n, std::vector<double>& angles,
                                     char unit);
