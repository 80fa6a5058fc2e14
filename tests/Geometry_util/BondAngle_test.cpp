// SPDX-License-Identifier: MIT
#include "foundation/Geometry_util/BondAngle.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double pi = 3.141592653589793;
constexpr double angle_tolerance = 1e-12;  // radians

// Every case is also checked with the arms swapped, so the angle at b must not depend on which end
// comes first.
TEST(BondAngle, AngleAtMiddlePoint) {
    const double b[3] = {1, 1, 1};
    const struct {
        const char* why;
        double a[3], c[3], expected;
    } cases[] = {
        {"right angle", {2, 1, 1}, {1, 3, 1}, pi / 2},
        {"straight", {0, 1, 1}, {4, 1, 1}, pi},
        {"folded back", {2, 1, 1}, {5, 1, 1}, 0.0},
        {"60 degrees", {2, 1, 1}, {1.5, 1 + std::sqrt(3.0) / 2, 1}, pi / 3},
        {"tetrahedral", {2, 2, 2}, {0, 0, 2}, std::acos(-1.0 / 3.0)},
    };
    // In the tetrahedral case the arms are (1,1,1) and (-1,-1,1). Their dot product is -1 and
    // their lengths are both sqrt(3), so the cosine is -1/3.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_NEAR(Geometry_util::BondAngle(c.a, b, c.c), c.expected, angle_tolerance);
        EXPECT_NEAR(Geometry_util::BondAngle(c.c, b, c.a), c.expected, angle_tolerance);
    }
}

// A zero-length arm, on either side or both, must give exactly pi/2. EXPECT_EQ is used, not a
// tolerance.
TEST(BondAngle, ZeroLengthArmGivesHalfPi) {
    const double a[3] = {1, 2, 3};
    const double b[3] = {1, 2, 3};
    const double c[3] = {4, 0, 1};
    EXPECT_EQ(Geometry_util::BondAngle(a, b, c), pi / 2);
    EXPECT_EQ(Geometry_util::BondAngle(c, b, a), pi / 2);
    EXPECT_EQ(Geometry_util::BondAngle(a, b, b), pi / 2);
}

}  // namespace
