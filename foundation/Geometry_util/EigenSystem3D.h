// SPDX-License-Identifier: MIT
// Closed-form eigen system of a symmetric 3x3 matrix (only the upper triangle is read).
// Column k of V is the unit eigenvector of e[k]; the eigenvalue order depends on the case.
#pragma once

// Fills V (row-major, eigenvectors in columns) and e; false when a column cannot be
// normalised (length below 1e-7).
bool EigenSystem3D(double (*A)[3], double (*V)[3], double* e);
// Fills e with the three roots of the characteristic cubic: largest, smallest, middle.
void EigenValues3D(double (*A)[3], double* e);
