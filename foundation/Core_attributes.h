// SPDX-License-Identifier: MIT
// The local frame of a core atom of the molecular model: the unit directions ("rays", 3 doubles
// each, in neighbour order) to its neighbours, its rotation matrix (9 doubles, row-major; a
// ray r becomes the model-space direction r·R) and its torsion angle (radians).
#pragma once

#include <vector>

class Core_attributes {
  public:
    // Keeps every value of vector_model: 3 per neighbour, ray 0 first.
    void set_vector_model(const std::vector<double>& vector_model);
    // Keeps the first nine values.
    void set_rotation_matrix(const std::vector<double>& matrix);
    void set_rotation_matrix(const double* matrix);
    // Writes the three values of ray index to ray; index must name a stored ray (assertion).
    void get_ray(int index, double* ray) const;
    // The nine values of the rotation matrix, row by row.
    std::vector<double> rotation_matrix() const;
    void set_dihedral(double dihedral);
    double dihedral() const;

  private:
    std::vector<double> vector_model_;
    std::vector<double> rotation_matrix_ = std::vector<double>(9, 0.0);
    double dihedral_ = 0.0;
};
