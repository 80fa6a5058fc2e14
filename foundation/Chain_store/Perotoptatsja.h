// SPDX-License-Identifier: MIT
// One backbone atom record cut out of an ATOM or HETATM line; coordinates in Å.
#pragma once

#include <string>

class Perotoptatsja {
  public:
    Perotoptatsja() = default;
    Perotoptatsja(const std::string& residue_number, const std::string& atom_name,
                  const std::string& residue_name, const double& x, const double& y,
                  const double& z);

    std::string get_residue_name() const;
    double get_x() const;
    double get_y() const;
    double get_z() const;
    // Writes x, y, z to coord[0..2].
    void fill_up_coord(double* coord) const;

  private:
    std::string residue_number_;  // sequence number with insertion code, as text
    std::string atom_name_;
    std::string residue_name_;
    double x_ = 0.0;
    double y_ = 0.0;
    double z_ = 0.0;
};
