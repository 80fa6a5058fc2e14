// SPDX-License-Identifier: MIT
#include "foundation/Geometry_util/kabsch_stolen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "foundation/Geometry_util/kabsch_rmsd.h"
#include "tests/Geometry_util/kabsch_test_points.h"

namespace {

using kabsch_test::moved;
using kabsch_test::random_points;
using kabsch_test::random_rotation;

constexpr double superposed_tolerance = 1e-6;  // Å
constexpr double no_shift[3] = {0, 0, 0};

TEST(KabschStolen, EveryStoredCoordinateIsSinglePrecision) {
    // The rounding to float of each rotated coordinate is what keeps the reference fragments
    // identical from call to call; an optimiser that vectorises the rotation loop must not drop
    // it for any point, whatever the count or the rotation. Sets of 1 or 2 points are collinear:
    // the fit either fails, leaving second untouched, or (when the closed-form eigenvalues of
    // the double zero root come out near +-1e-7) stores not-a-number, which is a float too.
    for (int count = 1; count <= 20; ++count) {
        for (unsigned trial = 0; trial < 8; ++trial) {
            SCOPED_TRACE(testing::Message() << count << " points, trial " << trial);
            const unsigned seed = 1000 * static_cast<unsigned>(count) + trial;
            std::vector<double> first = random_points(count, seed);
            const double shift[3] = {0.1 * trial, -0.3, 0.7};
            std::vector<double> second = moved(first, random_rotation(seed + 500), shift);
            const std::vector<double> before = second;
            std::vector<double> weights(static_cast<size_t>(count), 1.0);
            bool failed = false;
            testing::internal::CaptureStdout();
            kabsch_stolen(first.data(), second.data(), weights.data(), count, failed);
            testing::internal::GetCapturedStdout();
            if (failed) {
                EXPECT_LE(count, 2);
                EXPECT_EQ(second, before);
                continue;
            }
            for (size_t i = 0; i < second.size(); ++i) {
                const double v = second[i];
                if (count <= 2 && std::isnan(v)) {
                    continue;
                }
                EXPECT_EQ(static_cast<double>(static_cast<float>(v)), v) << "coordinate " << i;
            }
        }
    }
}

TEST(KabschStolen, ZeroWeightPointsDoNotSteerTheFit) {
    // Points 3 and 4 of second are pushed apart in opposite directions; with weight 0 the
    // fit comes from points 0-2 alone and superposes them, with weight 1 it does not.
    std::vector<double> first = random_points(5, 71);
    std::vector<double> second = moved(first, random_rotation(72), no_shift);
    const double push[3] = {1.5, -0.5, 2.0};
    for (int i = 0; i < 3; ++i) {
        second[9 + i] += push[i];
        second[12 + i] -= push[i];
    }
    const struct {
        const char* why;
        std::vector<double> weights;
        bool superposed;
    } cases[] = {
        {"pushed points weighted 0", {1, 1, 1, 0, 0}, true},
        {"all weighted 1", {1, 1, 1, 1, 1}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        std::vector<double> x = first;
        std::vector<double> y = second;
        std::vector<double> w = c.weights;
        bool failed = true;
        kabsch_stolen(x.data(), y.data(), w.data(), 5, failed);
        ASSERT_FALSE(failed);
        double worst = 0.0;
        for (int i = 0; i < 9; ++i) {
            worst = std::fmax(worst, std::fabs(y[i] - x[i]));
        }
        if (c.superposed) {
            EXPECT_LT(worst, superposed_tolerance);
        } else {
            EXPECT_GT(worst, 0.01);
        }
    }
}

TEST(KabschStolen, RmsdIsUnweightedAndDividedByPoints) {
    double first[6] = {0, 0, 0, 0, 0, 0};
    double second[6] = {1, 0, 0, 0, 2, 0};
    double weights[2] = {0, 0};
    EXPECT_DOUBLE_EQ(rmsd(first, second, weights, 2), std::sqrt(2.5));
}

TEST(KabschStolen, ThreeEqualEigenvaluesStillGiveProperRotation) {
    // A cube's corners give R^T R = 64 I exactly: all three eigenvalues tie, and the three
    // roles must still be three different eigenvectors.
    const std::vector<double> cube = {-1, -1, -1, -1, -1, 1, -1, 1, -1, -1, 1, 1, 1, -1,
                                      -1, 1,  -1, 1,  1,  1, -1, 1, 1,  1,  0, 0, 0};
    const struct {
        const char* why;
        kabsch_test::Rotation r;
    } cases[] = {
        {"identical", kabsch_test::identity_rotation},
        {"quarter turn about z", {{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}}},
        {"third turn about the diagonal", {{{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        std::vector<double> first = cube;
        std::vector<double> second = moved(cube, c.r, no_shift);
        std::vector<double> weights(9, 1.0);
        bool failed = true;
        const double r = kabsch_rmsd(first.data(), second.data(), weights.data(), 9, failed);
        EXPECT_FALSE(failed);
        EXPECT_LT(r, superposed_tolerance);
    }
}

}  // namespace
