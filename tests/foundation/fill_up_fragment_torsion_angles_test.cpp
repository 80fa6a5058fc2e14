// SPDX-License-Identifier: MIT
#include "foundation/fill_up_fragment_torsion_angles.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "tool/claster_motif_coordinates.h"

namespace {

// Each residue after the first adds three torsions, so n residues give 3(n − 1). One residue or
// none gives an empty list.
TEST(FillUpFragmentTorsionAngles, ListsThreeTorsionsPerResidueAfterTheFirst) {
    const struct {
        int residues;
        std::size_t expected;
    } cases[] = {
        {5, 12},  // psi1, omega1, phi2, ... phi5
        {2, 3},   // psi1, omega1, phi2
        {1, 0},   // no bond between residues: nothing
        {0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.residues);
        // Seven stale values of 99 make the size check show that the vector is cleared, not
        // appended to.
        std::vector<double> angles(7, 99.0);  // stale content must go
        fill_up_fragment_torsion_angles(claster_motif_coordinates_[0], c.residues, angles, 'd');
        EXPECT_EQ(angles.size(), c.expected);
    }
}

TEST(FillUpFragmentTorsionAngles, OnlyLowerCaseDAsksForDegrees) {
    const double* fragment = claster_motif_coordinates_[1];
    std::vector<double> degrees;
    fill_up_fragment_torsion_angles(fragment, 5, degrees, 'd');
    ASSERT_EQ(degrees.size(), 12u);
    EXPECT_NEAR(degrees[0], 108.24, 1e-6);  // psi1 of block B

    // Any unit character other than lower-case 'd' gives radians, upper-case 'D' included.
    for (const char unit : {'r', 'x', 'D'}) {
        SCOPED_TRACE(unit);
        std::vector<double> radians;
        fill_up_fragment_torsion_angles(fragment, 5, radians, unit);
        ASSERT_EQ(radians.size(), 12u);
        for (std::size_t j = 0; j < 12; ++j) {
            // Converting each radian value with π must match the degree result to within a few
            // ulps.
            EXPECT_DOUBLE_EQ(radians[j] * (180.0 / 3.141592653589793), degrees[j]) << j;
        }
    }
}

}  // namespace
