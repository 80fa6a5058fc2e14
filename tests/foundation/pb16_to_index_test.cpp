// SPDX-License-Identifier: MIT
#include "foundation/pb16_to_index.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iostream>
#include <sstream>
#include <string>

namespace {

// Sends std::cout into a string for the lifetime of the object.
class Cout_capture {
  public:
    // The buffer swap happens in the initialiser: captured_ is declared before saved_, so it is
    // already constructed when its rdbuf() is handed to std::cout, and saved_ keeps the previous
    // buffer.
    Cout_capture() : saved_(std::cout.rdbuf(captured_.rdbuf())) {}
    // Restoring the saved buffer is needed before captured_ is destroyed; otherwise std::cout
    // would keep writing into a dead stream.
    ~Cout_capture() { std::cout.rdbuf(saved_); }
    std::string text() const { return captured_.str(); }

  private:
    std::ostringstream captured_;
    std::streambuf* saved_;
};

// Letters 'A' to 'P' map to 0 to 15 and 'X' to 16. Anything else, lower case included, gives -1.
TEST(Pb16ToIndex, LetterToIndex) {
    const struct {
        char letter;
        int expected;
    } cases[] = {
        {'A', 0},  {'P', 15}, {'X', 16},  // X is known in this direction only
        {'a', -1},                        // lower case is not a block letter
        {'Q', -1}, {'*', -1},             // '*' is the result of no letter
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.letter);
        EXPECT_EQ(pb16_to_index(c.letter), c.expected);
    }
}

// index_to_16pb and get_letter_pb16 agree on every index 0 to 15 and on -1, which both turn into
// '*'. Each letter also maps back to its own index.
TEST(Pb16ToIndex, IndexToLetterAndBack) {
    EXPECT_EQ(index_to_16pb(-1), '*');
    EXPECT_EQ(index_to_16pb(12), 'M');
    for (int index = 0; index < 16; ++index) {
        SCOPED_TRACE(index);
        const char letter = index_to_16pb(index);
        EXPECT_EQ(letter, 'A' + index);
        EXPECT_EQ(pb16_to_index(letter), index);
        EXPECT_EQ(get_letter_pb16(index), letter);
    }
    EXPECT_EQ(get_letter_pb16(-1), '*');
}

// Each map has the sixteen block letters plus one extra entry: 'X' to 16 by letter, and -1 to '*'
// by index. Neither extra entry appears in the other direction.
TEST(Pb16ToIndex, MapsHoldTheSeventeenEntriesOfEachDirection) {
    const std::map<char, int> by_letter = set_index_by_pb16();
    EXPECT_EQ(by_letter.size(), 17u);
    EXPECT_EQ(by_letter.at('X'), 16);
    EXPECT_EQ(by_letter.count('*'), 0u);

    const std::map<int, char> by_index = set_pb16_by_index();
    EXPECT_EQ(by_index.size(), 17u);
    EXPECT_EQ(by_index.at(-1), '*');
    EXPECT_EQ(by_index.count(16), 0u);  // no letter for X's index
}

// An index outside the table is both printed, as the full line with its number, and thrown as the
// bare prefix text. The printed number is the index after upper-casing, so 'q' (113) is reported
// as 81.
TEST(Pb16ToIndex, GetLetterReportsAndThrowsWrongIndex) {
    const struct {
        int index;
        const char* reported;
    } cases[] = {
        {16, "error!! wrong index 16\n"},
        {-2, "error!! wrong index -2\n"},  // outside what upper-casing is defined for
        {300, "error!! wrong index 300\n"},
        {'q', "error!! wrong index 81\n"},  // upper-cased first: reported as 'Q'
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        // A fresh capture for each case means each case's output is compared on its own.
        Cout_capture capture;
        const char* thrown = nullptr;
        try {
            get_letter_pb16(c.index);
        } catch (const char* text) {
            thrown = text;
        }
        // If nothing was thrown, the case stops here and the text checks are not run.
        ASSERT_NE(thrown, nullptr);
        EXPECT_STREQ(thrown, "error!! wrong index ");
        EXPECT_EQ(capture.text(), c.reported);
    }
}

// index_to_16pb has no error path for 16 or -2. The process dies, and its message must name the
// source file and the full function signature.
TEST(Pb16ToIndexDeathTest, IndexOutsideTheAlphabetIsAnInternalError) {
    EXPECT_DEATH(index_to_16pb(16), "pb16_to_index.*char index_to_16pb\\(int\\)");
    EXPECT_DEATH(index_to_16pb(-2), "pb16_to_index.*char index_to_16pb\\(int\\)");
}

}  // namespace
