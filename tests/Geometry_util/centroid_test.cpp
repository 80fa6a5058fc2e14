// SPDX-License-Identifier: MIT
#include "foundation/Geometry_util/centroid.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

constexpr double sum_tolerance = 1e-12;  // Å

// Coordinates drawn from [−20, 40) keep the centroid well away from the origin, so centring
// visibly moves every point. The seed fixes the set.
std::vector<double> random_points(int count, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> coordinate(-20.0, 40.0);
    std::vector<double> points(3 * static_cast<size_t>(count));
    for (double& x : points) {
        x = coordinate(rng);
    }
    return points;
}

using Centring = void (*)(double*, int);

// Each function with the count it is given for `points` points.
struct Centring_case {
    const char* name;
    Centring function;
    // 1 when the function counts three-point residues, 3 when it counts points.
    int argument_per_3_points;
};
constexpr Centring_case centring_cases[] = {
    {"centroid", centroid, 1},  // takes residues: 3 points each
    {"centroid_no_idiotic", centroid_no_idiotic, 3},
    {"origin_to_zero", origin_to_zero, 3},
};

TEST(Centroid, CentredSumsAreZeroAndShapeIsKept) {
    const int points = 12;
    for (const auto& c : centring_cases) {
        SCOPED_TRACE(c.name);
        const std::vector<double> original = random_points(points, 7);
        std::vector<double> centred = original;
        // For 12 points: 12 / 3 * 1 = 4 for centroid, and 12 / 3 * 3 = 12 for the other two.
        c.function(centred.data(), points / 3 * c.argument_per_3_points);

        for (int i = 0; i < 3; ++i) {
            double sum = 0.0;
            for (int n = 0; n < points; ++n) {
                sum += centred[3 * n + i];
            }
            // The sum per axis is checked rather than the mean, since the mean is just the sum
            // over twelve.
            EXPECT_NEAR(sum, 0.0, sum_tolerance) << "axis " << i;
        }
        // Every point moved by the same vector.
        for (int n = 1; n < points; ++n) {
            for (int i = 0; i < 3; ++i) {
                EXPECT_NEAR(centred[3 * n + i] - original[3 * n + i], centred[i] - original[i],
                            sum_tolerance);
            }
        }
    }
}

TEST(Centroid, ResidueCountCoversThreePointsEach) {
    // Two residues are six points; the seventh point is neither summed nor moved.
    std::vector<double> points = random_points(7, 11);
    const std::vector<double> original = points;
    centroid(points.data(), 2);
    for (int i = 0; i < 3; ++i) {
        double sum = 0.0;
        for (int n = 0; n < 6; ++n) {
            sum += points[3 * n + i];
        }
        EXPECT_NEAR(sum, 0.0, sum_tolerance) << "axis " << i;
        // Index 18 is the x of the seventh point (3 × 6).
        EXPECT_EQ(points[18 + i], original[18 + i]);
    }
}

// A count of 0 must leave all three points bit for bit unchanged for every function.
TEST(Centroid, ZeroCountLeavesArrayUnchanged) {
    for (const auto& c : centring_cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> points = random_points(3, 5);
        const std::vector<double> original = points;
        c.function(points.data(), 0);
        EXPECT_EQ(points, original);
    }
}

}  // namespace
