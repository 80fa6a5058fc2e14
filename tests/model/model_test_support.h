// SPDX-License-Identifier: MIT
// Shared helpers of the molecular model tests: each test runs in its own scratch directory that
// holds a copy of the residue templates ("20Aminoacids/"), with standard output captured.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "tests/test_files.h"

namespace model_test {

using test_files::read_file;
using test_files::write_file;

class Template_scratch_test : public testing::Test {
  protected:
    void SetUp() override {
        directory_ = test_files::scratch_directory();
        std::filesystem::copy(std::filesystem::path(MODEL_DATA_DIR) / "20Aminoacids",
                              directory_ / "20Aminoacids",
                              std::filesystem::copy_options::recursive);
        previous_directory_ = std::filesystem::current_path();
        std::filesystem::current_path(directory_);
        previous_cout_ = std::cout.rdbuf(captured_cout_.rdbuf());
    }

    void TearDown() override {
        std::cout.rdbuf(previous_cout_);
        std::filesystem::current_path(previous_directory_);
    }

    std::string stdout_text() const { return captured_cout_.str(); }

    std::filesystem::path directory_;

  private:
    std::filesystem::path previous_directory_;
    std::ostringstream captured_cout_;
    std::streambuf* previous_cout_ = nullptr;
};

// Runs statement with standard output sent to standard error, where death tests look.
#define MODEL_TEST_TO_STDERR(statement)     \
    do {                                    \
        std::cout.rdbuf(std::cerr.rdbuf()); \
        statement;                          \
    } while (false)

}  // namespace model_test
