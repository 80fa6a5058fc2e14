// SPDX-License-Identifier: MIT
// mirvox-batch's ensemble outputs end to end: block counts and Neq over the models of a
// two-model fixture, the pictures, and the input list a workflow shards.
#include <gtest/gtest.h>

#include <algorithm>

#include "batch_test_support.h"

namespace {

using namespace batch_test;

// The two-model PDB fixture that all three tests here run on.
const fs::path two_models = fs::path(TEST_DATA_DIR) / "two_models.pdb";

// Each row of the counts table is rebuilt from the FASTA letters of the two models. Records 0 and
// 1 are read as the first model's two methods, and 2 and 3 as the second's.
TEST(EnsembleOutputs, CountsAndNeqFollowTheModelsLetters) {
    const fs::path dir = scratch_directory();
    const Run_result run =
        run_batch({"-q", "--all-models", "--counts", "ens", "-o", "out", two_models.string()}, dir);
    ASSERT_EQ(run.status, 0) << run.err;
    // Model 2 lacks residue 283: its 13 letters go to the 14 positions with 283 left out.
    const auto records = read_fasta(read_file(dir / "out.fasta"));
    // Two models times two methods, RMSD and RMSDA, make four records.
    ASSERT_EQ(records.size(), 4u);
    const std::vector<std::string> numbers = {"276", "277", "278", "279", "280", "281", "282",
                                              "283", "284", "285", "286", "287", "288", "289"};
    const auto counts = lines_of(read_file(dir / "ens.counts.tsv"));
    // One header line, then one row per method per position: 1 + 2 × 14 = 29 lines.
    ASSERT_EQ(counts.size(), 1u + 2 * numbers.size());
    const auto header = fields_of(counts[0]);
    // In the 25 columns, each letter from A has its count at index 7 + (letter − 'A'). Index 23
    // holds the number of models with no letter there, and index 24 holds Neq.
    ASSERT_EQ(header.size(), 25u);
    EXPECT_EQ(header[7], "A");
    EXPECT_EQ(header[24], "Neq");
    for (int m = 0; m < 2; ++m) {
        SCOPED_TRACE(m == 0 ? "RMSD" : "RMSDA");
        // 'Z' marks a position with no block, as the assigned count below reads it.
        const std::string& first = records[static_cast<std::size_t>(m)].second;
        std::string second = records[static_cast<std::size_t>(2 + m)].second;
        ASSERT_EQ(first.size(), 14u);
        ASSERT_EQ(second.size(), 13u);
        // Index 7 is residue 283 (276 + 7), so the 'Z' lines model 2's 13 letters up with the 14
        // numbers, as an unassigned position.
        second.insert(second.begin() + 7, 'Z');
        for (std::size_t p = 0; p < numbers.size(); ++p) {
            SCOPED_TRACE(numbers[p]);
            const auto row = fields_of(counts[1 + m * numbers.size() + p]);
            ASSERT_EQ(row.size(), 25u);
            EXPECT_EQ(row[2], m == 0 ? "RMSD" : "RMSDA");
            EXPECT_EQ(row[4], numbers[p]);
            // Expected to be 2 on every row of this two-model run.
            EXPECT_EQ(row[6], "2");
            const char a = first[p];
            const char b = second[p];
            // Counts 0, 1 or 2 models with a letter at this position. Column 23 must hold the
            // rest.
            const int assigned = (a != 'Z') + (b != 'Z');
            EXPECT_EQ(row[23], std::to_string(2 - assigned));
            if (a != 'Z') {
                // The first model's letter gets 2 when the second model agrees and 1 otherwise.
                // Letters of the second model alone are not checked here.
                EXPECT_EQ(row[7 + (a - 'A')], std::to_string(a == b ? 2 : 1));
            }
            // Neq is NA with no letter. It is 2.000 for two different letters, for example C and
            // D. It is 1.000 for one letter, whether from one model (C and Z) or from both
            // agreeing (C and C).
            if (assigned == 0) {
                EXPECT_EQ(row[24], "NA");
            } else if (assigned == 2 && a != b) {
                EXPECT_EQ(row[24], "2.000");
            } else {
                EXPECT_EQ(row[24], "1.000");
            }
        }
    }
    // The fixture has both kinds of position, or the test shows little.
    const std::string table = read_file(dir / "ens.counts.tsv");
    // Without a position where the models disagree, only the 1.000 branch above would ever run.
    EXPECT_NE(table.find("\t2.000\n"), std::string::npos);
    EXPECT_NE(table.find("\t1.000\n"), std::string::npos);
}

// One map and one logo SVG per chain and method, named prefix.file.chain.method.kind.svg.
TEST(EnsembleOutputs, PicturesPerChainAndMethod) {
    const fs::path dir = scratch_directory();
    const Run_result run =
        run_batch({"-q", "--all-models", "--svg", "pic", "-o", "out", two_models.string()}, dir);
    ASSERT_EQ(run.status, 0) << run.err;
    for (const char* name :
         {"pic.two_models.pdb.A.RMSD.map.svg", "pic.two_models.pdb.A.RMSD.logo.svg",
          "pic.two_models.pdb.A.RMSDA.map.svg", "pic.two_models.pdb.A.RMSDA.logo.svg"}) {
        SCOPED_TRACE(name);
        const std::string svg = read_file(dir / name);
        // rfind from position 0 checks that the file begins with the XML declaration.
        EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
        EXPECT_NE(svg.find(">281<"), std::string::npos);  // residue numbers on the axis
        EXPECT_NE(svg.find("</svg>\n"), std::string::npos);
    }
    // An --svg prefix inside a missing directory makes the run exit with status 1. The error text
    // names the RMSD map path of chain A.
    const Run_result bad =
        run_batch({"-q", "--svg", "no/such/dir/pic", "-o", "out", two_models.string()}, dir);
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.err.find("no/such/dir/pic.two_models.pdb.A.RMSD.map.svg"), std::string::npos);
}

// --print-inputs must list exactly the files a run processes, in the same order as the summary
// rows.
TEST(EnsembleOutputs, PrintedInputsAreTheProcessingOrder) {
    const fs::path dir = scratch_directory();
    // b is created before a, so the order on disk and the sorted order can differ.
    fs::create_directories(dir / "tree" / "b");
    fs::create_directories(dir / "tree" / "a");
    fs::copy_file(two_models, dir / "tree" / "b" / "x.pdb");
    fs::copy_file(two_models, dir / "tree" / "a" / "y.pdb");
    fs::copy_file(two_models, dir / "tree" / "a.pdb");
    // Without a structure extension this file is in neither list, which leaves three lines.
    write_file(dir / "tree" / "notes.txt", "not a structure file name\n");
    const Run_result listed = run_batch({"--print-inputs", "tree"}, dir);
    ASSERT_EQ(listed.status, 0) << listed.err;
    // Listing writes nothing to stderr.
    EXPECT_EQ(listed.err, "");
    const Run_result run = run_batch({"-q", "-o", "out", "tree"}, dir);
    ASSERT_EQ(run.status, 0) << run.err;
    std::string files;
    const auto summary = lines_of(read_file(dir / "out.summary.tsv"));
    // Starts at 1 to skip the header. The first field of each row is the input file.
    for (std::size_t i = 1; i < summary.size(); ++i) {
        files += fields_of(summary[i])[0] + "\n";
    }
    EXPECT_EQ(listed.out, files);
    // x.pdb, y.pdb and a.pdb: the three structure-named copies.
    EXPECT_EQ(lines_of(listed.out).size(), 3u);
}

}  // namespace
