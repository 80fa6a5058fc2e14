// SPDX-License-Identifier: MIT
// The two text forms of a model: its own model file and PDB atom records.
#include <cstdlib>
#include <fstream>
#include <iostream>

#include "foundation/Model.h"
#include "foundation/PutVaDouble.h"
#include "tool/file_names.h"

namespace {

constexpr char msg_cant_create_file[] = "can't create file ";
constexpr char msg_no_neighbour[] = "0 ";  // one trailing blank
constexpr char msg_vector_models[] = "VECTOR MODELS ";
constexpr char msg_dihedral_angles[] = "DIHEDRAL ANGLES ";

const char* const pdb_extensions[] = {"pdb", "PDB", "ent", "ENT", "brk", "BRK"};

// Columns 12-16 of an ATOM record: the atom name placed by its length.
std::string padded_atom_name(const std::string& name) {
    switch (name.size()) {
        case 1:
            return "  " + name + "  ";
        case 2:
            return "  " + name + " ";
        case 3:
            return " " + name + " ";
        case 4:
            return name + " ";
        default:
            return std::string();  // kept: any other length writes nothing here
    }
}

}  // namespace

void Model::save_own(const std::string& path) {
    std::ofstream out(path, std::ios::out | std::ios::trunc);
    out << atoms_.size() << '\n';
    // number, element, PDB name, own name, residue number, residue name, neighbours 0..3
    for (const Atom* atom : atoms_) {
        PutVa(atom->get_pdb_atom_number(), out, 5, 4, 'l');
        PutVa(atom->get_element_name(), out, 5, 4, 'l');
        PutVa(atom->get_pdb_atom_name(), out, 5, 4, 'l');
        PutVa(atom->get_talmen_atom_name(), out, 5, 4, 'l');
        PutVa(atom->get_residue_index(), out, 5, 4, 'l');
        PutVa(atom->get_residue_name(), out, 5, 4, 'l');
        for (int i = 0; i < 4; ++i) {
            const Atom* neighbour = atom->get_neighbors(i);
            if (neighbour != nullptr) {
                PutVa(neighbour->get_pdb_atom_number(), out, 5, 4, 'l');
            } else {
                PutVa(msg_no_neighbour, out, 5, 4, 'l');
            }
        }
        out << '\n';
    }
    out << msg_vector_models << core_atoms_.size() << '\n';
    for (const Atom* atom : core_atoms_) {
        PutVa(atom->get_pdb_atom_name(), out, 5, 4, 'l');
        for (int j = 1; j < atom->number_of_neighbors(); ++j) {
            double ray[3];
            atom->get_ray(j, ray);
            for (double value : ray) {
                PutVa<double>(value, out, 15, 10, 'l');
            }
        }
        out << '\n';
    }
    out << msg_dihedral_angles << core_atoms_.size() << '\n';
    for (const Atom* atom : core_atoms_) {
        PutVa(atom->get_pdb_atom_name(), out, 5, 4, 'l');
        PutVa<double>(atom->dihedral(), out, 5, 4, 'l');
        out << '\n';
    }
}

void Model::save_as(const std::string& path) {
    const std::string extension = get_extension_file_name(path);
    bool is_pdb = false;
    for (const char* known : pdb_extensions) {
        is_pdb = is_pdb || extension == known;
    }
    if (!is_pdb) {
        return;
    }
    std::ofstream out(path, std::ios::out | std::ios::trunc);
    if (!out) {
        std::cout << msg_cant_create_file << path << std::endl;
        std::exit(1);
    }
    // The first field asks for right adjustment, which stays on the stream: every later
    // field is right-justified too, whatever alignment it names.
    for (const Atom* atom : atoms_) {
        out << "ATOM  ";
        PutVa<int>(atom->get_pdb_atom_number(), out, 5, 5, '5');
        out << padded_atom_name(atom->get_pdb_atom_name());
        out << ' ';
        PutVa<std::string>(atom->get_residue_name(), out, 3, 3, 'l');
        out << ' ';
        PutVa<int>(atom->get_residue_index(), out, 4, 4, 'r');
        PutVa<const char*>(" ", out, 1, 1, 'l');
        PutVa<const char*>("    ", out, 3, 3, 'l');
        PutVaDouble(atom->x(), out, 8, 3, 'r');
        PutVaDouble(atom->y(), out, 8, 3, 'r');
        PutVaDouble(atom->z(), out, 8, 3, 'r');
        out << '\n';
    }
}
