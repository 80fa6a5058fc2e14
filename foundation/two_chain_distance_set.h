// SPDX-License-Identifier: MIT
// Window-against-window RMSD (Å) of two chains loaded from their binary chain files.
#pragma once

#include <string>
#include <vector>

// Cell [l][j]: RMSD of window l of chain first_ID and window j of chain second_ID, k residues
// each, after superposition; -1.0 where either window is not measurable or the fit failed.
// A missing binary file gives a chain of 0 residues after its messages.
std::vector<std::vector<double>> two_chain_distance_set(const std::string& first_ID,
                                                        const std::string& second_ID, int k);
