// SPDX-License-Identifier: MIT
// The files a fuzz target hands to readers that take a path: one scratch directory per process
// ($TMPDIR, else /dev/shm, else /tmp), removed when the process ends normally.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The absolute path of name in the scratch directory (made on the first call; aborts when it
// cannot be).
std::string scratch_path(const std::string& name);
// Writes the size bytes of data to path, replacing it; aborts when that fails.
void write_file(const std::string& path, const std::uint8_t* data, std::size_t size);

// Makes the scratch directory the working directory while it lives (for readers of paths
// relative to it); libFuzzer's own paths may be relative, so the old one is restored.
class In_scratch_directory {
  public:
    In_scratch_directory();
    ~In_scratch_directory();
    In_scratch_directory(const In_scratch_directory&) = delete;
    In_scratch_directory& operator=(const In_scratch_directory&) = delete;

  private:
    std::string previous_;
};
