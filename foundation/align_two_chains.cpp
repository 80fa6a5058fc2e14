// SPDX-License-Identifier: MIT
#include "foundation/align_two_chains.h"

#include <vector>

#include "foundation/Geometry_util/kabsch_rmsd.h"

bool align_two_chains(double* first, double* second, int residues) {
    const int points = 3 * residues;
    // Each of the 3·residues points weighs 1; a count of zero or below gives an empty weight list.
    std::vector<double> weights(points > 0 ? points : 0, 1.0);
    bool failed = true;
    kabsch_rmsd(first, second, weights.data(), points, failed);  // the RMSD is not wanted
    return failed;
}
