// SPDX-License-Identifier: MIT
#include "foundation/Chain_store/analyse_backbone_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "chain_store_test_support.h"
#include "foundation/Chain_store/Chain_Residue_Set.h"
#include "foundation/Geometry_util/Geometry_util.h"

namespace {

using namespace chain_store_test;

// Residues of a chain whose coordinates come 9 by 9 from coord.
struct Test_chain {
    // Builds coord.size() / 9 residues numbered "1", "2", ..., each from nine consecutive values;
    // leftover values are ignored. unique_ptr owns them, and residues holds raw pointers for the
    // functions under test.
    explicit Test_chain(const std::vector<double>& coord, const char* name = "GLY") {
        for (std::size_t i = 0; i < coord.size() / 9; ++i) {
            owned.push_back(
                std::make_unique<Residue>(std::to_string(i + 1), name, coord.data() + 9 * i));
            residues.push_back(owned.back().get());
        }
    }
    std::vector<std::unique_ptr<Residue>> owned;
    std::vector<Residue*> residues;
};

// Runs the pair test with both tolerances 0.5. Both flags start false from the constructor, and
// the helper requires both residues to end with the same flag.
bool admissible_pair(const std::vector<double>& coord) {
    Test_chain chain(coord);
    analyse_backbone_geometry(chain.residues[0], chain.residues[1], 0.5, 0.5);
    EXPECT_EQ(chain.residues[0]->get_is_geometry_admissible(),
              chain.residues[1]->get_is_geometry_admissible());
    return chain.residues[0]->get_is_geometry_admissible();
}

}  // namespace

// Bond overrides are keyed by bond index and angle overrides by vertex index in atom order N, CA,
// C, N, and so on. For example, bond 1 is CA-C of the first residue, and vertex 3 is the second
// residue's N.
TEST(AnalyseBackboneGeometry, PairTestPassesWithinEveryTolerance) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* why;
        std::map<int, double> bonds;
        std::map<int, double> angles;
        bool expected;
    } cases[] = {
        {"ideal geometry, angles 111 116 122 111", {}, {}, true},
        {"peptide C-N 1.9", {{peptide_bond(0), 1.9}}, {}, false},
        {"peptide C-N 1.8", {{peptide_bond(0), 1.8}}, {}, true},
        {"N-CA of the second residue 1.96", {{3, 1.96}}, {}, false},
        {"CA-C of the first residue 1.04", {{1, 1.04}}, {}, true},
        {"CA-C of the first residue 1.02", {{1, 1.02}}, {}, false},
        {"CA-C-N 137.9 (28.6 degrees off 109.3)", {}, {{C_vertex(0), 137.9}}, true},
        {"CA-C-N 138.0 (28.7 degrees off 109.3)", {}, {{C_vertex(0), 138.0}}, false},
        {"N-CA-C of the second residue 92.3", {}, {{4, 92.3}}, false},
        {"C-N-CA 143.6", {}, {{3, 143.6}}, true},
        {"NaN bond length", {{peptide_bond(0), nan}}, {}, false},
    };
    // Each case builds a fresh two-residue backbone, so no flag carries over between cases.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(admissible_pair(zigzag_backbone(2, c.bonds, c.angles)), c.expected);
    }
}

// Peptide bond 0 joins residues 1 and 2 of three, and the pair of residues 2 and 3 keeps ideal
// geometry.
TEST(AnalyseBackboneGeometry, FailingPairLeavesFlagsAndMissingCoordinatesChangeNothing) {
    Test_chain chain(zigzag_backbone(3, {{peptide_bond(0), 1.9}}));
    chain.residues[0]->set_is_geometry_admissible(true);
    analyse_backbone_geometry(chain.residues[0], chain.residues[1], 0.5, 0.5);
    EXPECT_TRUE(chain.residues[0]->get_is_geometry_admissible());  // never set back to false
    EXPECT_FALSE(chain.residues[1]->get_is_geometry_admissible());
    analyse_backbone_geometry(chain.residues[1], chain.residues[2], 0.5, 0.5);
    EXPECT_TRUE(chain.residues[1]->get_is_geometry_admissible());  // through its other pair

    // A residue without coordinates, in either position, leaves every flag unchanged even with
    // zero tolerances.
    Residue without(4, "GLY");
    analyse_backbone_geometry(&without, chain.residues[2], 0.0, 0.0);
    analyse_backbone_geometry(chain.residues[2], &without, 0.0, 0.0);
    EXPECT_FALSE(without.get_is_geometry_admissible());
}

// A deviation exactly equal to the tolerance fails the pair test and passes the remark check.
TEST(AnalyseBackboneGeometry, DeviationEqualToToleranceFailsPairButPassesCheck) {
    // N-CA of the first residue is stretched from 1.453 to 1.753. Taking the tolerance from the
    // measured length makes the deviation equal it exactly.
    const auto coord = zigzag_backbone(2, {{0, 1.753}});
    const double tolerance = std::fabs(Geometry_util::distance(&coord[0], &coord[3]) - 1.453);
    ASSERT_NEAR(tolerance, 0.3, 1e-12);

    Test_chain pair(coord);
    // With the tolerance equal to the deviation the pair fails; one representable step above, it
    // passes. The pair test therefore needs a strictly smaller deviation.
    analyse_backbone_geometry(pair.residues[0], pair.residues[1], tolerance, 0.5);
    EXPECT_FALSE(pair.residues[0]->get_is_geometry_admissible());
    analyse_backbone_geometry(pair.residues[0], pair.residues[1], std::nextafter(tolerance, 1.0),
                              0.5);
    EXPECT_TRUE(pair.residues[0]->get_is_geometry_admissible());

    // A fresh chain, because the pair above already set residue 1's flag to true. The check yields
    // one empty remark per residue, so an equal deviation is not reported.
    Test_chain chain(coord);
    std::vector<std::string> remarks;
    check_geometry_admissible(chain.residues, tolerance, 0.5, remarks);
    EXPECT_TRUE(chain.residues[0]->get_is_geometry_admissible());
    EXPECT_EQ(remarks, (std::vector<std::string>{"", ""}));
}

// C of the first residue is at the origin and N of the neighbour lies on the x axis. Only 1.79 is
// below the 1.8 threshold, so 1.8 and 2.5 are rejected. A residue without coordinates on either
// side is rejected even at 99.
TEST(AnalyseBackboneGeometry, NeighbourDistanceIsStrictlyBelowThreshold) {
    const double first[9] = {-2.0, 1.0, 0.0, -1.0, 0.0, 0.0, 0.0, 0.0, 0.0};  // C at the origin
    const Residue far_side("1", "GLY", first);
    const struct {
        double distance;
        bool expected;
    } cases[] = {{1.8, false}, {1.79, true}, {2.5, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.distance);
        const double next[9] = {c.distance, 0, 0, 0, 0, 0, 0, 0, 0};
        const Residue neighbour("2", "GLY", next);
        EXPECT_EQ(Chain_Residue_Set::is_valid_CN_neighbour_distance(&far_side, &neighbour, 1.8),
                  c.expected);
    }
    const Residue without(1, "GLY");
    EXPECT_FALSE(Chain_Residue_Set::is_valid_CN_neighbour_distance(&far_side, &without, 99.0));
    EXPECT_FALSE(Chain_Residue_Set::is_valid_CN_neighbour_distance(&without, &far_side, 99.0));
}

// Residue 1 ends with C at (-8.547, 1.53). Residue 2 has N at (-8.547, 4.53), giving C-N 3, then
// CA 2.5 along x and C 3 along y.
TEST(CheckGeometryAdmissible, RemarksComeInOrderCNThenNCAThenCAC) {
    // Residue 1 ideal; residue 2: C-N 3, N-CA 2.5, CA-C 3, all beyond 0.5.
    const std::vector<double> coord = {
        -10.0,  0.0,  0.0, -8.547, 0.0,  0.0, -8.547, 1.53, 0.0,  // N, CA, C
        -8.547, 4.53, 0.0, -6.047, 4.53, 0.0, -6.047, 7.53, 0.0,
    };
    Test_chain chain(coord, "SER");
    // Set true beforehand to show that the check overwrites the flag.
    chain.residues[1]->set_is_geometry_admissible(true);
    std::vector<std::string> remarks = {"kept:"};
    // The remarks vector ends with one entry per residue. Existing text is kept, and messages are
    // appended to the entry of the offending residue.
    check_geometry_admissible(chain.residues, 0.5, 0.0, remarks);

    EXPECT_TRUE(chain.residues[0]->get_is_geometry_admissible());
    EXPECT_FALSE(chain.residues[1]->get_is_geometry_admissible());  // written false
    ASSERT_EQ(remarks.size(), 2u);
    EXPECT_EQ(remarks[0], "kept:");
    EXPECT_EQ(remarks[1],
              "! deviation from C-N standard distance exceed standard 1.325 more than 0.5: 3"
              "   SER2"
              "! deviation from N -CA standard distance exceed standard 1.453 more than 0.5: 2.5"
              "! deviation from CA-\xD0\xA1 standard distance exceed standard 1.53 more than "
              "0.5: 3");
}

// Offsets 18, 21 and 24 are the x values of the third residue's N, CA and C. The list is passed as
// gap, third, second, so each residue's predecessor comes from list order.
TEST(CheckGeometryAdmissible, ResidueWithoutCoordinatesIsSkippedAndDropsThePeptideTest) {
    auto coord = zigzag_backbone(3);
    for (std::size_t x : {18, 21, 24}) {
        coord[x] += 40.0;  // the third residue moved away whole
    }
    Test_chain chain(coord);
    Residue gap(1, "GLY");
    gap.set_is_geometry_admissible(true);
    std::vector<Residue*> residues = {&gap, chain.residues[2], chain.residues[1]};
    std::vector<std::string> remarks;
    check_geometry_admissible(residues, 0.5, 0.5, remarks);
    // A residue without coordinates is skipped: its flag stays true and its remark stays empty.
    EXPECT_TRUE(gap.get_is_geometry_admissible());                  // untouched
    EXPECT_TRUE(chain.residues[2]->get_is_geometry_admissible());   // no previous C: no C-N test
    // The third residue's C is about 40 Å from the second residue's N, so the second residue's
    // remark starts with the C-N message.
    EXPECT_FALSE(chain.residues[1]->get_is_geometry_admissible());  // C-N test against it fails
    EXPECT_EQ(remarks[0], "");
    EXPECT_EQ(remarks[1].find("!"), std::string::npos);
    EXPECT_EQ(remarks[2].rfind("! deviation from C-N standard distance", 0), 0u);
}
