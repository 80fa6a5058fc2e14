// SPDX-License-Identifier: MIT
// A point of the molecular model as three values x, y, z (Å), or empty.
#pragma once

#include <vector>

class Coordinate {
  public:
    // Holds no values.
    Coordinate();
    Coordinate(double x, double y, double z);

    // The values held: none, or x, y, z.
    const std::vector<double>& get_values() const;
    // Single values of a coordinate that holds three (assertion).
    double x() const;
    double y() const;
    double z() const;

  private:
    std::vector<double> values_;
};
