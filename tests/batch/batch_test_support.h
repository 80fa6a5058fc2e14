// SPDX-License-Identifier: MIT
// Shared helpers of the batch tests: running a program in a directory, reading and writing
// files, gzip compression and reading the FASTA output back.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/test_files.h"

namespace batch_test {

namespace fs = std::filesystem;

using test_files::gzip;
using test_files::read_file;
using test_files::scratch_directory;
using test_files::write_file;

struct Run_result {
    int status = -1;  // exit status, -1 when the program did not exit normally
    std::string out;
    std::string err;
};

// Runs program with args in directory, standard input from stdin_path (or /dev/null).
inline Run_result run_program(const std::string& program, const std::vector<std::string>& args,
                              const fs::path& directory, const std::string& stdin_path = "") {
    std::vector<std::string> copies = args;
    std::string program_copy = program;
    std::vector<char*> argv{program_copy.data()};
    for (std::string& arg : copies) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    const fs::path out_path = directory / ".run.stdout";
    const fs::path err_path = directory / ".run.stderr";
    const pid_t pid = fork();
    if (pid == 0) {
        const int in = open(stdin_path.empty() ? "/dev/null" : stdin_path.c_str(), O_RDONLY);
        const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 ||
            dup2(err, 2) < 0 || chdir(directory.c_str()) != 0) {
            _exit(127);
        }
        execv(argv[0], argv.data());
        _exit(127);
    }
    Run_result result;
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
        result.status = WEXITSTATUS(status);
    }
    result.out = read_file(out_path);
    result.err = read_file(err_path);
    fs::remove(out_path);
    fs::remove(err_path);
    return result;
}

inline Run_result run_batch(const std::vector<std::string>& args, const fs::path& directory,
                            const std::string& stdin_path = "") {
    return run_program(MIRVOX_BATCH_EXE, args, directory, stdin_path);
}

// FASTA records: header (without '>') -> sequence lines joined, in file order.
inline std::vector<std::pair<std::string, std::string>> read_fasta(const std::string& text) {
    std::vector<std::pair<std::string, std::string>> records;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line[0] == '>') {
            records.emplace_back(line.substr(1), "");
        } else if (!records.empty()) {
            records.back().second += line;
        }
    }
    return records;
}

// The lines of a text.
inline std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Tab-separated fields of a line.
inline std::vector<std::string> fields_of(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab - start));
        if (tab == std::string::npos) {
            return fields;
        }
        start = tab + 1;
    }
}

}  // namespace batch_test
