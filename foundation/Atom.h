// SPDX-License-Identifier: MIT
// One atom of the molecular model: names, residue, the bond length (Å) by which it hangs on
// the core atom that places it, its bonded neighbours (not owned; for a core atom other than a
// tree's root, neighbour 0 is its parent) and, on core atoms, its local frame.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "foundation/Core_attributes.h"

class Atom {
  public:
    Atom();
    Atom(int talmen_atom_index, const std::string& element_name, const std::string& pdb_atom_name,
         const std::string& talmen_atom_name, int residue_number, const std::string& residue_name,
         double bond_length, double charge);
    ~Atom();
    Atom(const Atom&) = delete;
    Atom& operator=(const Atom&) = delete;

    void add_neighbor(Atom* neighbor);
    // Replaces the first neighbour equal to old_neighbor; nothing when there is none.
    void change_neighbor(Atom* old_neighbor, Atom* new_neighbor);
    // Neighbour index, or null when index is negative or not below the neighbour count.
    Atom* get_neighbors(int index) const;
    int number_of_neighbors() const;

    // Gives the atom new, empty core attributes; it is a core atom from then on.
    void init_core_attributes();
    bool is_core_atom() const;
    // The atom's core attributes (owned by the atom), or null on an atom that is not core.
    Core_attributes* get_Core_attributes() const;
    // These forward to the core attributes: the atom must be a core atom (assertion).
    void set_vector_model(const std::vector<double>& vector_model);
    void set_rotation_matrix(const std::vector<double>& matrix);
    void set_dihedral(double dihedral);
    void get_ray(int index, double* ray) const;
    double dihedral() const;
    // Index in the parent's (neighbour 0's) neighbour list of the first neighbour whose PDB atom
    // name is this atom's; -1 when none is, or when the atom has no neighbour.
    int ray_serial_number() const;

    void set_talmen_atom_index(int talmen_atom_index);
    int get_pdb_atom_number() const;
    void set_pdb_atom_number(int pdb_atom_number);
    std::string get_element_name() const;
    void set_element_name(const std::string& element_name);
    std::string get_pdb_atom_name() const;
    void set_name(const std::string& pdb_atom_name);
    std::string get_talmen_atom_name() const;
    void set_talmen_atom_name(const std::string& talmen_atom_name);
    int get_residue_index() const;
    void set_residue_number(int residue_number);
    std::string get_residue_name() const;
    void set_residue_name(const std::string& residue_name);
    double get_bond_length() const;
    void set_length(double bond_length);
    void set_charge(double charge);

    // Cartesian position, Å.
    double x() const;
    double y() const;
    double z() const;
    void set_x(double x);
    void set_y(double y);
    void set_z(double z);

  private:
    int talmen_atom_index_ = 0;
    int pdb_atom_number_ = 0;
    std::string element_name_;
    std::string pdb_atom_name_;
    std::string talmen_atom_name_;
    int residue_number_ = 0;
    std::string residue_name_;
    double bond_length_ = 0.0;
    double charge_ = 0.0;
    std::vector<Atom*> neighbors_;
    std::unique_ptr<Core_attributes> core_attributes_;
    double x_ = 0.0;
    double y_ = 0.0;
    double z_ = 0.0;
};
