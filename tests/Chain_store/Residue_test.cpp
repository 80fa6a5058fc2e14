// SPDX-License-Identifier: MIT
#include "foundation/Chain_store/Residue.h"

#include <gtest/gtest.h>

#include "chain_store_test_support.h"
#include "foundation/Chain_store/Chain_sequence.h"
#include "foundation/Chain_store/Perotoptatsja.h"

namespace {

using namespace chain_store_test;

// Fixture that runs each Chain_sequence test in an empty scratch directory, with the log and
// standard output captured so both can be compared with expected text.
class ChainSequence : public Scratch_test {};

}  // namespace

// A Residue built from a coordinate array must hold its own nine values: a fresh one has
// coordinates, is not geometry admissible, and points to continuous set -1.
TEST(Residue, OwnsACopyOfItsCoordinates) {
    double coord[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    Residue residue("52A", "ALA", coord);
    // Changing the caller's array after construction must not show through get_coord.
    coord[0] = -1.0;  // the caller's array is not shared
    ASSERT_NE(residue.get_coord(), nullptr);
    EXPECT_TRUE(residue.get_is_there_coord());
    EXPECT_EQ(residue.get_coord()[0], 1.0);
    EXPECT_EQ(residue.get_coord()[8], 9.0);
    EXPECT_EQ(residue.get_in_chain_residue_number(), "52A");
    EXPECT_FALSE(residue.get_is_geometry_admissible());
    EXPECT_EQ(residue.get_point_to_continues_set(), -1);

    // full_up_coordinates copies the nine values into the residue's own storage, so the stored
    // pointer differs from the source array.
    const double replacement[9] = {9, 8, 7, 6, 5, 4, 3, 2, 1};
    residue.full_up_coordinates(replacement);
    EXPECT_EQ(residue.get_coord()[0], 9.0);
    EXPECT_NE(residue.get_coord(), replacement);
}

// A null coordinate pointer leaves the residue without coordinates. The serial-index constructor
// gives "***" as the in-chain number.
TEST(Residue, WithoutRecordsHasNoCoordinatesAndStars) {
    const Residue from_record("7", "GLY", nullptr);
    EXPECT_FALSE(from_record.get_is_there_coord());
    EXPECT_EQ(from_record.get_coord(), nullptr);

    const Residue seqres_only(12, "MSE");
    EXPECT_EQ(seqres_only.get_serial_index(), 12);
    EXPECT_EQ(seqres_only.get_in_chain_residue_number(), "***");
    EXPECT_EQ(seqres_only.get_residue_name(), "MSE");
    EXPECT_FALSE(seqres_only.get_is_there_coord());
    EXPECT_EQ(seqres_only.get_coord(), nullptr);
    EXPECT_FALSE(seqres_only.get_is_geometry_admissible());
}

// A default Perotoptatsja is all zeros. fill_up_coord writes x, y and z into slots 0, 1 and 2 of
// the caller's array.
TEST(Perotoptatsja, DefaultIsZeroAndCoordinatesFillInOrder) {
    const Perotoptatsja empty;
    EXPECT_EQ(empty.get_x(), 0.0);
    EXPECT_EQ(empty.get_z(), 0.0);
    const Perotoptatsja atom("52A", "CA", "ALA", 1.5, -2.5, 3.25);
    double xyz[3] = {};
    atom.fill_up_coord(xyz);
    EXPECT_EQ(xyz[0], 1.5);
    EXPECT_EQ(xyz[1], -2.5);
    EXPECT_EQ(xyz[2], 3.25);
    EXPECT_EQ(atom.get_residue_name(), "ALA");
}

// Lower-case 'a' still selects chain A. The A names span two SEQRES lines at 13 names per line,
// and they come back joined into one list. The later single-line A block after chain B is ignored,
// so only the first block of the chain is read. MSE becomes X in the one-letter text. An absent
// chain C gives an empty list, with nothing printed or logged.
TEST_F(ChainSequence, FirstSeqresBlockOfTheUpperCaseChain) {
    const std::vector<std::string> a_names = {"MET", "LYS", "ALA", "GLY", "SER", "THR", "VAL",
                                              "LEU", "ILE", "PRO", "PHE", "TYR", "TRP", "MSE"};
    // The header comes first, and the upper-case A block is split around chain B's records.
    write_file("x.pdb", header_line() + seqres_lines('A', a_names) +
                            seqres_lines('B', {"CYS", "HIS"}) + seqres_lines('A', {"ARG"}));
    const Chain_sequence lower("x.pdb", 'a');
    EXPECT_EQ(lower.get_tri_letter_sequence(), a_names);  // two lines, concatenated
    EXPECT_EQ(lower.get_one_letter_sequence(), "MKAGSTVLIPFYWX");
    EXPECT_EQ(Chain_sequence("x.pdb", 'B').get_tri_letter_sequence(),
              (std::vector<std::string>{"CYS", "HIS"}));
    EXPECT_TRUE(Chain_sequence("x.pdb", 'C').get_tri_letter_sequence().empty());
    EXPECT_EQ(stdout_text(), "");
    EXPECT_EQ(log_text(), "");
}

// The first line is skipped even when it is a SEQRES record, so only HIS is read.
TEST_F(ChainSequence, FirstLineIsNeverASeqresRecord) {
    write_file("x.pdb", seqres_lines('A', {"CYS"}) + seqres_lines('A', {"HIS"}));
    EXPECT_EQ(Chain_sequence("x.pdb", 'A').get_tri_letter_sequence(),
              std::vector<std::string>{"HIS"});
}

// A missing file gives an empty sequence and the same one-line message on stdout and in the log.
TEST_F(ChainSequence, MissingFileIsReportedOnStdoutThenLog) {
    const Chain_sequence sequence("missing.pdb", 'A');
    EXPECT_TRUE(sequence.get_tri_letter_sequence().empty());
    EXPECT_EQ(stdout_text(), "missing.pdb not found in local PDB bank\n");
    EXPECT_EQ(log_text(), "missing.pdb not found in local PDB bank\n");
}
