// SPDX-License-Identifier: MIT
#include "foundation/Geometry_util/centroid.h"

namespace {

// Sums x, y and z over the points in storage order, divides by the point count and
// subtracts the resulting centroid from every point. Fixed_count > 0 states the point count
// at compile time (then equal to count), which lets the compiler unroll the loops; the
// arithmetic is the same.
template <int Fixed_count>
void centre(double* points, int count) {
    if (Fixed_count > 0) {
        count = Fixed_count;
    }
    double sum[3] = {0.0, 0.0, 0.0};
    for (int n = 0; n < count; ++n) {
        for (int i = 0; i < 3; ++i) {
            sum[i] += points[3 * n + i];
        }
    }
    double mean[3];
    for (int i = 0; i < 3; ++i) {
        mean[i] = sum[i] / static_cast<double>(count);
    }
    for (int n = 0; n < count; ++n) {
        for (int i = 0; i < 3; ++i) {
            points[3 * n + i] -= mean[i];
        }
    }
}

void centre_points(double* points, int count) {
    constexpr int window_points = 15;  // a five-residue window: N, CA, C of each
    if (count == window_points) {
        centre<window_points>(points, count);
    } else if (count > 0) {
        centre<0>(points, count);
    }
}

}  // namespace

void centroid(double* points, int residues) { centre_points(points, 3 * residues); }

void centroid_no_idiotic(double* points, int count) { centre_points(points, count); }

void origin_to_zero(double* points, int count) { centre_points(points, count); }
