// SPDX-License-Identifier: MIT
#include "foundation/Sheduler.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/Chain_store/chain_store_test_support.h"

namespace {

using namespace chain_store_test;

class ShedulerTest : public Scratch_test {};
using ShedulerDeathTest = ShedulerTest;

// One line of each kind the option file knows.
constexpr char option_file[] =
    "# comment\n"
    "// comment\n"
    " indented value\n"  // a leading blank: ignored
    "\n"
    "alpha 1\n"
    "beta\n"           // a single word: empty meaning
    "gamma 3 4 5\n"    // words after the second are ignored
    "\tdelta 7\n"      // leading tabs are skipped
    "\t\t\n"           // only white space: no key
    "Zeta   last\r\n"  // a line end from another system
    "alpha 2\n"        // a repeated key keeps its last meaning
    "epsilon\t8";      // no line end at the end of the file

}  // namespace

TEST_F(ShedulerTest, OptionFileLinesGiveTheirKeys) {
    write_file("sheduler", option_file);
    const Sheduler sheduler("sheduler");
    const struct {
        const char* key;
        const char* meaning;
    } cases[] = {
        {"alpha", "2"},    {"beta", ""},     {"gamma", "3"},          {"delta", "7"},
        {"Zeta", "last"},  {"epsilon", "8"}, {"indented", "UNKNOWN"}, {"#", "UNKNOWN"},
        {"//", "UNKNOWN"}, {"", "UNKNOWN"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(sheduler.option_meaning(c.key), c.meaning);
    }
    // Every unknown key shares the one text, kept for the life of the process.
    EXPECT_EQ(&sheduler.option_meaning("x"), &sheduler.option_meaning("y"));
}

TEST_F(ShedulerTest, AddedRecordsAndLaterFilesReplaceMeanings) {
    write_file("first", "alpha 1\nbeta 2\n");
    write_file("second", "beta 3\n");
    Sheduler sheduler("first");
    EXPECT_EQ(sheduler.option_meaning("omega"), "UNKNOWN");
    sheduler.add_key_meaning_record("omega", "9");
    EXPECT_EQ(sheduler.option_meaning("omega"), "9");
    sheduler.add_key_meaning_record("alpha", "one");
    sheduler.init("second");
    EXPECT_EQ(sheduler.option_meaning("alpha"), "one");
    EXPECT_EQ(sheduler.option_meaning("beta"), "3");
}

TEST_F(ShedulerTest, DisplayListsKeysInByteOrderInFixedColumns) {
    write_file("sheduler", option_file);
    Sheduler sheduler("sheduler");
    const std::string long_key(30, 'k');
    sheduler.add_key_meaning_record(long_key, "v");
    sheduler.display_sheduler_option_setted("shown");
    const std::string blanks_24(24, ' ');
    EXPECT_EQ(read_file("shown"),
              "Zeta                     last                               \n"
              "alpha                    2                                  \n"
              "beta                                                        \n"
              "delta                    7                                  \n"
              "epsilon                  8                                  \n"
              "gamma                    3                                  \n" +
                  long_key + "v                                  \n");
}

TEST_F(ShedulerDeathTest, MissingFilesEndWithStatusOne) {
    EXPECT_EXIT(Sheduler("absent"), testing::ExitedWithCode(1), "");
    EXPECT_EQ(log_text(), "Sheduler: file absent not found \n");

    write_file("sheduler", "alpha 1\n");
    const Sheduler sheduler("sheduler");
    std::filesystem::create_directory("shown");
    open_log();
    EXPECT_EXIT(sheduler.display_sheduler_option_setted("shown"), testing::ExitedWithCode(1), "");
    EXPECT_EQ(log_text(), "Can't create option show file \n");
}
