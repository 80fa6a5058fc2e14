// SPDX-License-Identifier: MIT
#include "foundation/Coordinate.h"

#include <cassert>

// Holds a point as a vector that is either empty (default constructor) or x, y, z; each
// single-value accessor asserts that three values are held before indexing.
Coordinate::Coordinate() = default;

Coordinate::Coordinate(double x, double y, double z) : values_{x, y, z} {}

const std::vector<double>& Coordinate::get_values() const { return values_; }

double Coordinate::x() const {
    assert(values_.size() == 3);
    return values_[0];
}

double Coordinate::y() const {
    assert(values_.size() == 3);
    return values_[1];
}

double Coordinate::z() const {
    assert(values_.size() == 3);
    return values_[2];
}
