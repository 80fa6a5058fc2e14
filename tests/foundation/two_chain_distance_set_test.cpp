// SPDX-License-Identifier: MIT
#include "foundation/two_chain_distance_set.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/Chain_store/binary_chain_test_support.h"
#include "tests/Chain_store/chain_store_test_support.h"

namespace {

using namespace chain_store_test;
using namespace binary_chain_test;

class TwoChainDistanceSet : public Scratch_test {};

// The self distance is not exactly zero because the superposed copy passes through float.
constexpr double self_tolerance = 1e-5;  // Å: the superposed copy is rounded to float

// n admissible residues with coordinates: block M's residues again and again.
void write_chain(const std::string& ID, int n) {
    // The chain file is written as ID + ".bin", the name the distance routine looks up for an ID.
    write_file(ID + ".bin", binary_image(ID, helix_residues(n)));
}

}  // namespace

// With window length 5 a chain of n residues has n - 4 windows. Each row l lists window l against
// every window of the same chain.
TEST_F(TwoChainDistanceSet, ChainAgainstItselfIsZeroOnTheDiagonal) {
    const std::string ID = save_example_chain();
    const auto table = two_chain_distance_set(ID, ID, 5);
    Chain_binary chain(ID);
    const std::size_t windows = static_cast<std::size_t>(chain.get_number_of_residues() - 4);
    ASSERT_EQ(table.size(), windows);
    int measured = 0;
    for (std::size_t l = 0; l < windows; ++l) {
        SCOPED_TRACE(l);
        ASSERT_EQ(table[l].size(), windows);
        // A window is measurable only if all five of its residues are geometry-admissible and
        // carry coordinates. A window that fails this gives a whole row of -1.
        bool measurable = true;
        for (std::size_t r = l; r < l + 5; ++r) {
            measurable = measurable && chain.get_is_geometry_admissible()[r] &&
                         chain.get_is_there_coord()[r];
        }
        if (!measurable) {
            EXPECT_EQ(table[l], std::vector<double>(windows, -1.0));
            continue;
        }
        ++measured;
        // The diagonal compares a window with itself, so it must be a small non-negative value
        // below the float tolerance.
        EXPECT_GE(table[l][l], 0.0);
        EXPECT_LT(table[l][l], self_tolerance);
        for (std::size_t j = 0; j < windows; ++j) {
            // Cells marked -1 are skipped. Every measured pair must give the same distance
            // whichever chain side it is on.
            if (table[l][j] != -1.0) {
                EXPECT_NEAR(table[l][j], table[j][l], 1e-4);  // the same pair either way round
            }
        }
    }
    // The example chain must have more than 80 measurable windows, so the checks above cover real
    // distances and not only -1 rows.
    EXPECT_GT(measured, 80);
}

TEST_F(TwoChainDistanceSet, ShapeFollowsBothChains) {
    write_chain("SEVNA", 7);
    write_chain("NINEA", 9);
    const auto table = two_chain_distance_set("SEVNA", "NINEA", 5);
    // Rows follow the first chain and columns the second: 7 - 4 = 3 rows and 9 - 4 = 5 columns.
    ASSERT_EQ(table.size(), 3u);
    for (const auto& row : table) {
        EXPECT_EQ(row.size(), 5u);
    }
    EXPECT_LT(table[0][0], self_tolerance);  // both start with block M
    // A missing first chain gives no rows at all. A missing second chain gives one row per window
    // of the first but leaves each row empty, and the failure is printed.
    EXPECT_TRUE(two_chain_distance_set("MISSA", "NINEA", 5).empty());
    const auto no_cells = two_chain_distance_set("NINEA", "MISSA", 5);
    ASSERT_EQ(no_cells.size(), 5u);
    EXPECT_TRUE(no_cells[0].empty());
    EXPECT_NE(stdout_text().find("ERROR -  can't find binary fileMISSA.bin\n"), std::string::npos);
}
