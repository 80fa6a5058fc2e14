// SPDX-License-Identifier: MIT
#include "foundation/Chain_store/Residue.h"

#include <algorithm>
#include <utility>

namespace {

// Each copy made by full_up_coordinates has this fixed length, 3 atoms times 3 axes, so callers
// must pass at least 9 readable values.
constexpr int coord_count = 9;  // N, CA, C, each x, y, z
// Placeholder for SEQRES positions with no records; get_in_chain_residue_number returns it until
// set_in_chain_residue_number replaces it.
constexpr char number_without_records[] = "***";

}  // namespace

Residue::Residue(std::string in_chain_residue_number, const std::string& residue_name,
                 const double* coord)
    : in_chain_residue_number_(std::move(in_chain_residue_number)), residue_name_(residue_name) {
    // A null coord leaves coord_ empty and is_there_coord_ false, so get_coord then returns null.
    if (coord != nullptr) {
        full_up_coordinates(coord);
    }
}

// coord_ stays empty here until full_up_coordinates is called.
Residue::Residue(int serial_index, const std::string& residue_name)
    : serial_index_(serial_index),
      in_chain_residue_number_(number_without_records),
      residue_name_(residue_name) {}

Residue::~Residue() = default;

void Residue::full_up_coordinates(const double* coord) {
    // Each call allocates a new array, so a pointer taken earlier from get_coord no longer points
    // at the residue's coordinates after a second call.
    coord_ = std::make_unique<double[]>(coord_count);
    std::copy_n(coord, coord_count, coord_.get());
    is_there_coord_ = true;
}

const double* Residue::get_coord() const { return coord_.get(); }

std::string Residue::get_residue_name() const { return residue_name_; }

std::string Residue::get_in_chain_residue_number() const { return in_chain_residue_number_; }

void Residue::set_in_chain_residue_number(std::string number) {
    in_chain_residue_number_ = std::move(number);
}

int Residue::get_serial_index() const { return serial_index_; }

void Residue::set_serial_index(int serial_index) { serial_index_ = serial_index; }

// Only full_up_coordinates sets this true from inside the class; a later set_is_there_coord(false)
// leaves coord_ in place, so get_coord can still be non-null.
bool Residue::get_is_there_coord() const { return is_there_coord_; }

void Residue::set_is_there_coord(bool is_there_coord) { is_there_coord_ = is_there_coord; }

bool Residue::get_is_geometry_admissible() const { return is_geometry_admissible_; }

void Residue::set_is_geometry_admissible(bool is_geometry_admissible) {
    is_geometry_admissible_ = is_geometry_admissible;
}

// Starts at -1 and changes only through the setter.
int Residue::get_point_to_continues_set() const { return point_to_continues_set_; }

void Residue::set_point_to_continues_set(int point) { point_to_continues_set_ = point; }
