// SPDX-License-Identifier: MIT
// The model file and the PDB records of a model.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/Chain_store/pdb_records.h"
#include "foundation/Model.h"
#include "tests/model/model_test_support.h"

namespace {

using model_test::read_file;
using model_test::Template_scratch_test;

using ModelWriters = Template_scratch_test;
using ModelWritersDeathTest = Template_scratch_test;

// Used so that a phi of -pi/3 (-1.0471975...) appears in the expected dihedral block as -1.047,
// four significant digits.
constexpr double pi = 3.141592653589793;

// Splits text at each newline with getline, so a final newline adds no empty last element and
// empty text gives an empty vector.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// The expected atom numbers run 1 to 5 and then 8 to 12, so the numbers written are the atoms' own
// numbers and not their positions in the file.
TEST_F(ModelWriters, ModelFileOfTwoGlycines) {
    Model model;
    model.join_aminoacid("Gly", true);
    model.join_aminoacid("Gly", false);
    model.init_phi_psi_owega_backbone_set();
    // Phi fills the CA rows and psi the C rows of the dihedral block: 0 and -1.047, then 2 and
    // -0.75. The N rows read 3.142 in both residues, and neither setter changes them.
    model.set_phi_set({0.0, -pi / 3});
    model.set_psi_set({2.0, -0.75});
    // save_own writes the file whatever its extension; save_as with the same ".own" name writes
    // nothing, as OtherExtensionsWriteNothing shows.
    model.save_own("two.own");
    // Atom lines: ten fields of five characters, "0 " for a missing neighbour; rays with ten
    // significant digits in fields of fifteen; dihedrals with four.
    const std::string expected =
        "10\n"
        "1    C    C    C-   1    GLY  2    0    0    0    \n"
        "2    N    N    N    1    GLY  1    3    0    0    \n"
        "3    C    CA   CA   1    GLY  2    4    0    0    \n"
        "4    C    C    C    1    GLY  3    8    5    0    \n"
        "5    O    O    O    1    GLY  4    0    0    0    \n"
        "8    N    N    N    2    GLY  4    9    0    0    \n"
        "9    C    CA   CA   2    GLY  8    10   0    0    \n"
        "10   C    C    C    2    GLY  9    12   11   0    \n"
        "11   O    O    O    2    GLY  10   0    0    0    \n"
        "12   N    N    N+   2    GLY  10   0    0    0    \n"
        "VECTOR MODELS 6\n"
        "N    0.5150380749   0.8571673007   0              \n"
        "CA   0.3583679495   0.9335804265   0              \n"
        "C    0.4226182617   0.906307787    0              0.5150380749   -0.8571673007  0         "
        "     \n"
        "N    0.5150380749   0.8571673007   0              \n"
        "CA   0.3583679495   0.9335804265   0              \n"
        "C    0.4226182617   0.906307787    0              0.5150380749   -0.8571673007  0         "
        "     \n"
        "DIHEDRAL ANGLES 6\n"
        "N    3.142\n"
        "CA   0    \n"
        "C    2    \n"
        "N    3.142\n"
        "CA   -1.047\n"
        "C    -0.75\n";
    // The comparison is byte for byte, so the trailing spaces that pad each fixed-width field
    // count too.
    EXPECT_EQ(read_file("two.own"), expected);
}

TEST_F(ModelWriters, AtomRecordColumns) {
    Model model;
    model.join_aminoacid("Gly", true);
    // Index 2 is the CA atom and index 4 the O atom, in the order the writer emits them, as the
    // expected lines show.
    Atom* ca = model.get_atoms()[2];
    ca->set_pdb_atom_number(7);
    ca->set_residue_number(12);
    ca->set_x(1.23456);
    ca->set_y(-0.5);
    ca->set_z(10.0);
    Atom* o = model.get_atoms()[4];
    o->set_name("OXT");
    model.save_as("one.pdb");
    const std::vector<std::string> lines = lines_of(read_file("one.pdb"));
    // One residue started with true gives six records, and no header or END line is written.
    ASSERT_EQ(lines.size(), 6u);
    // The record ends after z: no occupancy, temperature factor or element columns follow. Residue
    // 12 and atom number 7 come from the setters above.
    EXPECT_EQ(lines[2], "ATOM      7  CA  GLY   12        1.234  -0.500  10.000");
    // every field right-justified after the first; a three-letter name starts in column 13
    EXPECT_EQ(lines[4].substr(0, 30), "ATOM      5 OXT  GLY    1     ");
    // Zero-based characters 11 to 16 are columns 12 to 17, so the one-letter name "C" stands in
    // column 14.
    EXPECT_EQ(lines[0].substr(11, 6), "  C   ");
}

// Five residues get real coordinates from calc_cartesain_coordinates. Each record is then read
// back with pdb_word, which takes 1-based inclusive columns: name 13-16, residue name 18-20 and
// residue number 23-26.
TEST_F(ModelWriters, AtomRecordsReadBackThroughThePdbReader) {
    Model model;
    model.join_aminoacid("Gly", true);
    for (int k = 1; k < 5; ++k) {
        model.join_aminoacid("Gly", false);
    }
    model.init_phi_psi_owega_backbone_set();
    model.set_phi_set({0.0, -1.1, -1.2, 1.0, -2.0});
    model.set_psi_set({-0.7, 2.1, -0.6, 0.3, 2.5});
    model.calc_cartesain_coordinates();
    model.save_as("chain.ent");

    const std::vector<Atom*> atoms = model.get_atoms();
    const std::vector<std::string> lines = lines_of(read_file("chain.ent"));
    // Exactly one line per atom, so a ".ent" name is written in the same PDB format as ".pdb".
    ASSERT_EQ(lines.size(), atoms.size());
    for (std::size_t i = 0; i < atoms.size(); ++i) {
        SCOPED_TRACE(lines[i]);
        EXPECT_TRUE(is_atom_line(lines[i]));
        EXPECT_EQ(pdb_word(lines[i], 13, 16), atoms[i]->get_pdb_atom_name());
        EXPECT_EQ(pdb_word(lines[i], 18, 20), "GLY");
        // The residue column must match get_residue_index, not a residue number set by hand.
        EXPECT_EQ(pdb_word(lines[i], 23, 26), std::to_string(atoms[i]->get_residue_index()));
        double xyz[3];
        ASSERT_TRUE(read_pdb_coordinates(lines[i], xyz));
        // A tolerance of 0.001 allows for coordinates written with three decimals.
        EXPECT_NEAR(xyz[0], atoms[i]->x(), 0.001);
        EXPECT_NEAR(xyz[1], atoms[i]->y(), 0.001);
        EXPECT_NEAR(xyz[2], atoms[i]->z(), 0.001);
    }
}

// The names include ".own", which save_own accepts, and its upper-case form; save_as creates a
// file for none of them.
TEST_F(ModelWriters, OtherExtensionsWriteNothing) {
    Model model;
    model.join_aminoacid("Gly", true);
    for (const char* path : {"model.own", "model.OWN", "model.txt", "model"}) {
        model.save_as(path);
        EXPECT_FALSE(std::filesystem::exists(path)) << path;
    }
}

TEST_F(ModelWritersDeathTest, UncreatablePdbFileStops) {
    Model model;
    model.join_aminoacid("Gly", true);
    // The fixture has captured std::cout, so the macro sends it back to std::cerr, where the death
    // test matches the whole message and exit code 1.
    EXPECT_EXIT(MODEL_TEST_TO_STDERR(model.save_as("missing/dir.pdb")), testing::ExitedWithCode(1),
                "^can't create file missing/dir.pdb\n$");
}

}  // namespace
