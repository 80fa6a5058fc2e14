// SPDX-License-Identifier: MIT
// An (index, value) pair ordered by its value alone.
#pragma once

class Pair_int_double {
  public:
    Pair_int_double(int index, double value);
    int index() const;
    double value() const;
    // Compares the values only; a NaN value never compares less.
    bool operator<(const Pair_int_double& other) const;

  private:
    int index_;
    double value_;
};
