// SPDX-License-Identifier: MIT
#include "foundation/Aminoacid_name_translator.h"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>

namespace {

// Three-letter names come back upper-cased whatever their case. A one-letter name gives empty text
// silently, and any other length gives empty text plus a printed complaint.
TEST(AminoacidNameTranslator, ThreeLettersAreUpperCasedOthersGiveEmptyText) {
    const struct {
        const char* name;
        const char* expected;
        const char* printed;
    } cases[] = {
        {"gly", "GLY", ""},
        {"Gly", "GLY", ""},
        {"G", "", ""},  // the one-letter table has no entries
        {"Glycine", "", "Wrong aminoacid name.\n"},
        {"", "", "Wrong aminoacid name.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::ostringstream captured;
        // std::cout is redirected only around the call and restored before the checks, so failure
        // messages from the checks are not swallowed.
        std::streambuf* previous = std::cout.rdbuf(captured.rdbuf());
        const std::string result = aminoacid_name().translate(c.name);
        std::cout.rdbuf(previous);
        EXPECT_EQ(result, c.expected);
        EXPECT_EQ(captured.str(), c.printed);
    }
}

}  // namespace
