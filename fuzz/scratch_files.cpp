// SPDX-License-Identifier: MIT
#include "fuzz/scratch_files.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>

namespace {

// Removes the directory when the process ends normally; kept after a crash.
struct Scratch_directory {
    std::filesystem::path path;
    ~Scratch_directory() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

[[noreturn]] void give_up(const std::string& what) {
    std::cerr << "fuzz target set-up failed: " << what << std::endl;
    std::abort();
}

const std::filesystem::path& scratch_directory() {
    static const Scratch_directory scratch = [] {
        // In memory where possible: a file rewritten for every input on a disk file system
        // may wait for the disk at each close, and the target with it.
        const char* root = std::getenv("TMPDIR");
        if (root == nullptr || *root == '\0') {
            root = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        }
        std::string pattern = std::string(root) + "/mirvox-fuzz-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) {
            give_up("mkdtemp " + pattern);
        }
        return Scratch_directory{std::filesystem::absolute(pattern)};
    }();
    return scratch.path;
}

void change_directory(const std::string& path) {
    if (chdir(path.c_str()) != 0) {
        give_up("chdir " + path);
    }
}

}  // namespace

std::string scratch_path(const std::string& name) { return (scratch_directory() / name).string(); }

void write_file(const std::string& path, const std::uint8_t* data, std::size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    out.close();
    if (!out) {
        give_up("write " + path);
    }
}

In_scratch_directory::In_scratch_directory() : previous_(std::filesystem::current_path()) {
    change_directory(scratch_directory().string());
}

In_scratch_directory::~In_scratch_directory() { change_directory(previous_); }
