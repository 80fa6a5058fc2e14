// SPDX-License-Identifier: MIT
#include "foundation/Geometry_util/kabsch_rmsd.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "tests/Geometry_util/kabsch_test_points.h"

namespace {

using kabsch_test::identity_rotation;
using kabsch_test::moved;
using kabsch_test::random_points;
using kabsch_test::random_rotation;
using kabsch_test::signed_volume;

// Rotated coordinates are kept in single precision: a few Å carry about 2.4e-7 Å rounding.
constexpr double superposed_tolerance = 1e-6;  // Å
constexpr double clearly_apart = 0.5;          // Å, far above any rounding
// Compared with the whole captured stdout, trailing newline included, so any extra output also
// fails the test.
constexpr char colinear_line[] =
    "Zero eigen values in kabsch: Colinear molecules are not currently allowed.\n";

std::vector<double> ones(int count) { return std::vector<double>(count, 1.0); }

// kabsch_rmsd works in place. After the call, second must coincide with first coordinate by
// coordinate, so both arrays end up in one frame; a small returned value alone is not enough.
TEST(KabschRmsd, RigidMotionIsUndone) {
    const struct {
        const char* why;
        unsigned rotation_seed;  // 0: no rotation
        double shift[3];
    } cases[] = {
        {"identical sets", 0, {0, 0, 0}},
        {"rotated and shifted", 11, {12.5, -3.0, 40.0}},
        {"another rotation", 12, {-100.0, 7.0, 0.25}},
        {"rotation only", 13, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        std::vector<double> first = random_points(15, 3);
        std::vector<double> second = moved(
            first, c.rotation_seed ? random_rotation(c.rotation_seed) : identity_rotation, c.shift);
        std::vector<double> weights = ones(15);
        // Set to true first, so the test shows that the call clears it on success.
        bool failed = true;
        const double r = kabsch_rmsd(first.data(), second.data(), weights.data(), 15, failed);
        EXPECT_FALSE(failed);
        EXPECT_GE(r, 0.0);
        EXPECT_LT(r, superposed_tolerance);
        for (size_t i = 0; i < first.size(); ++i) {
            EXPECT_NEAR(second[i], first[i], superposed_tolerance) << "coordinate " << i;
        }
    }
}

// second is an exact copy of a set that is symmetric through y = 0. The fit must still report an
// RMSD near zero despite the special form of R^T R.
TEST(KabschRmsd, SetSymmetricAboutXzPlaneIsSuperposedOnItself) {
    // Every point has its mirror image through y = 0, so only a02 of R^T R is off zero.
    for (unsigned seed : {21u, 22u, 23u}) {
        SCOPED_TRACE(seed);
        const std::vector<double> half = random_points(3, seed);
        std::vector<double> first;
        for (int p = 0; p < 3; ++p) {
            const double x = half[3 * p], y = half[3 * p + 1], z = half[3 * p + 2];
            // Each random point is followed by its image (x, −y, z), which gives six points.
            first.insert(first.end(), {x, y, z, x, -y, z});
        }
        std::vector<double> second = first;
        std::vector<double> weights = ones(6);
        bool failed = true;
        const double r = kabsch_rmsd(first.data(), second.data(), weights.data(), 6, failed);
        EXPECT_FALSE(failed);
        EXPECT_LT(r, superposed_tolerance);
    }
}

// Negating x is an improper transform, so no rotation maps a non-planar set onto its mirror image.
// The RMSD therefore stays above 0.5 Å rather than the fit reaching for a reflection.
TEST(KabschRmsd, MirrorImageIsNotSuperposed) {
    std::vector<double> first = random_points(15, 21);
    std::vector<double> second = first;
    for (size_t i = 0; i < second.size(); i += 3) {
        second[i] = -second[i];
    }
    // Sign of the volume of the first four points of second, taken before the call so that
    // afterwards the test can check second was not reflected.
    const double handedness = signed_volume(second);
    std::vector<double> weights = ones(15);
    bool failed = true;
    const double r = kabsch_rmsd(first.data(), second.data(), weights.data(), 15, failed);
    EXPECT_FALSE(failed);
    EXPECT_GT(r, clearly_apart);
    // second was moved by a proper rotation: its handedness is kept.
    EXPECT_NEAR(signed_volume(second), handedness, 1e-4);
}

TEST(KabschRmsd, PlanarMirrorImageIsSuperposed) {
    // In a plane the mirror image is a rotated copy; the zero eigenvalue is harmless.
    std::vector<double> first = random_points(12, 31);
    for (size_t i = 2; i < first.size(); i += 3) {
        // All points share z = 1.5, so after centring z is 0. Then (x, y, 0) → (−x, y, 0) is the
        // half-turn about y, which a proper rotation can match.
        first[i] = 1.5;
    }
    std::vector<double> second = first;
    for (size_t i = 0; i < second.size(); i += 3) {
        second[i] = -second[i];
    }
    std::vector<double> weights = ones(12);
    bool failed = true;
    const double r = kabsch_rmsd(first.data(), second.data(), weights.data(), 12, failed);
    EXPECT_FALSE(failed);
    EXPECT_LT(r, superposed_tolerance);
}

TEST(KabschRmsd, CollinearSetsFailWithMessage) {
    using Fit = double (*)(double*, double*, double*, int, bool&);
    // Six points (two residues) symmetric about the origin, so centring leaves them exactly
    // as they are and an unrotated second can be compared with its input.
    const std::vector<double> line = {1,  2,  -3, -1,  -2, 3,    2,    4,  -6,
                                      -2, -4, 6,  0.5, 1,  -1.5, -0.5, -1, 1.5};
    // Three pairs of opposite points, (1, 2, 0) with (−1, −2, 0) and so on. The cloud is therefore
    // centred as well, yet it spans all three axes, unlike line, whose points are all multiples of
    // (1, 2, −3).
    const std::vector<double> cloud = {1, 2, 0, -1, -2, 0, -3, 1, 2, 3, -1, -2, 0, -1, 4, 0, 1, -4};
    const struct {
        const char* why;
        Fit fit;
        std::vector<double> first, second;
    } cases[] = {
        {"first collinear", kabsch_rmsd, line, cloud},
        {"second collinear", kabsch_rmsd, cloud, line},
        {"both collinear", kabsch_rmsd, line, line},
        // Once centred, one or two points always lie on a line.
        {"one point", kabsch_rmsd_flexible_centroid, {1, 2, 3}, {4, 5, 6}},
        {"two points", kabsch_rmsd_flexible_centroid, {1, 2, 3, 4, 0, 1}, {0, 0, 0, 1, 1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const int count = static_cast<int>(c.first.size() / 3);
        std::vector<double> first = c.first;
        std::vector<double> second = c.second;
        std::vector<double> weights = ones(count);
        // Starts false, so the test shows that the call sets it.
        bool failed = false;
        testing::internal::CaptureStdout();
        const double r = c.fit(first.data(), second.data(), weights.data(), count, failed);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), colinear_line);
        // On failure, −1 is returned in place of an RMSD.
        EXPECT_EQ(r, -1.0);
        EXPECT_TRUE(failed);
        // Only the six-point sets are already centred, so only there does an untouched second
        // equal its input.
        if (count == 6) {
            EXPECT_EQ(second, c.second);  // not rotated
        }
    }
}

TEST(KabschRmsd, CountNotMultipleOfThreeCentresOnlyWholeResidues) {
    // Four points: centroid(count / 3) centres the first three only; the flexible variant
    // centres all four, so a shifted copy superposes exactly only there.
    const std::vector<double> original = {1, 0, 0, 0, 2, 0, 0, 0, 3, 4, 4, -1};
    const double shift[3] = {10, -20, 30};
    std::vector<double> weights = ones(4);

    std::vector<double> first = original;
    std::vector<double> second = moved(original, identity_rotation, shift);
    bool failed = true;
    const double whole_residues =
        kabsch_rmsd(first.data(), second.data(), weights.data(), 4, failed);
    EXPECT_FALSE(failed);
    EXPECT_GT(whole_residues, clearly_apart);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(first[i] + first[3 + i] + first[6 + i], 0.0, 1e-12) << "axis " << i;
        // The fourth point keeps its raw coordinates, bit for bit.
        EXPECT_EQ(first[9 + i], original[9 + i]) << "axis " << i;
    }

    // The previous call rewrote both arrays, so they are rebuilt from original.
    first = original;
    second = moved(original, identity_rotation, shift);
    failed = true;
    const double all_points =
        kabsch_rmsd_flexible_centroid(first.data(), second.data(), weights.data(), 4, failed);
    EXPECT_FALSE(failed);
    EXPECT_LT(all_points, superposed_tolerance);
}

// After the first call the arrays are already superposed. Fitting them again must find no further
// motion and give the same RMSD, not a drifting one.
TEST(KabschRmsd, SecondCallOnSameArraysGivesSameValue) {
    std::vector<double> first = random_points(15, 41);
    const double shift[3] = {3, 2, 1};
    // Noise with spread 0.8 Å, rotated and shifted, is added to first; the sum is then moved by a
    // second rigid motion.
    std::vector<double> second = moved(random_points(15, 42, 0.8), random_rotation(43), shift);
    for (size_t i = 0; i < second.size(); ++i) {
        second[i] += first[i];  // a noisy, moved copy
    }
    second = moved(second, random_rotation(44), shift);
    std::vector<double> weights = ones(15);
    bool failed = true;
    const double once = kabsch_rmsd(first.data(), second.data(), weights.data(), 15, failed);
    EXPECT_FALSE(failed);
    EXPECT_GT(once, clearly_apart);
    // Reuses the arrays as the first call left them.
    const double twice = kabsch_rmsd(first.data(), second.data(), weights.data(), 15, failed);
    EXPECT_FALSE(failed);
    EXPECT_NEAR(twice, once, superposed_tolerance);
}

TEST(KabschRmsd, NonFiniteCoordinatesGiveNanWithoutFailure) {
    // Not-a-number and infinite coordinates are not detected: every eigenvalue is NaN, no
    // signed test "below 1e-10" holds, and NaN reaches both the result and second.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* why;
        double value;
        bool in_first, in_second;
    } cases[] = {
        {"NaN in first", nan, true, false},      {"NaN in second", nan, false, true},
        {"infinity in first", inf, true, false}, {"minus infinity in second", -inf, false, true},
        {"infinity in both", inf, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        std::vector<double> first = random_points(15, 51);
        std::vector<double> second = random_points(15, 52);
        if (c.in_first) {
            // Index 4 is the y of the second point; index 7 in second is the y of the third point.
            first[4] = c.value;
        }
        if (c.in_second) {
            second[7] = c.value;
        }
        std::vector<double> weights = ones(15);
        bool failed = true;
        testing::internal::CaptureStdout();
        const double r = kabsch_rmsd(first.data(), second.data(), weights.data(), 15, failed);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_FALSE(failed);
        EXPECT_TRUE(std::isnan(r));
        // second[0] belongs to an untouched point, so NaN has spread through the fitted motion to
        // the whole set.
        EXPECT_TRUE(std::isnan(second[0]));
    }
}

}  // namespace
