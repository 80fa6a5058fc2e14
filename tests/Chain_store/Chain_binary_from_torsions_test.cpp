// SPDX-License-Identifier: MIT
// Chains made from backbone torsions or coordinates, positioned like a loaded chain.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/Chain_store/Chain_Residue_Set.h"
#include "foundation/Chain_store/Chain_binary.h"
#include "foundation/Geometry_util/Geometry_util.h"
#include "foundation/Geometry_util/kabsch_rmsd.h"
#include "foundation/get_PB_index_set.h"
#include "tests/foundation/ideal_backbone.h"
#include "tests/model/model_test_support.h"
#include "tool/claster_motif_coordinates.h"

namespace {

using ChainBinaryFromTorsions = model_test::Template_scratch_test;
using ChainBinaryFromTorsionsDeathTest = model_test::Template_scratch_test;

// Limit on the RMSD after superposition, used for the check that a rebuilt block matches its
// reference.
constexpr double superposition_tolerance = 1e-3;  // Å, RMSD
// Limit on the largest per-coordinate difference between a rebuilt block and its reference, with
// no superposition.
constexpr double rebuild_tolerance = 1e-6;        // Å, per coordinate

// The sixteen reference fragments, copied: positioning moves them.
struct References {
    // Each row is 45 values: five residues of N, CA and C with x, y and z each. A fresh copy is
    // made per call because positioning changes the fragments it is given.
    std::vector<std::vector<double>> rows;
    std::vector<double*> pointers;
    // pointers is filled only after rows is complete, so every pointer refers to a row in its
    // final place.
    References() {
        for (const auto& row : claster_motif_coordinates_) {
            rows.emplace_back(row, row + 45);
        }
        for (auto& row : rows) {
            pointers.push_back(row.data());
        }
    }
};

// Nearest block of every window by RMSD and by RMSDA, as block letters ('*' not measured).
std::string letters(const std::vector<int>& indices) {
    std::string text;
    for (int index : indices) {
        text += index < 0 ? '*' : static_cast<char>('A' + index);
    }
    return text;
}
// Compares every five-residue window of the chain with the 16 fragments. get_PB_index_set then
// picks, for each window, the nearest fragment from the table.
std::string rmsd_letters(Chain_binary& chain) {
    References references;
    std::vector<std::vector<double>> table;
    chain.positioning_chain_by_clasters_set(references.pointers.data(), 5, 16, table);
    return letters(get_PB_index_set(table));
}
std::string rmsda_letters(Chain_binary& chain) {
    References references;
    std::vector<std::vector<double>> table;
    chain.positioning_chain_by_clasters_set_by_RMSDA(references.pointers.data(), 5, 16, table);
    // The RMSDA table is read through the two-argument form of get_PB_index_set, with its own
    // second argument.
    return letters(get_PB_index_set(table, -9999.0));
}

TEST_F(ChainBinaryFromTorsions, BlockTorsionsRebuildTheirBlocks) {
    for (int block = 0; block < 16; ++block) {
        const char letter = static_cast<char>('A' + block);
        SCOPED_TRACE(letter);
        // published_psi_phi alternates psi and phi: psi of residue 0, phi of residue 1, psi of
        // residue 1, and so on up to phi of residue 4.
        const double* psi_phi = ideal_backbone::published_psi_phi[block];
        // Residue k: its phi, its psi, the peptide bond before it. The first phi is 0: it turns
        // the first C about N-CA onto the side of the reference frame.
        std::vector<double> phi = {0.0, psi_phi[1], psi_phi[3], psi_phi[5], psi_phi[7]};
        // The last residue has no following residue, so its psi is set to 0.
        std::vector<double> psi = {psi_phi[0], psi_phi[2], psi_phi[4], psi_phi[6], 0.0};
        std::vector<double> omega(5, 180.0);
        std::vector<double> copied(45, -1.0);
        // The last argument receives a copy of the built coordinates. Filling it with -1.0 first
        // lets the next check see that all 45 values were written.
        Chain_binary chain("BLOCK", phi, psi, omega, copied.data());
        ASSERT_EQ(chain.get_number_of_residues(), 5);
        const double* coordinates = chain.get_coord_set();
        EXPECT_EQ(copied, std::vector<double>(coordinates, coordinates + 45));

        double worst = 0.0;
        for (int i = 0; i < 45; ++i) {
            worst =
                std::max(worst, std::fabs(coordinates[i] - claster_motif_coordinates_[block][i]));
        }
        EXPECT_LT(worst, rebuild_tolerance);

        std::vector<double> first(coordinates, coordinates + 45);
        std::vector<double> second(claster_motif_coordinates_[block],
                                   claster_motif_coordinates_[block] + 45);
        std::vector<double> weights(15, 1.0);
        // failed starts as true, so the later EXPECT_FALSE shows that kabsch_rmsd itself cleared
        // it.
        bool failed = true;
        EXPECT_LT(kabsch_rmsd(first.data(), second.data(), weights.data(), 15, failed),
                  superposition_tolerance);
        EXPECT_FALSE(failed);

        // A five-residue chain has exactly one window, so each letter string is a single letter
        // naming the block itself.
        EXPECT_EQ(rmsd_letters(chain), std::string(1, letter));
        EXPECT_EQ(rmsda_letters(chain), std::string(1, letter));
    }
}

TEST_F(ChainBinaryFromTorsions, RealChainTorsionsGiveTheSameRmsdaBlocks) {
    std::filesystem::copy_file(
        std::filesystem::path(MODEL_DATA_DIR).parent_path() / "examples" / "1hpv.pdb", "1hpv.pdb");
    // save_as_binary writes the chain, which Chain_binary("1HPVA") then loads by identifier from
    // the scratch directory.
    Chain_Residue_Set("1hpv.pdb", 'A', 1.8, 0.5, 0.5).save_as_binary();
    Chain_binary real("1HPVA");
    const int n = real.get_number_of_residues();
    ASSERT_EQ(n, 99);
    for (int i = 0; i < n; ++i) {
        ASSERT_TRUE(real.get_is_geometry_admissible()[i]) << "the chain has a gap at " << i;
    }

    const std::vector<double> torsions = real.get_torsion_angles();
    // There are three torsions per link between neighbours (psi, omega, phi), in radians: 3 * 99 -
    // 3 = 294 values for 99 residues.
    ASSERT_EQ(torsions.size(), static_cast<std::size_t>(3 * n - 3));
    std::vector<double> phi(n, 0.0), psi(n, 0.0), omega(n, 180.0);
    // Torsion k belongs to the link from residue k to residue k+1. The first phi stays 0 and the
    // last psi stays 0, matching the constructor's use in BlockTorsionsRebuildTheirBlocks.
    for (int k = 0; k + 1 < n; ++k) {
        psi[k] = torsions[3 * k] * 180.0 / 3.141592653589793;
        omega[k + 1] = torsions[3 * k + 1] * 180.0 / 3.141592653589793;
        phi[k + 1] = torsions[3 * k + 2] * 180.0 / 3.141592653589793;
    }
    Chain_binary rebuilt("1HPVA", phi, psi, omega);
    ASSERT_EQ(rebuilt.get_number_of_residues(), n);

    const std::string expected = rmsda_letters(real);
    EXPECT_EQ(expected.find('*'), std::string::npos);
    EXPECT_EQ(rmsda_letters(rebuilt), expected);
}

TEST_F(ChainBinaryFromTorsions, OneResidueChainStartsAtTheOrigin) {
    std::vector<double> phi = {-60.0}, psi = {-45.0}, omega = {180.0};
    Chain_binary chain("ONE", phi, psi, omega);
    ASSERT_EQ(chain.get_number_of_residues(), 1);
    const double* coordinates = chain.get_coord_set();
    // The first N sits at the origin. The N-CA distance is 1.453 and the CA-C distance is 1.53,
    // both independent of the torsions.
    EXPECT_EQ(coordinates[0], 0.0);
    EXPECT_EQ(coordinates[1], 0.0);
    EXPECT_EQ(coordinates[2], 0.0);
    EXPECT_NEAR(Geometry_util::distance(coordinates, coordinates + 3), 1.453, 1e-12);
    EXPECT_NEAR(Geometry_util::distance(coordinates + 3, coordinates + 6), 1.53, 1e-12);
    EXPECT_EQ(chain.get_pdb_chain_ID(), "ONE");
    // A chain made without a file: poly-glycine numbered from 1.
    EXPECT_EQ(chain.get_residue_names(), (std::vector<std::string>{"GLY"}));
    EXPECT_EQ(chain.get_sequence(), "G");
    EXPECT_EQ(chain.get_in_chain_residue_number(), (std::vector<std::string>{"1"}));
    EXPECT_EQ(chain.get_serial_index()[0], 0);

    std::vector<double> none;
    // Empty angle lists give a chain with zero residues and no torsions.
    Chain_binary empty("NONE", none, none, none);
    EXPECT_EQ(empty.get_number_of_residues(), 0);
    EXPECT_TRUE(empty.get_torsion_angles().empty());
}

TEST_F(ChainBinaryFromTorsions, ChainFromCoordinatesPositionsEveryWindow) {
    std::vector<double> coordinates;
    // Blocks 12, 12 and 3 are placed one after another. Each copy is shifted by 8.0 along x (every
    // third value) so the copies do not overlap.
    const int blocks[3] = {12, 12, 3};  // three blocks side by side: 15 residues
    for (int copy = 0; copy < 3; ++copy) {
        for (int i = 0; i < 45; ++i) {
            const double shift = i % 3 == 0 ? 8.0 * copy : 0.0;
            coordinates.push_back(claster_motif_coordinates_[blocks[copy]][i] + shift);
        }
    }
    Chain_binary chain("COORD", 15, coordinates.data());
    ASSERT_EQ(chain.get_number_of_residues(), 15);
    for (int i = 0; i < 15; ++i) {
        EXPECT_TRUE(chain.get_is_there_coord()[i]);
        EXPECT_TRUE(chain.get_is_geometry_admissible()[i]);
    }
    EXPECT_EQ(std::vector<double>(chain.get_coord_set(), chain.get_coord_set() + 135), coordinates);
    EXPECT_EQ(chain.get_sequence(), std::string(15, 'X'));
    const std::string by_rmsd = rmsd_letters(chain);
    // Fifteen residues give 15 - 5 + 1 = 11 windows. The first window is exactly block 12, so its
    // letter is 'M'.
    ASSERT_EQ(by_rmsd.size(), 11u);
    EXPECT_EQ(by_rmsd.find('*'), std::string::npos);
    EXPECT_EQ(by_rmsd[0], 'M');
    EXPECT_EQ(rmsda_letters(chain).find('*'), std::string::npos);
}

TEST_F(ChainBinaryFromTorsionsDeathTest, ShortPsiOrOmegaIsRefused) {
    std::vector<double> three = {-60.0, -60.0, -60.0}, two = {-45.0, -45.0};
    // phi has three angles but psi (or, below, omega) has two. The constructor exits with code 255
    // and this message.
    EXPECT_EXIT(MODEL_TEST_TO_STDERR(Chain_binary("SHORT", three, two, three)),
                testing::ExitedWithCode(255), "psi and omega need at least as many angles as phi");
    EXPECT_EXIT(MODEL_TEST_TO_STDERR(Chain_binary("SHORT", three, three, two)),
                testing::ExitedWithCode(255), "psi and omega need at least as many angles as phi");
}

TEST_F(ChainBinaryFromTorsionsDeathTest, GlycineTemplateWithoutBackboneIsRefused) {
    // Overwrites the glycine template in the scratch directory with one whose atoms lack a core N,
    // CA and C. Building any chain from torsions then exits.
    model_test::write_file("20Aminoacids/Gly.own",
                           "3\n"
                           "1 C P P 1 XXX 2 0 0 0 1.3 0\n"
                           "2 C X X 1 XXX 1 3 0 0 1.5 0\n"
                           "3 H H H 1 XXX 2 0 0 0 1.0 0\n"
                           "VECTOR MODELS 1\n"
                           "2 X 0.5 0.8660254037844386 0\n"
                           "DIHEDRAL ANGLES 1\n"
                           "2 X 0 w w w w\n");
    std::vector<double> one = {-60.0};
    EXPECT_EXIT(MODEL_TEST_TO_STDERR(Chain_binary("NOBB", one, one, one)),
                testing::ExitedWithCode(255), "does not give each residue a core N, CA and C");
}

}  // namespace
