// SPDX-License-Identifier: MIT
#include "foundation/Geometry_util/centroid.h"

namespace {

// Sums x, y and z over the points in storage order, divides by the point count and
// subtracts the resulting centroid from every point.
void centre_points(double* points, int count) {
    if (count <= 0) {
        return;
    }
    double sum[3] = {0.0, 0.0, 0.0};
    for (int n = 0; n < count; ++n) {
        for (int i = 0; i < 3; ++i) {
            sum[i] += points[3 * n + i];
        }
    }
    double centre[3];
    for (int i = 0; i < 3; ++i) {
        centre[i] = sum[i] / static_cast<double>(count);
    }
    for (int n = 0; n < count; ++n) {
        for (int i = 0; i < 3; ++i) {
            points[3 * n + i] -= centre[i];
        }
    }
}

}  // namespace

void centroid(double* points, int residues) { centre_points(points, 3 * residues); }

void centroid_no_idiotic(double* points, int count) { centre_points(points, count); }

void origin_to_zero(double* points, int count) { centre_points(points, count); }
