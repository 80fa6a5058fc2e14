// SPDX-License-Identifier: MIT
#include "foundation/Geometry_util/Geometry_util.h"

#include <cassert>
#include <cmath>
#include <limits>

namespace {

// Thrown directly as a const char* (the array decays on throw), so only a handler that catches
// const char* receives the text.
constexpr char msg_too_many_rows[] =
    " meanwhile multiplication_matrixes_rowx3_by_3x3() does not handle with row number more then "
    "4 ";

// x*x + y*y + z*z, summed left to right.
double squared_length(const double* v) { return v[0] * v[0] + v[1] * v[1] + v[2] * v[2]; }

}  // namespace

namespace Geometry_util {

// Each component reads only its own index before writing it, so out may be the same array as a or
// b.
void substract_coordinates(const double* a, const double* b, double* out) {
    out[0] = a[0] - b[0];
    out[1] = a[1] - b[1];
    out[2] = a[2] - b[2];
}

// out[0] is written before the later components read a[0] and b[0], so out must be a separate
// array. Example: (1,0,0) x (0,1,0) gives (0,0,1).
void vector_product(const double* a, const double* b, double* out) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

double cos_by_vectors(const double* a, const double* b) {
    // One square root of the product of the squared lengths; the tolerance applies to
    // |a|·|b| as a whole, so a short vector against a long one still gives a cosine.
    const double length_product = std::sqrt(squared_length(b) * squared_length(a));
    // Example: two vectors of length 1e-4 give a product of 1e-8, which is below 2^-23 (about
    // 1.19e-7), so 0.0 is returned, the same as for perpendicular vectors.
    if (length_product > epsilon_float()) {
        return (a[0] * b[0] + a[1] * b[1] + a[2] * b[2]) / length_product;
    }
    return 0.0;
}

// Rule of Sarrus on the row-major layout: three diagonal products are added and three
// anti-diagonal products subtracted; the identity gives 1.
double determinant_3x3(const double* m) {
    double det = 0.0;
    det += m[0] * m[4] * m[8];
    det += m[3] * m[7] * m[2];
    det += m[1] * m[5] * m[6];
    det -= m[6] * m[4] * m[2];
    det -= m[3] * m[1] * m[8];
    det -= m[7] * m[5] * m[0];
    return det;
}

double distance(const double* a, const double* b) {
    double d[3];
    substract_coordinates(a, b, d);
    return std::sqrt(squared_length(d));
}

// p1 and p2 are the normals of the planes a-b-c and b-c-d; their cosine gives the size of the
// angle and b1·(b2×b3) its sign. Example: a=(1,0,0), b=(0,0,0), c=(0,0,1), d=(0,1,1) gives
// p1=(0,1,0), p2=(-1,0,0), cosine 0 and triple product 1, so +pi/2.
double diheral_by_four_poins(double* a, double* b, double* c, double* d) {
    double rows[9];  // b1, b2, b3 as the rows of one matrix
    double* b1 = rows;
    double* b2 = rows + 3;
    double* b3 = rows + 6;
    substract_coordinates(b, a, b1);
    substract_coordinates(c, b, b2);
    substract_coordinates(d, c, b3);

    double p1[3];
    double p2[3];
    vector_product(b1, b2, p1);
    vector_product(b2, b3, p2);

    const double x = cos_by_vectors(p1, p2);
    const double sign = determinant_3x3(rows);  // b1 · (b2 × b3)

    // Cosines within 2^-23 of +-1 snap to exactly 0 or +pi (never -pi); this also keeps
    // acos away from arguments just beyond +-1.
    if (std::fabs(x - 1.0) < epsilon_float()) {
        return 0.0;
    }
    if (std::fabs(x + 1.0) < epsilon_float()) {
        return Pythagorean_Number();
    }
    // A zero triple product, with all four points in one plane, takes the positive branch.
    return sign >= 0.0 ? std::acos(x) : -std::acos(x);
}

double epsilon_float() { return static_cast<double>(std::numeric_limits<float>::epsilon()); }

double Pythagorean_Number() {
    constexpr double value = 3.141592653589793;
    return value;
}

const double identity_matrix[9] = {1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0};

// The rows of R_x(a) times the columns of R_z(b), multiplied out. With b = 0 the result is R_x(a)
// alone, and with a = 0 it is R_z(b).
void make_rotation_matrix_X_Z(double a, double b, double* out) {
    const double sa = std::sin(a);
    const double ca = std::cos(a);
    const double sb = std::sin(b);
    const double cb = std::cos(b);
    out[0] = cb;
    out[1] = -sb;
    out[2] = 0.0;
    out[3] = ca * sb;
    out[4] = ca * cb;
    out[5] = -sa;
    out[6] = sa * sb;
    out[7] = sa * cb;
    out[8] = ca;
}

void make_rotation_matrix_X_Z_X(double a, double b, double c, double* out) {
    const double sa = std::sin(a);
    const double ca = std::cos(a);
    const double sb = std::sin(b);
    const double cb = std::cos(b);
    const double sc = std::sin(c);
    const double cc = std::cos(c);
    out[0] = cb;
    out[1] = -sb * cc;
    out[2] = sb * sc;
    out[3] = ca * sb;
    out[4] = ca * cb * cc - sa * sc;
    out[5] = -ca * cb * sc - sa * cc;
    out[6] = sa * sb;
    out[7] = ca * sc + sa * cb * cc;
    out[8] = ca * cc - sa * cb * sc;
}

// With a = b = c = 0 every sine is 0 and every cosine 1, so out is the identity matrix.
void make_rotation_matrix_by_euler_angles(double a, double b, double c, double* out) {
    const double sa = std::sin(a);
    const double ca = std::cos(a);
    const double sb = std::sin(b);
    const double cb = std::cos(b);
    const double sc = std::sin(c);
    const double cc = std::cos(c);
    out[0] = cb * ca - sb * cc * sa;
    out[1] = cb * cc * sa + sb * ca;
    out[2] = sc * sa;
    out[3] = -cb * sa - sb * cc * ca;
    out[4] = cb * cc * ca - sb * sa;
    out[5] = sc * ca;
    out[6] = sb * sc;
    out[7] = -cb * sc;
    out[8] = cc;
}

void multiplication_matrixes_3x3_by_3x3(const double* A, const double* B, double* out) {
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            // Entry (i, j) is row i of A (A[3i..3i+2]) dotted with column j of B (B[j], B[3+j],
            // B[6+j]).
            out[3 * i + j] = A[3 * i] * B[j] + A[3 * i + 1] * B[3 + j] + A[3 * i + 2] * B[6 + j];
        }
    }
}

void multiplication_matrixes_3x3_by_trasposed_3x3(const double* A, const double* B, double* out) {
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            // The transpose is read in place: column j of B^T is row j of B, so both factors are
            // walked along their rows.
            out[3 * i + j] =
                A[3 * i] * B[3 * j] + A[3 * i + 1] * B[3 * j + 1] + A[3 * i + 2] * B[3 * j + 2];
        }
    }
}

void multiplication_row_by_3x3(const double* v, const double* M, double* out) {
    for (int j = 0; j < 3; ++j) {
        out[j] = v[0] * M[j] + v[1] * M[3 + j] + v[2] * M[6 + j];
    }
}

void multiplication_rowx3_by_3x3(const double* v, const double* M, double* out) {
    multiplication_row_by_3x3(v, M, out);
}

void multiplication_row_by_3x3_by_transposed(const double* v, const double* M, double* out) {
    for (int j = 0; j < 3; ++j) {
        // Component j is v dotted with row j of M, which is column j of M^T.
        out[j] = v[0] * M[3 * j] + v[1] * M[3 * j + 1] + v[2] * M[3 * j + 2];
    }
}

void multiplication_matrixes_rowx3_by_3x3(int rows, const double* A, const double* M, double* out) {
    if (rows < 1 || rows > 4) {
        throw msg_too_many_rows;
    }
    // Row r of the block starts at offset 3r in both A and out, so the rows are packed with no
    // padding.
    for (int r = 0; r < rows; ++r) {
        multiplication_row_by_3x3(A + 3 * r, M, out + 3 * r);
    }
}

void normalize_vector(double& x, double& y, double& z) {
    const double length = std::sqrt(x * x + y * y + z * z);
    assert(length > epsilon_float());
    const double inverse = 1.0 / length;
    x *= inverse;
    y *= inverse;
    z *= inverse;
}

double solve_sin_cos_indeterminacy(double sin_val, double cos_val) {
    // clang-format off
    assert(fabs( sin_val*sin_val + cos_val*cos_val - 1) < Geometry_util::epsilon_float());
    // clang-format on
    const double t = std::acos(std::fabs(cos_val));
    // A sine of -0.0 compares equal to 0 and so counts as not negative.
    if (sin_val >= 0.0) {
        // t = acos(|cos|) lies in [0, pi/2], and the two signs pick the quadrant. Example: sin
        // -0.5 and cos about -0.866 give t = pi/6, which the second branch turns into pi/6 - pi =
        // -5pi/6.
        return cos_val >= 0.0 ? t : Pythagorean_Number() - t;
    }
    return cos_val < 0.0 ? t - Pythagorean_Number() : -t;
}

}  // namespace Geometry_util

double Pythagorean_Number() {
    // This repeats the literal of the namespace version, so both definitions must change together
    // for them to stay equal.
    constexpr double value = 3.141592653589793;
    return value;
}
