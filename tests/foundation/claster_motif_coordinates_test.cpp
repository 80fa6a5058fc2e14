// SPDX-License-Identifier: MIT
#include "tool/claster_motif_coordinates.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "foundation/Geometry_util/kabsch_rmsd.h"
#include "foundation/fill_up_fragment_torsion_angles.h"
#include "tests/foundation/ideal_backbone.h"

namespace {

constexpr double coordinate_tolerance = 2e-9;  // Å
constexpr double geometry_tolerance = 1e-8;    // Å and degrees
constexpr double torsion_tolerance = 1e-6;     // degrees

// Maps row 0 to block A, row 15 to P.
char block_letter(int row) { return static_cast<char>('A' + row); }

double distance(const double* a, const double* b) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                     (a[2] - b[2]) * (a[2] - b[2]));
}

// Returns the angle at b between a and c, from the arccosine of the normalised dot product, in [0,
// π] radians.
double angle_radians(const double* a, const double* b, const double* c) {
    double u[3], v[3];
    for (int i = 0; i < 3; ++i) {
        u[i] = a[i] - b[i];
        v[i] = c[i] - b[i];
    }
    const double cosine = (u[0] * v[0] + u[1] * v[1] + u[2] * v[2]) /
                          std::sqrt((u[0] * u[0] + u[1] * u[1] + u[2] * u[2]) *
                                    (v[0] * v[0] + v[1] * v[1] + v[2] * v[2]));
    return std::acos(cosine);
}

// Passes copies of the two rows with unit weights over 15 atoms. The flag starts true, so the
// check proves kabsch_rmsd cleared it.
double kabsch_between(int first_row, int second_row) {
    std::vector<double> first(claster_motif_coordinates_[first_row],
                              claster_motif_coordinates_[first_row] + 45);
    std::vector<double> second(claster_motif_coordinates_[second_row],
                               claster_motif_coordinates_[second_row] + 45);
    std::vector<double> weights(15, 1.0);
    bool failed = true;
    const double result = kabsch_rmsd(first.data(), second.data(), weights.data(), 15, failed);
    EXPECT_FALSE(failed);
    return result;
}

TEST(ClasterMotifCoordinates, RowsAreTheIdealBackbonesOfThePublishedAngles) {
    for (int row = 0; row < 16; ++row) {
        SCOPED_TRACE(block_letter(row));
        double rebuilt[45];
        // Each row is rebuilt from its published psi and phi with every omega trans.
        ideal_backbone::build(ideal_backbone::published_psi_phi[row], ideal_backbone::trans_omega,
                              rebuilt);
        for (int i = 0; i < 45; ++i) {
            EXPECT_NEAR(claster_motif_coordinates_[row][i], rebuilt[i], coordinate_tolerance)
                << "coordinate " << i;
        }
        // The row has room for 16 residues; only the first five are filled.
        for (int i = 45; i < 144; ++i) {
            EXPECT_EQ(claster_motif_coordinates_[row][i], 0.0) << "coordinate " << i;
        }
    }
}

TEST(ClasterMotifCoordinates, TorsionsAreThePublishedAnglesWithTransPeptides) {
    std::vector<double> torsions;
    for (int row = 0; row < 16; ++row) {
        SCOPED_TRACE(block_letter(row));
        fill_up_fragment_torsion_angles(claster_motif_coordinates_[row], 5, torsions, 'd');
        // Five residues give 12 torsions: psi, omega and phi for each of the four links.
        ASSERT_EQ(torsions.size(), 12u);
        int next_psi_phi = 0;
        for (int j = 0; j < 12; ++j) {
            // Torsions run psi, omega, phi, so j mod 3 of 1 is an omega. The others take the row's
            // eight published angles in order.
            if (j % 3 == 1) {
                // Exact equality: the omega is expected to come out at exactly 180.
                EXPECT_EQ(torsions[j], 180.0) << "omega at " << j;
            } else {
                EXPECT_NEAR(torsions[j], ideal_backbone::published_psi_phi[row][next_psi_phi++],
                            torsion_tolerance)
                    << "torsion " << j;
            }
        }
    }
}

TEST(ClasterMotifCoordinates, BondLengthsAndAnglesAreIdeal) {
    // Indexed by the kind (t mod 3) of the later atom of a bond, or the middle atom of an angle.
    const double length_to[3] = {1.325, 1.453, 1.53};  // C-N, N-CA, CA-C
    const double angle_at[3] = {121.0, 111.0, 115.0};  // at N, CA, C
    for (int row = 0; row < 16; ++row) {
        SCOPED_TRACE(block_letter(row));
        const double* atoms = claster_motif_coordinates_[row];
        // The 14 bonds among 15 atoms. For example, t = 3 is the N of residue 2: 3 mod 3 = 0
        // selects the C-N length 1.325 from the C of residue 1.
        for (int t = 1; t < 15; ++t) {
            EXPECT_NEAR(distance(atoms + 3 * (t - 1), atoms + 3 * t), length_to[t % 3],
                        geometry_tolerance)
                << "bond to atom " << t;
        }
        // t stops at 13 so that both neighbours of the middle atom exist, giving 13 angles.
        for (int t = 1; t < 14; ++t) {
            EXPECT_NEAR(angle_radians(atoms + 3 * (t - 1), atoms + 3 * t, atoms + 3 * (t + 1)),
                        ideal_backbone::radians(angle_at[t % 3]), geometry_tolerance)
                << "angle at atom " << t;
        }
    }
}

TEST(ClasterMotifCoordinates, KabschDistancesBetweenKnownBlocks) {
    // Block letters as row indices, A = 0 through N = 13.
    constexpr int A = 0, B = 1, D = 3, M = 12, N = 13;
    const struct {
        int first;
        int second;
        double expected;  // Å, three decimals
    } cases[] = {
        {M, D, 3.117},  // helix against strand: the two most different shapes
        {A, B, 1.582},
        {M, N, 0.673},  // two helical blocks
        {M, M, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << block_letter(c.first) << "-" << block_letter(c.second));
        // A tolerance of 5e-4 accepts any value that rounds to the expected three decimals.
        EXPECT_NEAR(kabsch_between(c.first, c.second), c.expected, 5e-4);
    }
}

}  // namespace
