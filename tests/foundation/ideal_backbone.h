// SPDX-License-Identifier: MIT
// Test helper: ideal five-residue backbones (9 doubles per residue: N, CA, C, each x, y, z, Å)
// built independently of the library from torsion angles in degrees, and the published
// psi/phi angles of the sixteen Protein Blocks.
#pragma once

#include <cmath>

namespace ideal_backbone {

// psi1, phi2, psi2, phi3, psi3, phi4, psi4, phi5 of blocks A..P, degrees, two decimals.
inline constexpr double published_psi_phi[16][8] = {
    {41.14, 75.53, 13.92, -99.80, 131.88, -96.27, 122.08, -99.68},         // A
    {108.24, -90.12, 119.54, -92.21, -18.06, -128.93, 147.04, -99.90},     // B
    {-11.61, -105.66, 94.81, -106.09, 133.56, -106.93, 135.97, -100.63},   // C
    {141.98, -112.79, 132.20, -114.79, 140.11, -111.05, 139.54, -103.16},  // D
    {133.25, -112.37, 137.64, -108.13, 133.00, -87.30, 120.54, 77.40},     // E
    {116.40, -105.53, 129.32, -96.68, 140.72, -74.19, -26.65, -94.51},     // F
    {0.40, -81.83, 4.91, -100.59, 85.50, -71.65, 130.78, 84.98},           // G
    {119.14, -102.58, 130.83, -67.91, 121.55, 76.25, -2.95, -90.88},       // H
    {130.68, -56.92, 119.26, 77.85, 10.42, -99.43, 141.40, -98.01},        // I
    {114.32, -121.47, 118.14, 82.88, -150.05, -83.81, 23.35, -85.82},      // J
    {117.16, -95.41, 140.40, -59.35, -29.23, -72.39, -25.08, -76.16},      // K
    {139.20, -55.96, -32.70, -68.51, -26.09, -74.44, -22.60, -71.74},      // L
    {-39.62, -64.73, -39.52, -65.54, -38.88, -66.89, -37.76, -70.19},      // M
    {-35.34, -65.03, -38.12, -66.34, -29.51, -89.10, -2.91, 77.90},        // N
    {-45.29, -67.44, -27.72, -87.27, 5.13, 77.49, 30.71, -93.23},          // O
    {-27.09, -86.14, 0.30, 59.85, 21.51, -96.30, 132.67, -92.91},          // P
};

inline constexpr double trans_omega[4] = {180.0, 180.0, 180.0, 180.0};

// Bond lengths (Å) C-N, N-CA, CA-C and bond angles (degrees) at C, N, CA, indexed by the
// kind (t mod 3) of the atom t being placed: N, CA, C.
inline constexpr double bond_to[3] = {1.325, 1.453, 1.53};
inline constexpr double angle_before[3] = {115.0, 121.0, 111.0};

inline double radians(double degrees) { return degrees * (3.141592653589793 / 180.0); }

// Fills fragment (45 doubles) from the eight psi/phi and four omega torsions (degrees). The
// first residue is fixed: N at the origin, CA at 59° and C-from-CA at 128° from the x axis in
// the xy-plane. Every later atom is placed from its three predecessors (the natural extension
// reference frame), positive torsions turning the far bond clockwise seen along the middle one.
inline void build(const double psi_phi[8], const double omega[4], double fragment[45]) {
    double* p = fragment;
    p[0] = p[1] = p[2] = 0.0;
    p[3] = 1.453 * std::cos(radians(59.0));
    p[4] = 1.453 * std::sin(radians(59.0));
    p[5] = 0.0;
    p[6] = p[3] + 1.53 * std::cos(radians(128.0));
    p[7] = p[4] + 1.53 * std::sin(radians(128.0));
    p[8] = 0.0;
    int next_psi_phi = 0;
    for (int t = 3; t < 15; ++t) {
        // The torsion ending at atom t is entry t - 3 of psi1, omega1, phi2, ...
        const int entry = t - 3;
        const double torsion = radians(entry % 3 == 1 ? omega[entry / 3] : psi_phi[next_psi_phi++]);
        const double angle = radians(angle_before[t % 3]);
        const double length = bond_to[t % 3];
        const double* a = p + 3 * (t - 3);
        const double* b = p + 3 * (t - 2);
        const double* c = p + 3 * (t - 1);
        double bc[3], ab[3], n[3], m[3];
        for (int i = 0; i < 3; ++i) {
            bc[i] = c[i] - b[i];
            ab[i] = b[i] - a[i];
        }
        const double bc_length = std::sqrt(bc[0] * bc[0] + bc[1] * bc[1] + bc[2] * bc[2]);
        for (double& v : bc) {
            v /= bc_length;
        }
        n[0] = ab[1] * bc[2] - ab[2] * bc[1];
        n[1] = ab[2] * bc[0] - ab[0] * bc[2];
        n[2] = ab[0] * bc[1] - ab[1] * bc[0];
        const double n_length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        for (double& v : n) {
            v /= n_length;
        }
        m[0] = n[1] * bc[2] - n[2] * bc[1];
        m[1] = n[2] * bc[0] - n[0] * bc[2];
        m[2] = n[0] * bc[1] - n[1] * bc[0];
        const double along = -length * std::cos(angle);
        const double in_plane = length * std::sin(angle) * std::cos(torsion);
        const double out_of_plane = length * std::sin(angle) * std::sin(torsion);
        double* d = p + 3 * t;
        for (int i = 0; i < 3; ++i) {
            d[i] = c[i] + along * bc[i] + in_plane * m[i] + out_of_plane * n[i];
        }
    }
}

}  // namespace ideal_backbone
