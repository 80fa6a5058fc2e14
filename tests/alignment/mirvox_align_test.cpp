// SPDX-License-Identifier: MIT
// mirvox-align as users run it: its summary, its files and its failures.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>

#include "alignment/read_structure_chain.h"
#include "alignment/tm_superpose.h"
#include "tests/alignment/alignment_test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace alignment_test;
using test_files::read_file;
using test_files::run_program;
using test_files::Run_result;
using test_files::write_file;

// The program runs in the scratch directory, so the relative output names in args land there.
Run_result run_align(const std::vector<std::string>& args, const fs::path& directory) {
    return run_program(MIRVOX_ALIGN_EXE, args, directory);
}

// Because of how getline behaves, a trailing separator yields no empty last field: "a\tb\n" split
// on '\n' gives one field. This is why a header plus one row, each ending in a newline, gives two
// lines.
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> fields;
    std::istringstream in(text);
    for (std::string field; std::getline(in, field, separator);) {
        fields.push_back(field);
    }
    return fields;
}

// The table's columns by name.
std::map<std::string, std::string> table_row(const std::string& text) {
    // The table must hold exactly one header line and one row, for one query and one target.
    const std::vector<std::string> lines = split(text, '\n');
    EXPECT_EQ(lines.size(), 2u);
    std::map<std::string, std::string> row;
    if (lines.size() == 2) {
        const std::vector<std::string> names = split(lines[0], '\t');
        const std::vector<std::string> values = split(lines[1], '\t');
        EXPECT_EQ(names.size(), values.size());
        // Both bounds are checked, so a column count mismatch (already reported above) cannot
        // index past the shorter list.
        for (std::size_t k = 0; k < names.size() && k < values.size(); ++k) {
            row[names[k]] = values[k];
        }
    }
    return row;
}

// FASTA records: header (without '>') and sequence lines joined.
std::vector<std::pair<std::string, std::string>> read_fasta(const std::string& text) {
    std::vector<std::pair<std::string, std::string>> records;
    for (const std::string& line : split(text, '\n')) {
        // A line starting with '>' opens a new record. Sequence lines before any header are
        // dropped.
        if (!line.empty() && line[0] == '>') {
            records.emplace_back(line.substr(1), "");
        } else if (!records.empty()) {
            // Sequence lines are wrapped at 60 letters at most.
            EXPECT_LE(line.size(), 60u);
            records.back().second += line;
        }
    }
    return records;
}

// The example's chain A, moved and renumbered, residues 10..79 only: a target whose common
// part with the query is known.
fs::path write_cut_copy(const fs::path& directory) {
    // Residues 10..79 of chain A are written as 70 residues, numbered from 501 and moved by
    // some_motion. Query residue 10 + k therefore faces target residue k.
    const auto residues = chain_residues(read_file(example_path()), 'A');
    const fs::path path = directory / "cut.pdb";
    write_file(path, chain_text(residues, ordinals(10, 70), 501, some_motion()));
    return path;
}

}  // namespace

TEST(MirvoxAlign, TableAndFastaDescribeTheAlignment) {
    const fs::path directory = test_files::scratch_directory();
    const fs::path target = write_cut_copy(directory);
    const Run_result run = run_align({example_path(), target.string(), "--query-chain", "A",
                                      "--tsv", "out.tsv", "--fasta", "out.fasta"},
                                     directory);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const std::string tsv = read_file(directory / "out.tsv");
    EXPECT_EQ(split(tsv, '\n')[0],
              "query\tquery_chain\ttarget\ttarget_chain\tscore\tevalue\taligned\tblock_identity\t"
              "rmsd\ttm_query\ttm_target");
    std::map<std::string, std::string> row = table_row(tsv);
    EXPECT_EQ(row["query"], example_path());
    EXPECT_EQ(row["query_chain"], "A");
    EXPECT_EQ(row["target"], target.string());
    EXPECT_EQ(row["target_chain"], "A");
    // 70 residues identical to the query's: far beyond chance, in the tools' E-value notation.
    EXPECT_LT(std::stod(row["evalue"]), 1e-4) << row["evalue"];
    // Eight characters is the width of notation such as "1.23e-05": three significant digits and a
    // two-digit exponent.
    EXPECT_EQ(row["evalue"].size(), 8u) << row["evalue"];
    EXPECT_EQ(row["aligned"], "70");
    // All 70 target residues lie on the query, so the TM-score normalised by the target is exactly
    // 1.
    EXPECT_EQ(row["tm_target"], "1.0000");
    EXPECT_EQ(row["tm_query"], "0.7071");  // 70 of 99 residues exactly on each other
    EXPECT_EQ(row["rmsd"], "0.000");
    // The same numbers in the summary.
    EXPECT_NE(run.out.find("Aligned residues:  70\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("TM-score (target): 1.0000"), std::string::npos) << run.out;
    // The summary has to print the same E-value text as the table, character for character.
    EXPECT_NE(run.out.find("E-value:           " + row["evalue"] + "\n"), std::string::npos)
        << run.out;

    const auto records = read_fasta(read_file(directory / "out.fasta"));
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].first, example_path() + ":A");
    EXPECT_EQ(records[1].first, target.string() + ":A");
    const Structure_chain query = read_structure_chain(example_path(), "A", true);
    ASSERT_EQ(query.letters.size(), 99u);
    // Every residue once, in order: the query whole; the target opposite residues 10..79.
    EXPECT_EQ(records[0].second, query.letters);
    // The gapped target row is 10 + 70 + 19 = 99 long, the same as the query row. Each query
    // residue faces either a target residue or a gap.
    EXPECT_EQ(records[1].second,
              std::string(10, '-') + query.letters.substr(10, 70) + std::string(19, '-'));
}

TEST(MirvoxAlign, SuperposedTargetLiesOnTheQuery) {
    const fs::path directory = test_files::scratch_directory();
    const fs::path target = write_cut_copy(directory);
    const Structure_chain query = read_structure_chain(example_path(), "A", true);
    ASSERT_EQ(query.error, "");
    // The same check runs for a .pdb name and a .cif name, and each output must read back as a
    // chain.
    for (const char* name : {"moved.pdb", "moved.cif"}) {
        SCOPED_TRACE(name);
        const Run_result run = run_align(
            {example_path(), target.string(), "--superposed", name, "--tsv", "out.tsv"}, directory);
        ASSERT_EQ(run.status, 0) << run.err;
        const double reported = std::stod(table_row(read_file(directory / "out.tsv"))["rmsd"]);
        const Structure_chain moved = read_structure_chain((directory / name).string(), "", true);
        ASSERT_EQ(moved.error, "");
        // The superposed file holds the target's 70 residues, which are the query's 10..79, and
        // nothing else.
        ASSERT_EQ(moved.letters, query.letters.substr(10, 70));
        // Read back, the target's CA atoms are where the query's are, without any fit.
        std::vector<std::pair<int, int>> pairs;
        for (int k = 0; k < 70; ++k) {
            pairs.emplace_back(10 + k, k);
        }
        // A default Rigid_transform is used, so no fit is made. A low RMSD therefore shows that
        // the written coordinates themselves were moved onto the query.
        const double rmsd = pairs_rmsd(query.residues.ca.data(), moved.residues.ca.data(), pairs,
                                       Rigid_transform());
        // The reported RMSD is printed to three decimals and the coordinates to 0.001 Å, so the
        // two values may differ by about that much.
        EXPECT_NEAR(rmsd, reported, 0.002);
        EXPECT_LT(rmsd, 0.01);
    }
}

// Every case also asks for all three outputs. Afterwards, the directory must still hold only the
// two inputs written here, so a failing run leaves no output file, whole or partial.
TEST(MirvoxAlign, BadInputFailsWithOneLineAndNoFile) {
    const fs::path directory = test_files::scratch_directory();
    write_file(directory / "ligand.pdb",
               "HETATM    1  C1  LIG A   1      11.169  14.977   2.445  1.00 29.50           C\n"
               "END\n");
    // This four-residue copy is not moved and sits one residue below the five-residue minimum in
    // the messages.
    write_file(directory / "four.pdb", chain_text(chain_residues(read_file(example_path()), 'A'),
                                                  ordinals(0, 4), 1, Rigid_transform()));
    const std::string example = example_path();
    const struct {
        const char* why;
        std::vector<std::string> args;
        int status;
        const char* message;  // a part of the one line on standard error
    } cases[] = {
        {"no protein chain", {"ligand.pdb", example}, 1, "ligand.pdb: no protein chain"},
        {"the query's chain is not there",
         {example, example, "--query-chain", "C"},
         1,
         "no protein chain named C"},
        {"the target's chain is not there",
         {example, example, "--target-chain", "Q"},
         1,
         "no protein chain named Q"},
        {"shorter than one block window",
         {"four.pdb", example},
         1,
         "4 residues with a CA atom, fewer than 5"},
        {"the target too", {example, "four.pdb"}, 1, "fewer than 5"},
        {"no such file", {"missing.pdb", example}, 1, "missing.pdb"},
        {"one file only", {example}, 2, "target"},
        {"an unknown option", {example, example, "--bogus"}, 2, "--bogus"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        std::vector<std::string> args = c.args;
        for (const char* option : {"--tsv", "--fasta", "--superposed"}) {
            args.push_back(option);
            args.push_back(std::string("out") + option);
        }
        const Run_result run = run_align(args, directory);
        // The cases expect status 1 for bad input files or chains, and 2 for a bad command line.
        EXPECT_EQ(run.status, c.status);
        // Failures print nothing on standard output.
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        // Only input failures are held to exactly one line on standard error, starting with the
        // program's name. Command-line errors only have to mention the offending word.
        if (c.status == 1) {
            EXPECT_EQ(run.err.rfind("mirvox-align: ", 0), 0u) << run.err;
            EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        }
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(directory)) {
            left.push_back(entry.path().filename().string());
        }
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, (std::vector<std::string>{"four.pdb", "ligand.pdb"}));
    }
}

// The FASTA path's directory does not exist. The TSV could have been written, but it must not be,
// so either every output appears or none does.
TEST(MirvoxAlign, UnwritableOutputLeavesNothing) {
    const fs::path directory = test_files::scratch_directory();
    const Run_result run = run_align(
        {example_path(), example_path(), "--tsv", "out.tsv", "--fasta", "no/such/dir/out.fasta"},
        directory);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("mirvox-align: cannot write no/such/dir/out.fasta"), std::string::npos)
        << run.err;
    EXPECT_FALSE(fs::exists(directory / "out.tsv"));
}

TEST(MirvoxAlign, TmAlignReadsTheSameScoreFromTheFasta) {
    // TMalign superposes the alignment it is given (-I): its TM-scores of our FASTA match
    // ours. (It reads ATOM records alone: the files have no amino acid as HETATM.)
    if (std::string(TMALIGN_PROGRAM).empty()) {
        GTEST_SKIP() << "TMalign not installed";
    }
    const fs::path directory = test_files::scratch_directory();
    std::vector<std::pair<std::string, std::string>> pairs = {
        {example_path(), write_cut_copy(directory).string()}};
    const std::string shared = std::string(SHARED_DIR) + "/pdb/";
    // These extra pairs are only added when both shared files exist, so the test still runs on the
    // example alone.
    for (const auto& [q, t] : {std::make_pair("1orc", "1lcd"), std::make_pair("il2", "1ubi")}) {
        if (fs::exists(shared + q + ".pdb") && fs::exists(shared + t + ".pdb")) {
            pairs.emplace_back(shared + q + ".pdb", shared + t + ".pdb");
        }
    }
    for (const auto& [query, target] : pairs) {
        SCOPED_TRACE(query + " " + target);
        const Run_result run =
            run_align({query, target, "--tsv", "out.tsv", "--fasta", "out.fasta"}, directory);
        ASSERT_EQ(run.status, 0) << run.err;
        std::map<std::string, std::string> row = table_row(read_file(directory / "out.tsv"));
        const Run_result tm =
            run_program(TMALIGN_PROGRAM, {query, target, "-I", "out.fasta"}, directory);
        ASSERT_EQ(tm.status, 0) << tm.err;
        std::vector<double> scores;
        for (const std::string& line : split(tm.out, '\n')) {
            // Each score is read after the nine characters of "TM-score=". Two such lines are
            // expected, taken in order as normalised by the query and then by the target.
            if (line.rfind("TM-score=", 0) == 0) {
                scores.push_back(std::stod(line.substr(9)));
            }
        }
        ASSERT_EQ(scores.size(), 2u) << tm.out;
        // The scores only have to agree within 0.02, since the two superposition searches may
        // settle differently.
        EXPECT_NEAR(scores[0], std::stod(row["tm_query"]), 0.02);
        EXPECT_NEAR(scores[1], std::stod(row["tm_target"]), 0.02);
    }
}
