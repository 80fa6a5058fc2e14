// SPDX-License-Identifier: MIT
// File, gzip and program-running helpers every test folder shares.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace test_files {

// Reads the whole file as bytes; a missing or unreadable file gives an empty string rather than an
// error, so callers cannot tell it apart from an empty file.
inline std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Replaces any existing content; a failure to open is silent.
inline void write_file(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// An empty scratch directory under SCRATCH_ROOT named after the running test.
inline std::filesystem::path scratch_directory() {
    // Only usable while a gtest test runs, since current_test_info gives null outside one.
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    const std::filesystem::path directory =
        std::filesystem::path(SCRATCH_ROOT) /
        (std::string(info->test_suite_name()) + "." + info->name());
    // Removing the directory first makes each run start empty, so files from an earlier run of the
    // same test cannot satisfy its checks.
    std::filesystem::remove_all(directory);
    std::filesystem::create_directories(directory);
    return directory;
}

// bytes as one gzip member, as gzip(1) writes it at the given level.
inline std::string gzip(const std::string& bytes, int level = Z_DEFAULT_COMPRESSION) {
    z_stream z{};
    // 16 + MAX_WBITS asks zlib for a gzip header and trailer instead of a zlib wrapper.
    EXPECT_EQ(deflateInit2(&z, level, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // deflateBound plus slack lets the single deflate call with Z_FINISH end the stream; the
    // unused tail is cut off afterwards.
    std::string out(deflateBound(&z, static_cast<uLong>(bytes.size())) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = static_cast<uInt>(bytes.size());
    z.next_out = reinterpret_cast<Bytef*>(&out[0]);
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(out.size() - z.avail_out);
    deflateEnd(&z);
    return out;
}

struct Run_result {
    int status = -1;  // exit status, -1 when the program did not exit normally
    std::string out;
    std::string err;
};

// Runs program with args in directory, standard input from stdin_path (or /dev/null).
inline Run_result run_program(const std::string& program, const std::vector<std::string>& args,
                              const std::filesystem::path& directory,
                              const std::string& stdin_path = "") {
    // execv takes non-const char*, so the strings are copied and argv points into those copies,
    // which must stay alive until the exec.
    std::vector<std::string> copies = args;
    std::string program_copy = program;
    std::vector<char*> argv{program_copy.data()};
    for (std::string& arg : copies) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    // Output goes to files in directory rather than to pipes, so the parent needs no reading loop;
    // the files are read back and removed after the child exits.
    const std::filesystem::path out_path = directory / ".run.stdout";
    const std::filesystem::path err_path = directory / ".run.stderr";
    const pid_t pid = fork();
    if (pid == 0) {
        const int in = open(stdin_path.empty() ? "/dev/null" : stdin_path.c_str(), O_RDONLY);
        const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // 127 marks a child that could not set up its descriptors, change directory or exec; the
        // parent sees it as an ordinary exit status.
        if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 ||
            dup2(err, 2) < 0 || chdir(directory.c_str()) != 0) {
            _exit(127);
        }
        execv(argv[0], argv.data());
        _exit(127);
    }
    Run_result result;
    int status = 0;
    // A failed fork, a failed wait or a child ended by a signal leave status at -1.
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
        result.status = WEXITSTATUS(status);
    }
    result.out = read_file(out_path);
    result.err = read_file(err_path);
    std::filesystem::remove(out_path);
    std::filesystem::remove(err_path);
    return result;
}

}  // namespace test_files
