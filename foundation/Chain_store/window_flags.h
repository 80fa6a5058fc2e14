// SPDX-License-Identifier: MIT
// The residue flags of a window of a binary chain.
#pragma once

// True when every residue of the window of k residues from l is geometrically admissible and
// has coordinates: the windows the positioning and the chain comparison measure.
inline bool is_window_measurable(const bool* admissible, const bool* with_coordinates, int l,
                                 int k) {
    for (int r = l; r < l + k; ++r) {
        if (!admissible[r] || !with_coordinates[r]) {
            return false;
        }
    }
    return true;
}
