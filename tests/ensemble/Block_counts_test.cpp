// SPDX-License-Identifier: MIT
#include "ensemble/Block_counts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace {

// Used both as the keys and as the labels of a model; five keys give five positions, matching the
// five letters of each sequence and block string.
const std::vector<std::string> five_keys = {"1", "2", "3", "4", "5"};

TEST(BlockCounts, NeqIsOneWhereModelsAgreeAndTwoWhereTheyDiffer) {
    Block_counts counts;
    counts.add_model(five_keys, five_keys, "GAVLI", "ZZMMZ");
    counts.add_model(five_keys, five_keys, "GAVLI", "ZZMDZ");
    ASSERT_EQ(counts.get_number_of_models(), 2);
    ASSERT_EQ(counts.get_number_of_positions(), 5);
    // 'M' - 'A' turns a block letter into its column, 12 here; position 2 has M in both models, so
    // its Neq is 1, while position 3 splits evenly between M and D and gives 2.
    EXPECT_EQ(counts.get_count(2, 'M' - 'A'), 2);
    EXPECT_DOUBLE_EQ(counts.get_neq(2), 1.0);
    EXPECT_EQ(counts.get_count(3, 'M' - 'A'), 1);
    EXPECT_EQ(counts.get_count(3, 'D' - 'A'), 1);
    EXPECT_NEAR(counts.get_neq(3), 2.0, 1e-12);
    // Z is counted as unassigned rather than as a block; position 0 is Z in both models, so no
    // block is counted there and its Neq comes out NaN.
    EXPECT_EQ(counts.get_unassigned(0), 2);
    EXPECT_TRUE(std::isnan(counts.get_neq(0)));
}

TEST(BlockCounts, MissingResidueIsUnassignedNotShifted) {
    // The second model lacks residue 3: its later residues stay on their own positions.
    Block_counts counts;
    counts.add_model(five_keys, five_keys, "GAVLI", "ZZMDZ");
    // Positions follow the keys, not the index in the strings: D at index 2 of this model lands on
    // residue 4, which is position 3.
    counts.add_model({"1", "2", "4", "5"}, {"1", "2", "4", "5"}, "GALI", "ZZDZ");
    ASSERT_EQ(counts.get_number_of_positions(), 5);
    EXPECT_EQ(counts.get_unassigned(2), 1);
    EXPECT_EQ(counts.get_count(2, 'M' - 'A'), 1);
    // Both models put D on residue 4, so position 3 counts it twice.
    EXPECT_EQ(counts.get_count(3, 'D' - 'A'), 2);
    EXPECT_EQ(counts.get_block(1, 2), 'Z');
    EXPECT_EQ(counts.get_block(1, 3), 'D');
}

TEST(BlockCounts, ResidueOnlyInALaterModelIsInsertedInChainOrder) {
    Block_counts counts;
    counts.add_model({"1", "2", "4"}, {"1", "2", "4"}, "GAL", "AAA");
    counts.add_model({"1", "2", "3", "4"}, {"1", "2", "3", "4"}, "GAVL", "BBBB");
    ASSERT_EQ(counts.get_number_of_positions(), 4);
    // Residue 3 appears only in the second model and is placed between 2 and 4, moving residue 4
    // to position 3; the first model gets Z there and so counts as unassigned.
    EXPECT_EQ(counts.get_label(2), "3");
    EXPECT_EQ(counts.get_aminoacid(2), 'V');
    EXPECT_EQ(counts.get_block(0, 2), 'Z');
    EXPECT_EQ(counts.get_block(1, 2), 'B');
    EXPECT_EQ(counts.get_unassigned(2), 1);
    EXPECT_EQ(counts.get_label(3), "4");
}

TEST(BlockCounts, TableRowsCountEveryBlockAndWriteNaForNoBlock) {
    Block_counts counts;
    counts.add_model({"7", "7A"}, {"7", "7A"}, "GA", "PZ");
    counts.add_model({"7", "7A"}, {"7", "7A"}, "GA", "PZ");
    std::ostringstream out;
    write_counts_header(out);
    write_counts_rows(out, "x.pdb", "A", "RMSD", counts);
    // The header has one column per block A to P, then unassigned and Neq with three decimals; the
    // second position is Z in both models, so its Neq is written as NA, and the label 7A keeps its
    // insertion code.
    EXPECT_EQ(out.str(),
              "file\tchain\tmethod\tposition\tresidue\taa\tmodels\tA\tB\tC\tD\tE\tF\tG\tH\tI\tJ"
              "\tK\tL\tM\tN\tO\tP\tunassigned\tNeq\n"
              "x.pdb\tA\tRMSD\t1\t7\tG\t2\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t2\t0\t"
              "1.000\n"
              "x.pdb\tA\tRMSD\t2\t7A\tA\t2\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t2\t"
              "NA\n");
}

}  // namespace
