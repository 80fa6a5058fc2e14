// SPDX-License-Identifier: MIT
#include "alignment/superpose_points.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "tests/alignment/alignment_test_support.h"

namespace {

using alignment_test::rotation_and_shift;

// Coordinates are compared to within 1e-9 Å.
constexpr double tolerance = 1e-9;  // Å

// Points are flat x, y, z triples, so the size must be a multiple of three.
std::vector<double> moved(const std::vector<double>& points, const Rigid_transform& t) {
    std::vector<double> out(points.size());
    for (std::size_t n = 0; n < points.size(); n += 3) {
        transform_point(t, points.data() + n, out.data() + n);
    }
    return out;
}

// The moving points are fitted onto the fixed ones and the fit is applied. The squared differences
// over all coordinates are divided by the point count, not the coordinate count, which gives RMSD
// per point.
double rmsd_after(const std::vector<double>& fixed, const std::vector<double>& moving) {
    const auto count = static_cast<int>(fixed.size() / 3);
    const Rigid_transform t = superpose_points(fixed.data(), moving.data(), count);
    const std::vector<double> fitted = moved(moving, t);
    double sum = 0.0;
    for (std::size_t k = 0; k < fixed.size(); ++k) {
        sum += (fitted[k] - fixed[k]) * (fitted[k] - fixed[k]);
    }
    return std::sqrt(sum / count);
}

// The seed fixes the cloud, so each case sees the same points on every run.
std::vector<double> random_points(int count, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> coordinate(-20.0, 20.0);
    std::vector<double> points;
    for (int k = 0; k < 3 * count; ++k) {
        points.push_back(coordinate(random));
    }
    return points;
}

}  // namespace

// Besides ordinary clouds, the cases include a half turn, no rotation, and too few, collinear or
// coplanar points. In each, the rotation is determined either loosely or not at all, yet the fit
// must still be exact.
TEST(SuperposePoints, MovedCopyIsSuperposedExactly) {
    const struct {
        const char* why;
        std::vector<double> points;
        double angle;
    } cases[] = {
        {"random cloud, small angle", random_points(30, 1), 0.3},
        {"random cloud, half a turn (quaternion near a pole)", random_points(30, 2),
         3.141592653589793},
        {"no rotation at all", random_points(10, 3), 0.0},
        {"three points", random_points(3, 4), 2.0},
        {"points on a line", {0, 0, 0, 1, 1, 1, 2, 2, 2, 5, 5, 5}, 1.0},
        {"points in a plane", {0, 0, 0, 1, 0, 0, 0, 1, 0, 3, 2, 0, -1, 4, 0}, 2.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const std::vector<double> copy = moved(c.points, rotation_and_shift(c.angle, 5, -7, 11));
        EXPECT_LT(rmsd_after(c.points, copy), tolerance);
        // The fit must work in both directions: the copy onto the cloud, and the cloud onto the
        // copy.
        EXPECT_LT(rmsd_after(copy, c.points), tolerance);
    }
}

// Negating every x coordinate reflects the cloud. A proper rotation cannot undo a reflection, so
// the best fit stays far off.
TEST(SuperposePoints, MirrorImageIsNotSuperposed) {
    std::vector<double> points = random_points(20, 5);
    std::vector<double> mirror = points;
    for (std::size_t k = 0; k < mirror.size(); k += 3) {
        mirror[k] = -mirror[k];
    }
    EXPECT_GT(rmsd_after(points, mirror), 1.0);
}

// Even for two unrelated clouds, the result must be a proper rotation: determinant +1 and
// orthonormal columns, with no reflection and no scaling.
TEST(SuperposePoints, RotationIsProper) {
    const std::vector<double> fixed = random_points(15, 6);
    const std::vector<double> moving = random_points(15, 7);
    const Rigid_transform t = superpose_points(fixed.data(), moving.data(), 15);
    const double(*r)[3] = t.rotation;
    const double determinant = r[0][0] * (r[1][1] * r[2][2] - r[1][2] * r[2][1]) -
                               r[0][1] * (r[1][0] * r[2][2] - r[1][2] * r[2][0]) +
                               r[0][2] * (r[1][0] * r[2][1] - r[1][1] * r[2][0]);
    EXPECT_NEAR(determinant, 1.0, tolerance);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            // This is the dot product of columns i and j, which must be 1 on the diagonal and 0
            // elsewhere.
            const double dot = r[0][i] * r[0][j] + r[1][i] * r[1][j] + r[2][i] * r[2][j];
            EXPECT_NEAR(dot, i == j ? 1.0 : 0.0, tolerance);
        }
    }
}

// With one point, only the translation is determined, and the moving point must land exactly on
// the fixed one.
TEST(SuperposePoints, OnePointIsTranslated) {
    const double fixed[3] = {1.0, 2.0, 3.0};
    const double moving[3] = {-4.0, 0.5, 9.0};
    const Rigid_transform t = superpose_points(fixed, moving, 1);
    double out[3];
    transform_point(t, moving, out);
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(out[k], fixed[k], tolerance);
    }
}
