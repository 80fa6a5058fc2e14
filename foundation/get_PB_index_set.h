// SPDX-License-Identifier: MIT
// Reduction of a position table to one nearest-reference index per row (-1: not computed).
#pragma once

#include <vector>

// Rows whose first cell equals -1.0 give -1; other rows their nearest index.
std::vector<int> get_PB_index_set(std::vector<std::vector<double>>& table);
// The same with the given not-computed marker in place of -1.0.
std::vector<int> get_PB_index_set(std::vector<std::vector<double>>& table, double marker);
