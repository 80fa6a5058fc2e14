// SPDX-License-Identifier: MIT
#include "foundation/Chain_store/Chain_Residue_Set.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "chain_store_test_support.h"

namespace {

using namespace chain_store_test;
using Names = std::vector<std::string>;

// Fixture for Chain_Residue_Set tests. It adds assemble() on top of the scratch helpers used here
// (write_file, log_text, stdout_text). Every test that reads a PDB text passes it through
// assemble(), so all of them share one file name and one set of construction arguments.
class ChainResidueSet : public Scratch_test {
  protected:
    // Builds the set from text written to x.pdb with the run's thresholds.
    Chain_Residue_Set assemble(const std::string& text, char chain = 'A') {
        // Each call overwrites the same x.pdb, so a loop over cases rebuilds the set from fresh
        // text every time and no case sees the file of an earlier one.
        write_file("x.pdb", text);
        // These three numbers are the same in every test of both files, so all expected runs, gaps
        // and admissibility results below are computed with them.
        return Chain_Residue_Set("x.pdb", chain, 1.8, 0.5, 0.5);
    }
};

// Returns the in-chain numbers in chain order. A SEQRES position that got no residue from the
// coordinate records shows as "***", which is how the expected lists below mark empty positions.
Names residue_numbers(const Chain_Residue_Set& set) {
    Names numbers;
    for (const Residue* residue : set.get_chain()) {
        numbers.push_back(residue->get_in_chain_residue_number());
    }
    return numbers;
}

// Removes the first line that holds text.
std::string without_line(std::string text, const std::string& part) {
    // If the text is missing, EXPECT_NE records a failure, and the message names the text that was
    // looked for.
    const auto at = text.find(part);
    EXPECT_NE(at, std::string::npos) << part;
    // When part lies on the first line, rfind returns npos, and adding 1 wraps it to 0, so begin
    // is the start of the text.
    const auto begin = text.rfind('\n', at) + 1;
    // Erases from the start of the line through its newline, so the lines around it join without a
    // blank line. For a match at 0-based 130 on a line spanning 100..180, begin is 100 and 81
    // characters go.
    return text.erase(begin, text.find('\n', at) + 1 - begin);
}

}  // namespace

// A complete 20-residue chain whose atoms match SEQRES name for name forms one run. It fills
// positions 0-19 with numbers "1" to "20", and every flag is set with no output.
TEST_F(ChainResidueSet, CompleteChainIsOneRunOnEverySeqresPosition) {
    const auto coord = zigzag_backbone(20);
    const auto set =
        assemble(header_line() + seqres_lines('A', twenty_names()) +
                 backbone_records('A', twenty_names(), numbers_from(1, 20), coord) + "TER\n");
    // The identifier is the header word from header_line() followed by the chain letter 'A'.
    EXPECT_EQ(set.get_pdb_chain_ID(), "1ABCA");
    EXPECT_TRUE(set.is_pdb_file() && set.is_there_chain() && set.is_accord_seqres_atom() &&
                set.is_standard_aminoacisds() && set.is_backbone_atoms_found());
    ASSERT_EQ(set.get_length(), 20);
    EXPECT_EQ(set.get_valid_residue_number(), 20);
    EXPECT_EQ(set.get_residue_number_by_coord(), 20);
    for (int j = 0; j < 20; ++j) {
        SCOPED_TRACE(j);
        // get_chain() has one entry per SEQRES position, so index j is also the expected serial
        // index.
        const Residue* residue = set.get_chain()[static_cast<std::size_t>(j)];
        EXPECT_EQ(residue->get_serial_index(), j);
        EXPECT_EQ(residue->get_residue_name(), twenty_names()[static_cast<std::size_t>(j)]);
        EXPECT_EQ(residue->get_in_chain_residue_number(), std::to_string(j + 1));
        EXPECT_TRUE(residue->get_is_geometry_admissible());
        for (int k = 0; k < 9; ++k) {
            // Each residue holds nine coordinates. as_written gives the value as it reads back
            // from the formatted record, which is why an exact double comparison holds.
            EXPECT_DOUBLE_EQ(residue->get_coord()[k],
                             as_written(coord[static_cast<std::size_t>(9 * j + k)]));
        }
    }
    EXPECT_EQ(log_text(), "");
    EXPECT_EQ(stdout_text(), "");
}

TEST_F(ChainResidueSet, RunsArePlacedAtTheirFirstOccurrenceFromPositionZero) {
    const Names ten = {"MET", "LYS", "ALA", "GLY", "SER", "THR", "VAL", "LEU", "ILE", "PRO"};
    Names twenty_five = twenty_names();
    twenty_five.insert(twenty_five.end(), {"MET", "LYS", "ALA", "GLY", "SER"});
    // The gap case uses SEQRES positions 2-11 (numbered 3-12) and 15-24 (numbered 16-25).
    // Positions 12-14 have no atoms and must stay "***".
    const Names gap_names(twenty_five.begin() + 2, twenty_five.begin() + 12);
    Names gap_atoms = gap_names;
    gap_atoms.insert(gap_atoms.end(), twenty_five.begin() + 15, twenty_five.end());
    Names gap_numbers = numbers_from(3, 10);
    for (const auto& number : numbers_from(16, 10)) {
        gap_numbers.push_back(number);
    }
    // bonds maps a peptide-bond index k (the C-N link between atom residues k and k+1) to the
    // length zigzag_backbone gives it. The cases show that 2.5 Å or more splits a run.
    const struct {
        const char* why;
        Names seqres;
        Names atoms;
        Names numbers;
        std::map<int, double> bonds;
        Names expected;
    } cases[] = {
        {"C-N 2.5 between residues 10 and 11: two runs side by side",
         twenty_names(),
         twenty_names(),
         numbers_from(1, 20),
         {{peptide_bond(9), 2.5}},
         numbers_from(1, 20)},
        {"residues 3-12 and 16-25 with a gap",
         twenty_five,
         gap_atoms,
         gap_numbers,
         {{peptide_bond(9), 6.0}},
         {"***", "***", "3",  "4",  "5",  "6",  "7",  "8",  "9",  "10", "11", "12", "***",
          "***", "***", "16", "17", "18", "19", "20", "21", "22", "23", "24", "25"}},
        {"a single residue between two breaks belongs to no run",
         ten,
         ten,
         numbers_from(1, 10),
         {{peptide_bond(2), 3.0}, {peptide_bond(3), 3.0}},
         {"1", "2", "3", "***", "5", "6", "7", "8", "9", "10"}},
        {"a repeated motif takes its first occurrence",
         {"GLY", "ALA", "SER", "GLY", "ALA", "SER"},
         {"GLY", "ALA", "SER"},
         numbers_from(4, 3),
         {},
         {"4", "5", "6", "***", "***", "***"}},
        {"a later run takes the positions of an earlier one",
         {"ALA", "GLY", "ALA", "GLY"},
         {"ALA", "GLY", "ALA", "GLY"},
         numbers_from(1, 4),
         {{peptide_bond(1), 3.0}},
         {"3", "4", "***", "***"}},
        {"insertion codes make residues of their own",
         {"ALA", "GLY", "SER"},
         {"ALA", "GLY", "SER"},
         {"52", "52A", "53"},
         {},
         {"52", "52A", "53"}},
        {"a residue of one record set is no run",
         ten,
         {"MET"},
         {"1"},
         {},
         {"***", "***", "***", "***", "***", "***", "***", "***", "***", "***"}},
    };
    // In the gap case, bond 9 joins the atoms numbered 12 and 16. At 6.0 Å it separates the two
    // runs, and each run is placed by name at its first match.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const auto coord = zigzag_backbone(static_cast<int>(c.atoms.size()), c.bonds);
        const auto set = assemble(header_line() + seqres_lines('A', c.seqres) +
                                  backbone_records('A', c.atoms, c.numbers, coord) + "TER\n");
        // Unplaced single residues and overwritten runs still leave the SEQRES/ATOM accord flag
        // set. Only a run with no match clears it (see NameMismatchIsAPlacingDefect).
        EXPECT_TRUE(set.is_accord_seqres_atom());
        EXPECT_EQ(residue_numbers(set), c.expected);
        for (std::size_t j = 0; j < set.get_chain().size(); ++j) {
            const Residue* residue = set.get_chain()[j];
            EXPECT_EQ(residue->get_serial_index(), static_cast<int>(j));
            // Every position keeps its SEQRES name whether or not a residue was placed there.
            EXPECT_EQ(residue->get_residue_name(), c.seqres[j]);
            // Coordinates exist exactly at placed positions. In the overwrite case, positions 2-3
            // hold the same names but end with none.
            EXPECT_EQ(residue->get_is_there_coord(), c.expected[j] != "***");
        }
    }
}

// Dropping residue 4's C record splits the chain into runs 1-3 and 5-6. Residue 4 belongs to
// neither run, so it is left unplaced with no coordinates.
TEST_F(ChainResidueSet, ResidueWithoutCBreaksTheRunAndKeepsNoCoordinates) {
    const Names names = {"MET", "LYS", "ALA", "GLY", "SER", "THR"};
    const std::string records =
        backbone_records('A', names, numbers_from(1, 6), zigzag_backbone(6));
    const auto set = assemble(header_line() + seqres_lines('A', names) +
                              without_line(records, " C   GLY A   4"));
    EXPECT_TRUE(set.is_accord_seqres_atom());
    EXPECT_EQ(residue_numbers(set), (Names{"1", "2", "3", "***", "5", "6"}));
    // Residue 3 stays admissible through its bond with residue 2 even though its bond to residue 4
    // is gone.
    EXPECT_TRUE(set.get_chain()[2]->get_is_geometry_admissible());  // through its pair with 2
    EXPECT_FALSE(set.get_chain()[3]->get_is_geometry_admissible());
}

TEST_F(ChainResidueSet, UnusableRecordsAreDroppedAsIfAbsent) {
    const Names names = {"MET", "LYS", "ALA", "GLY", "SER", "THR", "VAL"};
    const auto coord = zigzag_backbone(7);
    std::string records = backbone_records('A', names, numbers_from(1, 7), coord);
    // Residue 3: its CA coordinates are no numbers. Residue 6: its N record ends at column 50.
    const auto ca3 = records.find(" CA  ALA A   3");
    // The match begins at the atom-name field, 0-based offset 12. Offset 12 + 18 = 30 is column
    // 31, the start of x.
    records.replace(ca3 + 18, 8, "     abc");  // cols 31-38
    const auto n6 = records.find(" N   THR A   6");
    // Offset 12 + 38 = 50 is column 51. Cutting from there leaves z (columns 47-54) incomplete, so
    // the whole N record of residue 6 is unusable.
    records.erase(n6 + 38, records.find('\n', n6) - (n6 + 38));  // from col 51
    // Residue 2: a CA record of conformation B after the kept one; residue 4: a second N.
    const double moved[3] = {99.0, 99.0, 99.0};
    const auto after_ca2 = records.find('\n', records.find(" CA  LYS A   2")) + 1;
    records.insert(after_ca2, atom_line("ATOM  ", " CA ", 'B', "LYS", 'A', "2", moved));
    const double second_N[3] = {coord[27] + 0.01, coord[28], coord[29]};
    const auto after_n4 = records.find('\n', records.find(" N   GLY A   4")) + 1;
    records.insert(after_n4, atom_line("ATOM  ", " N  ", ' ', "GLY", 'A', "4", second_N));

    const auto set = assemble(header_line() + seqres_lines('A', names) + records);
    EXPECT_TRUE(set.is_accord_seqres_atom());
    // Residue 3 and residue 6 lose a backbone atom. Residue 7 is left alone after the break at 6,
    // so it is no run and also shows "***".
    EXPECT_EQ(residue_numbers(set), (Names{"1", "2", "***", "4", "5", "***", "***"}));
    // Residue 2 keeps the CA of conformation A written first, not the 99.0 values of conformation
    // B.
    EXPECT_DOUBLE_EQ(set.get_chain()[1]->get_coord()[3], as_written(coord[12]));  // CA of A
    // For the duplicated N of residue 4, the second record's x (offset by 0.01) is the one kept.
    EXPECT_DOUBLE_EQ(set.get_chain()[3]->get_coord()[0], as_written(coord[27] + 0.01));
    // None of these dropped records writes anything to the log.
    EXPECT_EQ(log_text(), "");
}

// Coordinates are read by column position, not split on blanks. A z of -100.500 fills all eight
// columns of its field and touches the y before it.
TEST_F(ChainResidueSet, CoordinatesWrittenWithoutBlankBetweenThemAreRead) {
    auto coord = zigzag_backbone(5);
    for (std::size_t k = 0; k < coord.size(); k += 3) {
        coord[k + 1] -= 50.0;   // y about -50 (7 characters) ...
        coord[k + 2] -= 100.5;  // ... then z of 8 characters with no blank before it
    }
    const Names names = {"MET", "LYS", "ALA", "GLY", "SER"};
    const std::string records = backbone_records('A', names, numbers_from(1, 5), coord);
    // These two asserts prove that the written text really contains a z with no blank in front, so
    // the test does not pass trivially.
    ASSERT_NE(records.find("-100.500"), std::string::npos);
    ASSERT_EQ(records.find(" -100.500"), std::string::npos);
    const auto set = assemble(header_line() + seqres_lines('A', names) + records);
    ASSERT_EQ(set.get_valid_residue_number(), 5);
    for (int k = 0; k < 9; ++k) {
        // Residue 4's nine values start at 9 * 4 = 36 in the written coordinates.
        EXPECT_DOUBLE_EQ(set.get_chain()[4]->get_coord()[k], as_written(coord[36 + k]));
    }
}

// SEQRES says MSE where the atoms say MET. The run MET ALA GLY matches nowhere, so nothing is
// placed. The nonstandard SEQRES name also clears is_standard_aminoacisds.
TEST_F(ChainResidueSet, NameMismatchIsAPlacingDefect) {
    const auto set = assemble(
        header_line() + seqres_lines('A', {"MSE", "ALA", "GLY"}) +
        backbone_records('A', {"MET", "ALA", "GLY"}, numbers_from(1, 3), zigzag_backbone(3)));
    EXPECT_FALSE(set.is_accord_seqres_atom());
    EXPECT_FALSE(set.is_standard_aminoacisds());
    EXPECT_EQ(residue_numbers(set), (Names{"***", "***", "***"}));
    EXPECT_EQ(stdout_text(), "Defect in 1ABCA: \n");
    // The log lists the unplaced run by names and by in-chain numbers, its size, then the SEQRES
    // names with their 0-based positions.
    EXPECT_EQ(log_text(),
              "stange amino acids found in sequence:MSE ALA GLY \n"
              "Defect in 1ABCA: \n"
              " can't find sublsting:  MET ALA GLY \n"
              " can't find sublsting:  1   2   3   \n"
              "SIZE: !!! 3\n"
              " in SEQRES sequence :  MSE ALA GLY \n"
              " in SEQRES sequence :  0   1   2   \n");
}

// With no SEQRES, the 3.0 Å bond 1 splits the atoms into two runs. Each run fails, which prints
// one "Defect" line per run, and the chain built from SEQRES has length 0.
TEST_F(ChainResidueSet, WithoutSeqresEveryRunFailsAndTheChainIsEmpty) {
    const Names names = {"MET", "LYS", "ALA", "GLY"};
    const auto set =
        assemble(header_line() + backbone_records('A', names, numbers_from(1, 4),
                                                  zigzag_backbone(4, {{peptide_bond(1), 3.0}})));
    EXPECT_FALSE(set.is_accord_seqres_atom());
    EXPECT_TRUE(set.is_standard_aminoacisds());
    EXPECT_EQ(set.get_length(), 0);
    EXPECT_EQ(stdout_text(), "Defect in 1ABCA: \nDefect in 1ABCA: \n");
}

TEST_F(ChainResidueSet, CAOnlyReportsMissingBackboneAndLeavesOtherFlags) {
    std::string records;
    const auto coord = zigzag_backbone(3);
    for (int i = 0; i < 3; ++i) {
        // coord.data() + 9 * i + 3 is the CA slot of residue i, so only CA records are written.
        records += atom_line("ATOM  ", " CA ", ' ', "ALA", 'A', std::to_string(i + 1),
                             coord.data() + 9 * i + 3);
    }
    const auto set = assemble(header_line() + seqres_lines('A', {"ALA", "ALA", "ALA"}) + records);
    // Missing N and C clear only the backbone flag. The set then holds no residues, and the log
    // gives the CA-only hint.
    EXPECT_FALSE(set.is_backbone_atoms_found());
    EXPECT_TRUE(set.is_there_chain() && set.is_pdb_file() && set.is_accord_seqres_atom());
    EXPECT_EQ(set.get_length(), 0);
    EXPECT_EQ(log_text(), "Not found all types backbone atoms: N,Ca,C. May be CA only present\n");
}

TEST_F(ChainResidueSet, IdentifierIsFirstWordFromColumn60PlusChainWithSlashAndNulMended) {
    const double water_xyz[3] = {1.0, 2.0, 3.0};
    // Chain B ends with a water HETATM whose chain column is blank. That water is the only record
    // a '/', NUL or blank chain can match, and it has no backbone.
    const std::string chain_b =
        seqres_lines('B', {"ALA", "GLY"}) +
        backbone_records('B', {"ALA", "GLY"}, numbers_from(1, 2), zigzag_backbone(2)) + "TER\n" +
        atom_line("HETATM", " O  ", ' ', "HOH", ' ', "301", water_xyz);
    std::string column_60 = header_line();
    // Inserting at index 59 puts "X" at column 60, ahead of the word that header_line() places at
    // column 63.
    column_60.insert(59, "X");  // a word at column 60 comes before the one at column 63
    std::string crlf = header_line();
    // "\r" goes just before the final "\n", giving a CRLF line end.
    crlf.insert(crlf.size() - 1, "\r");
    const struct {
        const char* why;
        std::string first_line;
        char chain;
        const char* expected_ID;
        int length;  // -1: no backbone records found
    } cases[] = {
        {"lower-case chain is looked up upper-case", header_line(), 'b', "1ABCB", 2},
        {"first line shorter than 60 characters", "HEADER    SHORT\n", 'B', "B", 2},
        {"a carriage return ends the word", crlf, 'B', "1ABCB", 2},
        {"the first word at or after column 60", column_60, 'B', "XB", 2},
        {"'/' in the word", header_line("AB/C"), 'B', "AB_CB", 2},
        {"'/' chain: only blank-chain records fit", header_line(), '/', "1ABC_", -1},
        {"NUL chain: only blank-chain records fit", header_line(), '\0', "1ABC_", -1},
        {"blank chain stays blank", header_line(), ' ', "1ABC ", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const auto set = assemble(c.first_line + chain_b, c.chain);
        EXPECT_EQ(set.get_pdb_chain_ID(), c.expected_ID);
        EXPECT_TRUE(set.is_there_chain());
        // The three blank-chain cases find the chain through the water record alone. They
        // therefore report is_there_chain but no backbone and length 0.
        EXPECT_EQ(set.is_backbone_atoms_found(), c.length >= 0);
        EXPECT_EQ(set.get_length(), c.length < 0 ? 0 : c.length);
    }
}

TEST_F(ChainResidueSet, MissingFileAndAbsentChainAreFlagsOnly) {
    // A missing file clears is_pdb_file only. The "not found" message appears twice on stdout and
    // twice in the log.
    const Chain_Residue_Set missing("missing.pdb", 'A', 1.8, 0.5, 0.5);
    EXPECT_FALSE(missing.is_pdb_file());
    EXPECT_TRUE(missing.is_there_chain());  // cleared only when the file was read
    EXPECT_EQ(missing.get_length(), 0);
    const std::string twice =
        "missing.pdb not found in local PDB bank\nmissing.pdb not found in local PDB bank\n";
    EXPECT_EQ(stdout_text(), twice);
    EXPECT_EQ(log_text(), twice);

    // Chain 'Z' has no records. is_there_chain is cleared, but the identifier is still built from
    // the header word.
    const auto absent = assemble(header_line() + seqres_lines('A', {"ALA"}) +
                                     backbone_records('A', {"ALA"}, {"1"}, zigzag_backbone(1)),
                                 'Z');
    EXPECT_FALSE(absent.is_there_chain());
    EXPECT_TRUE(absent.is_pdb_file());
    EXPECT_EQ(absent.get_pdb_chain_ID(), "1ABCZ");
    EXPECT_EQ(absent.get_length(), 0);
}

TEST_F(ChainResidueSet, GzipWithTrailingBytesFailsTheFileWhereverTheyLie) {
    const std::string chain_text =
        header_line() + seqres_lines('A', twenty_names()) +
        backbone_records('A', twenty_names(), numbers_from(1, 20), zigzag_backbone(20)) + "TER\n";
    // The split point is the first ATOM record at or after the middle of the text, so both gzip
    // members hold part of chain A.
    const std::size_t split = chain_text.find("ATOM", chain_text.size() / 2);
    // Zeroing the first byte of a member destroys its gzip magic, so the bytes after the first
    // member are no longer a valid member.
    std::string lost_magic = test_files::gzip(chain_text.substr(split));
    lost_magic[0] = '\0';
    std::string after_chain = test_files::gzip("END\n");
    after_chain[0] = '\0';
    const struct {
        const char* why;
        std::string bytes;
        bool is_readable;
    } cases[] = {
        {"two sound members",
         test_files::gzip(chain_text.substr(0, split)) + test_files::gzip(chain_text.substr(split)),
         true},
        {"the chain's second member lost its magic byte",
         test_files::gzip(chain_text.substr(0, split)) + lost_magic, false},
        {"a damaged member after the chain's TER", test_files::gzip(chain_text) + after_chain,
         false},
        {"text after the member", test_files::gzip(chain_text) + "garbage", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // open_log() runs at the start of each case so that log_text() is compared per case.
        // stdout, unlike the log, keeps accumulating (see the final check).
        open_log();
        write_file("x.pdb.gz", c.bytes);
        const Chain_Residue_Set set("x.pdb.gz", 'A', 1.8, 0.5, 0.5);
        EXPECT_EQ(set.is_pdb_file(), c.is_readable);
        EXPECT_TRUE(set.is_there_chain());  // the chain check must not hide the damage
        EXPECT_EQ(set.get_valid_residue_number(), c.is_readable ? 20 : 0);
        EXPECT_EQ(log_text(), c.is_readable ? ""
                                            : "x.pdb.gz can't be read: trailing data after "
                                              "gzip member\n");
    }
    const std::string message = "x.pdb.gz can't be read: trailing data after gzip member\n";
    // Three of the four cases are damaged, so stdout holds the message three times.
    EXPECT_EQ(stdout_text(), message + message + message);  // one per damaged file
}

// find_substring looks for the run's names, in order and exactly, starting at position start. On
// success it sets each residue's serial index and adds the residue to placed under that position.
TEST(FindSubstring, PlacesAtFirstExactMatchFromStart) {
    Residue ala("1", "ALA", nullptr);
    Residue gly("2", "GLY", nullptr);
    const std::vector<Residue*> run = {&ala, &gly};
    const Names sequence = {"ALA", "GLY", "SER", "ALA", "GLY"};
    std::map<int, Residue*> placed;

    int start = 1;  // positions before start are not looked at
    // Searching from 1 skips the match at 0. It finds ALA GLY at positions 3-4, and start moves to
    // 4.
    ASSERT_TRUE(find_substring(sequence, run, start, placed));
    EXPECT_EQ(start, 4);
    EXPECT_EQ(ala.get_serial_index(), 3);
    EXPECT_EQ(gly.get_serial_index(), 4);
    EXPECT_EQ(placed, (std::map<int, Residue*>{{3, &ala}, {4, &gly}}));

    start = 4;
    // From position 4 only one name remains, so the search fails and leaves start and placed
    // unchanged.
    EXPECT_FALSE(find_substring(sequence, run, start, placed));
    EXPECT_EQ(start, 4);
    EXPECT_EQ(placed.size(), 2u);
    start = 0;
    EXPECT_FALSE(find_substring({"ALA"}, run, start, placed));         // run longer than sequence
    EXPECT_FALSE(find_substring({"ala", "GLY"}, run, start, placed));  // case-sensitive
    EXPECT_EQ(start, 0);
}

// The bundled example with every atom name written from col 13 assembles as the original.
TEST_F(ChainResidueSet, LeftJustifiedAtomNamesAssembleAsTheFormatsColumns) {
    const std::string original = read_file(std::string(TEST_DATA_DIR) + "/../../examples/1hpv.pdb");
    std::string justified;
    std::istringstream in(original);
    for (std::string line; std::getline(in, line);) {
        // Lines of 16 characters or fewer are kept as they are, because substr(12, 4) needs
        // columns 13-16 to exist.
        if ((line.rfind("ATOM  ", 0) == 0 || line.rfind("HETATM", 0) == 0) && line.size() > 16) {
            std::string name = line.substr(12, 4);
            // The name loses its leading blanks and is padded back to four characters, so for
            // example " CA " becomes "CA  ", starting at column 13.
            name.erase(0, name.find_first_not_of(' '));
            name.resize(4, ' ');
            line.replace(12, 4, name);
        }
        justified += line + "\n";
    }
    const Chain_Residue_Set expected = assemble(original);
    const std::string expected_image = expected.get_binary_image();
    const Chain_Residue_Set got = assemble(justified);
    EXPECT_EQ(got.get_valid_residue_number(), 99);
    // Equal binary images show that left-justified names give the same 99-residue chain as names
    // in the format's own columns.
    EXPECT_EQ(got.get_binary_image(), expected_image);
}
