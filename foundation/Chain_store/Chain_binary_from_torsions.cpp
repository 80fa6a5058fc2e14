// SPDX-License-Identifier: MIT
// Chains made without a binary chain file: from backbone torsions through a poly-glycine
// model, or from a coordinate array.
#include <cassert>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "foundation/Chain_store/Chain_binary.h"
#include "foundation/Geometry_util/Geometry_util.h"
#include "foundation/Model.h"
#include "foundation/log_stream.h"

namespace {

constexpr char msg_short_torsion_lists[] =
    "ERROR -  psi and omega need at least as many angles as phi; chain not built: ";
constexpr char msg_template_residue[] = "Gly";
constexpr char msg_no_backbone_template[] =
    "ERROR -  20Aminoacids/Gly.own does not give each residue a core N, CA and C";

// Flags all true and serial indices 0 .. n-1.
void make_residue_arrays(std::size_t n, std::unique_ptr<int[]>& serial_index,
                         std::unique_ptr<bool[]>& is_there_coord,
                         std::unique_ptr<bool[]>& is_geometry_admissible) {
    serial_index.reset(new int[n]());
    is_there_coord.reset(new bool[n]());
    is_geometry_admissible.reset(new bool[n]());
    for (std::size_t i = 0; i < n; ++i) {
        serial_index[i] = static_cast<int>(i);
        is_there_coord[i] = true;
        is_geometry_admissible[i] = true;
    }
}

}  // namespace

// psi and omega may hold more angles than phi; entries past phi.size() are ignored, since n comes
// from phi alone.
Chain_binary::Chain_binary(const std::string& pdb_chain_ID, std::vector<double>& phi,
                           std::vector<double>& psi, std::vector<double>& omega)
    : pdb_chain_ID_(pdb_chain_ID), residue_name_without_file_("GLY") {
    if (psi.size() < phi.size() || omega.size() < phi.size()) {
        log_stream << msg_short_torsion_lists << pdb_chain_ID_ << std::endl;
        std::cout << msg_short_torsion_lists << pdb_chain_ID_ << std::endl;
        std::exit(255);
    }
    const std::size_t n = phi.size();
    number_of_residues_ = static_cast<int>(n);
    // For n = 0 every array is allocated with length zero and the constructor returns before a
    // Model is built, so the chain has no residues and no coordinates.
    make_residue_arrays(n, serial_index_, is_there_coord_, is_geometry_admissible_);
    coord_set_.reset(new double[9 * n]());
    if (n == 0) {
        return;  // no residue: no model to build
    }

    Model model;
    // The first residue is joined with true and every later one with false, so the model holds n
    // template residues in chain order.
    model.join_aminoacid(msg_template_residue, true);
    for (std::size_t k = 1; k < n; ++k) {
        model.join_aminoacid(msg_template_residue, false);
    }
    model.init_phi_psi_owega_backbone_set();
    // Fewer phi entries than residues means the template gave some residue no backbone; set_phi
    // below would then address missing torsions, so the process ends with status 255 first.
    if (model.get_phi_set().size() < n) {
        log_stream << msg_no_backbone_template << std::endl;
        std::cout << msg_no_backbone_template << std::endl;
        std::exit(255);
    }
    for (std::size_t k = 0; k < n; ++k) {
        const int residue = static_cast<int>(k);
        // Entry k of each list goes to residue k, scaled from degrees by Pythagorean_Number() /
        // 180: phi = 90 becomes Pythagorean_Number() / 2.
        model.set_phi(residue, Pythagorean_Number() * phi[k] / 180.0);
        model.set_psi(residue, Pythagorean_Number() * psi[k] / 180.0);
        model.set_ome(residue, Pythagorean_Number() * omega[k] / 180.0);
    }

    const std::vector<Atom*> core_atoms = model.get_core_atoms();
    Atom* first = core_atoms.front();
    // The first core atom sits at the origin with the identity rotation, and
    // calc_cartesain_coordinates builds every other atom from it, so the built chain always starts
    // at (0, 0, 0).
    first->get_Core_attributes()->set_rotation_matrix(Geometry_util::identity_matrix);
    first->set_x(0.0);
    first->set_y(0.0);
    first->set_z(0.0);
    model.calc_cartesain_coordinates(first);

    // Core atoms N, CA, C of each residue fill the coordinates in chain order; a template
    // with more core atoms than that cannot write beyond the 9·n values.
    for (std::size_t l = 0; l < core_atoms.size() && l < 3 * n; ++l) {
        // Core atom l fills doubles 3·l .. 3·l + 2: the CA of residue 1 is core atom 4 and lands
        // at 12 .. 14. An atom with another name leaves its three doubles at the zero set when
        // coord_set_ was allocated.
        const std::string name = core_atoms[l]->get_pdb_atom_name();
        if (name == "N" || name == "CA" || name == "C") {
            coord_set_[3 * l] = core_atoms[l]->x();
            coord_set_[3 * l + 1] = core_atoms[l]->y();
            coord_set_[3 * l + 2] = core_atoms[l]->z();
        }
    }
}

Chain_binary::Chain_binary(const std::string& pdb_chain_ID, std::vector<double>& phi,
                           std::vector<double>& psi, std::vector<double>& omega,
                           double* coordinates)
    : Chain_binary(pdb_chain_ID, phi, psi, omega) {
    // The caller's buffer must hold 9·n doubles; for n = 0 nothing is copied.
    std::memcpy(coordinates, coord_set_.get(),
                9 * static_cast<std::size_t>(number_of_residues_) * sizeof(double));
}

Chain_binary::Chain_binary(const std::string& pdb_chain_ID, int number_of_residues,
                           double* coordinates)
    : pdb_chain_ID_(pdb_chain_ID),
      number_of_residues_(number_of_residues),
      residue_name_without_file_("UNK") {
    // The check exists only in debug builds; coordinates must hold 9·n doubles and is not read
    // when n is 0.
    assert(number_of_residues >= 0);
    const std::size_t n = static_cast<std::size_t>(number_of_residues);
    make_residue_arrays(n, serial_index_, is_there_coord_, is_geometry_admissible_);
    coord_set_.reset(new double[9 * n]());
    if (n > 0) {
        std::memcpy(coord_set_.get(), coordinates, 9 * n * sizeof(double));
    }
}
