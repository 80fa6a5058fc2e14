// SPDX-License-Identifier: MIT
// A bare backbone array as the analysis sees a chain: the binary chain image the batch's
// assembly would give for the same residues. Coordinates: 9 doubles per residue (N, CA, C,
// each x, y, z, Å).
#pragma once

#include <string>
#include <vector>

// The image of n residues named by names (three-letter names, n of them) and numbered 1..n,
// one per position. A residue has coordinates when its 9 values are all finite; each pair of
// neighbours goes through the assembly's backbone geometry check with MIRVOX's tolerances.
std::string backbone_chain_image(const double* coordinates, int n,
                                 const std::vector<std::string>& names);
