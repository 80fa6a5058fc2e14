// SPDX-License-Identifier: MIT
#include "foundation/fill_up_fragment_torsion_angles.h"

#include <cstddef>

#include "foundation/Geometry_util/Geometry_util.h"

void fill_up_fragment_torsion_angles(double const* fragment, int n, std::vector<double>& angles,
                                     char unit) {
    angles.clear();
    const int atom_count = 3 * n;
    if (atom_count < 4) {
        return;
    }
    angles.reserve(static_cast<std::size_t>(atom_count - 3));
    // The torsion about the bond of atoms t-1 and t: psi, omega, phi in turn from psi1 on.
    // diheral_by_four_poins only reads its points; it just takes them as double*.
    double* atoms = const_cast<double*>(fragment);
    for (int t = 2; t <= atom_count - 2; ++t) {
        angles.push_back(Geometry_util::diheral_by_four_poins(
            atoms + 3 * (t - 2), atoms + 3 * (t - 1), atoms + 3 * t, atoms + 3 * (t + 1)));
    }
    if (unit == 'd') {
        const double to_degrees = 180.0 / Geometry_util::Pythagorean_Number();
        for (double& angle : angles) {
            angle = angle * to_degrees;
        }
    }
}
