// SPDX-License-Identifier: MIT
#include "foundation/Core_attributes.h"

#include <cassert>
#include <cstddef>

// Stores a core atom's rays flat in one vector, three doubles per ray, with a nine-value rotation
// matrix and a torsion angle; the whole ray vector is replaced on each set.
void Core_attributes::set_vector_model(const std::vector<double>& vector_model) {
    vector_model_ = vector_model;
}

void Core_attributes::set_rotation_matrix(const std::vector<double>& matrix) {
    assert(matrix.size() >= 9);
    rotation_matrix_.assign(matrix.begin(), matrix.begin() + 9);
}

void Core_attributes::set_rotation_matrix(const double* matrix) {
    // Reads exactly nine doubles from matrix, so the caller must supply at least that many.
    rotation_matrix_.assign(matrix, matrix + 9);
}

void Core_attributes::get_ray(int index, double* ray) const {
    // Ray 2 reads values 6, 7 and 8, so the vector model must hold at least 9 values.
    assert(index >= 0 && 3 * static_cast<std::size_t>(index) + 3 <= vector_model_.size());
    const std::size_t first = 3 * static_cast<std::size_t>(index);
    ray[0] = vector_model_[first];
    ray[1] = vector_model_[first + 1];
    ray[2] = vector_model_[first + 2];
}

std::vector<double> Core_attributes::rotation_matrix() const { return rotation_matrix_; }

void Core_attributes::set_dihedral(double dihedral) { dihedral_ = dihedral; }

double Core_attributes::dihedral() const { return dihedral_; }
