// SPDX-License-Identifier: MIT
#include "foundation/Chain_store/aminoacid_codes.h"

#include <gtest/gtest.h>

// Each map holds 20 entries, and every pair must agree in both maps and with both single-code
// conversion functions.
TEST(AminoacidCodes, TablesHoldTheSameTwentyPairsBothWays) {
    const auto tri_one = init_tri_one_map();
    const auto one_tri = init_one_tri_map();
    ASSERT_EQ(tri_one.size(), 20u);
    ASSERT_EQ(one_tri.size(), 20u);
    for (const auto& [tri, one] : tri_one) {
        SCOPED_TRACE(tri);
        EXPECT_EQ(one_tri.at(one), tri);
        EXPECT_EQ(tri_to_one_letter_aa(tri), one);
        EXPECT_EQ(one_to_tri_letter_aa(one), tri);
    }
    EXPECT_EQ(tri_one.at("TRP"), 'W');
    EXPECT_EQ(tri_one.at("GLN"), 'Q');
}

TEST(AminoacidCodes, ConversionsFoldCaseAndFallBack) {
    const struct {
        const char* name;
        char expected;
    } tri_cases[] = {
        {"gly", 'G'},  // upper-cased before the lookup
        {"mse", 'X'},  // modified residues are not mapped
        {"MSE", 'X'},  {"UNK", 'X'},
        {"ALAX", 'X'},  // the whole name is compared, not its first three letters
        {"", 'X'},
    };
    for (const auto& c : tri_cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tri_to_one_letter_aa(c.name), c.expected);
    }
    EXPECT_EQ(one_to_tri_letter_aa('w'), "TRP");
    EXPECT_EQ(one_to_tri_letter_aa('b'), "???");
    EXPECT_EQ(one_to_tri_letter_aa('B'), "???");
    EXPECT_EQ(one_to_tri_letter_aa('X'), "???");
}

// The single-name test compares exactly, so lower case fails. The sequence test is true for an
// empty list and false if any name fails, whatever its position.
TEST(AminoacidCodes, StandardTestIsCaseSensitiveAndChecksEveryName) {
    EXPECT_TRUE(is_standard_tri_letter_aminoacid("ALA"));
    EXPECT_FALSE(is_standard_tri_letter_aminoacid("ala"));  // although it converts to 'A'
    EXPECT_FALSE(is_standard_tri_letter_aminoacid("MSE"));
    EXPECT_TRUE(is_standard_tri_letter_aminoacid_sequence({}));
    EXPECT_TRUE(is_standard_tri_letter_aminoacid_sequence({"ALA", "GLY", "CYS"}));
    EXPECT_FALSE(is_standard_tri_letter_aminoacid_sequence({"ALA", "GLY", "MSE", "CYS"}));
    EXPECT_FALSE(is_standard_tri_letter_aminoacid_sequence({"MSE", "ALA"}));
}

// One letter per name, and 'X' for MSE does not convert back to a name.
TEST(AminoacidCodes, SequenceGivesOneCodePerName) {
    EXPECT_EQ(tri_to_one_letter_sequence({"ALA", "MSE", "GLY"}), "AXG");
    EXPECT_EQ(tri_to_one_letter_sequence({}), "");
    EXPECT_EQ(one_to_tri_letter_aa(tri_to_one_letter_sequence({"MSE"})[0]), "???");
}
