// SPDX-License-Identifier: MIT
// Cartesian coordinates from internal coordinates, and the backbone torsion sets.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "foundation/Core_iterator.h"
#include "foundation/Geometry_util/BondAngle.h"
#include "foundation/Geometry_util/Geometry_util.h"
#include "foundation/Model.h"
#include "foundation/fill_up_fragment_torsion_angles.h"
#include "tests/model/model_test_support.h"
#include "tool/claster_motif_coordinates.h"

namespace {

using model_test::Template_scratch_test;
using model_test::write_file;

using ModelTorsions = Template_scratch_test;
using ModelTorsionsDeathTest = Template_scratch_test;

// Exact equality is not used for coordinates, so each kind of check gets its own bound.
constexpr double pi = 3.141592653589793;
// Bond lengths are held to 1e-12 Å, close to double rounding.
constexpr double length_tolerance = 1e-12;  // Å
constexpr double angle_tolerance = 1e-9;    // radians
// A rebuild from torsions read off stored fragments only has to land within 1e-6 Å.
constexpr double rebuild_tolerance = 1e-6;  // Å

double radians(double degrees) { return degrees * pi / 180.0; }

// The distance is taken between the atoms' current Cartesian positions, so it is only meaningful
// after coordinates have been calculated.
double position_distance(const Atom* a, const Atom* b) {
    const double p[3] = {a->x(), a->y(), a->z()};
    const double q[3] = {b->x(), b->y(), b->z()};
    return Geometry_util::distance(p, q);
}

// A glycine chain of n residues with its torsion sets.
void build_glycines(Model& model, int n) {
    model.join_aminoacid("Gly", true);
    for (int k = 1; k < n; ++k) {
        model.join_aminoacid("Gly", false);
    }
    model.init_phi_psi_owega_backbone_set();
}

// One residue gives N, CA, C in walk order, and each torsion set holds a single value equal to pi.
TEST_F(ModelTorsions, OneGlycineWalksFromNToCaThenC) {
    Model model;
    build_glycines(model, 1);
    const std::vector<Atom*> core = model.get_core_atoms();
    ASSERT_EQ(core.size(), 3u);
    Core_iterator walk(core[0]);
    std::vector<std::string> visited;
    while (walk.has_next()) {
        visited.push_back(walk.next()->get_pdb_atom_name());
    }
    EXPECT_EQ(visited, (std::vector<std::string>{"CA", "C"}));
    EXPECT_EQ(model.get_phi_set(), (std::vector<double>{pi}));
    EXPECT_EQ(model.get_psi_set(), (std::vector<double>{pi}));
    EXPECT_EQ(model.get_ome_set(), (std::vector<double>{pi}));
    EXPECT_EQ(stdout_text(), "");
}

// The first phi and the last psi have no four-atom torsion across a chain end, so they are set to
// 0 and never read back.
TEST_F(ModelTorsions, CoordinatesKeepTheTemplateGeometryAndTheTorsionsSet) {
    Model model;
    build_glycines(model, 4);
    const std::vector<double> phi = {0.0, radians(-63.0), radians(-119.0), radians(57.0)};
    const std::vector<double> psi = {radians(-41.0), radians(113.0), radians(36.0), 0.0};
    const std::vector<double> ome = {0.0, radians(180.0), radians(-175.0), radians(3.0)};
    model.set_phi_set(phi);
    model.set_psi_set(psi);
    model.set_ome_set(ome);
    model.calc_cartesain_coordinates();

    const std::vector<Atom*> core = model.get_core_atoms();
    // The root core atom, the first N, is placed at the origin.
    EXPECT_EQ(core[0]->x(), 0.0);
    EXPECT_EQ(core[0]->y(), 0.0);
    EXPECT_EQ(core[0]->z(), 0.0);
    // Every atom lies at its bond length from the core atom that placed it (the root places
    // its parent placeholder too).
    for (const Atom* atom : model.get_atoms()) {
        for (int j = 0; j < atom->number_of_neighbors(); ++j) {
            const Atom* neighbour = atom->get_neighbors(j);
            if (atom->is_core_atom() && (j > 0 || atom == core[0])) {
                SCOPED_TRACE(atom->get_pdb_atom_name() + "-" + neighbour->get_pdb_atom_name());
                EXPECT_NEAR(position_distance(atom, neighbour), neighbour->get_bond_length(),
                            length_tolerance);
            }
        }
    }

    // Each residue gives 9 values, the x, y, z of N, CA and C, so four residues need 36.
    std::vector<double> coordinates(9 * 4);
    model.fill_up_main_chain_coordinates(coordinates.data());
    std::vector<double> torsions;
    // For four residues the torsions come back as nine values, psi_k, omega_k and phi_k+1 for each
    // of the three peptides, in radians, matching the values set above.
    fill_up_fragment_torsion_angles(coordinates.data(), 4, torsions, 'r');
    ASSERT_EQ(torsions.size(), 9u);
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        EXPECT_NEAR(torsions[3 * k], psi[k], angle_tolerance);
        // Omega is compared modulo 2 pi because a value set as 180 degrees may come back as -180.
        // The remainder maps the difference into [-pi, pi] before comparing with 0.
        EXPECT_NEAR(std::remainder(torsions[3 * k + 1] - ome[k + 1], 2 * pi), 0.0, angle_tolerance);
        EXPECT_NEAR(torsions[3 * k + 2], phi[k + 1], angle_tolerance);
    }
    // Atom t has kind t mod 3 (0 = N, 1 = CA, 2 = C). Every atom except the first and last has a
    // bond angle, checked at its own kind's template value.
    const double bond_angles[3] = {121.0, 111.0, 115.0};  // at N, CA, C
    for (int atom = 1; atom + 1 < 12; ++atom) {
        const double* p = coordinates.data() + 3 * atom;
        EXPECT_NEAR(Geometry_util::BondAngle(p - 3, p, p + 3), radians(bond_angles[atom % 3]),
                    angle_tolerance);
    }

    // Calling the fill again with unchanged angles must reproduce every coordinate bit for bit.
    const std::vector<double> first = coordinates;
    model.fill_up_main_chain_coordinates(coordinates.data());
    EXPECT_EQ(coordinates, first);  // the same angles give the same positions
}

TEST_F(ModelTorsions, ContinuousSetIsSplitAndEachPeptideTorsionGoesToTheNextResidue) {
    Model model;
    build_glycines(model, 5);
    std::vector<double> continuous;
    for (int i = 0; i < 12; ++i) {
        continuous.push_back(0.1 * (i + 1));
    }
    std::vector<double> phi, psi, ome;
    model.assign_phi_psi_ome_by_cont_torsion_set(continuous, phi, psi, ome);
    EXPECT_EQ(phi, (std::vector<double>{0.0, 0.1 * 3, 0.1 * 6, 0.1 * 9, 0.1 * 12}));
    EXPECT_EQ(psi, (std::vector<double>{0.1 * 1, 0.1 * 4, 0.1 * 7, 0.1 * 10, 0.0}));
    EXPECT_EQ(ome, (std::vector<double>{0.1 * 2, 0.1 * 5, 0.1 * 8, 0.1 * 11, 0.0}));
    EXPECT_EQ(model.get_phi_set(), phi);
    // The returned omega list is indexed by peptide, but the model's own set is indexed by the
    // residue whose N carries the angle. It is therefore shifted one place later, with a 0 in
    // front.
    EXPECT_EQ(model.get_psi_set(), psi);
    // omega i lies between residues i and i+1: the N atom of residue i+1 carries it
    EXPECT_EQ(model.get_ome_set(), (std::vector<double>{0.0, 0.1 * 2, 0.1 * 5, 0.1 * 8, 0.1 * 11}));
}

// Twelve values fill five residues. Here value 13 becomes psi of residue 5, value 14 the omega
// after it, and a further phi would belong to a sixth residue that does not exist. The output
// vectors are replaced at five entries, whatever they held before.
TEST_F(ModelTorsions, ContinuousSetsOfOtherSizesAreReadToTheirEndOnly) {
    const struct {
        std::size_t size;
        double last_psi, last_ome;
    } cases[] = {
        {13, 13.0, 0.0},   // the omega after the last psi is missing
        {14, 13.0, 14.0},  // the phi after it has no residue
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        Model model;
        build_glycines(model, 5);
        std::vector<double> continuous;
        for (std::size_t i = 0; i < c.size; ++i) {
            continuous.push_back(static_cast<double>(i + 1));
        }
        std::vector<double> phi = {7.0}, psi, ome = {5.0, 5.0, 5.0, 5.0, 5.0, 5.0};
        model.assign_phi_psi_ome_by_cont_torsion_set(continuous, phi, psi, ome);
        ASSERT_EQ(phi.size(), 5u);
        ASSERT_EQ(ome.size(), 5u);
        EXPECT_EQ(phi, (std::vector<double>{0.0, 3.0, 6.0, 9.0, 12.0}));
        EXPECT_EQ(psi[4], c.last_psi);
        EXPECT_EQ(ome[4], c.last_ome);
    }
}

// Each block's torsions are read from its stored fragment, applied to five glycines and rebuilt.
// The result is compared with the fragment atom by atom without superposition, so it holds only
// while the rebuilt chain starts in the same frame and with the same geometry as the stored
// fragments.
TEST_F(ModelTorsions, BlocksRebuiltFromTheirContinuousSetsLandOnTheirFragments) {
    for (int block = 0; block < 16; ++block) {
        SCOPED_TRACE(static_cast<char>('A' + block));
        const double* reference = claster_motif_coordinates_[block];
        std::vector<double> continuous;
        fill_up_fragment_torsion_angles(reference, 5, continuous, 'r');
        Model model;
        build_glycines(model, 5);
        std::vector<double> phi, psi, ome;
        model.assign_phi_psi_ome_by_cont_torsion_set(continuous, phi, psi, ome);
        double rebuilt[45];
        model.fill_up_main_chain_coordinates(rebuilt);
        double worst = 0.0;
        for (int atom = 0; atom < 15; ++atom) {
            worst =
                std::max(worst, Geometry_util::distance(rebuilt + 3 * atom, reference + 3 * atom));
        }
        EXPECT_LT(worst, rebuild_tolerance);
    }
}

// A torsion list longer or shorter than the model's own set stops the process on an assertion.
TEST_F(ModelTorsionsDeathTest, TorsionListsOfAnotherLengthStop) {
    Model model;
    build_glycines(model, 3);
    EXPECT_DEATH(model.set_psi_set({0.0, 0.0}), "nu_psi == psi_dihedral_set.size\\(\\)");
    EXPECT_DEATH(model.set_ome_set({0.0, 0.0, 0.0, 0.0}), "nu_ome == ome_dihedral_set.size\\(\\)");
}

// N places X, a core atom that is neither CA nor C. Building the sets prints a complaint and then
// fails the assertion that the number of residues equals the number of phi atoms.
TEST_F(ModelTorsionsDeathTest, CoreAtomsOutsideTheBackboneLeaveTheSetsUnequal) {
    // N places X, a core atom that is not a backbone atom.
    write_file("20Aminoacids/Nx.own",
               "4\n"
               "1 C C C- 1 NXX 2 0 0 0 1.3 0\n"
               "2 N N N 1 NXX 1 3 0 0 1.3 0\n"
               "3 C X X 1 NXX 2 4 0 0 1.5 0\n"
               "4 H H H 1 NXX 3 0 0 0 1.0 0\n"
               "VECTOR MODELS 2\n"
               "2 N 0.5 0.8660254037844386 0\n"
               "3 X 0.5 0.8660254037844386 0\n"
               "DIHEDRAL ANGLES 2\n"
               "2 N 0 w w w w\n"
               "3 X 0 w w w w\n");
    Model model;
    model.join_aminoacid("Nx", true);
    EXPECT_EXIT(MODEL_TEST_TO_STDERR(model.init_phi_psi_owega_backbone_set()),
                testing::ExitedWithCode(255),
                "^It's not main strand atom\n.*seqlen == phi_atom_set_.size\\(\\)");
}

}  // namespace
