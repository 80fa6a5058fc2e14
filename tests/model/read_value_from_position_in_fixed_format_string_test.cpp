// SPDX-License-Identifier: MIT
#include "foundation/read_value_from_position_in_fixed_format_string.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Offsets below are zero-based with a length. Start 16, length 4 gives " GLY", and the stream
// skips the leading space.
const std::string atom_record =
    "ATOM      2  CA  GLY A  12A     11.104  13.207   2.100  1.00  0.00           C";

// Start 22, length 6 covers "  12A " and reads 12. Start 40, length 4 covers only "13.2" of the y
// field.
TEST(ReadValueFromPositionInFixedFormatString, ReadsOneValueOfTheField) {
    std::string name;
    EXPECT_TRUE(read_value_from_position_in_fixed_format_string(name, atom_record, 16, 4));
    EXPECT_EQ(name, "GLY");
    int number = 0;
    // "  12A " reads as 12: the stream stops at the insertion code
    EXPECT_TRUE(read_value_from_position_in_fixed_format_string(number, atom_record, 22, 6));
    EXPECT_EQ(number, 12);
    double x = 0.0;
    EXPECT_TRUE(read_value_from_position_in_fixed_format_string(x, atom_record, 30, 8));
    EXPECT_EQ(x, 11.104);
    // the field is cut at its length: "13.2" of "13.207"
    EXPECT_TRUE(read_value_from_position_in_fixed_format_string(x, atom_record, 40, 4));
    EXPECT_EQ(x, 13.2);
}

// Each call is false: start 22 and start 20 lie past or at the end of a 20-character line, "GLY"
// is not an int, an all-space field holds no word, and the start is negative.
TEST(ReadValueFromPositionInFixedFormatString, NothingToReadGivesFalse) {
    const std::string short_line(20, 'A');
    int number = 0;
    EXPECT_FALSE(read_value_from_position_in_fixed_format_string(number, short_line, 22, 6));
    EXPECT_FALSE(read_value_from_position_in_fixed_format_string(number, short_line, 20, 6));
    EXPECT_FALSE(read_value_from_position_in_fixed_format_string(number, atom_record, 17, 3));
    std::string word;
    EXPECT_FALSE(read_value_from_position_in_fixed_format_string(word, "ATOM      ", 4, 6));
    double value = 0.0;
    EXPECT_FALSE(read_value_from_position_in_fixed_format_string(value, atom_record, -1, 4));
}

}  // namespace
