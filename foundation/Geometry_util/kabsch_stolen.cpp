// SPDX-License-Identifier: MIT
// Kabsch, W. (1976) A solution for the best rotation to relate two sets of vectors.
// Acta Cryst. A32, 922-923; the rotation is built from the eigen system of R^T R.
#include "foundation/Geometry_util/kabsch_stolen.h"

#include <cmath>
#include <initializer_list>
#include <iostream>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "foundation/Geometry_util/EigenSystem3D.h"
#include "foundation/Geometry_util/Geometry_util.h"

namespace {

constexpr char msg_unable_to_diagonalize[] = "kabsch:: Unable to diagonalize matrix";
constexpr char msg_colinear_molecules[] =
    "Zero eigen values in kabsch: Colinear molecules "
    "are not currently allowed.";

// Eigenvalues of R^T R below this (signed) count as zero.
constexpr double zero_eigen_value = 1e-10;

// Copy of v scaled to unit length by multiplying each component by 1/|v|.
void unit_copy(const double* v, double* out) {
    const double scale = 1.0 / std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    for (int i = 0; i < 3; ++i) {
        out[i] = v[i] * scale;
    }
}

// v rounded to single precision. The compiler must not fold the double-float-double round
// trip away (GCC 12's basic-block vectoriser at -O3 drops a plain cast for some points of the
// rotation loop), so the float passes through an empty instruction that takes and gives it
// in a floating-point register; elsewhere it passes through a volatile object, which every
// compiler must store as 4 bytes and load back as written.
double round_to_float(double v) {
    float rounded = static_cast<float>(v);
#if defined(__GNUC__) && defined(__SSE2__)
    __asm__("" : "+x"(rounded));
#elif defined(__GNUC__) && defined(__aarch64__)
    __asm__("" : "+w"(rounded));
#else
    volatile float stored = rounded;
    rounded = stored;
#endif
    return static_cast<double>(rounded);
}

// R[i][j] = sum_n (x_n[i] w_n) y_n[j], each sum taken in point order, into r (zeros). With
// SSE2 the columns 0 and 1 of a row are summed side by side, each with the same operations.
void correlate(const double* first, const double* second, const double* weights, int count,
               double (*r)[3]) {
#if defined(__SSE2__)
    __m128d r01[3] = {_mm_setzero_pd(), _mm_setzero_pd(), _mm_setzero_pd()};
    double r2[3] = {0.0, 0.0, 0.0};
    for (int n = 0; n < count; ++n) {
        const double* x = first + 3 * n;
        const double* y = second + 3 * n;
        const __m128d y01 = _mm_loadu_pd(y);
        for (int i = 0; i < 3; ++i) {
            const double xw = x[i] * weights[n];
            r01[i] = _mm_add_pd(r01[i], _mm_mul_pd(_mm_set1_pd(xw), y01));
            r2[i] += xw * y[2];
        }
    }
    for (int i = 0; i < 3; ++i) {
        _mm_storeu_pd(r[i], r01[i]);
        r[i][2] = r2[i];
    }
#else
    for (int n = 0; n < count; ++n) {
        const double* x = first + 3 * n;
        const double* y = second + 3 * n;
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                r[i][j] += x[i] * weights[n] * y[j];
            }
        }
    }
#endif
}

// Replaces every point y of second by U y, each coordinate rounded to single precision. With
// SSE2 the coordinates 0 and 1 are computed side by side, each with the same operations.
void rotate_rounded(const double (*u)[3], double* second, int count) {
#if defined(__SSE2__)
    // lanes: row 0 low, row 1 high
    const __m128d u0 = _mm_set_pd(u[1][0], u[0][0]);
    const __m128d u1 = _mm_set_pd(u[1][1], u[0][1]);
    const __m128d u2 = _mm_set_pd(u[1][2], u[0][2]);
    for (int n = 0; n < count; ++n) {
        double* y = second + 3 * n;
        const __m128d sum01 = _mm_add_pd(
            _mm_add_pd(_mm_mul_pd(u0, _mm_set1_pd(y[0])), _mm_mul_pd(u1, _mm_set1_pd(y[1]))),
            _mm_mul_pd(u2, _mm_set1_pd(y[2])));
        const double rotated2 = round_to_float(u[2][0] * y[0] + u[2][1] * y[1] + u[2][2] * y[2]);
        __m128 rounded01 = _mm_cvtpd_ps(sum01);
        __asm__("" : "+x"(rounded01));  // the floats themselves, as round_to_float keeps them
        _mm_storeu_pd(y, _mm_cvtps_pd(rounded01));
        y[2] = rotated2;
    }
#else
    for (int n = 0; n < count; ++n) {
        double* y = second + 3 * n;
        double rotated[3];
        for (int i = 0; i < 3; ++i) {
            rotated[i] = round_to_float(u[i][0] * y[0] + u[i][1] * y[1] + u[i][2] * y[2]);
        }
        for (int i = 0; i < 3; ++i) {
            y[i] = rotated[i];
        }
    }
#endif
}

// The fit itself. Fixed_count > 0 states the point count at compile time (then equal to
// count), which lets the compiler unroll the point loops; the arithmetic is the same.
template <int Fixed_count>
void fit(double* first, double* second, double* weights, int count, bool& failed) {
    if (Fixed_count > 0) {
        count = Fixed_count;
    }
    // Correlation matrix R[i][j] = sum_n (x_n[i] w_n) y_n[j].
    double r[3][3] = {};
    correlate(first, second, weights, count, r);

    double rtr[3][3] = {};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            for (int k = 0; k < 3; ++k) {
                rtr[i][j] += r[k][i] * r[k][j];
            }
        }
    }

    double mu[3];
    double v[3][3];
    if (!EigenSystem3D(rtr, v, mu)) {
        std::cout << msg_unable_to_diagonalize << std::endl;
        failed = true;
        return;
    }

    int zero_count = 0;
    for (int i = 0; i < 3; ++i) {
        if (mu[i] < zero_eigen_value) {
            ++zero_count;
        }
    }
    if (zero_count >= 2) {
        std::cout << msg_colinear_molecules << std::endl;
        failed = true;
        return;
    }

    // Roles by eigenvalue magnitude; on ties the lower index keeps the role.
    int lo = 0;
    int hi = 0;
    for (int i = 1; i < 3; ++i) {
        if (std::fabs(mu[lo]) > std::fabs(mu[i])) {
            lo = i;
        }
        if (std::fabs(mu[i]) > std::fabs(mu[hi])) {
            hi = i;
        }
    }
    // Three equal magnitudes (or not-a-number eigenvalues) leave lo == hi; the roles must
    // be three distinct indices, so lo then takes the index left over.
    if (lo == hi) {
        lo = (hi + 2) % 3;
    }
    int mid = (hi + 1) % 3;
    if (mid == lo) {
        mid = (hi + 2) % 3;
    }

    // a[k] is eigenvector k (column k of v); a[lo] becomes a[hi] x a[mid], right-handed.
    double a[3][3];
    for (int k = 0; k < 3; ++k) {
        for (int j = 0; j < 3; ++j) {
            a[k][j] = v[j][k];
        }
    }
    Geometry_util::vector_product(a[hi], a[mid], a[lo]);

    // b = R a / sqrt(mu) for the two largest; the smallest eigenvalue is never used, so a
    // planar set (one zero eigenvalue) is harmless.
    double b[3][3] = {};
    for (const int role : {hi, mid}) {
        const double s = 1.0 / std::sqrt(mu[role]);
        for (int j = 0; j < 3; ++j) {
            double sum = 0.0;
            for (int k = 0; k < 3; ++k) {
                sum += a[role][k] * r[j][k] * s;
            }
            b[role][j] = sum;
        }
    }
    // The third vector of both triples is a cross product, so U is a proper rotation and
    // a mirror-image fit is never produced.
    double b_hi_unit[3];
    double b_mid_unit[3];
    unit_copy(b[hi], b_hi_unit);
    unit_copy(b[mid], b_mid_unit);
    Geometry_util::vector_product(b_hi_unit, b_mid_unit, b[lo]);

    double u[3][3];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            double sum = 0.0;
            for (int k = 0; k < 3; ++k) {
                sum += b[k][i] * a[k][j];
            }
            u[i][j] = sum;
        }
    }

    rotate_rounded(u, second, count);
    failed = false;
}

}  // namespace

void kabsch_stolen(double* first, double* second, double* weights, int count, bool& failed) {
    constexpr int window_points = 15;  // a five-residue window: N, CA, C of each
    if (count == window_points) {
        fit<window_points>(first, second, weights, count, failed);
    } else {
        fit<0>(first, second, weights, count, failed);
    }
}

double rmsd(double* first, double* second, double* /*weights*/, int count) {
    // kept: unweighted, divided by the number of points.
    double sum = 0.0;
    for (int i = 0; i < 3 * count; ++i) {
        const double d = first[i] - second[i];
        sum += d * d;
    }
    return std::sqrt(sum / static_cast<double>(count));
}
