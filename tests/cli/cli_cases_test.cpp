// SPDX-License-Identifier: MIT
// End-to-end runs of MIRVOX compared byte for byte with recorded outputs: exit status,
// standard output and every file the run creates in its working directory.
//
// A case is a folder holding "args" (one argument per line; an empty line is an empty
// argument), "stdout", "status" and one file per file the run must create. Arguments that
// name an input file found in one of the case's input folders are copied into a fresh scratch
// directory first. Project cases live in tests/cli/<case>/ (inputs from tests/data/); the
// shared outputs in ../shared/expected/ (inputs from ../shared/pdb/) are run when present.
// MIRVOX_UPDATE_GOLDEN=1 rewrites the project cases from the current outputs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/test_files.h"

namespace fs = std::filesystem;

namespace {

struct Cli_case {
    std::string name;                  // shown in the test name
    fs::path folder;                   // args, stdout, status and the expected files
    std::vector<fs::path> input_dirs;  // where input files named by the arguments are found
    bool is_golden;                    // a project case that MIRVOX_UPDATE_GOLDEN may rewrite
};

// Shown instead of the object's bytes when a case fails.
void PrintTo(const Cli_case& c, std::ostream* os) { *os << c.name; }

const char* const case_control_files[] = {"args", "stdout", "status"};

bool is_control_file(const std::string& name) {
    return std::find(std::begin(case_control_files), std::end(case_control_files), name) !=
           std::end(case_control_files);
}

using test_files::read_file;
using test_files::write_file;

std::vector<std::string> read_args(const fs::path& path) {
    std::vector<std::string> args;
    std::istringstream in(read_file(path));
    std::string line;
    while (std::getline(in, line)) {
        args.push_back(line);
    }
    return args;
}

std::string test_name(std::string text) {
    for (char& c : text) {
        if (!std::isalnum(static_cast<unsigned char>(c))) {
            c = '_';
        }
    }
    return text;
}

std::vector<Cli_case> collect_cases() {
    std::vector<Cli_case> cases;
    const fs::path project_cases = fs::path(TEST_DATA_DIR).parent_path() / "cli";
    std::vector<fs::path> folders;
    for (const auto& entry : fs::directory_iterator(project_cases)) {
        if (entry.is_directory() && fs::exists(entry.path() / "args")) {
            folders.push_back(entry.path());
        }
    }
    std::sort(folders.begin(), folders.end());
    for (const fs::path& folder : folders) {
        cases.push_back({"golden_" + test_name(folder.filename().string()),
                         folder,
                         {fs::path(TEST_DATA_DIR)},
                         true});
    }

    const fs::path expected = fs::path(SHARED_DIR) / "expected";
    if (fs::is_directory(expected)) {
        std::vector<fs::path> shared;
        for (const auto& group : fs::directory_iterator(expected)) {
            if (!group.is_directory()) {
                continue;
            }
            for (const auto& entry : fs::directory_iterator(group.path())) {
                if (entry.is_directory() && fs::exists(entry.path() / "args")) {
                    shared.push_back(entry.path());
                }
            }
        }
        std::sort(shared.begin(), shared.end());
        for (const fs::path& folder : shared) {
            const std::string name =
                folder.parent_path().filename().string() + "_" + folder.filename().string();
            cases.push_back(
                {"shared_" + test_name(name), folder, {fs::path(SHARED_DIR) / "pdb"}, false});
        }
    } else {
        cases.push_back({"shared_outputs_absent", fs::path(), {}, false});
    }
    return cases;
}

// Runs MIRVOX in work_dir with the arguments, standard input from /dev/null and standard
// output into stdout_path; returns the exit status (or -1 when it did not exit normally).
int run_mirvox(const fs::path& work_dir, const std::vector<std::string>& args,
               const fs::path& stdout_path) {
    std::vector<char*> argv;
    std::string program = MIRVOX_EXE;
    argv.push_back(program.data());
    std::vector<std::string> copies = args;
    for (std::string& arg : copies) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);

    const pid_t pid = fork();
    if (pid == 0) {
        const int in = open("/dev/null", O_RDONLY);
        const int out = open(stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 ||
            chdir(work_dir.c_str()) != 0) {
            _exit(127);
        }
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

// Line number and both lines of the first difference, for a readable failure.
std::string first_difference(const std::string& expected, const std::string& actual) {
    std::istringstream e(expected);
    std::istringstream a(actual);
    std::string le;
    std::string la;
    for (int line = 1;; ++line) {
        const bool more_e = static_cast<bool>(std::getline(e, le));
        const bool more_a = static_cast<bool>(std::getline(a, la));
        if (!more_e && !more_a) {
            return "differs in line ends or trailing bytes";
        }
        if (!more_e || !more_a || le != la) {
            return "first difference in line " + std::to_string(line) +
                   "\n  expected: " + (more_e ? le : "<end>") +
                   "\n  actual:   " + (more_a ? la : "<end>");
        }
    }
}

class CliCase : public testing::TestWithParam<Cli_case> {};

TEST_P(CliCase, MatchesRecordedOutput) {
    const Cli_case& c = GetParam();
    if (c.folder.empty()) {
        GTEST_SKIP() << "shared expected outputs not present";
    }
    const fs::path scratch = fs::path(SCRATCH_ROOT) / "cli" / c.name;
    fs::remove_all(scratch);
    const fs::path work_dir = scratch / "work";
    fs::create_directories(work_dir);

    const std::vector<std::string> args = read_args(c.folder / "args");
    std::set<std::string> inputs;
    for (const std::string& arg : args) {
        for (const fs::path& dir : c.input_dirs) {
            if (!arg.empty() && arg.find('/') == std::string::npos &&
                fs::is_regular_file(dir / arg)) {
                fs::copy_file(dir / arg, work_dir / arg, fs::copy_options::overwrite_existing);
                inputs.insert(arg);
                break;
            }
        }
    }

    const fs::path stdout_path = scratch / "stdout";
    const int status = run_mirvox(work_dir, args, stdout_path);

    std::set<std::string> created;
    for (const auto& entry : fs::directory_iterator(work_dir)) {
        const std::string name = entry.path().filename().string();
        if (inputs.count(name) == 0) {
            created.insert(name);
        }
    }

    if (c.is_golden && std::getenv("MIRVOX_UPDATE_GOLDEN") != nullptr) {
        for (const auto& entry : fs::directory_iterator(c.folder)) {
            if (entry.path().filename() != "args") {
                fs::remove(entry.path());
            }
        }
        write_file(c.folder / "status", std::to_string(status) + "\n");
        fs::copy_file(stdout_path, c.folder / "stdout", fs::copy_options::overwrite_existing);
        for (const std::string& name : created) {
            fs::copy_file(work_dir / name, c.folder / name, fs::copy_options::overwrite_existing);
        }
        return;
    }

    EXPECT_EQ(std::to_string(status) + "\n", read_file(c.folder / "status")) << "exit status";
    const std::string expected_stdout = read_file(c.folder / "stdout");
    const std::string actual_stdout = read_file(stdout_path);
    EXPECT_TRUE(expected_stdout == actual_stdout)
        << "stdout " << first_difference(expected_stdout, actual_stdout);

    std::set<std::string> expected_files;
    for (const auto& entry : fs::directory_iterator(c.folder)) {
        const std::string name = entry.path().filename().string();
        if (!is_control_file(name)) {
            expected_files.insert(name);
        }
    }
    for (const std::string& name : expected_files) {
        if (created.count(name) == 0) {
            ADD_FAILURE() << "file not created: " << name;
            continue;
        }
        const std::string expected = read_file(c.folder / name);
        const std::string actual = read_file(work_dir / name);
        EXPECT_TRUE(expected == actual) << name << " " << first_difference(expected, actual);
    }
    for (const std::string& name : created) {
        EXPECT_EQ(expected_files.count(name), 1u) << "file not expected: " << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Runs, CliCase, testing::ValuesIn(collect_cases()),
                         [](const testing::TestParamInfo<Cli_case>& case_info) {
                             return case_info.param.name;
                         });

}  // namespace

TEST(MirvoxRun, GzipWithTrailingBytesIsUnreadableInput) {
    const fs::path work_dir = test_files::scratch_directory();
    const std::string text = read_file(fs::path(TEST_DATA_DIR) / "gap.pdb");
    std::string lost_magic = test_files::gzip(text.substr(text.size() / 2));
    lost_magic[0] = '\0';  // a second member whose first byte was lost
    write_file(work_dir / "gap.pdb.gz",
               test_files::gzip(text.substr(0, text.size() / 2)) + lost_magic);
    const int status = run_mirvox(work_dir, {"gap.pdb.gz", "A"}, work_dir / "stdout");
    EXPECT_EQ(status, 255);
    EXPECT_EQ(read_file(work_dir / "stdout"),
              "gap.pdb.gz can't be read: trailing data after gzip member\n"
              "PDB file or chain not found\n"
              "Wrong PDB file or chain marked by ID Anot fount\n");
    EXPECT_FALSE(fs::exists(work_dir / "9TSTA.bin"));
}
