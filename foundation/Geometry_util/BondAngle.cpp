// SPDX-License-Identifier: MIT
#include "foundation/Geometry_util/BondAngle.h"

#include <cmath>

#include "foundation/Geometry_util/Geometry_util.h"

namespace Geometry_util {

double BondAngle(const double* a, const double* b, const double* c) {
    double u[3];
    double v[3];
    substract_coordinates(a, b, u);
    substract_coordinates(c, b, v);
    // kept: the cosine is not clamped before acos; a zero arm gives cosine 0, angle pi/2.
    return std::acos(cos_by_vectors(u, v));
}

}  // namespace Geometry_util
