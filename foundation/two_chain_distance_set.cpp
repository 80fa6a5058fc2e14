// SPDX-License-Identifier: MIT
#include "foundation/two_chain_distance_set.h"

#include "foundation/Chain_store/Chain_binary.h"
#include "foundation/Chain_store/window_flags.h"
#include "foundation/Geometry_util/kabsch_rmsd.h"

namespace {

// Every cell starts at -1.0 and keeps it when either of its two windows cannot be measured.
constexpr double rmsd_marker = -1.0;  // cell not measured

int window_number(Chain_binary& chain, int k) {
    // A chain of 10 residues with k = 5 gives 10 - 5 + 1 = 6 windows; a chain shorter than k would
    // give a negative count, clamped to 0.
    const int windows = static_cast<int>(chain.get_sequence().size()) - k + 1;
    return windows < 0 ? 0 : windows;
}

}  // namespace

std::vector<std::vector<double>> two_chain_distance_set(const std::string& first_ID,
                                                        const std::string& second_ID, int k) {
    Chain_binary first(first_ID);
    Chain_binary second(second_ID);
    const int first_windows = window_number(first, k);
    const int second_windows = window_number(second, k);
    // Rows are windows of the first chain, columns windows of the second.
    std::vector<std::vector<double>> table(first_windows,
                                           std::vector<double>(second_windows, rmsd_marker));
    // With no window in either chain, the table has no rows or only empty rows, and no coordinates
    // are extracted.
    if (first_windows == 0 || second_windows == 0) {
        return table;
    }

    // Three backbone atoms per residue give 3·k points, each weighing 1; a window holds 9·k
    // doubles.
    std::vector<double> weights(3 * k, 1.0);
    std::vector<double> first_window(9 * k);
    std::vector<double> second_window(9 * k);
    const bool* first_admissible = first.get_is_geometry_admissible();
    const bool* first_with_coordinates = first.get_is_there_coord();
    const bool* second_admissible = second.get_is_geometry_admissible();
    const bool* second_with_coordinates = second.get_is_there_coord();

    // The first chain's window is centred by the first superposition of its row and stays
    // centred; the second chain's window is copied afresh for every cell.
    for (int l = 0; l < first_windows; ++l) {
        first.extract_fragment(l, k, first_window.data());
        // A row whose window cannot be measured keeps the marker in every cell.
        if (!is_window_measurable(first_admissible, first_with_coordinates, l, k)) {
            continue;
        }
        for (int j = 0; j < second_windows; ++j) {
            if (!is_window_measurable(second_admissible, second_with_coordinates, j, k)) {
                continue;
            }
            // kabsch_rmsd moves the second window in place, so reusing it would carry the previous
            // superposition into the next cell.
            second.extract_fragment(j, k, second_window.data());
            bool failed = true;
            // The cell takes the returned distance; failed is not read afterwards.
            table[l][j] = kabsch_rmsd(first_window.data(), second_window.data(), weights.data(),
                                      3 * k, failed);
        }
    }
    return table;
}
