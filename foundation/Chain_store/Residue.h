// SPDX-License-Identifier: MIT
// One residue of an assembled chain: SEQRES position, PDB residue number, name, and its own
// backbone coordinates, 9 doubles (N, CA, C, each x, y, z, Å) or none. Never copied.
#pragma once

#include <memory>
#include <string>

class Residue {
  public:
    // From PDB records: coord (9 values, copied) may be null. The serial index is -1 until
    // the assembly places the residue.
    Residue(std::string in_chain_residue_number, const std::string& residue_name,
            const double* coord);
    // For a SEQRES position without records: number "***", no coordinates.
    Residue(int serial_index, const std::string& residue_name);
    ~Residue();
    Residue(const Residue&) = delete;
    Residue& operator=(const Residue&) = delete;

    // Replaces the coordinates by a copy of coord[0..8] and sets is_there_coord.
    void full_up_coordinates(const double* coord);

    // The residue's own 9 coordinates, null when it has none.
    const double* get_coord() const;
    std::string get_residue_name() const;
    std::string get_in_chain_residue_number() const;
    void set_in_chain_residue_number(std::string number);
    int get_serial_index() const;
    void set_serial_index(int serial_index);
    bool get_is_there_coord() const;
    // Changes the flag only; callers keep it in step with the coordinates.
    void set_is_there_coord(bool is_there_coord);
    bool get_is_geometry_admissible() const;
    void set_is_geometry_admissible(bool is_geometry_admissible);
    int get_point_to_continues_set() const;
    void set_point_to_continues_set(int point);

  private:
    int serial_index_ = -1;  // 0-based SEQRES position
    std::string in_chain_residue_number_;
    std::string residue_name_;
    std::unique_ptr<double[]> coord_;
    bool is_there_coord_ = false;
    bool is_geometry_admissible_ = false;
    int point_to_continues_set_ = -1;
};
