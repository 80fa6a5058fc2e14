// SPDX-License-Identifier: MIT
// Vector and angle geometry on caller-owned arrays: points are 3 doubles (x, y, z, Å),
// matrices 9 doubles row-major, angles in radians. Nothing here allocates or keeps state.
// Rotation matrices act on row vectors: a direction d becomes d·R.
#pragma once

namespace Geometry_util {

// out = a - b, component by component.
void substract_coordinates(const double* a, const double* b, double* out);
// out = a x b.
void vector_product(const double* a, const double* b, double* out);
// Cosine of the angle between a and b; 0.0 when |a|·|b| is not above epsilon_float(). Not clamped.
double cos_by_vectors(const double* a, const double* b);
// Determinant of a row-major 3x3 matrix.
double determinant_3x3(const double* m);
// Euclidean distance of two points.
double distance(const double* a, const double* b);
// Torsion angle a-b-c-d in (-pi, pi]; within 2^-23 of cos = +-1 it is exactly 0 or +pi.
double diheral_by_four_poins(double* a, double* b, double* c, double* d);
// Machine epsilon of float, 2^-23, as a double.
double epsilon_float();
// pi, the double nearest it.
double Pythagorean_Number();

// The 3x3 identity matrix, row-major.
extern const double identity_matrix[9];

// out = R_x(a)·R_z(b).
void make_rotation_matrix_X_Z(double a, double b, double* out);
// out = R_x(a)·R_z(b)·R_x(c).
void make_rotation_matrix_X_Z_X(double a, double b, double c, double* out);
// out = R_z(-a)·R_x(-c)·R_z(-b).
void make_rotation_matrix_by_euler_angles(double a, double b, double c, double* out);

// out = A·B. out must not overlap A or B (the same holds for every product below).
void multiplication_matrixes_3x3_by_3x3(const double* A, const double* B, double* out);
// out = A·B^T.
void multiplication_matrixes_3x3_by_trasposed_3x3(const double* A, const double* B, double* out);
// out = v·M for a row v of 3 values.
void multiplication_row_by_3x3(const double* v, const double* M, double* out);
// out = v·M, the same as multiplication_row_by_3x3.
void multiplication_rowx3_by_3x3(const double* v, const double* M, double* out);
// out = v·M^T.
void multiplication_row_by_3x3_by_transposed(const double* v, const double* M, double* out);
// out = A·M for a block A of rows rows (3 values each); rows must be 1 to 4, else out is left
// untouched and the text " meanwhile multiplication_matrixes_rowx3_by_3x3() does not handle
// with row number more then 4 " is thrown (a const char*).
void multiplication_matrixes_rowx3_by_3x3(int rows, const double* A, const double* M, double* out);

// Scales (x, y, z) in place to unit length; its length must exceed epsilon_float() (assertion).
void normalize_vector(double& x, double& y, double& z);
// The angle in (-pi, pi] with the given sine and cosine; the pair must satisfy
// |sin² + cos² - 1| < epsilon_float() (assertion). A sine of -0.0 counts as not negative.
double solve_sin_cos_indeterminacy(double sin_val, double cos_val);

}  // namespace Geometry_util

// pi, the same value as Geometry_util::Pythagorean_Number().
double Pythagorean_Number();
