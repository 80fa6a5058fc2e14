// SPDX-License-Identifier: MIT
// Bond angle at the middle of three points, in radians.
#pragma once

namespace Geometry_util {

// Angle a-b-c at b in [0, pi]; pi/2 when an arm has (near) zero length.
double BondAngle(const double* a, const double* b, const double* c);

}  // namespace Geometry_util
