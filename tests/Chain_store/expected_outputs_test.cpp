// SPDX-License-Identifier: MIT
// The chain files of complete runs on real PDB files, compared byte for byte with the
// outputs of an independent implementation (skipped when those are not at hand).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "chain_store_test_support.h"
#include "foundation/Chain_store/Chain_Residue_Set.h"

namespace {

using namespace chain_store_test;
namespace fs = std::filesystem;

// ExpectedOutputs adds nothing to Scratch_test. The test uses the fixture's directory_ as the
// scratch root, and it creates each case's working directory under that root.
class ExpectedOutputs : public Scratch_test {};

// std::getline splits on '\n', so a trailing newline adds no empty last line and a '\r' stays
// inside its line. For example, "a\n\nb\n" gives "a", "" and "b". An empty text gives no lines.
std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Offset of the first byte where the texts differ, -1 when they are equal.
long first_difference(const std::string& a, const std::string& b) {
    // The four-iterator std::mismatch stops at the end of the shorter text. So "abc" against
    // "abcd" yields 3, not equality, and -1 comes back only when both length and content agree.
    const auto mismatch = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    if (mismatch.first == a.end() && mismatch.second == b.end()) {
        return -1;
    }
    return static_cast<long>(mismatch.first - a.begin());
}

// rfind with position 0 can only find a match that starts at offset 0, so it tests for a prefix
// without searching the rest of the text.
bool starts_with(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// The lines the run driver writes itself around the chain assembly.
bool is_driver_line(const std::string& line) {
    // Empty lines count as driver lines too, so blank lines never make two logs differ.
    return line.empty() || starts_with(line, "Output file ") ||
           starts_with(line, "Wrong aminoacids found") ||
           starts_with(line, "Wrong or non-standard aminoacids found") ||
           starts_with(line, "Sequence by SEQRES contradict given by ATOM pull") ||
           starts_with(line, "PDB file or chain not found") ||
           starts_with(line, "Wrong PDB file or chain");
}

// Each kept line gets its own "\n", so a text with a final newline and one without produce the
// same result.
std::string without_driver_lines(const std::string& text) {
    std::string kept;
    for (const auto& line : split_lines(text)) {
        if (!is_driver_line(line)) {
            kept += line + "\n";
        }
    }
    return kept;
}

// Every run case that reads a chain: a file and a chain argument, short mode at most.
std::vector<fs::path> run_cases(const fs::path& expected_root) {
    std::vector<fs::path> cases;
    // The top level holds one directory per PDB file, and each of those holds one directory per
    // run case. Plain files at the top level are skipped.
    for (const auto& file_dir : fs::directory_iterator(expected_root)) {
        if (!file_dir.is_directory()) {
            continue;
        }
        for (const auto& case_dir : fs::directory_iterator(file_dir.path())) {
            const auto args = split_lines(read_file(case_dir.path() / "args"));
            // Options other than short mode end the run before the chain is read.
            const bool chain_is_read =
                args.size() >= 2 && !args[0].empty() && args[0][0] != '-' &&
                std::all_of(args.begin() + 2, args.end(), [](const std::string& arg) {
                    // An argument counts as short mode when it begins with "-s". With exactly two
                    // arguments the all_of range is empty and holds. So {"x.pdb", "A"} and
                    // {"x.pdb", "A", "-s"} are kept, while {"-h"} and {"x.pdb", "A", "-q"} are
                    // not.
                    return arg.size() >= 2 && arg[0] == '-' && arg[1] == 's';
                });
            if (chain_is_read) {
                cases.push_back(case_dir.path());
            }
        }
    }
    // directory_iterator gives no set order, so sorting makes the cases, and any failures, come in
    // the same sequence on every run.
    std::sort(cases.begin(), cases.end());
    return cases;
}

}  // namespace

TEST_F(ExpectedOutputs, ChainFilesLogAndStdoutOfEveryRunMatch) {
    const fs::path shared(SHARED_DIR);
    // The test needs both the expected outputs and the PDB inputs. If either is absent it is
    // skipped, not failed.
    if (!fs::exists(shared / "expected") || !fs::exists(shared / "pdb")) {
        GTEST_SKIP() << "no expected outputs under " << SHARED_DIR;
    }
    const auto cases = run_cases(shared / "expected");
    // An empty list would let the loop below pass without checking anything.
    ASSERT_FALSE(cases.empty());
    for (const auto& case_dir : cases) {
        SCOPED_TRACE(case_dir.string());
        const auto args = split_lines(read_file(case_dir / "args"));
        // A blank chain line in args is passed as the chain '\0'.
        const char chain = args[1].empty() ? '\0' : args[1][0];
        // Each case gets its own directory, named after its PDB file and case, so files written by
        // one case never meet another's.
        const fs::path work = directory_ / case_dir.parent_path().filename() / case_dir.filename();
        fs::create_directories(work);
        // The chain files are written and read back under bare file names, so the current
        // directory must be the case's work directory. The last step of the loop body moves back
        // to directory_.
        fs::current_path(work);
        // The input is copied only if it exists. Cases whose expected output reports a missing
        // file still run, against an absent input.
        if (fs::exists(shared / "pdb" / args[0])) {
            fs::copy_file(shared / "pdb" / args[0], args[0]);
        }
        open_log();
        std::ostringstream captured;
        // std::cout goes into captured until previous is put back. Restoring it before the checks
        // keeps the test's own printing out of the comparison.
        auto* previous = std::cout.rdbuf(captured.rdbuf());

        const Chain_Residue_Set set(args[0], chain, 1.8, 0.5, 0.5);
        const std::string ID = set.get_pdb_chain_ID();
        // The expected directory decides which outputs to produce: a .bin file there triggers
        // save_as_binary, and a .protocol file triggers print_protocol.
        const bool binary_expected = fs::exists(case_dir / (ID + ".bin"));
        if (binary_expected) {
            set.save_as_binary();
        }
        if (fs::exists(case_dir / (ID + ".protocol"))) {
            set.print_protocol();
        }
        std::cout.rdbuf(previous);

        // Each .bin or .protocol file must exist under the same name in the work directory. The
        // check expects -1, so a failure reports the offset where the files first part.
        for (const auto& entry : fs::directory_iterator(case_dir)) {
            const auto extension = entry.path().extension();
            if (extension == ".bin" || extension == ".protocol") {
                SCOPED_TRACE(entry.path().filename().string());
                ASSERT_TRUE(fs::exists(entry.path().filename()));
                EXPECT_EQ(
                    first_difference(read_file(entry.path().filename()), read_file(entry.path())),
                    -1);
            }
        }
        // Driver lines are removed from both sides, since this run builds the set directly and the
        // driver never writes them.
        EXPECT_EQ(without_driver_lines(log_text()),
                  without_driver_lines(read_file(case_dir / "log")));
        // Only the expected side is filtered. The captured text comes from the set alone.
        EXPECT_EQ(captured.str(), without_driver_lines(read_file(case_dir / "stdout")));
        fs::current_path(directory_);
    }
}
