// SPDX-License-Identifier: MIT
// Rotation matrices, matrix and vector products, normalisation and the sine/cosine solver.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>

#include "foundation/Geometry_util/Geometry_util.h"

namespace {

constexpr double pi = 3.141592653589793;
constexpr double matrix_tolerance = 1e-12;

// R_x(t) and R_z(t), row-major.
void rotation_x(double t, double* m) {
    // Matrices are row-major: row i is elements 3i to 3i+2. R_x leaves the x axis fixed.
    const double r[9] = {1, 0, 0, 0, std::cos(t), -std::sin(t), 0, std::sin(t), std::cos(t)};
    std::memcpy(m, r, sizeof r);
}
void rotation_z(double t, double* m) {
    const double r[9] = {std::cos(t), -std::sin(t), 0, std::sin(t), std::cos(t), 0, 0, 0, 1};
    std::memcpy(m, r, sizeof r);
}

// A tolerance of 0.0 demands exact equality.
void expect_matrix_near(const double* actual, const double* expected, double tolerance) {
    for (int i = 0; i < 9; ++i) {
        EXPECT_NEAR(actual[i], expected[i], tolerance) << "element " << i;
    }
}

// M·M^T = I and det M = +1.
void expect_proper_rotation(const double* m) {
    // M times M transposed must be the identity for an orthogonal matrix. A determinant of +1
    // rather than -1 rules out reflections.
    double product[9];
    Geometry_util::multiplication_matrixes_3x3_by_trasposed_3x3(m, m, product);
    expect_matrix_near(product, Geometry_util::identity_matrix, matrix_tolerance);
    EXPECT_NEAR(Geometry_util::determinant_3x3(m), 1.0, matrix_tolerance);
}

// Zero angles must give exactly the identity. A tolerance of 0 works because cos 0 is 1 and sin 0
// is 0 exactly.
TEST(GeometryUtil, RotationMatricesOfZeroAnglesAreIdentity) {
    double m[9];
    Geometry_util::make_rotation_matrix_X_Z(0.0, 0.0, m);
    expect_matrix_near(m, Geometry_util::identity_matrix, 0.0);
    Geometry_util::make_rotation_matrix_X_Z_X(0.0, 0.0, 0.0, m);
    expect_matrix_near(m, Geometry_util::identity_matrix, 0.0);
    Geometry_util::make_rotation_matrix_by_euler_angles(0.0, 0.0, 0.0, m);
    expect_matrix_near(m, Geometry_util::identity_matrix, 0.0);
}

TEST(GeometryUtil, RotationMatrixXZOfQuarterTurnIsRotationAboutX) {
    double m[9];
    Geometry_util::make_rotation_matrix_X_Z(pi / 2, 0.0, m);
    const double expected[9] = {1, 0, 0, 0, 0, -1, 0, 1, 0};
    // pi is rounded, so cos(pi/2) is about 6.1e-17, not 0. That is why the tolerance is 1e-16.
    expect_matrix_near(m, expected, 1e-16);  // up to the rounding of cos(pi/2)
}

TEST(GeometryUtil, RotationMatricesAreProductsOfAxisRotations) {
    // The seed is fixed, so the same 50 angle triples come up on every run.
    std::mt19937 random(20261216);
    std::uniform_real_distribution<double> angle(-pi, pi);
    for (int trial = 0; trial < 50; ++trial) {
        const double a = angle(random), b = angle(random), c = angle(random);
        SCOPED_TRACE(testing::Message() << a << " " << b << " " << c);
        double rx_a[9], rz_b[9], rx_c[9], rz_ma[9], rx_mc[9], rz_mb[9], t[9], expected[9], m[9];
        rotation_x(a, rx_a);
        rotation_z(b, rz_b);
        rotation_x(c, rx_c);

        // make_rotation_matrix_X_Z(a, b) must equal R_x(a) times R_z(b).
        Geometry_util::make_rotation_matrix_X_Z(a, b, m);
        Geometry_util::multiplication_matrixes_3x3_by_3x3(rx_a, rz_b, expected);
        expect_matrix_near(m, expected, matrix_tolerance);
        expect_proper_rotation(m);

        // make_rotation_matrix_X_Z_X extends that product with R_x(c) on the right.
        Geometry_util::make_rotation_matrix_X_Z_X(a, b, c, m);
        Geometry_util::multiplication_matrixes_3x3_by_3x3(expected, rx_c, t);
        expect_matrix_near(m, t, matrix_tolerance);
        expect_proper_rotation(m);

        // R_z(-a)·R_x(-c)·R_z(-b)
        rotation_z(-a, rz_ma);
        rotation_x(-c, rx_mc);
        rotation_z(-b, rz_mb);
        Geometry_util::multiplication_matrixes_3x3_by_3x3(rz_ma, rx_mc, t);
        Geometry_util::multiplication_matrixes_3x3_by_3x3(t, rz_mb, expected);
        // The Euler matrix is R_z(-a) times R_x(-c) times R_z(-b). Its middle factor takes the
        // third argument and its last factor takes the second.
        Geometry_util::make_rotation_matrix_by_euler_angles(a, b, c, m);
        expect_matrix_near(m, expected, matrix_tolerance);
        expect_proper_rotation(m);
    }
    double m[9], expected[9];
    // With b = c = 0, only R_z(-0.7) remains. This checks the Euler matrix without relying on the
    // random products.
    Geometry_util::make_rotation_matrix_by_euler_angles(0.7, 0.0, 0.0, m);
    rotation_z(-0.7, expected);
    expect_matrix_near(m, expected, matrix_tolerance);
}

TEST(GeometryUtil, ProductsOfRowsAndMatrices) {
    const double M[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    const double B[9] = {2, 0, 1, -1, 3, 0, 0, 1, 4};
    const double unit_x[3] = {1, 0, 0};
    double out[3];
    // The row-vector-times-matrix convention means unit_x picks the first row, 1, 2, 3.
    Geometry_util::multiplication_row_by_3x3(unit_x, M, out);  // first row of M
    EXPECT_EQ(out[0], 1.0);
    EXPECT_EQ(out[1], 2.0);
    EXPECT_EQ(out[2], 3.0);
    // This version multiplies by M transposed, so unit_x picks the first column, 1, 4, 7.
    Geometry_util::multiplication_row_by_3x3_by_transposed(unit_x, M, out);  // first column
    EXPECT_EQ(out[0], 1.0);
    EXPECT_EQ(out[1], 4.0);
    EXPECT_EQ(out[2], 7.0);
    const double v[3] = {1, -2, 0.5};
    Geometry_util::multiplication_rowx3_by_3x3(v, M, out);
    // Element 0 is 1*1 + (-2)*4 + 0.5*7 = 1 - 8 + 3.5 = -3.5.
    EXPECT_EQ(out[0], 1 - 8 + 3.5);
    EXPECT_EQ(out[1], 2 - 10 + 4.0);
    EXPECT_EQ(out[2], 3 - 12 + 4.5);

    double product[9];
    Geometry_util::multiplication_matrixes_3x3_by_3x3(M, B, product);
    // Element 0 is row 0 of M dotted with column 0 of B: 1*2 + 2*(-1) + 3*0 = 0.
    const double expected_product[9] = {0, 9, 13, 3, 21, 28, 6, 33, 43};
    expect_matrix_near(product, expected_product, 0.0);
    Geometry_util::multiplication_matrixes_3x3_by_trasposed_3x3(M, B, product);
    // M times B transposed dots rows with rows. Element 0 is 1*2 + 2*0 + 3*1 = 5.
    const double expected_transposed[9] = {5, 5, 14, 14, 11, 29, 23, 17, 44};
    expect_matrix_near(product, expected_transposed, 0.0);
}

TEST(GeometryUtil, BlockOfRowsTimesMatrixHandlesOneToFourRows) {
    const double M[9] = {0.5, -1, 2, 3, 0.25, -4, 1, 1, 1};
    const double A[12] = {1, 2, 3, -1, 0, 2, 0.5, 0.5, -3, 7, -2, 1};
    for (int rows = 1; rows <= 4; ++rows) {
        SCOPED_TRACE(rows);
        double out[12];
        // The sentinel -99 shows that rows past the requested count are never written.
        std::fill(out, out + 12, -99.0);
        Geometry_util::multiplication_matrixes_rowx3_by_3x3(rows, A, M, out);
        for (int r = 0; r < 4; ++r) {
            double row[3] = {-99.0, -99.0, -99.0};
            if (r < rows) {
                // Each row of the block must equal the single-row product, bit for bit.
                Geometry_util::multiplication_row_by_3x3(A + 3 * r, M, row);
            }
            for (int c = 0; c < 3; ++c) {
                EXPECT_EQ(out[3 * r + c], row[c]);  // rows past the block stay untouched
            }
        }
    }
}

TEST(GeometryUtil, BlockOfRowsOutsideOneToFourThrowsAndWritesNothing) {
    const double M[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    const double A[15] = {};
    // Zero, five and a negative count are each expected to throw a C string.
    for (int rows : {0, 5, -1}) {
        SCOPED_TRACE(rows);
        double out[15];
        std::fill(out, out + 15, 42.0);
        try {
            Geometry_util::multiplication_matrixes_rowx3_by_3x3(rows, A, M, out);
            ADD_FAILURE() << "no exception";
        } catch (const char* text) {
            // The thrown text is compared whole, spacing included.
            EXPECT_EQ(std::string(text),
                      " meanwhile multiplication_matrixes_rowx3_by_3x3() does not handle with "
                      "row number more then 4 ");
        }
        // Throwing must leave every output element at 42, so nothing is written before the count
        // is checked.
        for (double value : out) {
            EXPECT_EQ(value, 42.0);
        }
    }
}

TEST(GeometryUtil, SolveSinCosIndeterminacyCoversEveryQuadrant) {
    const struct {
        double sin_val, cos_val, expected;
    } cases[] = {
        {1.0, 0.0, pi / 2},
        {0.0, -1.0, pi},
        {-0.0, -1.0, pi},  // a sine of -0.0 counts as not negative: +pi, never -pi
        {-1.0, 0.0, -pi / 2},
        {-0.6, -0.8, -2.498091544796509},
        {0.6, -0.8, 2.498091544796509},
        {-0.6, 0.8, -0.6435011087932844},
        {0.0, 1.0, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sin_val << " " << c.cos_val);
        EXPECT_NEAR(Geometry_util::solve_sin_cos_indeterminacy(c.sin_val, c.cos_val), c.expected,
                    1e-15);
    }
    // This is a looser check, with a 5e-5 tolerance, against the rounded value -2.4981.
    EXPECT_NEAR(Geometry_util::solve_sin_cos_indeterminacy(-0.6, -0.8), -2.4981, 5e-5);
}

TEST(GeometryUtil, NormalizeVectorScalesToUnitLength) {
    double x = 3.0, y = 0.0, z = 4.0;
    Geometry_util::normalize_vector(x, y, z);
    // The vector (3, 0, 4) has length 5, giving 0.6 and 0.8. EXPECT_DOUBLE_EQ is used because 3/5
    // and 4/5 are inexact in binary.
    EXPECT_DOUBLE_EQ(x, 0.6);
    EXPECT_EQ(y, 0.0);
    EXPECT_DOUBLE_EQ(z, 0.8);
}

TEST(GeometryUtilDeathTest, DegenerateInputsStopAtTheirAssertions) {
    // A vector of length 1e-8 is expected to stop at normalize_vector's assertion.
    double x = 0.0, y = 1e-8, z = 0.0;
    // GCC writes "double&", Clang "double &" in the function name of the assertion line.
    EXPECT_DEATH(Geometry_util::normalize_vector(x, y, z),
                 "void Geometry_util::normalize_vector\\(double ?&, double ?&, double ?&\\)");
    // 0.5² + 0.5² = 0.5, which misses 1 by far more than epsilon_float, so the unit-circle
    // assertion fires.
    EXPECT_DEATH(Geometry_util::solve_sin_cos_indeterminacy(0.5, 0.5),
                 "double Geometry_util::solve_sin_cos_indeterminacy\\(double, double\\).*"
                 "fabs\\( sin_val\\*sin_val \\+ cos_val\\*cos_val - 1\\) < "
                 "Geometry_util::epsilon_float\\(\\)");
    // A NaN sine makes the fabs comparison false, so the same assertion fires. Only "Assertion" is
    // matched.
    EXPECT_DEATH(Geometry_util::solve_sin_cos_indeterminacy(std::nan(""), 1.0), "Assertion");
}

}  // namespace
