// SPDX-License-Identifier: MIT
#include "foundation/Chain_store/Perotoptatsja.h"

// Stores each argument as given, with no trimming or check; residue_number_ and atom_name_ have no
// getter here, so only the name and coordinates are read back.
Perotoptatsja::Perotoptatsja(const std::string& residue_number, const std::string& atom_name,
                             const std::string& residue_name, const double& x, const double& y,
                             const double& z)
    : residue_number_(residue_number),
      atom_name_(atom_name),
      residue_name_(residue_name),
      x_(x),
      y_(y),
      z_(z) {}

std::string Perotoptatsja::get_residue_name() const { return residue_name_; }

double Perotoptatsja::get_x() const { return x_; }

double Perotoptatsja::get_y() const { return y_; }

double Perotoptatsja::get_z() const { return z_; }

// coord must point to at least three writable doubles, since nothing is checked; they are filled
// in the order x, y, z.
void Perotoptatsja::fill_up_coord(double* coord) const {
    coord[0] = x_;
    coord[1] = y_;
    coord[2] = z_;
}
