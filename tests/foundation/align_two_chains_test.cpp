// SPDX-License-Identifier: MIT
#include "foundation/align_two_chains.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tool/claster_motif_coordinates.h"

namespace {

// Rounding to float limits the fit to about 1e-5 Å even though the second copy is an exact rigid
// motion of the first.
constexpr double fit_tolerance = 1e-5;  // Å: the superposed copy is rounded to float

}  // namespace

TEST(AlignTwoChains, RotatedShiftedCopyIsSuperposedOnTheCentredFirst) {
    // Row 3 of the table, first 45 values: five residues of N, CA and C atoms, three coordinates
    // each.
    std::vector<double> first(claster_motif_coordinates_[3], claster_motif_coordinates_[3] + 45);
    std::vector<double> second(45);
    const double angle = 0.7;
    // A rotation by 0.7 rad about z plus a shift keeps every distance, so a perfect superposition
    // exists.
    for (int p = 0; p < 15; ++p) {  // rotation about z, then a shift
        const double x = first[3 * p];
        const double y = first[3 * p + 1];
        second[3 * p] = std::cos(angle) * x - std::sin(angle) * y + 12.0;
        second[3 * p + 1] = std::sin(angle) * x + std::cos(angle) * y - 5.0;
        second[3 * p + 2] = first[3 * p + 2] + 30.0;
    }
    // False means the alignment worked; the collinear case below returns true. The second array is
    // overwritten with its superposed coordinates.
    EXPECT_FALSE(align_two_chains(first.data(), second.data(), 5));
    double centre[3] = {0.0, 0.0, 0.0};
    for (int p = 0; p < 15; ++p) {
        for (int c = 0; c < 3; ++c) {
            // The centre is taken after the call, so it measures where the first fragment was
            // moved to.
            centre[c] += first[3 * p + c] / 15.0;
            EXPECT_NEAR(second[3 * p + c], first[3 * p + c], fit_tolerance);
        }
    }
    for (const double c : centre) {
        EXPECT_NEAR(c, 0.0, 1e-12);  // the first fragment is left centred
    }
}

TEST(AlignTwoChains, CollinearFragmentReportsFailure) {
    // Six atoms spaced 1.4 Å along x make two residues with no plane to fit.
    std::vector<double> line(18, 0.0);
    for (int p = 0; p < 6; ++p) {
        line[3 * p] = 1.4 * p;
    }
    std::vector<double> other(claster_motif_coordinates_[0], claster_motif_coordinates_[0] + 18);
    // Stdout is captured before the call so the printed warning can be searched.
    testing::internal::CaptureStdout();
    EXPECT_TRUE(align_two_chains(line.data(), other.data(), 2));
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Colinear"), std::string::npos);
}
