// SPDX-License-Identifier: MIT
#include "foundation/Geometry_util/EigenSystem3D.h"

#include <cmath>
#include <complex>

namespace {

// Off-diagonal elements below this count as zero; a column shorter than this is not normalised.
constexpr double tolerance = 1e-7;

constexpr double cube_root_of_2 = 1.2599210498948732;
constexpr double cube_root_of_4 = 1.5874010519681994;
constexpr double square_root_of_3 = 1.7320508075688772;

bool is_small(double value) { return std::fabs(value) < tolerance; }

// Scales the columns of V to unit length in the order 0, 1, 2; false at the first column
// that is too short.
bool normalise_columns(double (*V)[3]) {
    for (int k = 0; k < 3; ++k) {
        const double length = std::sqrt(V[0][k] * V[0][k] + V[1][k] * V[1][k] + V[2][k] * V[2][k]);
        if (length < tolerance) {
            return false;
        }
        const double scale = 1.0 / length;
        for (int i = 0; i < 3; ++i) {
            V[i][k] *= scale;
        }
    }
    return true;
}

void set_column(double (*V)[3], int k, double x, double y, double z) {
    V[0][k] = x;
    V[1][k] = y;
    V[2][k] = z;
}

}  // namespace

void EigenValues3D(double (*A)[3], double* e) {
    const double a00 = A[0][0];
    const double a01 = A[0][1];
    const double a02 = A[0][2];
    const double a11 = A[1][1];
    const double a12 = A[1][2];
    const double a22 = A[2][2];

    // Characteristic cubic: trace, determinant and the sum of the principal 2x2 minors,
    // every sum and product evaluated left to right in this order.
    const double trace = a00 + a11 + a22;
    const double det = -a02 * a02 * a11 + 2 * a01 * a02 * a12 - a00 * a12 * a12 - a01 * a01 * a22 +
                       a00 * a11 * a22;
    const double minors = -a01 * a01 - a02 * a02 + a00 * a11 - a12 * a12 + a00 * a22 + a11 * a22;

    // Cardano's solution in complex arithmetic, reduced to real parts at the end.
    using Complex = std::complex<double>;
    const Complex p(3 * minors - trace * trace, 0.0);
    const Complex q(27 * det - 9 * minors * trace + 2 * trace * trace * trace, 0.0);
    const Complex s = std::sqrt(q * q + 4.0 * p * p * p);
    const Complex c = std::pow(q + s, 1.0 / 3.0);
    const Complex plus_i_r3(1.0, square_root_of_3);
    const Complex minus_i_r3(1.0, -square_root_of_3);

    e[0] = (trace / 3 - (cube_root_of_2 * p) / (3.0 * c) + c / (3 * cube_root_of_2)).real();
    e[1] = (trace / 3 + (plus_i_r3 * p) / (3 * cube_root_of_4 * c) -
            (minus_i_r3 * c) / (6 * cube_root_of_2))
               .real();
    e[2] = (trace / 3 + (minus_i_r3 * p) / (3 * cube_root_of_4 * c) -
            (plus_i_r3 * c) / (6 * cube_root_of_2))
               .real();
}

bool EigenSystem3D(double (*A)[3], double (*V)[3], double* e) {
    const double a00 = A[0][0];
    const double a01 = A[0][1];
    const double a02 = A[0][2];
    const double a11 = A[1][1];
    const double a12 = A[1][2];
    const double a22 = A[2][2];

    if (is_small(a02) && is_small(a01) && is_small(a12)) {
        e[0] = a00;
        e[1] = a11;
        e[2] = a22;
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                V[i][j] = i == j ? 1.0 : 0.0;
            }
        }
        return true;
    }

    if (is_small(a02) && is_small(a12)) {
        // Only a01 couples: solve the upper-left 2x2 block exactly.
        const double g = std::sqrt((a00 * a00 + 4 * a01 * a01 - 2 * a00 * a11) + a11 * a11);
        e[0] = (a00 + a11 - g) / 2;
        e[1] = (a00 + a11 + g) / 2;
        e[2] = a22;
        set_column(V, 0, -(g + (a11 - a00)) / (2 * a01), 1.0, 0.0);
        set_column(V, 1, -(a11 - a00 - g) / (2 * a01), 1.0, 0.0);
        set_column(V, 2, 0.0, 0.0, 1.0);
    } else if (is_small(a02) && is_small(a01)) {
        // Only a12 couples: solve the lower-right 2x2 block exactly.
        const double g = std::sqrt((a11 * a11 + 4 * a12 * a12 - 2 * a11 * a22) + a22 * a22);
        e[0] = a00;
        e[1] = (a11 + a22 - g) / 2;
        e[2] = (a11 + a22 + g) / 2;
        set_column(V, 0, 1.0, 0.0, 0.0);
        set_column(V, 1, 0.0, -(g + (a22 - a11)) / (2 * a12), 1.0);
        set_column(V, 2, 0.0, -(a22 - a11 - g) / (2 * a12), 1.0);
    } else if (is_small(a01) && is_small(a12)) {
        // Only a02 couples: solve the outer 2x2 block exactly. The row solve below would
        // divide zero by zero for the eigenvalue a11 and give a column of NaN.
        const double g = std::sqrt((a00 * a00 + 4 * a02 * a02 - 2 * a00 * a22) + a22 * a22);
        e[0] = (a00 + a22 - g) / 2;
        e[1] = a11;
        e[2] = (a00 + a22 + g) / 2;
        set_column(V, 0, -(g + (a22 - a00)) / (2 * a02), 0.0, 1.0);
        set_column(V, 1, 0.0, 1.0, 0.0);
        set_column(V, 2, -(a22 - a00 - g) / (2 * a02), 0.0, 1.0);
    } else if (is_small(a02)) {
        // Rows 2 and 3 of (A - lambda I) v = 0 with v[2] = 1, using a01, a12 != 0.
        EigenValues3D(A, e);
        for (int k = 0; k < 3; ++k) {
            const double lambda = e[k];
            set_column(V, k, (a22 - lambda) * (a11 - lambda) / (a12 * a01) - a12 / a01,
                       -(a22 - lambda) / a12, 1.0);
        }
    } else {
        // Rows 2 and 3 of (A - lambda I) v = 0 with v[2] = 1, using a02 != 0.
        EigenValues3D(A, e);
        for (int k = 0; k < 3; ++k) {
            const double lambda = e[k];
            const double n = a12 * a02 - (a22 - lambda) * a01;
            const double m = (a11 - lambda) * a02 - a01 * a12;
            set_column(V, k, n * a12 / (m * a02) - (a22 - lambda) / a02, -n / m, 1.0);
        }
    }
    return normalise_columns(V);
}
