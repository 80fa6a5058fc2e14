// SPDX-License-Identifier: MIT
#include "foundation/Pair_int_double.h"

Pair_int_double::Pair_int_double(int index, double value) : index_(index), value_(value) {}

int Pair_int_double::index() const { return index_; }

double Pair_int_double::value() const { return value_; }

// Orders by value_ alone; pairs with equal values are equivalent whatever their index_.
bool Pair_int_double::operator<(const Pair_int_double& other) const {
    return value_ < other.value_;
}
