// SPDX-License-Identifier: MIT
#include "foundation/calc_RMSDA.h"

#include <cassert>
#include <cmath>
#include <cstddef>

#include "foundation/fill_up_fragment_torsion_angles.h"

double calc_RMSDA(double const* first, double const* second, int n) {
    std::vector<double> first_list;
    std::vector<double> second_list;
    fill_up_fragment_torsion_angles(first, n, first_list, 'd');
    fill_up_fragment_torsion_angles(second, n, second_list, 'd');
    return calc_RMSDA_by_torsions(first_list, second_list, n);
}

double calc_RMSDA_by_torsions(const std::vector<double>& first, const std::vector<double>& second,
                              int n) {
    assert(n >= 2);
    const std::size_t count = static_cast<std::size_t>(3 * n - 3);
    assert(first.size() == count && second.size() == count);
    double sum = 0.0;
    for (std::size_t j = 0; j < count; ++j) {
        // Entries with j % 3 == 1 are omega: only psi and phi are compared.
        if (j % 3 == 1) {
            continue;
        }
        double d = first[j] - second[j];
        // The short way round the circle; the sign does not matter once squared.
        if (std::fabs(d) > 180.0) {
            d = 360.0 - std::fabs(d);
        }
        sum += d * d;
    }
    return std::sqrt(sum / (2 * n - 2));
}
