// SPDX-License-Identifier: MIT
// Positioning of every window of k residues against the reference fragments.
#include <algorithm>
#include <cassert>
#include <cmath>
#include <vector>

#include "foundation/Chain_store/Chain_binary.h"
#include "foundation/Chain_store/window_flags.h"
#include "foundation/Geometry_util/kabsch_rmsd.h"
#include "foundation/calc_RMSDA.h"
#include "foundation/fill_up_fragment_torsion_angles.h"

namespace {

constexpr double rmsd_marker = -1.0;      // window not measured (RMSD table)
constexpr double rmsda_marker = -9999.0;  // window not measured (RMSDA table)

int window_number(int n, int k) {
    const int windows = n - k + 1;
    return windows < 0 ? 0 : windows;
}

// Copies window l into window and tells whether it is measured: every residue admissible and
// with coordinates, and every coordinate finite. A damaged binary file may hold non-finite
// coordinates under set flags; superposing such a window would turn the references (rotated
// in place) into NaN for every later window.
bool take_measured_window(Chain_binary& chain, int l, int k, std::vector<double>& window) {
    return chain.extract_fragment(l, k, window.data()) &&
           is_window_measurable(chain.get_is_geometry_admissible(), chain.get_is_there_coord(), l,
                                k) &&
           std::all_of(window.begin(), window.end(), [](double v) { return std::isfinite(v); });
}

void reset_table(std::vector<std::vector<double>>& table, int rows, int m, double marker) {
    table.resize(rows);
    for (std::vector<double>& row : table) {
        row.assign(m, marker);
    }
}

// Which points of a window and of a reference are superposed.
enum Window_points {
    whole_window,        // all 3·k points, centred as kabsch_rmsd centres them
    without_first_atom,  // the 3·k - 1 points after the first atom, all of them centred
};

// Fills the RMSD rows of table (already sized, every cell at the marker) for every
// measurable window. A failed superposition returns -1.0, the marker itself, which must not
// win as the nearest block: the whole window then counts as not measured.
void fill_rmsd_rows(Chain_binary& chain, double** references, int k, int m, Window_points points,
                    std::vector<std::vector<double>>& table) {
    std::vector<double> window(9 * k);
    std::vector<double> weights(9 * k, 1.0);
    const int windows = static_cast<int>(table.size());

    for (int l = 0; l < windows; ++l) {
        if (!take_measured_window(chain, l, k, window)) {
            continue;
        }
        std::vector<double>& row = table[l];
        bool any_failed = false;
        for (int j = 0; j < m; ++j) {
            bool failed = true;
            if (points == whole_window) {
                row[j] = kabsch_rmsd(window.data(), references[j], weights.data(), 3 * k, failed);
            } else {
                // From the fourth double on: the first atom takes no part and never moves.
                // Centring all 3·k - 1 points keeps the RMSD independent of where the chain
                // lies; kabsch_rmsd would centre only the first 3·(k - 1) of them.
                row[j] = kabsch_rmsd_flexible_centroid(window.data() + 3, references[j] + 3,
                                                       weights.data(), 3 * k - 1, failed);
            }
            any_failed = any_failed || failed;
        }
        if (any_failed) {
            row.assign(m, rmsd_marker);
        }
    }
}

}  // namespace

void Chain_binary::positioning_chain_by_clasters_set(double** references, int k, int m,
                                                     std::vector<std::vector<double>>& table) {
    const int windows = window_number(get_number_of_residues(), k);
    reset_table(table, windows, m, rmsd_marker);
    fill_rmsd_rows(*this, references, k, m, whole_window, table);
}

std::vector<std::vector<double>> Chain_binary::positioning_chain_by_clasters_set(
    double** references, int k, int m, int number_of_residues) {
    assert(number_of_residues <= get_number_of_residues() &&
           "foundation/Chain_store/Chain_binary_positioning.cpp: "
           "positioning_chain_by_clasters_set");
    std::vector<std::vector<double>> table;
    reset_table(table, window_number(number_of_residues, k), m, rmsd_marker);
    fill_rmsd_rows(*this, references, k, m, whole_window, table);
    return table;
}

void Chain_binary::positioning_chain_by_clasters_set_PPII(double** references, int k, int m,
                                                          std::vector<std::vector<double>>& table) {
    const int windows = window_number(static_cast<int>(get_sequence().size()), k);
    reset_table(table, windows, m, rmsd_marker);
    fill_rmsd_rows(*this, references, k, m, without_first_atom, table);
}

void Chain_binary::positioning_chain_by_clasters_set_by_RMSDA(
    double** references, int k, int m, std::vector<std::vector<double>>& table) {
    const int windows = window_number(get_number_of_residues(), k);
    reset_table(table, windows, m, rmsda_marker);
    if (windows == 0) {
        return;
    }

    std::vector<double> window(9 * k);
    std::vector<bool> measured(static_cast<std::size_t>(windows));
    for (int l = 0; l < windows; ++l) {
        measured[l] = take_measured_window(*this, l, k, window);
    }

    // The references do not move while this table is filled, so their torsions are listed once.
    std::vector<std::vector<double>> reference_torsions(m);
    for (int j = 0; j < m; ++j) {
        fill_up_fragment_torsion_angles(references[j], k, reference_torsions[j], 'd');
    }
    // A window's torsions are those of the bonds inside it, each fixed by its own four atoms,
    // so neighbouring windows share all but three. They are listed once for each stretch of
    // consecutive measured windows and read from there: the values calc_RMSDA gives on the
    // window's coordinates.
    const double* coordinates = get_coord_set();
    const std::size_t torsion_count = static_cast<std::size_t>(3 * k - 3);
    std::vector<double> stretch_torsions;
    std::vector<double> window_torsions(torsion_count);
    int stretch_first = 0;  // first window of the stretch l is in
    for (int l = 0; l < windows; ++l) {
        if (!measured[l]) {
            continue;
        }
        if (l == 0 || !measured[l - 1]) {  // a stretch begins
            int last = l;
            while (last + 1 < windows && measured[last + 1]) {
                ++last;
            }
            stretch_first = l;
            fill_up_fragment_torsion_angles(coordinates + 9 * static_cast<std::size_t>(l),
                                            last - l + k, stretch_torsions, 'd');
        }
        const auto first = stretch_torsions.begin() + 3 * (l - stretch_first);
        std::copy(first, first + static_cast<std::ptrdiff_t>(torsion_count),
                  window_torsions.begin());
        std::vector<double>& row = table[l];
        for (int j = 0; j < m; ++j) {
            row[j] = calc_RMSDA_by_torsions(window_torsions, reference_torsions[j], k);
        }
    }
}
