// SPDX-License-Identifier: MIT
// Least-squares superposition of two point sets (3 doubles per point: x, y, z in Å) by a
// proper rotation and a translation, and its application to points.
#pragma once

// x' = rotation x + translation.
struct Rigid_transform {
    double rotation[3][3] = {{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}};
    double translation[3] = {0.0, 0.0, 0.0};
};

// The transform taking moving onto fixed with the least sum of squared distances over count
// points (count ≥ 1). With fewer than three points, or points on a line, the rotation is one
// of the equally good ones.
Rigid_transform superpose_points(const double* fixed, const double* moving, int count);

// Writes transform applied to the point at in (3 doubles) to out (may be in).
void transform_point(const Rigid_transform& transform, const double* in, double* out);
