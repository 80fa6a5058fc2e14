// SPDX-License-Identifier: MIT
// mirvox-search as users run it: its table, its database files and its failures.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "tests/alignment/alignment_test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace alignment_test;
using test_files::read_file;
using test_files::run_program;
using test_files::Run_result;
using test_files::write_file;

// Runs the built program with the scratch directory as its working directory, so relative paths in
// args resolve there. The result carries the exit status and standard error.
Run_result run_search(const std::vector<std::string>& args, const fs::path& directory) {
    return run_program(MIRVOX_SEARCH_EXE, args, directory);
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Splits a table row at tabs. getline drops an empty field after a final tab, so a row with a
// trailing tab would show one field too few.
std::vector<std::string> fields_of(const std::string& line) {
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string field; std::getline(in, field, '\t');) {
        fields.push_back(field);
    }
    return fields;
}

// The thirteen tab-separated column names of the table's first line, with no trailing tab.
constexpr char header[] =
    "query\tquery_chain\ttarget\ttarget_chain\tscore\tevalue\tqstart\tqend\ttstart\ttend\t"
    "aligned\ttm_query\ttm_target";

}  // namespace

TEST(MirvoxSearch, DatabaseAndSearchWriteTheTable) {
    const fs::path directory = test_files::scratch_directory();
    const std::string example = example_path();
    // A folder: the example and a file of its chain A cut to residues 10..79, moved.
    fs::create_directories(directory / "folder");
    const auto residues = chain_residues(read_file(example), 'A');
    // The cut copy is moved by some_motion, so it can only be found by its shape. notes.txt sits
    // in the same folder, yet made.err must be empty, so the non-structure file raises no message.
    write_file(directory / "folder" / "cut.pdb",
               chain_text(residues, ordinals(10, 70), 1, some_motion()));
    write_file(directory / "folder" / "notes.txt", "not a structure\n");
    const Run_result made = run_search({"--make-db", "db.mvx", example, "folder"}, directory);
    ASSERT_EQ(made.status, 0) << made.err;
    EXPECT_EQ(made.err, "");

    // The same search runs with one and with two threads; the tables must then match byte for
    // byte.
    for (const std::string threads : {"1", "2"}) {
        const Run_result run = run_search(
            {example, "-d", "db.mvx", "-o", "hits" + threads + ".tsv", "-j", threads, "--tm", "2"},
            directory);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");  // no progress bar: standard error is no terminal
    }
    const std::string table = read_file(directory / "hits1.tsv");
    EXPECT_EQ(table, read_file(directory / "hits2.tsv"));
    const std::vector<std::string> lines = lines_of(table);
    // At least the header and three hit rows are needed.
    ASSERT_GE(lines.size(), 4u) << table;
    EXPECT_EQ(lines[0], header);
    // Queries A and B; A's hits: itself or B first (the same protease), the cut copy among
    // them, aligned within its 70 residues.
    bool cut_found = false;
    for (std::size_t k = 1; k < lines.size(); ++k) {
        const std::vector<std::string> row = fields_of(lines[k]);
        ASSERT_EQ(row.size(), 13u) << lines[k];
        EXPECT_EQ(row[0], example);
        // E-values are written in eight characters, such as 1.23e-05.
        EXPECT_EQ(row[5].size(), 8u) << row[5];  // 1.23e-05
        if (row[1] == "A" && row[2] == "folder/cut.pdb") {
            cut_found = true;
            EXPECT_EQ(row[3], "A");
            // tend is the tenth field. It must stay within the cut chain's 70 residues, and the
            // hit must be significant, with an E-value below 1e-3.
            EXPECT_LE(std::stoi(row[9]), 70);
            EXPECT_LT(std::stod(row[5]), 1e-3);
        }
    }
    EXPECT_TRUE(cut_found) << table;
    const std::vector<std::string> first = fields_of(lines[1]);
    EXPECT_EQ(first[1], "A");
    EXPECT_EQ(first[2], example);
    // The first row pairs chain A with the example file and has tm_query printed to four decimals
    // as 1.0000.
    EXPECT_EQ(first[11], "1.0000");
    // The same search on the structures directly.
    const Run_result direct =
        run_search({example, "-d", example, "-o", "direct.tsv", "--evalue", "0.001"}, directory);
    ASSERT_EQ(direct.status, 0) << direct.err;
    EXPECT_EQ(lines_of(read_file(directory / "direct.tsv"))[0], header);
}

TEST(MirvoxSearch, BadInputFailsWithOneLineAndNoFile) {
    const fs::path directory = test_files::scratch_directory();
    const std::string example = example_path();
    const auto residues = chain_residues(read_file(example), 'A');
    write_file(directory / "short.pdb", chain_text(residues, ordinals(0, 4), 1, some_motion()));
    write_file(directory / "water.pdb",
               "HETATM    1  O   HOH A   1      10.000  10.000  10.000  1.00  0.00           O\n"
               "END\n");
    // Sixteen bytes: the leading bytes as shown, then junk where chains should be. This is refused
    // with a message that starts "block database".
    write_file(directory / "garbage.mvx", std::string("MIRVOXBD\x01\0\0\0junk", 16));
    write_file(directory / "empty.pdb", "");
    const Run_result made = run_search({"--make-db", "good.mvx", example}, directory);
    ASSERT_EQ(made.status, 0) << made.err;
    std::string version = read_file(directory / "good.mvx");
    // Version byte 9 must be named in the refusal message.
    version[8] = 9;
    write_file(directory / "other.mvx", version);
    // The first 300 bytes of a valid database are refused as truncated or damaged.
    write_file(directory / "cut.mvx", read_file(directory / "good.mvx").substr(0, 300));

    const struct {
        std::vector<std::string> args;
        int status;
        const char* message;  // the start of the one line on standard error
    } cases[] = {
        {{"short.pdb", "-d", "good.mvx", "-o", "out.tsv"},
         1,
         "mirvox-search: short.pdb: chain A: 4 residues with a CA atom"},
        {{"water.pdb", "-d", "good.mvx", "-o", "out.tsv"},
         1,
         "mirvox-search: water.pdb: no protein chain"},
        {{"empty.pdb", "-d", "good.mvx", "-o", "out.tsv"}, 1, "mirvox-search: empty.pdb: "},
        {{"absent.pdb", "-d", "good.mvx", "-o", "out.tsv"}, 1, "mirvox-search: absent.pdb: "},
        {{example, "-d", "garbage.mvx", "-o", "out.tsv"},
         1,
         "mirvox-search: garbage.mvx: block database"},
        {{example, "-d", "other.mvx", "-o", "out.tsv"},
         1,
         "mirvox-search: other.mvx: block database of format version 9, this program reads "
         "version 1"},
        {{example, "-d", "cut.mvx", "-o", "out.tsv"},
         1,
         "mirvox-search: cut.mvx: block database truncated or damaged"},
        {{example, "-d", "good.mvx", "-o", "no/such/dir/out.tsv"},
         1,
         "mirvox-search: cannot write no/such/dir/out.tsv"},
        {{"--make-db", "out.tsv", "water.pdb"}, 1, "mirvox-search: water.pdb: no protein chain"},
        {{example, "-o", "out.tsv"}, 2, ""},
        {{example, "-d", "good.mvx", "-o", "out.tsv", "-j", "0"}, 2, ""},
        {{"--make-db", "out.tsv", example, "-d", "good.mvx"}, 2, ""},
        {{"--make-db", "out.tsv"}, 2, ""},
    };
    for (const auto& c : cases) {
        std::string trace;
        for (const std::string& arg : c.args) {
            trace += arg + " ";
        }
        SCOPED_TRACE(trace);
        const Run_result run = run_search(c.args, directory);
        EXPECT_EQ(run.status, c.status) << run.err;
        // rfind at position 0 tests for a prefix, so an empty expected message matches any
        // standard error.
        EXPECT_EQ(run.err.rfind(c.message, 0), 0u) << run.err;
        if (c.status == 1) {
            EXPECT_EQ(lines_of(run.err).size(), 1u) << run.err;
        }
        // After any failure neither out.tsv nor its part file may exist. This includes the
        // --make-db cases, where out.tsv names the database being made.
        EXPECT_FALSE(fs::exists(directory / "out.tsv"));
        EXPECT_FALSE(fs::exists(directory / "out.tsv.mirvox-search-part"));
    }
}

TEST(MirvoxSearch, FolderEntriesThatFailAreSkippedWithAWarning) {
    const fs::path directory = test_files::scratch_directory();
    fs::create_directories(directory / "folder");
    fs::copy_file(example_path(), directory / "folder" / "1hpv.pdb");
    write_file(directory / "folder" / "broken.pdb", "ATOM  garbage\n");
    const Run_result run =
        run_search({example_path(), "-d", "folder", "-o", "out.tsv", "--tm", "0"}, directory);
    ASSERT_EQ(run.status, 0) << run.err;
    // The broken file gives exactly one warning line and the run still succeeds.
    EXPECT_EQ(run.err.rfind("mirvox-search: skipped folder/broken.pdb: ", 0), 0u) << run.err;
    EXPECT_EQ(lines_of(run.err).size(), 1u) << run.err;
    // The header and at least two hits from the copied structure.
    EXPECT_GE(lines_of(read_file(directory / "out.tsv")).size(), 3u);
}
