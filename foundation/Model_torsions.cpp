// SPDX-License-Identifier: MIT
// Cartesian coordinates of a model from its internal coordinates, and its backbone torsions.
#include <cassert>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <iostream>

#include "foundation/Core_iterator.h"
#include "foundation/Geometry_util/Geometry_util.h"
#include "foundation/Model.h"

namespace {

// Printed for each walked atom whose PDB name is not N, CA or C; the atom joins no torsion set and
// the walk goes on.
constexpr char msg_not_main_strand_atom[] = "It's not main strand atom";
constexpr char msg_phi_set_size[] =
    "Backbone torsion sets differ: seqlen == phi_atom_set_.size() failed";
constexpr char msg_psi_set_size[] =
    "Backbone torsion sets differ: seqlen == psi_atom_set_.size() failed";

// Places neighbours first .. m-1 of atom: position + (ray·R)·(the neighbour's bond length).
void place_neighbours(const Atom* atom, int first, const double* rotation) {
    // With first 0 (the root) every neighbour is placed; with first 1 neighbour 0, the parent that
    // is already placed, is skipped. Example: ray (1, 0, 0), identity rotation and a neighbour
    // bond length of 1.53 put the neighbour at the atom's position plus (1.53, 0, 0). The length
    // used is the neighbour's own bond length, not the atom's.
    for (int i = first; i < atom->number_of_neighbors(); ++i) {
        Atom* neighbour = atom->get_neighbors(i);
        double ray[3];
        double direction[3];
        atom->get_ray(i, ray);
        Geometry_util::multiplication_row_by_3x3(ray, rotation, direction);
        const double length = neighbour->get_bond_length();
        neighbour->set_x(atom->x() + direction[0] * length);
        neighbour->set_y(atom->y() + direction[1] * length);
        neighbour->set_z(atom->z() + direction[2] * length);
    }
}

// One angle per atom in the set's order; an empty set gives an empty vector.
std::vector<double> dihedrals(const std::vector<Atom*>& set) {
    std::vector<double> angles;
    angles.reserve(set.size());
    for (const Atom* atom : set) {
        angles.push_back(atom->dihedral());
    }
    return angles;
}

}  // namespace

// The root's neighbours are placed with its own matrix. Each walked atom then gets a matrix built
// from a turn times its parent's matrix, and its children are placed with it. The parent's matrix
// must already be stored when its child is reached.
void Model::calc_cartesain_coordinates(Atom* root) {
    place_neighbours(root, 0, root->get_Core_attributes()->rotation_matrix().data());

    Core_iterator walk(root);
    while (walk.has_next()) {
        Atom* atom = walk.next();
        const Atom* parent = atom->get_neighbors(0);
        // Index of this atom among its parent's neighbours, so the parent's ray of that index
        // points to it.
        const int serial = atom->ray_serial_number();
        double ray[3];  // from the parent to this atom, in the parent's frame
        parent->get_ray(serial, ray);

        // alpha undoes the torsion; beta is minus the angle between the ray and the parent's local
        // x axis. Example: ray (0, 1, 0) gives acos(0), so beta is -π/2.
        const double alpha = -atom->dihedral();
        const double beta = -std::acos(ray[0]);
        double turn[9];
        // The neighbour with serial 1 needs no third rotation; any later one adds gamma, taken
        // from the ray's projection on the y-z plane.
        if (serial == 1) {
            Geometry_util::make_rotation_matrix_X_Z(alpha, beta, turn);
        } else {
            double x = 0.0;
            double y = ray[1];
            double z = ray[2];
            Geometry_util::normalize_vector(x, y, z);
            const double gamma = Geometry_util::solve_sin_cos_indeterminacy(-z, y);
            Geometry_util::make_rotation_matrix_X_Z_X(alpha, beta, gamma, turn);
        }
        // Storing turn × parent matrix as this atom's frame lets its own children be placed and
        // oriented from it.
        const std::vector<double> parent_rotation =
            parent->get_Core_attributes()->rotation_matrix();
        double rotation[9];
        Geometry_util::multiplication_matrixes_3x3_by_3x3(turn, parent_rotation.data(), rotation);
        atom->get_Core_attributes()->set_rotation_matrix(rotation);
        place_neighbours(atom, 1, rotation);
    }
}

// Fixing the first core atom at the origin with the identity frame makes every coordinate relative
// to it; with no core atoms nothing is computed.
void Model::calc_cartesain_coordinates() {
    if (core_atoms_.empty()) {
        return;
    }
    Atom* first = core_atoms_.front();
    first->get_Core_attributes()->set_rotation_matrix(Geometry_util::identity_matrix);
    first->set_x(0.0);
    first->set_y(0.0);
    first->set_z(0.0);
    calc_cartesain_coordinates(first);
}

void Model::init_phi_psi_owega_backbone_set() {
    if (core_atoms_.empty()) {
        return;
    }
    // The start atom is listed by hand, ahead of the atoms the walk yields.
    std::vector<Atom*> walked = {core_atoms_.front()};
    Core_iterator walk(core_atoms_.front());
    while (walk.has_next()) {
        walked.push_back(walk.next());
    }
    // Each set keeps walk order, so entry i of the three sets is taken as residue i once their
    // counts match.
    for (Atom* atom : walked) {
        const std::string name = atom->get_pdb_atom_name();
        if (name == "N") {
            ome_atom_set_.push_back(atom);
        } else if (name == "CA") {
            phi_atom_set_.push_back(atom);
        } else if (name == "C") {
            psi_atom_set_.push_back(atom);
        } else {
            std::cout << msg_not_main_strand_atom << std::endl;
        }
    }

    // Example: three residues give three N, three CA and three C atoms; a missing C leaves psi at
    // two, and the process ends with status 255.
    const std::size_t seqlen = ome_atom_set_.size();
    if (seqlen != phi_atom_set_.size()) {
        std::cout << msg_phi_set_size << std::endl;
        std::exit(255);
    }
    if (seqlen != psi_atom_set_.size()) {
        std::cout << msg_psi_set_size << std::endl;
        std::exit(255);
    }
    // torsion_atoms_ interleaves phi, psi and omega per residue: for two residues, CA0 C0 N0 CA1
    // C1 N1.
    for (std::size_t i = 0; i < seqlen; ++i) {
        torsion_atoms_.push_back(phi_atom_set_[i]);
        torsion_atoms_.push_back(psi_atom_set_[i]);
        torsion_atoms_.push_back(ome_atom_set_[i]);
    }
}

// Reads the dihedrals currently stored on the atoms, so values set earlier are returned as set.
std::vector<double> Model::get_phi_set() { return dihedrals(phi_atom_set_); }

std::vector<double> Model::get_psi_set() { return dihedrals(psi_atom_set_); }

std::vector<double> Model::get_ome_set() { return dihedrals(ome_atom_set_); }

// The range is checked only by assert; with NDEBUG an index outside the set is not caught here.
void Model::set_phi(int index, double angle) {
    assert(index >= 0 && static_cast<std::size_t>(index) < phi_atom_set_.size());
    phi_atom_set_[static_cast<std::size_t>(index)]->set_dihedral(angle);
}

void Model::set_psi(int index, double angle) {
    assert(index >= 0 && static_cast<std::size_t>(index) < psi_atom_set_.size());
    psi_atom_set_[static_cast<std::size_t>(index)]->set_dihedral(angle);
}

void Model::set_ome(int index, double angle) {
    assert(index >= 0 && static_cast<std::size_t>(index) < ome_atom_set_.size());
    ome_atom_set_[static_cast<std::size_t>(index)]->set_dihedral(angle);
}

// The count is checked only by assert; the values are stored on the CA atoms and take effect at
// the next coordinate computation.
void Model::set_phi_set(const std::vector<double>& phi_dihedral_set) {
    const std::size_t nu_phi = phi_atom_set_.size();
    assert(nu_phi == phi_dihedral_set.size());
    for (std::size_t i = 0; i < nu_phi; ++i) {
        phi_atom_set_[i]->set_dihedral(phi_dihedral_set[i]);
    }
}

void Model::set_psi_set(const std::vector<double>& psi_dihedral_set) {
    const std::size_t nu_psi = psi_atom_set_.size();
    assert(nu_psi == psi_dihedral_set.size());
    for (std::size_t i = 0; i < nu_psi; ++i) {
        psi_atom_set_[i]->set_dihedral(psi_dihedral_set[i]);
    }
}

void Model::set_ome_set(const std::vector<double>& ome_dihedral_set) {
    const std::size_t nu_ome = ome_atom_set_.size();
    assert(nu_ome == ome_dihedral_set.size());
    for (std::size_t i = 0; i < nu_ome; ++i) {
        ome_atom_set_[i]->set_dihedral(ome_dihedral_set[i]);
    }
}

void Model::assign_phi_psi_ome_by_cont_torsion_set(std::vector<double>& cont_torsion_set,
                                                   std::vector<double>& phi,
                                                   std::vector<double>& psi,
                                                   std::vector<double>& ome) {
    // A chain of n residues carries 3n − 1 entries (no phi for the first residue), and (3n − 1) /
    // 3 + 1 gives n back. Example: size 5 gives n = 2: psi0 = e0, ome0 = e1, phi1 = e2, then psi1
    // = e3, ome1 = e4, and the loop stops at 3·2 = 6.
    const std::size_t size = cont_torsion_set.size();
    const std::size_t n = size / 3 + 1;
    phi.resize(n);
    psi.resize(n);
    ome.resize(n);
    // A set whose size is not a multiple of 3 is read to its end only; its missing entries
    // count as 0, and a phi beyond the last residue is dropped.
    const auto entry = [&cont_torsion_set, size](std::size_t k) {
        return k < size ? cont_torsion_set[k] : 0.0;
    };
    phi[0] = 0.0;
    for (std::size_t i = 0; 3 * i < size; ++i) {
        psi[i] = entry(3 * i);
        ome[i] = entry(3 * i + 1);
        if (i + 1 < n) {
            phi[i + 1] = entry(3 * i + 2);
        }
    }

    // ome[i] is the peptide torsion between residues i and i+1, the dihedral of the N (omega)
    // atom of residue i+1; the first residue's N has no peptide bond before it.
    std::vector<double> omega_atom_angles(n, 0.0);
    // Shifts by one: with n = 2 the omega atoms get [0, ome0], and the last ome never reaches an
    // atom.
    for (std::size_t i = 0; i + 1 < n; ++i) {
        omega_atom_angles[i + 1] = ome[i];
    }
    // Each vector has n entries, which must equal the sizes of the model's sets (asserted in each
    // setter).
    set_phi_set(phi);
    set_psi_set(psi);
    set_ome_set(omega_atom_angles);
}

// coordinates must hold three doubles per core atom. Positions are recomputed from the current
// torsions on every call, so torsions must be set before it.
void Model::fill_up_main_chain_coordinates(double* coordinates) {
    calc_cartesain_coordinates();
    for (std::size_t l = 0; l < core_atoms_.size(); ++l) {
        coordinates[3 * l] = core_atoms_[l]->x();
        coordinates[3 * l + 1] = core_atoms_[l]->y();
        coordinates[3 * l + 2] = core_atoms_[l]->z();
    }
}
