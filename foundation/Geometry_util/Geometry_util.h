// SPDX-License-Identifier: MIT
// Vector and angle geometry on caller-owned arrays: points are 3 doubles (x, y, z, Å),
// matrices 9 doubles row-major, angles in radians. Nothing here allocates or keeps state.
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

}  // namespace Geometry_util

// pi, the same value as Geometry_util::Pythagorean_Number().
double Pythagorean_Number();
