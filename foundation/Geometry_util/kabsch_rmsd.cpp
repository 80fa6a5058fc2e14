// SPDX-License-Identifier: MIT
#include "foundation/Geometry_util/kabsch_rmsd.h"

#include "foundation/Geometry_util/centroid.h"
#include "foundation/Geometry_util/kabsch_stolen.h"

double kabsch_rmsd(double* first, double* second, double* weights, int count, bool& failed) {
    // kept: whole residues only; with count not a multiple of 3 the last points stay put.
    centroid(first, count / 3);
    centroid(second, count / 3);
    kabsch_stolen(first, second, weights, count, failed);
    if (failed) {
        return -1.0;
    }
    return rmsd(first, second, weights, count);
}

double kabsch_rmsd_flexible_centroid(double* first, double* second, double* weights, int count,
                                     bool& failed) {
    centroid_no_idiotic(first, count);
    centroid_no_idiotic(second, count);
    kabsch_stolen(first, second, weights, count, failed);
    if (failed) {
        return -1.0;
    }
    return rmsd(first, second, weights, count);
}
