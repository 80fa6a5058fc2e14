// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "binary_chain_test_support.h"
#include "chain_store_test_support.h"
#include "foundation/Chain_store/Chain_binary.h"
#include "foundation/get_PB_index_set.h"

namespace {

using namespace chain_store_test;
using namespace binary_chain_test;
using Table = std::vector<std::vector<double>>;

class ChainBinaryPositioning : public Scratch_test {};

constexpr double translation_tolerance = 1e-4;  // Å: rotated references rounded to float

}  // namespace

TEST_F(ChainBinaryPositioning, GivenResidueCountPositionsOnlyTheFirstWindows) {
    const std::string ID = save_example_chain();
    Chain_binary chain(ID);
    Fragments whole_fragments;
    Table whole;
    // The whole-chain table is the baseline: windows of five residues scored against 16
    // references.
    chain.positioning_chain_by_clasters_set(whole_fragments.pointers, 5, 16, whole);

    Fragments fragments;
    // With a residue count of 8, only the windows starting at 0 to 3 fit (8 - 5 + 1 = 4). Each of
    // their rows must match the baseline row within the tolerance.
    const Table first = chain.positioning_chain_by_clasters_set(fragments.pointers, 5, 16, 8);
    ASSERT_EQ(first.size(), 4u);
    for (std::size_t l = 0; l < first.size(); ++l) {
        SCOPED_TRACE(l);
        ASSERT_EQ(first[l].size(), 16u);
        for (int j = 0; j < 16; ++j) {
            EXPECT_NEAR(first[l][j], whole[l][j], translation_tolerance);
        }
    }

    Fragments again;
    // Passing the full residue count must give the same nearest reference for each window as the
    // overload without a count.
    Table all = chain.positioning_chain_by_clasters_set(again.pointers, 5, 16,
                                                        chain.get_number_of_residues());
    EXPECT_EQ(get_PB_index_set(all), get_PB_index_set(whole));
    // Four residues cannot hold a single five-residue window, so the returned table is empty.
    EXPECT_TRUE(chain.positioning_chain_by_clasters_set(again.pointers, 5, 16, 4).empty());
}

TEST_F(ChainBinaryPositioning, PpiiRmsdDoesNotDependOnWhereTheChainLies) {
    const std::string ID = save_example_chain();
    Chain_binary chain(ID);
    // MOVEA holds the same residues shifted by 100.0, so only the chain's position differs.
    write_file("MOVEA.bin", binary_image("MOVEA", shifted_residues(chain, 100.0)));
    Chain_binary moved("MOVEA");

    Fragments fragments;
    Table table;
    chain.positioning_chain_by_clasters_set_PPII(fragments.pointers, 5, 16, table);
    Fragments moved_fragments;
    Table moved_table = {{7.0}};  // earlier content does not survive
    moved.positioning_chain_by_clasters_set_PPII(moved_fragments.pointers, 5, 16, moved_table);

    // A chain of n residues has n - 4 windows of five.
    ASSERT_EQ(table.size(), static_cast<std::size_t>(chain.get_number_of_residues() - 4));
    ASSERT_EQ(moved_table.size(), table.size());
    int measured = 0;
    for (std::size_t l = 0; l < table.size(); ++l) {
        SCOPED_TRACE(l);
        ASSERT_EQ(moved_table[l].size(), 16u);
        // A first cell of -1.0 marks a window that could not be measured. The moved chain must
        // mark the same window the same way, in all 16 cells.
        if (table[l][0] == -1.0) {
            EXPECT_EQ(moved_table[l], std::vector<double>(16, -1.0));
            continue;
        }
        ++measured;
        for (int j = 0; j < 16; ++j) {
            EXPECT_NEAR(moved_table[l][j], table[l][j], translation_tolerance);
            EXPECT_LT(table[l][j], 6.0);  // a local fit: no offset of the chain's position
        }
    }
    // Requiring more than 80 measured windows keeps the comparison from passing on unmeasured rows
    // alone.
    EXPECT_GT(measured, 80);
    // The first atom of every reference took no part and never moved.
    for (int r = 0; r < 16; ++r) {
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(fragments.pointers[r][c], claster_motif_coordinates_[r][c]);
        }
    }
}

TEST_F(ChainBinaryPositioning, PpiiFitsAnIdealBlockExactly) {
    // Five residues of block M placed 50 Å away: the fourteen points fit block M itself.
    std::vector<double> coordinates(claster_motif_coordinates_[12],
                                    claster_motif_coordinates_[12] + 45);
    // Adding 50.0 to all 45 values moves the block without changing its shape.
    for (double& value : coordinates) {
        value += 50.0;
    }
    std::vector<Binary_residue> residues;
    for (int i = 0; i < 5; ++i) {
        // Residue i takes its own nine values, offsets 9 * i to 9 * i + 8.
        residues.push_back(
            {"ALA", std::to_string(i + 1), i, 1, 1,
             std::vector<double>(coordinates.begin() + 9 * i, coordinates.begin() + 9 * i + 9)});
    }
    write_file("HELXA.bin", binary_image("HELXA", residues));
    Chain_binary chain("HELXA");
    Fragments fragments;
    Table table;
    chain.positioning_chain_by_clasters_set_PPII(fragments.pointers, 5, 16, table);
    // Five residues give exactly one window. Its RMSD against block 12 is near zero, and block 12
    // is its nearest reference.
    ASSERT_EQ(table.size(), 1u);
    EXPECT_LT(table[0][12], 1e-5);
    EXPECT_EQ(get_PB_index_set(table), std::vector<int>{12});
}
