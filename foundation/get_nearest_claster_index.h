// SPDX-License-Identifier: MIT
// Nearest reference of one position-table row.
#pragma once

#include <vector>

#include "foundation/Pair_int_double.h"

// Index of the smallest cell (lowest index among equal values); -1 for an empty row.
int get_nearest_claster_index(const std::vector<double>& row);
// The same, also storing the smallest value (left unchanged for an empty row).
int get_nearest_claster_index(const std::vector<double>& row, double& smallest);
// Every (index, value) of the row sorted by ascending value.
std::vector<Pair_int_double> get_sorted_indexed_dist_store(const std::vector<double>& row);
