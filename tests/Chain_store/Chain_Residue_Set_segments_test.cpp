// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <iomanip>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "chain_store_test_support.h"
#include "foundation/Chain_store/Chain_Residue_Set.h"

namespace {

using namespace chain_store_test;
using Names = std::vector<std::string>;
using Lines = std::vector<std::string>;

// Scratch_test plus a segment-wise rebuild: each test's chain comes from fill_up_chain_improved
// run on a set the constructor has already assembled.
class ChainResidueSetSegments : public Scratch_test {
  protected:
    // Builds the set (which assembles the chain the usual way) from the SEQRES names and the
    // coordinate records, then rebuilds it segment-wise from the same records with a fresh log.
    std::unique_ptr<Chain_Residue_Set> assemble_by_segments(const Names& seqres,
                                                            const std::string& records) {
        // SEQRES fixes the chain's names and length; TER ends chain A's records.
        write_file("x.pdb", header_line() + seqres_lines('A', seqres) + records + "TER\n");
        auto set = std::make_unique<Chain_Residue_Set>("x.pdb", 'A', 1.8, 0.5, 0.5);
        // The same records, now as separate lines without their newlines.
        Lines lines = lines_of(records);
        // Opened after construction, so the log holds only the rebuild's trace, which
        // LogTracesSegmentsPlacingAndCoordinates compares whole.
        open_log();
        set->fill_up_chain_improved(lines, 1.8, 0.5, 0.5);
        return set;
    }

    // getline also takes a last line with no newline; empty text gives no lines.
    static Lines lines_of(const std::string& text) {
        Lines lines;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
        return lines;
    }
};

// Records of the residues at the given 0-based positions of a continuous ideal backbone,
// numbered position + 1.
std::string records_at(const Names& names, const std::vector<int>& positions,
                       const std::vector<double>& coord) {
    // Each residue keeps its own nine values (N, CA, C) from the continuous backbone, so skipped
    // positions leave numbering gaps while the records given keep their ideal geometry.
    std::string text;
    for (const int p : positions) {
        text +=
            backbone_records('A', {names[static_cast<std::size_t>(p)]}, {std::to_string(p + 1)},
                             std::vector<double>(coord.begin() + 9 * p, coord.begin() + 9 * p + 9));
    }
    return text;
}

// Both ends are included; first greater than last gives an empty vector.
std::vector<int> range(int first, int last) {
    std::vector<int> positions;
    for (int p = first; p <= last; ++p) {
        positions.push_back(p);
    }
    return positions;
}

// A coordinate as the log writes it: three decimals as in the record, left in 8 columns.
std::string logged(double value) {
    std::ostringstream text;
    text << std::fixed << std::setprecision(3) << value;
    std::string field = text.str();
    // resize pads with spaces to 8 columns or cuts a longer field; 1.500 becomes 1.500 followed by
    // three spaces.
    field.resize(8, ' ');
    return field;
}

}  // namespace

// Positions 10-12 (residues 11-13) have no records, so the jump from number 10 to 14 splits the
// records into two segments, each placed at its SEQRES position.
TEST_F(ChainResidueSetSegments, NumberingGapSplitsSegmentsPlacedInSeqresOrder) {
    Names thirty = twenty_names();
    const Names more = {"ALA", "GLY", "SER", "THR", "VAL", "LEU", "ILE", "PRO", "PHE", "TYR"};
    thirty.insert(thirty.end(), more.begin(), more.end());
    const auto coord = zigzag_backbone(30);
    std::vector<int> positions = range(0, 9);  // residues 1-10
    for (const int p : range(13, 29)) {        // residues 14-30
        positions.push_back(p);
    }
    const auto set = assemble_by_segments(thirty, records_at(thirty, positions, coord));

    ASSERT_EQ(set->get_length(), 30);
    for (int j = 0; j < 30; ++j) {
        SCOPED_TRACE(j);
        const Residue* residue = set->get_chain()[static_cast<std::size_t>(j)];
        const bool in_gap = j >= 10 && j <= 12;
        EXPECT_EQ(residue->get_serial_index(), j);
        EXPECT_EQ(residue->get_residue_name(), thirty[static_cast<std::size_t>(j)]);
        EXPECT_EQ(residue->get_is_there_coord(), !in_gap);
        EXPECT_EQ(residue->get_is_geometry_admissible(), !in_gap);
        // Gap residues get *** and record index -1; past the gap three residues fewer precede, so
        // j = 13 starts at record 3 * 10 = 30.
        EXPECT_EQ(residue->get_in_chain_residue_number(), in_gap ? "***" : std::to_string(j + 1));
        // The index of the residue's first record: three records per residue before it.
        EXPECT_EQ(residue->get_point_to_continues_set(), in_gap ? -1 : 3 * (j < 10 ? j : j - 3));
        if (!in_gap) {
            // Element 4 is the CA's y, as read back from the record text.
            EXPECT_DOUBLE_EQ(residue->get_coord()[4], as_written(coord[9 * j + 4]));
        }
    }
    // Thirty empty remarks: no residue, gap ones included, gets a geometry remark.
    EXPECT_EQ(set->get_geometry_remarks(), Names(30));
}

TEST_F(ChainResidueSetSegments, LogTracesSegmentsPlacingAndCoordinates) {
    const Names five = {"ALA", "GLY", "SER", "THR", "VAL"};
    const auto coord = zigzag_backbone(5);
    const auto set = assemble_by_segments(five, records_at(five, {0, 1, 3, 4}, coord));
    // Each segment's names and first-record indices (0, 3 and 6, 9), then how each segment matched
    // the chain, then one line per placed residue with its serial index, number, name and nine
    // coordinates.
    std::string expected =
        "Check heck continues_sets & and point_to_continues_sets:\n"
        "ALA   GLY   \n"
        "0     3     \n"
        "THR   VAL   \n"
        "6     9     \n"
        "coincidence for chain 0\n"
        "index in set 0     3     \n"
        "By fragment ALA   GLY   \n"
        " By chain   ALA   \n"
        "GLY   \n"
        "coincidence for chain 1\n"
        "index in set 6     9     \n"
        "By fragment THR   VAL   \n"
        " By chain   THR   \n"
        "VAL   \n";
    // SER at index 2 has no records and so gets no line.
    for (const int i : {0, 1, 3, 4}) {
        expected += std::to_string(i) + " " + std::to_string(i + 1) + " " +
                    five[static_cast<std::size_t>(i)];
        for (int c = 0; c < 9; ++c) {
            expected += logged(as_written(coord[static_cast<std::size_t>(9 * i + c)]));
        }
        expected += "\n";
    }
    EXPECT_EQ(log_text(), expected);
    EXPECT_FALSE(set->get_chain()[2]->get_is_there_coord());
}

// SEQRES has three names; 52A appears in the records only.
TEST_F(ChainResidueSetSegments, InsertionCodeRecordsBelongToNoResidue) {
    const Names three = {"ALA", "GLY", "THR"};
    const auto coord = zigzag_backbone(4);
    auto at = [&](int p) {
        return std::vector<double>(coord.begin() + 9 * p, coord.begin() + 9 * p + 9);
    };
    const std::string records = backbone_records('A', {"ALA"}, {"51"}, at(0)) +
                                backbone_records('A', {"GLY"}, {"52"}, at(1)) +
                                backbone_records('A', {"SER"}, {"52A"}, at(2)) +
                                backbone_records('A', {"THR"}, {"53"}, at(3));
    const auto set = assemble_by_segments(three, records);
    ASSERT_EQ(set->get_length(), 3);
    const Residue* glycine = set->get_chain()[1];
    EXPECT_EQ(glycine->get_in_chain_residue_number(), "52");
    ASSERT_TRUE(glycine->get_is_there_coord());
    EXPECT_DOUBLE_EQ(glycine->get_coord()[6], as_written(coord[9 * 1 + 6]));
    EXPECT_EQ(set->get_chain()[2]->get_in_chain_residue_number(), "53");
    // Records run ALA 0-2, GLY 3-5, 52A 6-8, THR 9-11, so THR points at its own first record.
    EXPECT_EQ(set->get_chain()[2]->get_point_to_continues_set(), 9);  // not 52A's first record
    // 52A's atoms lie between residues 52 and 53: the peptide test of 53 fails.
    EXPECT_EQ(
        set->get_geometry_remarks()[2].rfind(
            "! deviation from C-N standard distance exceed standard 1.325 more than 0.5: ", 0),
        0u);
    // The remark names the residue by its name followed by its number.
    EXPECT_NE(set->get_geometry_remarks()[2].find("   THR53"), std::string::npos);
    EXPECT_FALSE(set->get_chain()[2]->get_is_geometry_admissible());
}

TEST_F(ChainResidueSetSegments, ResidueWithoutNitrogenStaysWithoutCoordinates) {
    const Names three = {"ALA", "GLY", "SER"};
    const auto coord = zigzag_backbone(3);
    std::string records = records_at(three, {0, 1, 2}, coord);
    const std::string glycine_records = records_at(three, {1}, coord);
    // The first line of GLY's records, its N.
    const std::string N_of_GLY = glycine_records.substr(0, glycine_records.find('\n') + 1);
    // Only GLY's records hold this exact line, since number and coordinates differ per residue.
    records.erase(records.find(N_of_GLY), N_of_GLY.size());
    const auto set = assemble_by_segments(three, records);
    const Residue* glycine = set->get_chain()[1];
    EXPECT_EQ(glycine->get_in_chain_residue_number(), "2");
    EXPECT_FALSE(glycine->get_is_there_coord());  // the next record, SER's N, is not taken
    EXPECT_TRUE(set->get_chain()[0]->get_is_there_coord());
    EXPECT_TRUE(set->get_chain()[2]->get_is_there_coord());
}

// The records give residues 4-6 before 1-2; the second segment, which belongs before the one
// already placed, is not found.
TEST_F(ChainResidueSetSegments, SegmentBeforeThePlacedOneIsNotFound) {
    const Names six = {"ALA", "GLY", "SER", "THR", "VAL", "LEU"};
    const auto coord = zigzag_backbone(6);
    const auto set = assemble_by_segments(six, records_at(six, {3, 4, 5, 0, 1}, coord));
    // The error names the identifier and chain, then the segment counted from 0.
    EXPECT_NE(log_text().find("1ABCAError - cant find coincedence for subset 1\n"),
              std::string::npos);
    for (int j = 0; j < 6; ++j) {
        SCOPED_TRACE(j);
        EXPECT_EQ(set->get_chain()[static_cast<std::size_t>(j)]->get_is_there_coord(), j >= 3);
    }
    // An unplaced residue keeps *** as its number.
    EXPECT_EQ(set->get_chain()[0]->get_in_chain_residue_number(), "***");
}

// Three N lines for ALA: one with an unreadable x, then altloc A on the backbone, then altloc B
// far away.
TEST_F(ChainResidueSetSegments, FirstReadableRecordOfEachAtomGivesItsCoordinates) {
    const Names two = {"ALA", "GLY"};
    const auto coord = zigzag_backbone(2);
    const double far[3] = {50.0, 50.0, 50.0};
    std::string unreadable = atom_line("ATOM  ", " N  ", ' ', "ALA", 'A', "1", far);
    // Columns 31-38 of a PDB atom line hold x; 1.x00 does not read as a number.
    unreadable.replace(30, 8, "   1.x00");
    const std::string records =
        unreadable +                                                    // x does not read
        atom_line("ATOM  ", " N  ", 'A', "ALA", 'A', "1", &coord[0]) +  // first readable N
        atom_line("ATOM  ", " N  ", 'B', "ALA", 'A', "1", far) +        // second N: ignored
        atom_line("ATOM  ", " CA ", ' ', "ALA", 'A', "1", &coord[3]) +
        atom_line("ATOM  ", " C  ", ' ', "ALA", 'A', "1", &coord[6]) + records_at(two, {1}, coord);
    const auto set = assemble_by_segments(two, records);
    const Residue* alanine = set->get_chain()[0];
    ASSERT_TRUE(alanine->get_is_there_coord());
    for (int c = 0; c < 9; ++c) {
        EXPECT_DOUBLE_EQ(alanine->get_coord()[c], as_written(coord[static_cast<std::size_t>(c)]));
    }
    // Admissible because none of the far points were taken.
    EXPECT_TRUE(alanine->get_is_geometry_admissible());
}

// A second rebuild leaves five residues and five remarks, not ten.
TEST_F(ChainResidueSetSegments, AssembledChainIsReplacedNotExtended) {
    const Names five = {"ALA", "GLY", "SER", "THR", "VAL"};
    const auto coord = zigzag_backbone(5);
    auto set = assemble_by_segments(five, records_at(five, range(0, 4), coord));
    Lines lines = lines_of(records_at(five, range(0, 4), coord));
    set->fill_up_chain_improved(lines, 1.8, 0.5, 0.5);
    EXPECT_EQ(set->get_length(), 5);
    EXPECT_EQ(set->get_geometry_remarks().size(), 5u);
    EXPECT_EQ(set->get_valid_residue_number(), 5);
}

// find_coincidence_position gives the lowest position at or after start where every name matches
// the residues from there on in order, or -1.
TEST(FindCoincidencePosition, FirstFullMatchFromTheStart) {
    std::vector<std::unique_ptr<Residue>> owned;
    std::vector<Residue*> residues;
    for (const char* name : {"ALA", "GLY", "ALA", "GLY", "SER"}) {
        // Each residue's serial index is its place in the vector.
        owned.push_back(std::make_unique<Residue>(static_cast<int>(owned.size()), name));
        residues.push_back(owned.back().get());
    }
    const struct {
        Names names;
        int start;
        int expected;
    } cases[] = {
        {{"ALA", "GLY"}, 0, 0},          // lowest position wins
        {{"ALA", "GLY"}, 1, 2},          // the search starts at start
        {{"GLY", "SER"}, 0, 3},          // a match ending at the last residue
        {{"GLY", "ALA", "ALA"}, 0, -1},  // every name must match
        {{"SER", "ALA"}, 0, -1},         // would run past the end
        {{"ala"}, 0, -1},                // exact text comparison
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(find_coincidence_position(c.names, c.start, residues), c.expected);
    }
}
