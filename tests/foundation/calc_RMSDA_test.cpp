// SPDX-License-Identifier: MIT
#include "foundation/calc_RMSDA.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "foundation/fill_up_fragment_torsion_angles.h"
#include "tests/foundation/ideal_backbone.h"
#include "tool/claster_motif_coordinates.h"

namespace {

constexpr int block_A = 0;
constexpr int block_B = 1;

const double* block(int row) { return claster_motif_coordinates_[row]; }

TEST(CalcRMSDA, BlocksAAndBDifferBy91Point738Degrees) {
    const double a_to_b = calc_RMSDA(block(block_A), block(block_B), 5);
    EXPECT_NEAR(a_to_b, 91.738, 5e-4);

    std::vector<double> a_torsions, b_torsions;
    fill_up_fragment_torsion_angles(block(block_A), 5, a_torsions, 'd');
    fill_up_fragment_torsion_angles(block(block_B), 5, b_torsions, 'd');
    EXPECT_EQ(calc_RMSDA_by_torsions(a_torsions, b_torsions, 5), a_to_b);  // same bits
}

TEST(CalcRMSDA, IsZeroOnItselfSymmetricAndWithinHalfACircle) {
    for (int first = 0; first < 16; ++first) {
        EXPECT_EQ(calc_RMSDA(block(first), block(first), 5), 0.0) << first;
        for (int second = first + 1; second < 16; ++second) {
            SCOPED_TRACE(testing::Message() << first << " " << second);
            const double forward = calc_RMSDA(block(first), block(second), 5);
            EXPECT_EQ(calc_RMSDA(block(second), block(first), 5), forward);
            EXPECT_GT(forward, 0.0);
            EXPECT_LE(forward, 180.0);
        }
    }
}

TEST(CalcRMSDA, DifferencesGoTheShortWayRoundTheCircle) {
    // Two residues: psi1, omega1, phi2, with psi and phi differing alike, so the RMSDA is
    // that difference; the omega entries differ wildly and must not count.
    const struct {
        double first;
        double second;
        double expected;
    } cases[] = {
        {170.0, -170.0, 20.0},  // not 340
        {-170.0, 170.0, 20.0},
        {90.0, -90.0, 180.0},  // exactly half a circle stays 180
        {10.0, 40.0, 30.0},    // no wrap needed
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << " vs " << c.second);
        const std::vector<double> first{c.first, 180.0, c.first};
        const std::vector<double> second{c.second, -3.0, c.second};
        EXPECT_EQ(calc_RMSDA_by_torsions(first, second, 2), c.expected);
    }

    // The same from coordinates: psi1 of 170 against -170, phi2 equal, over two residues.
    double first[45], second[45];
    double psi_phi[8] = {170.0, -60.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    ideal_backbone::build(psi_phi, ideal_backbone::trans_omega, first);
    psi_phi[0] = -170.0;
    ideal_backbone::build(psi_phi, ideal_backbone::trans_omega, second);
    EXPECT_NEAR(calc_RMSDA(first, second, 2), std::sqrt(20.0 * 20.0 / 2.0), 1e-6);
}

TEST(CalcRMSDA, OmegaDoesNotCount) {
    const double* psi_phi = ideal_backbone::published_psi_phi[block_A];
    double planar[45], twisted[45];
    ideal_backbone::build(psi_phi, ideal_backbone::trans_omega, planar);
    const double omega[4] = {180.0, 160.0, 180.0, -170.0};
    ideal_backbone::build(psi_phi, omega, twisted);

    std::vector<double> torsions;
    fill_up_fragment_torsion_angles(twisted, 5, torsions, 'd');
    ASSERT_NEAR(torsions[4], 160.0, 1e-6);  // the fragment really changed shape

    EXPECT_NEAR(calc_RMSDA(planar, twisted, 5), 0.0, 1e-6);
    EXPECT_NEAR(calc_RMSDA(twisted, block(block_B), 5), calc_RMSDA(planar, block(block_B), 5),
                1e-6);
}

TEST(CalcRMSDA, NonFiniteCoordinatesStillGiveADeviationInRange) {
    // Nothing guards against such input. The torsions around a NaN or infinite atom are
    // degenerate (their plane normals give a cosine of 0, so they count as -90 degrees, or
    // NaN for an omega, which is skipped): the result stays a finite angle.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double bad;
        bool whole_fragment;
    } cases[] = {{nan, false}, {inf, false}, {-inf, false}, {nan, true}, {inf, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bad << (c.whole_fragment ? " everywhere" : ""));
        double broken[45];
        std::copy(block(block_A), block(block_A) + 45, broken);
        if (c.whole_fragment) {
            std::fill(broken, broken + 45, c.bad);
        } else {
            broken[3 * 7 + 1] = c.bad;  // y of CA3
        }
        const double result = calc_RMSDA(block(block_B), broken, 5);
        EXPECT_GE(result, 0.0);
        EXPECT_LE(result, 180.0);
    }
}

}  // namespace
