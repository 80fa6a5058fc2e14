// SPDX-License-Identifier: MIT
#include "foundation/Geometry_util/EigenSystem3D.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr double eigen_tolerance = 1e-12;

// The array is wrapped in a struct so that cases can hold, copy and pass matrices by value.
struct Matrix {
    double m[3][3];
};

// ok holds EigenSystem3D's return value. Column k of v pairs with eigenvalue e[k].
struct Solution {
    bool ok;
    double e[3];
    double v[3][3];
};

Solution solve(Matrix a) {
    // Value-initialisation zeroes e and v before the solver writes them.
    Solution s{};
    s.ok = EigenSystem3D(a.m, s.v, s.e);
    return s;
}

// |A v_k - e_k v_k| and |v_k| - 1 for column k, A taken as symmetric from its upper triangle.
double residual(const Matrix& a, const Solution& s, int k) {
    double sum = 0.0;
    for (int i = 0; i < 3; ++i) {
        double av = 0.0;
        for (int j = 0; j < 3; ++j) {
            // Elements below the diagonal are taken from their mirror above, the same way the
            // solver is expected to read only the upper triangle.
            const double aij = i <= j ? a.m[i][j] : a.m[j][i];
            av += aij * s.v[j][k];
        }
        const double d = av - s.e[k] * s.v[i][k];
        sum += d * d;
    }
    return std::sqrt(sum);
}
double column_length(const Solution& s, int k) {
    return std::sqrt(s.v[0][k] * s.v[0][k] + s.v[1][k] * s.v[1][k] + s.v[2][k] * s.v[2][k]);
}

// Q diag(1, 2, 4) Q^T with Q a rotation about (1, 2, 3) by 0.7 rad: every off-diagonal
// element is far from zero.
Matrix rotated_diag_1_2_4() {
    // The axis (1,2,3) is normalised by sqrt(14), and q is the axis-angle rotation matrix with t =
    // 1 - cos(0.7).
    const double axis_length = std::sqrt(14.0);
    const double x = 1 / axis_length, y = 2 / axis_length, z = 3 / axis_length;
    const double c = std::cos(0.7), s = std::sin(0.7), t = 1 - c;
    const double q[3][3] = {{t * x * x + c, t * x * y - s * z, t * x * z + s * y},
                            {t * x * y + s * z, t * y * y + c, t * y * z - s * x},
                            {t * x * z - s * y, t * y * z + s * x, t * z * z + c}};
    const double d[3] = {1, 2, 4};
    Matrix a{};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            for (int k = 0; k < 3; ++k) {
                // This computes a = Q diag(1,2,4) Q^T, so the exact eigenvalues are 1, 2 and 4 and
                // the columns of Q are the eigenvectors.
                a.m[i][j] += q[i][k] * d[k] * q[j][k];
            }
        }
    }
    return a;
}

// The diagonal entries 3, 1, 2 are unsorted, so the test can see that the solver keeps diagonal
// order.
const Matrix diagonal = {{{3, 0, 0}, {0, 1, 0}, {0, 0, 2}}};
// The off-diagonal entries of 5e-8 must fall under the solver's zero test. This matrix is expected
// to give exactly the same result as diagonal.
const Matrix near_diagonal = {{{3, 5e-8, -5e-8}, {5e-8, 1, 5e-8}, {-5e-8, 5e-8, 2}}};
// upper_left couples only indices 0 and 1. The 2x2 block [[2,1],[1,2]] has eigenvalues 1 and 3,
// and 5 stays on its own.
const Matrix upper_left = {{{2, 1, 0}, {1, 2, 0}, {0, 0, 5}}};
const Matrix lower_right = {{{5, 0, 0}, {0, 2, 1}, {0, 1, 2}}};
const Matrix outer = {{{2, 0, 1}, {0, 5, 0}, {1, 0, 2}}};
const Matrix corner_zero = {{{2, 1, 0}, {1, 3, 1}, {0, 1, 4}}};  // eigenvalues 3 - r3, 3, 3 + r3

TEST(EigenSystem3D, OffDiagonalsBelowToleranceKeepDiagonalOrderAndIdentity) {
    // EXPECT_EQ is exact: the diagonal values and the identity vectors must come out with no
    // rounding at all.
    for (const Matrix& a : {diagonal, near_diagonal}) {
        const Solution s = solve(a);
        ASSERT_TRUE(s.ok);
        EXPECT_EQ(s.e[0], 3.0);
        EXPECT_EQ(s.e[1], 1.0);
        EXPECT_EQ(s.e[2], 2.0);
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                EXPECT_EQ(s.v[i][j], i == j ? 1.0 : 0.0) << i << "," << j;
            }
        }
    }
}

TEST(EigenSystem3D, BlockCasesGiveExactPairsInCaseOrder) {
    const double h = 1 / std::sqrt(2.0);
    const struct {
        const char* why;
        Matrix a;
        double e[3];
        double columns[3][3];  // expected unit eigenvectors, one per row here
    } cases[] = {
        {"only a01 couples", upper_left, {1, 3, 5}, {{-h, h, 0}, {h, h, 0}, {0, 0, 1}}},
        {"only a12 couples", lower_right, {5, 1, 3}, {{1, 0, 0}, {0, -h, h}, {0, h, h}}},
        // Only a02: the row solve of the general case would give a column of NaN for 5.
        {"only a02 couples", outer, {1, 5, 3}, {{-h, 0, h}, {0, 1, 0}, {h, 0, h}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const Solution s = solve(c.a);
        ASSERT_TRUE(s.ok);
        for (int k = 0; k < 3; ++k) {
            // Row k of columns is compared with column k of v. For upper_left, eigenvalue 1 pairs
            // with (-h, h, 0).
            EXPECT_NEAR(s.e[k], c.e[k], eigen_tolerance) << "eigenvalue " << k;
            for (int i = 0; i < 3; ++i) {
                EXPECT_NEAR(s.v[i][k], c.columns[k][i], eigen_tolerance) << i << "," << k;
            }
        }
    }
}

// The expected order is largest, smallest, then middle. corner_zero gives 3+r3, 3-r3, 3, and the
// rotated matrix gives 4, 1, 2.
TEST(EigenSystem3D, CubicCasesGiveLargestSmallestMiddle) {
    const double r3 = std::sqrt(3.0);
    const struct {
        const char* why;
        Matrix a;
        double e[3];
    } cases[] = {
        {"a02 zero, a01 and a12 not", corner_zero, {3 + r3, 3 - r3, 3}},
        {"general: rotated diag(1, 2, 4)", rotated_diag_1_2_4(), {4, 1, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const Solution s = solve(c.a);
        ASSERT_TRUE(s.ok);
        for (int k = 0; k < 3; ++k) {
            SCOPED_TRACE(k);
            EXPECT_NEAR(s.e[k], c.e[k], eigen_tolerance);
            // The eigenvalue order is fixed exactly. Vectors are checked by residual and unit
            // length, and the positive third component pins their sign.
            EXPECT_LT(residual(c.a, s, k), eigen_tolerance);
            EXPECT_NEAR(column_length(s, k), 1.0, eigen_tolerance);
            EXPECT_GT(s.v[2][k], 0.0);  // third component was fixed to 1 before scaling
        }
    }
}

TEST(EigenSystem3D, ReadsOnlyUpperTriangle) {
    for (const Matrix& a : {diagonal, near_diagonal, upper_left, lower_right, outer, corner_zero,
                            rotated_diag_1_2_4()}) {
        // The lower triangle is overwritten, including with a NaN. Reading any of it would change
        // the result or spread NaN, so equality with the clean matrix shows it is ignored.
        Matrix scribbled = a;
        scribbled.m[1][0] = 17.0;
        scribbled.m[2][0] = std::numeric_limits<double>::quiet_NaN();
        scribbled.m[2][1] = -4.0;
        const Solution expected = solve(a);
        const Solution s = solve(scribbled);
        EXPECT_EQ(s.ok, expected.ok);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(s.e[k], expected.e[k]);
            for (int i = 0; i < 3; ++i) {
                EXPECT_EQ(s.v[i][k], expected.v[i][k]);
            }
        }
    }
}

TEST(EigenSystem3D, NonFiniteInputIsNotRejected) {
    // The normalisation test "length below 1e-7" is false for a NaN length, so nothing
    // non-finite is reported as a failure: the values flow through to the caller.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* why;
        Matrix a;
    } cases[] = {
        {"NaN on the diagonal", {{{nan, 1, 2}, {1, 3, 4}, {2, 4, 5}}}},
        {"NaN off the diagonal", {{{1, nan, 2}, {nan, 3, 4}, {2, 4, 5}}}},
        {"infinity off the diagonal", {{{1, 2, inf}, {2, 3, 4}, {inf, 4, 5}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const Solution s = solve(c.a);
        // ok stays true even though every eigenvalue and every first vector component is NaN.
        EXPECT_TRUE(s.ok);
        for (int k = 0; k < 3; ++k) {
            EXPECT_TRUE(std::isnan(s.e[k])) << k;
            EXPECT_TRUE(std::isnan(s.v[0][k])) << k;
        }
    }
    // An infinite diagonal element alone takes the diagonal case unchanged.
    const Solution s = solve({{{1, 0, 0}, {0, inf, 0}, {0, 0, 5}}});
    EXPECT_TRUE(s.ok);
    // With all off-diagonals zero, the infinity passes through as eigenvalue 1 and its vector
    // stays the unit vector.
    EXPECT_EQ(s.e[1], inf);
    EXPECT_EQ(s.v[1][1], 1.0);
}

}  // namespace
