// SPDX-License-Identifier: MIT
// The chain assembled from records already read: the same chain as from the file, no
// messages, and an observed sequence when there is no SEQRES.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chain_store_test_support.h"
#include "foundation/Chain_store/Chain_Residue_Set.h"
#include "foundation/Chain_store/pdb_records.h"

namespace {

using namespace chain_store_test;
using Names = std::vector<std::string>;

class ChainResidueSetRecords : public Scratch_test {};

// The coordinate lines of chain A as the file constructor collects them.
std::vector<std::string> atom_lines_of(const std::string& text) {
    auto source = Pdb_line_source::from_text(text);
    std::string first_line;
    source.get_line(first_line);
    return get_ATOM_lines(source, 'A', 'A');
}

TEST_F(ChainResidueSetRecords, RecordsGiveTheBinaryImageOfTheFileRun) {
    const Names seqres = {"MET", "GLN", "ILE", "PHE", "VAL", "LYS", "THR", "LEU", "GLY", "ALA"};
    auto coord = zigzag_backbone(10);
    for (int k = 9 * 6; k < 9 * 10; k += 3) {
        coord[static_cast<std::size_t>(k)] += 5.0;  // breaks the chain between 5 and 6
    }
    const Names observed(seqres.begin() + 1, seqres.end());
    const std::vector<double> observed_coord(coord.begin() + 9, coord.end());
    const std::string text = header_line() + seqres_lines('A', seqres) +
                             backbone_records('A', observed, numbers_from(2, 9), observed_coord) +
                             "TER\n";
    write_file("x.pdb", text);
    const Chain_Residue_Set from_file("x.pdb", 'A', 1.8, 0.5, 0.5);
    const std::string file_output = stdout_text() + log_text();

    const Chain_Residue_Set from_records("1ABCA", seqres, atom_lines_of(text), 1.8, 0.5, 0.5);
    EXPECT_EQ(from_records.get_binary_image(), from_file.get_binary_image());
    EXPECT_FALSE(from_records.is_sequence_observed());
    EXPECT_EQ(stdout_text() + log_text(), file_output);  // nothing more written
}

TEST_F(ChainResidueSetRecords, ContradictionIsAFlagWithoutMessages) {
    const auto coord = zigzag_backbone(6);
    const std::string text =
        header_line() + backbone_records('A', Names(6, "ALA"), numbers_from(1, 6), coord);
    const Chain_Residue_Set set("1ABCA", Names(6, "GLY"), atom_lines_of(text), 1.8, 0.5, 0.5);
    EXPECT_FALSE(set.is_accord_seqres_atom());
    EXPECT_EQ(stdout_text(), "");
    EXPECT_EQ(log_text(), "");
}

TEST_F(ChainResidueSetRecords, ObservedSequencePlacesEveryRunAtItsOwnResidues) {
    // ALA GLY ALA GLY | ALA GLY: the run after the break also matches the sequence's start,
    // where a search from position 0 would put it.
    auto coord = zigzag_backbone(6);
    for (int k = 9 * 4; k < 9 * 6; k += 3) {
        coord[static_cast<std::size_t>(k)] += 5.0;
    }
    const Names names = {"ALA", "GLY", "ALA", "GLY", "ALA", "GLY"};
    const Names numbers = {"1", "2", "3", "3A", "7", "8"};
    std::string text = header_line() + backbone_records('A', names, numbers, coord);
    // a residue with a CA record only is observed, without coordinates
    const double xyz[3] = {40.0, 40.0, 40.0};
    text += atom_line("ATOM  ", " CA ", ' ', "SER", 'A', "9", xyz);
    // records without a backbone atom are not observed residues
    text += atom_line("HETATM", " O  ", ' ', "HOH", 'A', "10", xyz);

    const Chain_Residue_Set set("1ABCA", {}, atom_lines_of(text), 1.8, 0.5, 0.5);
    EXPECT_TRUE(set.is_sequence_observed());
    EXPECT_TRUE(set.is_accord_seqres_atom());
    EXPECT_EQ(set.get_tri_letter_sequence_by_seqres(),
              (Names{"ALA", "GLY", "ALA", "GLY", "ALA", "GLY", "SER"}));
    Names placed;
    for (const Residue* residue : set.get_chain()) {
        placed.push_back(residue->get_in_chain_residue_number());
    }
    EXPECT_EQ(placed, (Names{"1", "2", "3", "3A", "7", "8", "***"}));
    EXPECT_EQ(set.get_valid_residue_number(), 6);
}

TEST_F(ChainResidueSetRecords, NoRecordsMeansNoChain) {
    const Chain_Residue_Set set("1ABCA", {"ALA"}, {}, 1.8, 0.5, 0.5);
    EXPECT_FALSE(set.is_there_chain());
    EXPECT_EQ(set.get_length(), 0);
}

}  // namespace
