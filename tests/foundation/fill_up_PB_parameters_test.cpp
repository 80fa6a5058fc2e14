// SPDX-License-Identifier: MIT
#include "foundation/fill_up_PB_parameters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "foundation/Chain_store/Chain_binary.h"
#include "foundation/get_PB_index_set.h"
#include "tests/Chain_store/binary_chain_test_support.h"
#include "tests/Chain_store/chain_store_test_support.h"

namespace {

using namespace chain_store_test;
using namespace binary_chain_test;
using Table = std::vector<std::vector<double>>;

// The fixture gives each test scratch files and a log, through write_file, open_log and log_text.
class FillUpPBParameters : public Scratch_test {};
using FillUpPBParametersDeathTest = FillUpPBParameters;

// The built-in table as a reference file: title, counts, then one residue per line with ten
// decimals, as the table itself is published.
std::string built_in_table_file() {
    // The header is a title line, the fragment count and the residues per fragment. Then come 16 ×
    // 5 lines of nine numbers.
    std::string text = "Protein Blocks: sixteen reference fragments\n16\n5\n";
    for (int r = 0; r < 16; ++r) {
        for (int residue = 0; residue < 5; ++residue) {
            for (int c = 0; c < 9; ++c) {
                char number[32];
                // Ten decimals keep each value within the 1e-10 tolerance used when it is read
                // back.
                std::snprintf(number, sizeof number, " %.10f",
                              claster_motif_coordinates_[r][9 * residue + c]);
                text += number;
            }
            text += '\n';
        }
    }
    return text;
}

// Releases fragments as the caller owns them.
void release(double** fragments, int count) {
    // Each fragment row is freed with delete[], then the outer array. The caller owns both.
    for (int f = 0; f < count; ++f) {
        delete[] fragments[f];
    }
    delete[] fragments;
}

}  // namespace

TEST_F(FillUpPBParameters, BuiltInTableReadBackGivesEveryWindowTheSameBlock) {
    write_file("blocks.txt", built_in_table_file());
    int residues = 0;
    int count = 0;
    // Returns count rows of residues × 9 doubles and sets residues and count through the
    // references.
    double** from_file = fill_up_PB_parameters("blocks.txt", residues, count);
    ASSERT_EQ(residues, 5);
    ASSERT_EQ(count, 16);
    for (int r = 0; r < 16; ++r) {
        for (int c = 0; c < 45; ++c) {
            EXPECT_NEAR(from_file[r][c], claster_motif_coordinates_[r][c], 1e-10);
        }
    }

    const std::string ID = save_example_chain();
    Chain_binary chain(ID);
    Fragments built_in;
    Table rmsd_built_in;
    Table rmsda_built_in;
    // The same chain is scored against the built-in fragments and against those read from the
    // file, by RMSD and by RMSDA.
    chain.positioning_chain_by_clasters_set(built_in.pointers, 5, 16, rmsd_built_in);
    chain.positioning_chain_by_clasters_set_by_RMSDA(built_in.pointers, 5, 16, rmsda_built_in);
    Table rmsd_file;
    Table rmsda_file;
    chain.positioning_chain_by_clasters_set(from_file, residues, count, rmsd_file);
    chain.positioning_chain_by_clasters_set_by_RMSDA(from_file, residues, count, rmsda_file);
    // Equal block choices per window show that the file table behaves like the built-in one.
    const std::vector<int> blocks = get_PB_index_set(rmsd_built_in);
    EXPECT_EQ(get_PB_index_set(rmsd_file), blocks);
    // Both RMSDA tables go through get_PB_index_set with the same second argument, so only the
    // fragment source differs.
    EXPECT_EQ(get_PB_index_set(rmsda_file, -9999.0), get_PB_index_set(rmsda_built_in, -9999.0));
    // More than 80 windows receive a block, so the equality above is not just two lists with none
    // assigned.
    EXPECT_GT(std::count_if(blocks.begin(), blocks.end(), [](int b) { return b >= 0; }), 80);
    release(from_file, count);
}

TEST_F(FillUpPBParameters, CountsAndNumbersMayShareLinesAndTrailText) {
    // The counts carry trailing words, numbers are split across lines and separated by tabs, and
    // text follows the last number. None of this may change the 36 values read.
    write_file("two.txt",
               "title\n2 fragments\n2 residues\n1 2 3 4 5 6 7 8 9\n"
               "10\n11\t12\n13 14 15 16 17 18\n19 20 21 22 23 24 25 26 27\n"
               "28 29 30 31 32 33 34 35 36 end of data\n");
    int residues = 0;
    int count = 0;
    double** fragments = fill_up_PB_parameters("two.txt", residues, count);
    ASSERT_EQ(residues, 2);
    ASSERT_EQ(count, 2);
    for (int c = 0; c < 18; ++c) {
        // The first fragment holds 1 to 18 and the second 19 to 36, in file order.
        EXPECT_EQ(fragments[0][c], c + 1.0);
        EXPECT_EQ(fragments[1][c], c + 19.0);
    }
    release(fragments, count);
}

// Every unusable file ends the process with status 255 and logs one message line ending in the
// file name.
TEST_F(FillUpPBParametersDeathTest, UnusableFileEndsWithStatus255AndItsMessage) {
    const struct {
        const char* text;     // null: no file at all
        const char* message;  // followed by the file name
    } cases[] = {
        {nullptr, "ERROR -  can't find file containing Protein Blocks data:"},
        {"title\n0\n5\n",  // no fragment
         "ERROR -  no sane number of fragments on line 2 of Protein Blocks data file:"},
        {"title\n-16\n5\n",  // a negative count
         "ERROR -  no sane number of fragments on line 2 of Protein Blocks data file:"},
        {"title\nsixteen\n5\n",  // text where the count belongs
         "ERROR -  no sane number of fragments on line 2 of Protein Blocks data file:"},
        {"title\n99999999999999999999\n5\n",  // beyond any integer
         "ERROR -  no sane number of fragments on line 2 of Protein Blocks data file:"},
        {"title\n1e308\n5\n",  // not an integer, though it starts like one
         "ERROR -  no sane number of fragments on line 2 of Protein Blocks data file:"},
        {"title\n16\n1\n1 2 3 4 5 6 7 8 9\n",  // one residue has no torsion to compare
         "ERROR -  no sane number of residues per fragment on line 3 of Protein Blocks data "
         "file:"},
        {"title\n16\n1e308\n",  // read as 1 by a plain integer read
         "ERROR -  no sane number of residues per fragment on line 3 of Protein Blocks data "
         "file:"},
        {"title\n16\n5.5\n",
         "ERROR -  no sane number of residues per fragment on line 3 of Protein Blocks data "
         "file:"},
        {"title\n16\n-5\n",
         "ERROR -  no sane number of residues per fragment on line 3 of Protein Blocks data "
         "file:"},
        {"title\n16\n",  // the file ends before the residue count
         "ERROR -  no sane number of residues per fragment on line 3 of Protein Blocks data "
         "file:"},
        {"title\n16000\n100000\n1.0\n",  // would take gigabytes
         "ERROR -  no sane number of residues per fragment on line 3 of Protein Blocks data "
         "file:"},
        {"title\n1000\n1000\n1.0 2.0\n",  // announces millions of numbers, holds two
         "ERROR -  Protein Blocks data file ends before its last coordinate:"},
        {"title\n1\n2\n1 2 3 4 5 6 7 8 9\n1 2 3 4 5 6 7 8\n",  // one number short
         "ERROR -  Protein Blocks data file ends before its last coordinate:"},
        {"title\n1\n2\n1 2 3 4 5 6 7 8 9\n1 2 3 4 x 6 7 8 9\n",  // text where a number belongs
         "ERROR -  text where a coordinate belongs in Protein Blocks data file:"},
    };
    // n gives each case its own file name. The null-text case writes no file, so that name does
    // not exist.
    int n = 0;
    for (const auto& c : cases) {
        const std::string file = "case" + std::to_string(n++) + ".txt";
        SCOPED_TRACE(file);
        if (c.text != nullptr) {
            write_file(file, c.text);
        }
        // The log is opened again before each case, and log_text is expected to hold only that
        // case's line.
        open_log();
        int residues = 0;
        int count = 0;
        // EXPECT_EXIT runs the call in a child process, so residues and count here stay zero.
        EXPECT_EXIT(fill_up_PB_parameters(file, residues, count), testing::ExitedWithCode(255), "");
        EXPECT_EQ(log_text(), std::string(c.message) + file + "\n");
    }
}
