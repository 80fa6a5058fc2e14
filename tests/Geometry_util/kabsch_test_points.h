// SPDX-License-Identifier: MIT
// Point sets and rigid motions shared by the superposition tests (3 doubles per point, Å).
#pragma once

#include <cmath>
#include <random>
#include <vector>

namespace kabsch_test {

inline std::vector<double> random_points(int count, unsigned seed, double spread = 5.0) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> coordinate(-spread, spread);
    std::vector<double> points(3 * static_cast<size_t>(count));
    for (double& x : points) {
        x = coordinate(rng);
    }
    return points;
}

// Rotation matrix, row-major.
struct Rotation {
    double m[3][3];
};
inline constexpr Rotation identity_rotation = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};

// Rotation from a random unit quaternion.
inline Rotation random_rotation(unsigned seed) {
    std::mt19937 rng(seed);
    std::normal_distribution<double> gauss;
    double w = gauss(rng), x = gauss(rng), y = gauss(rng), z = gauss(rng);
    const double n = std::sqrt(w * w + x * x + y * y + z * z);
    w /= n;
    x /= n;
    y /= n;
    z /= n;
    return {{{1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y)},
             {2 * (x * y + w * z), 1 - 2 * (x * x + z * z), 2 * (y * z - w * x)},
             {2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y)}}};
}

// r·p + shift for every point.
inline std::vector<double> moved(const std::vector<double>& points, const Rotation& r,
                                 const double (&shift)[3]) {
    std::vector<double> out(points.size());
    for (size_t n = 0; n < points.size(); n += 3) {
        for (int i = 0; i < 3; ++i) {
            out[n + i] = r.m[i][0] * points[n] + r.m[i][1] * points[n + 1] +
                         r.m[i][2] * points[n + 2] + shift[i];
        }
    }
    return out;
}

// Signed volume of the tetrahedron of points 0..3: its sign is the handedness.
inline double signed_volume(const std::vector<double>& p) {
    double u[3], v[3], w[3];
    for (int i = 0; i < 3; ++i) {
        u[i] = p[3 + i] - p[i];
        v[i] = p[6 + i] - p[i];
        w[i] = p[9 + i] - p[i];
    }
    return u[0] * (v[1] * w[2] - v[2] * w[1]) - u[1] * (v[0] * w[2] - v[2] * w[0]) +
           u[2] * (v[0] * w[1] - v[1] * w[0]);
}

}  // namespace kabsch_test
