// SPDX-License-Identifier: MIT
// The rotation is the unit quaternion of the largest eigenvalue of a symmetric 4×4 matrix
// built from the correlation of the centred sets: Horn, B. K. P. (1987) Closed-form solution
// of absolute orientation using unit quaternions. J. Opt. Soc. Am. A 4, 629-642. The eigen
// system is found by cyclic Jacobi rotations, which converge for any symmetric matrix.
#include "alignment/superpose_points.h"

#include <cassert>
#include <cmath>

namespace {

// An upper bound on sweeps. The test at the top of each sweep ends the loop as soon as little is
// left off the diagonal.
constexpr int jacobi_sweeps = 64;

// Eigenvalues of the symmetric a (destroyed) into values, eigenvectors into the columns of v.
void jacobi_eigen_4(double (*a)[4], double (*v)[4], double* values) {
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            // v starts as the identity and collects every rotation, so its columns end as the
            // eigenvectors.
            v[i][j] = i == j ? 1.0 : 0.0;
        }
    }
    // The squared Frobenius norm is computed once: the rotations keep it, so it stays the scale of
    // the convergence test.
    double total = 0.0;
    for (int p = 0; p < 4; ++p) {
        for (int q = 0; q < 4; ++q) {
            total += a[p][q] * a[p][q];
        }
    }
    for (int sweep = 0; sweep < jacobi_sweeps; ++sweep) {
        double off = 0.0;
        for (int p = 0; p < 4; ++p) {
            for (int q = p + 1; q < 4; ++q) {
                off += a[p][q] * a[p][q];
            }
        }
        // Off the diagonal, what is left is below the rounding of the matrix's entries.
        if (off <= total * 1e-32) {
            break;
        }
        for (int p = 0; p < 4; ++p) {
            for (int q = p + 1; q < 4; ++q) {
                // A zero entry needs no rotation; skipping it also avoids dividing by zero in
                // theta.
                if (a[p][q] == 0.0) {
                    continue;
                }
                // theta is cot 2φ, and t = tan φ is the smaller root of t² + 2θt − 1 = 0, so |t| ≤
                // 1. Example: equal diagonal entries give theta 0, t 1 and c = s = 1/√2, a 45°
                // rotation.
                const double theta = (a[q][q] - a[p][p]) / (2.0 * a[p][q]);
                const double t = (theta >= 0.0 ? 1.0 : -1.0) /
                                 (std::fabs(theta) + std::sqrt(theta * theta + 1.0));
                const double c = 1.0 / std::sqrt(t * t + 1.0);
                const double s = t * c;
                // Columns and then rows are rotated, giving A ← JᵀAJ and zeroing a[p][q]. Later
                // rotations can make it nonzero again, hence the repeated sweeps.
                for (int k = 0; k < 4; ++k) {
                    const double akp = a[k][p];
                    const double akq = a[k][q];
                    a[k][p] = c * akp - s * akq;
                    a[k][q] = s * akp + c * akq;
                }
                for (int k = 0; k < 4; ++k) {
                    const double apk = a[p][k];
                    const double aqk = a[q][k];
                    a[p][k] = c * apk - s * aqk;
                    a[q][k] = s * apk + c * aqk;
                }
                // Applies the same rotation to v (v ← vJ), so the eigenvectors match the diagonal.
                for (int k = 0; k < 4; ++k) {
                    const double vkp = v[k][p];
                    const double vkq = v[k][q];
                    v[k][p] = c * vkp - s * vkq;
                    v[k][q] = s * vkp + c * vkq;
                }
            }
        }
    }
    for (int i = 0; i < 4; ++i) {
        // The eigenvalues are in no particular order; the caller picks the largest.
        values[i] = a[i][i];
    }
}

}  // namespace

Rigid_transform superpose_points(const double* fixed, const double* moving, int count) {
    // fixed and moving each hold count points as consecutive x, y, z triples, and the n-th points
    // correspond.
    assert(count >= 1 && "alignment/superpose_points.cpp: superpose_points: no point");
    double centre_fixed[3] = {0.0, 0.0, 0.0};
    double centre_moving[3] = {0.0, 0.0, 0.0};
    for (int n = 0; n < count; ++n) {
        for (int k = 0; k < 3; ++k) {
            centre_fixed[k] += fixed[3 * n + k];
            centre_moving[k] += moving[3 * n + k];
        }
    }
    for (int k = 0; k < 3; ++k) {
        // Both sets are centred so that the rotation can be solved apart from the translation.
        centre_fixed[k] /= count;
        centre_moving[k] /= count;
    }
    // s[a][b]: sum over points of moving's coordinate a times fixed's coordinate b, centred.
    double s[3][3] = {{0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}};
    for (int n = 0; n < count; ++n) {
        for (int a = 0; a < 3; ++a) {
            const double m = moving[3 * n + a] - centre_moving[a];
            for (int b = 0; b < 3; ++b) {
                s[a][b] += m * (fixed[3 * n + b] - centre_fixed[b]);
            }
        }
    }
    // A symmetric matrix whose trace is zero. The unit eigenvector of its largest eigenvalue is
    // the quaternion of the rotation that best maps moving onto fixed. Example: for identical sets
    // it is (1, 0, 0, 0), the identity.
    double n4[4][4] = {
        {s[0][0] + s[1][1] + s[2][2], s[1][2] - s[2][1], s[2][0] - s[0][2], s[0][1] - s[1][0]},
        {s[1][2] - s[2][1], s[0][0] - s[1][1] - s[2][2], s[0][1] + s[1][0], s[2][0] + s[0][2]},
        {s[2][0] - s[0][2], s[0][1] + s[1][0], -s[0][0] + s[1][1] - s[2][2], s[1][2] + s[2][1]},
        {s[0][1] - s[1][0], s[2][0] + s[0][2], s[1][2] + s[2][1], -s[0][0] - s[1][1] + s[2][2]},
    };
    double vectors[4][4];
    double values[4];
    jacobi_eigen_4(n4, vectors, values);
    int best = 0;
    // Ties keep the lower index.
    for (int i = 1; i < 4; ++i) {
        if (values[i] > values[best]) {
            best = i;
        }
    }
    double q[4];
    double norm = 0.0;
    for (int i = 0; i < 4; ++i) {
        q[i] = vectors[i][best];
        norm += q[i] * q[i];
    }
    // Normalised again so rounding from the sweeps cannot scale the rotation; q and −q give the
    // same matrix, so the eigenvector's sign does not matter.
    norm = std::sqrt(norm);
    for (double& component : q) {
        component /= norm;
    }
    Rigid_transform transform;
    double(*r)[3] = transform.rotation;
    // The standard matrix of the unit quaternion q[0] + q[1]i + q[2]j + q[3]k.
    r[0][0] = q[0] * q[0] + q[1] * q[1] - q[2] * q[2] - q[3] * q[3];
    r[0][1] = 2.0 * (q[1] * q[2] - q[0] * q[3]);
    r[0][2] = 2.0 * (q[1] * q[3] + q[0] * q[2]);
    r[1][0] = 2.0 * (q[1] * q[2] + q[0] * q[3]);
    r[1][1] = q[0] * q[0] - q[1] * q[1] + q[2] * q[2] - q[3] * q[3];
    r[1][2] = 2.0 * (q[2] * q[3] - q[0] * q[1]);
    r[2][0] = 2.0 * (q[1] * q[3] - q[0] * q[2]);
    r[2][1] = 2.0 * (q[2] * q[3] + q[0] * q[1]);
    r[2][2] = q[0] * q[0] - q[1] * q[1] - q[2] * q[2] + q[3] * q[3];
    for (int a = 0; a < 3; ++a) {
        // Chosen so that R × centre_moving + translation = centre_fixed: the moving set's centroid
        // lands on the fixed set's.
        transform.translation[a] = centre_fixed[a] - r[a][0] * centre_moving[0] -
                                   r[a][1] * centre_moving[1] - r[a][2] * centre_moving[2];
    }
    return transform;
}

void transform_point(const Rigid_transform& transform, const double* in, double* out) {
    // Copied first so that in and out may be the same array.
    const double x = in[0];
    const double y = in[1];
    const double z = in[2];
    for (int a = 0; a < 3; ++a) {
        out[a] = transform.rotation[a][0] * x + transform.rotation[a][1] * y +
                 transform.rotation[a][2] * z + transform.translation[a];
    }
}
