// SPDX-License-Identifier: MIT
#include "foundation/get_nearest_claster_index.h"

#include <algorithm>

namespace {

// Position of the first smallest cell: the first pair of a stable ascending sort by value.
// A scan gives that without building and sorting pairs, and stays well defined when a cell
// is NaN (which no sort comparator may meet).
int first_smallest(const std::vector<double>& row) {
    if (row.empty()) {
        return -1;
    }
    int best = 0;
    for (int j = 1; j < static_cast<int>(row.size()); ++j) {
        if (row[j] < row[best]) {
            best = j;
        }
    }
    return best;
}

}  // namespace

int get_nearest_claster_index(const std::vector<double>& row) { return first_smallest(row); }

int get_nearest_claster_index(const std::vector<double>& row, double& smallest) {
    const int best = first_smallest(row);
    if (best >= 0) {
        smallest = row[best];
    }
    return best;
}

std::vector<Pair_int_double> get_sorted_indexed_dist_store(const std::vector<double>& row) {
    std::vector<Pair_int_double> pairs;
    pairs.reserve(row.size());
    for (int j = 0; j < static_cast<int>(row.size()); ++j) {
        pairs.emplace_back(j, row[j]);
    }
    // Equal values keep their index order; NaN cells are ordered last so the comparator
    // stays a strict weak ordering.
    std::stable_sort(pairs.begin(), pairs.end(),
                     [](const Pair_int_double& a, const Pair_int_double& b) {
                         if (a.value() != a.value()) {
                             return false;
                         }
                         if (b.value() != b.value()) {
                             return true;
                         }
                         return a < b;
                     });
    return pairs;
}
