// SPDX-License-Identifier: MIT
#include "foundation/Atom.h"

#include <cassert>
#include <cstddef>

// Default construction leaves every number 0, every name empty, no neighbours and no core
// attributes, so is_core_atom is false.
Atom::Atom() = default;

Atom::Atom(int talmen_atom_index, const std::string& element_name, const std::string& pdb_atom_name,
           const std::string& talmen_atom_name, int residue_number, const std::string& residue_name,
           double bond_length, double charge)
    : talmen_atom_index_(talmen_atom_index),
      element_name_(element_name),
      pdb_atom_name_(pdb_atom_name),
      talmen_atom_name_(talmen_atom_name),
      residue_number_(residue_number),
      residue_name_(residue_name),
      bond_length_(bond_length),
      charge_(charge) {}

Atom::~Atom() = default;

// Appends without checking for duplicates; order matters, since ray_serial_number treats neighbour
// 0 as the parent.
void Atom::add_neighbor(Atom* neighbor) { neighbors_.push_back(neighbor); }

// Stops at the first match, so a neighbour added twice keeps its second entry unchanged.
void Atom::change_neighbor(Atom* old_neighbor, Atom* new_neighbor) {
    for (Atom*& neighbor : neighbors_) {
        if (neighbor == old_neighbor) {
            neighbor = new_neighbor;
            return;
        }
    }
}

Atom* Atom::get_neighbors(int index) const {
    // The sign is checked before the cast, so a negative index never becomes a huge size_t.
    if (index < 0 || static_cast<std::size_t>(index) >= neighbors_.size()) {
        return nullptr;
    }
    return neighbors_[static_cast<std::size_t>(index)];
}

int Atom::number_of_neighbors() const { return static_cast<int>(neighbors_.size()); }

// reset drops any earlier attributes, so a second call discards the frame already set and leaves
// pointers from earlier get_Core_attributes calls dangling.
void Atom::init_core_attributes() { core_attributes_.reset(new Core_attributes()); }

bool Atom::is_core_atom() const { return core_attributes_ != nullptr; }

// The pointer stays owned by the atom and lives only as long as the atom or until the next
// init_core_attributes call.
Core_attributes* Atom::get_Core_attributes() const { return core_attributes_.get(); }

void Atom::set_vector_model(const std::vector<double>& vector_model) {
    // The assertion is compiled out under NDEBUG, so callers must call init_core_attributes first
    // in every build; the same holds for the four forwarders below.
    assert(is_core_atom());
    core_attributes_->set_vector_model(vector_model);
}

void Atom::set_rotation_matrix(const std::vector<double>& matrix) {
    assert(is_core_atom());
    core_attributes_->set_rotation_matrix(matrix);
}

void Atom::set_dihedral(double dihedral) {
    assert(is_core_atom());
    core_attributes_->set_dihedral(dihedral);
}

void Atom::get_ray(int index, double* ray) const {
    assert(is_core_atom());
    core_attributes_->get_ray(index, ray);
}

double Atom::dihedral() const {
    assert(is_core_atom());
    return core_attributes_->dihedral();
}

int Atom::ray_serial_number() const {
    // For example, a parent whose neighbours are its own parent, N and CA gives 2 to an atom named
    // CA; the match is by name, not by pointer, so the neighbour found need not be this atom.
    const Atom* parent = get_neighbors(0);
    if (parent == nullptr) {
        return -1;
    }
    // By name: of two neighbours with this atom's name the first is taken.
    for (int i = 0; i < parent->number_of_neighbors(); ++i) {
        const Atom* neighbor = parent->get_neighbors(i);
        if (neighbor != nullptr && neighbor->pdb_atom_name_ == pdb_atom_name_) {
            return i;
        }
    }
    return -1;
}

void Atom::set_talmen_atom_index(int talmen_atom_index) { talmen_atom_index_ = talmen_atom_index; }
int Atom::get_pdb_atom_number() const { return pdb_atom_number_; }
void Atom::set_pdb_atom_number(int pdb_atom_number) { pdb_atom_number_ = pdb_atom_number; }
std::string Atom::get_element_name() const { return element_name_; }
void Atom::set_element_name(const std::string& element_name) { element_name_ = element_name; }
std::string Atom::get_pdb_atom_name() const { return pdb_atom_name_; }
void Atom::set_name(const std::string& pdb_atom_name) { pdb_atom_name_ = pdb_atom_name; }
std::string Atom::get_talmen_atom_name() const { return talmen_atom_name_; }
void Atom::set_talmen_atom_name(const std::string& talmen_atom_name) {
    talmen_atom_name_ = talmen_atom_name;
}
// Returns residue_number_, the value set by the constructor or set_residue_number.
int Atom::get_residue_index() const { return residue_number_; }
void Atom::set_residue_number(int residue_number) { residue_number_ = residue_number; }
std::string Atom::get_residue_name() const { return residue_name_; }
void Atom::set_residue_name(const std::string& residue_name) { residue_name_ = residue_name; }
double Atom::get_bond_length() const { return bond_length_; }
void Atom::set_length(double bond_length) { bond_length_ = bond_length; }
void Atom::set_charge(double charge) { charge_ = charge; }

// Coordinates start at 0 and change only through the three setters below.
double Atom::x() const { return x_; }
double Atom::y() const { return y_; }
double Atom::z() const { return z_; }
void Atom::set_x(double x) { x_ = x; }
void Atom::set_y(double y) { y_ = y; }
void Atom::set_z(double z) { z_ = z; }
