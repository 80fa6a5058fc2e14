// SPDX-License-Identifier: MIT
#include "foundation/Geometry_util/Geometry_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

// Spelled out to full double precision so the exact EXPECT_EQ checks against returned angles and
// constants compare the same double.
constexpr double pi = 3.141592653589793;
constexpr double angle_tolerance = 1e-9;  // radians

double radians(double degrees) { return degrees * (pi / 180.0); }

// Four points whose torsion a-b-c-d is `degrees`: a in the xy plane above the b-c axis,
// d turned about that axis; the sign follows b1 · (b2 × b3).
struct Quad {
    double a[3], b[3], c[3], d[3];
};
// b sits at the origin and c on the x axis, so the b-c axis is x. a's offset across it is (0, 1,
// 0) and d's is (0, cos t, sin t), which makes the torsion t; for 90 degrees d is (2, 0, 1).
Quad quad_with_torsion(double degrees) {
    const double t = radians(degrees);
    return {{-0.5, 1.0, 0.0}, {0.0, 0.0, 0.0}, {1.5, 0.0, 0.0}, {2.0, std::cos(t), std::sin(t)}};
}

// 1.1920928955078125e-07 is 2^-23, the single-precision epsilon held as a double. pi is checked
// through both the qualified and the unqualified name.
TEST(GeometryUtil, ConstantsAreExactValues) {
    EXPECT_EQ(Geometry_util::epsilon_float(), 1.1920928955078125e-07);
    EXPECT_EQ(Geometry_util::Pythagorean_Number(), 3.141592653589793);
    EXPECT_EQ(Pythagorean_Number(), 3.141592653589793);
}

// Expected components are exact integers, so EXPECT_EQ is used; for (1, 2, 3) × (4, 5, 6) they are
// (2·6 − 3·5, 3·4 − 1·6, 1·5 − 2·4) = (−3, 6, −3).
TEST(GeometryUtil, VectorProductIsRightHanded) {
    const struct {
        double a[3], b[3], expected[3];
    } cases[] = {
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},  // order matters
        {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
        {{1, 2, 3}, {4, 5, 6}, {-3, 6, -3}},
    };
    for (const auto& c : cases) {
        double out[3];
        Geometry_util::vector_product(c.a, c.b, out);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(out[i], c.expected[i]) << "component " << i;
        }
    }
}

// Bounds the tiny-product cutoff from both sides: a length product of 1e-8 gives 0, while 1e-6 ×
// 1e3 = 1e-3 is still measured. In the orthogonal case (1, 1, 0) · (−1, 1, 5) is exactly 0.
TEST(GeometryUtil, CosByVectorsIsZeroWhenLengthProductIsTiny) {
    const struct {
        const char* why;
        double a[3], b[3], expected;
    } cases[] = {
        {"zero first", {0, 0, 0}, {1, 2, 3}, 0.0},
        {"zero second", {1, 2, 3}, {0, 0, 0}, 0.0},
        {"each length 1e-4, product 1e-8", {1e-4, 0, 0}, {1e-4, 0, 0}, 0.0},
        {"short against long still measured", {1e-6, 0, 0}, {1e3, 0, 0}, 1.0},
        {"opposite", {2, 0, 0}, {-3, 0, 0}, -1.0},
        {"orthogonal", {1, 1, 0}, {-1, 1, 5}, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(Geometry_util::cos_by_vectors(c.a, c.b), c.expected);
    }
}

// A determinant equals that of its transpose, so these cases hold whether the nine values are read
// by rows or by columns. Third case: 1·(0 − 24) − 2·(0 − 20) + 3·(0 − 5) = 1.
TEST(GeometryUtil, DeterminantOfKnownMatrices) {
    const struct {
        double m[9], expected;
    } cases[] = {
        {{1, 0, 0, 0, 1, 0, 0, 0, 1}, 1.0},
        {{0, 1, 0, 1, 0, 0, 0, 0, 1}, -1.0},  // two rows swapped
        {{1, 2, 3, 0, 1, 4, 5, 6, 0}, 1.0},
        {{1, 2, 3, 4, 5, 6, 7, 8, 9}, 0.0},  // singular
        {{2, 0, 0, 0, 3, 0, 1, 1, 4}, 24.0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Geometry_util::determinant_3x3(c.m), c.expected);
    }
}

// Differences (3, 4, 0) give 5 and (2, 2, 2) gives sqrt(12), both compared exactly.
TEST(GeometryUtil, DistanceIsEuclidean) {
    const double a[3] = {1, 2, 3};
    const double b[3] = {4, 6, 3};
    const double c[3] = {-1, 0, 1};
    EXPECT_EQ(Geometry_util::distance(a, b), 5.0);
    EXPECT_EQ(Geometry_util::distance(b, a), 5.0);
    EXPECT_EQ(Geometry_util::distance(a, a), 0.0);
    EXPECT_EQ(Geometry_util::distance(a, c), std::sqrt(12.0));
}

// At 0.01 degrees t is 1.75e-4 rad and 1 − cos t is about 1.5e-8, inside 2^-23 ≈ 1.19e-7, so
// exactly 0 is expected. At 0.05 degrees 1 − cos t is about 3.8e-7, outside that band, so the true
// angle comes back.
TEST(GeometryUtil, TorsionSnapsToExactZeroAndPlusPi) {
    const struct {
        double degrees;
        double expected;
        bool exact;
    } cases[] = {
        {180.0, pi, true},             // planar trans zig-zag
        {0.0, 0.0, true},              // planar cis U
        {0.01, 0.0, true},             // within 2^-23 of cos = 1
        {-0.01, 0.0, true},            // snapped regardless of sign
        {179.99, pi, true},            // within 2^-23 of cos = -1
        {-179.99, pi, true},           // -pi is never returned
        {0.05, radians(0.05), false},  // just outside the snapping band, about 8.7e-4
        {-0.05, radians(-0.05), false},
        {60.0, radians(60.0), false},
        {-120.0, radians(-120.0), false},
        {179.9, radians(179.9), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.degrees);
        Quad q = quad_with_torsion(c.degrees);
        const double torsion = Geometry_util::diheral_by_four_poins(q.a, q.b, q.c, q.d);
        // Snapped results must match bit for bit; the others need only be within angle_tolerance.
        if (c.exact) {
            EXPECT_EQ(torsion, c.expected);
        } else {
            EXPECT_NEAR(torsion, c.expected, angle_tolerance);
        }
    }
}

// a, b and c all lie on the x axis, so b1 × b2 is the zero vector and the first plane is
// undefined. The result is still pinned to exactly +pi/2.
TEST(GeometryUtil, TorsionOfCollinearFirstThreeIsPlusHalfPi) {
    double a[3] = {-1, 0, 0};
    double b[3] = {0, 0, 0};
    double c[3] = {2, 0, 0};
    double d[3] = {3, 1, 1};
    EXPECT_EQ(Geometry_util::diheral_by_four_poins(a, b, c, d), pi / 2);
}

TEST(GeometryUtil, MirrorImageFlipsTorsionSign) {
    std::mt19937 rng(20240601);
    std::uniform_real_distribution<double> coordinate(-3.0, 3.0);
    for (int trial = 0; trial < 20; ++trial) {
        SCOPED_TRACE(trial);
        double p[4][3];
        double mirrored[4][3];
        for (int n = 0; n < 4; ++n) {
            for (int i = 0; i < 3; ++i) {
                p[n][i] = coordinate(rng);
                // Negating x alone is a reflection, which reverses the sign of b1 · (b2 × b3).
                mirrored[n][i] = i == 0 ? -p[n][i] : p[n][i];
            }
        }
        const double torsion = Geometry_util::diheral_by_four_poins(p[0], p[1], p[2], p[3]);
        const double mirror_torsion = Geometry_util::diheral_by_four_poins(
            mirrored[0], mirrored[1], mirrored[2], mirrored[3]);
        // Random points are almost never coplanar. Without this check a zero torsion would pass
        // the sign test, since -0.0 == 0.0.
        EXPECT_NE(torsion, 0.0);
        EXPECT_EQ(mirror_torsion, -torsion);
    }
}

}  // namespace
