// SPDX-License-Identifier: MIT
#include "foundation/get_PB_index_set.h"

#include "foundation/get_nearest_claster_index.h"

std::vector<int> get_PB_index_set(std::vector<std::vector<double>>& table) {
    // -1.0 is the not-computed value of RMSD tables, whose real distances are never negative.
    return get_PB_index_set(table, -1.0);
}

std::vector<int> get_PB_index_set(std::vector<std::vector<double>>& table, double marker) {
    std::vector<int> indices;
    // Exactly one index is pushed per row, so the result keeps the table's length and row order.
    indices.reserve(table.size());
    for (const std::vector<double>& row : table) {
        // Only the first cell tells whether the row was computed.
        if (row.empty() || row[0] == marker) {
            indices.push_back(-1);
        } else {
            indices.push_back(get_nearest_claster_index(row));
        }
    }
    return indices;
}
