// SPDX-License-Identifier: MIT
#include "foundation/Geometry_util/Geometry_util.h"

#include <cmath>
#include <limits>

namespace {

// x*x + y*y + z*z, summed left to right.
double squared_length(const double* v) { return v[0] * v[0] + v[1] * v[1] + v[2] * v[2]; }

}  // namespace

namespace Geometry_util {

void substract_coordinates(const double* a, const double* b, double* out) {
    out[0] = a[0] - b[0];
    out[1] = a[1] - b[1];
    out[2] = a[2] - b[2];
}

void vector_product(const double* a, const double* b, double* out) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

double cos_by_vectors(const double* a, const double* b) {
    // One square root of the product of the squared lengths; the tolerance applies to
    // |a|·|b| as a whole, so a short vector against a long one still gives a cosine.
    const double length_product = std::sqrt(squared_length(b) * squared_length(a));
    if (length_product > epsilon_float()) {
        return (a[0] * b[0] + a[1] * b[1] + a[2] * b[2]) / length_product;
    }
    return 0.0;
}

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
    return sign >= 0.0 ? std::acos(x) : -std::acos(x);
}

double epsilon_float() { return static_cast<double>(std::numeric_limits<float>::epsilon()); }

double Pythagorean_Number() {
    constexpr double value = 3.141592653589793;
    return value;
}

}  // namespace Geometry_util

double Pythagorean_Number() {
    constexpr double value = 3.141592653589793;
    return value;
}
