// SPDX-License-Identifier: MIT
// The error a search raises for an input it cannot use: what() is one line naming the file.
#pragma once

#include <stdexcept>
#include <string>

class Search_input_error : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};
