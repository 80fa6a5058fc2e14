// SPDX-License-Identifier: MIT
// A molecule built residue by residue from residue templates ("20Aminoacids/" + name + ".own",
// relative to the working directory) as a tree of atoms with internal coordinates: bond lengths
// (Å), bond directions in local frames and torsion angles (radians). Cartesian coordinates are
// computed from them; the model owns every atom it lists.
#pragma once

#include <string>
#include <vector>

#include "foundation/Atom.h"
#include "foundation/read_value_from_position_in_fixed_format_string.h"  // the model's column reader

class Model {
  public:
    Model();
    ~Model();
    Model(const Model&) = delete;
    Model& operator=(const Model&) = delete;

    // Fills the chain residue names from the ATOM/HETATM records of a PDB file (extension pdb,
    // ent or brk in either case); may end the process with status 255.
    void load(const std::string& path);
    // Reads the residue template of name into new atoms (appended to atoms; the core ones also
    // to core_atoms), owned by the caller. A missing or faulty template ends the process with
    // status 255 after a message on standard output.
    void new_aminoacid(const std::string& name, std::vector<Atom*>& atoms,
                       std::vector<Atom*>& core_atoms);
    // Appends residue name to the model, as the start of a new chain or joined to the end of
    // the last one in place of both placeholders; may end the process with status 255.
    void join_aminoacid(const std::string& name, bool new_chain);
    std::vector<Atom*> get_core_atoms();
    std::vector<Atom*> get_atoms();
    std::vector<Atom*> get_root_atoms();
    // For each chain of the last PDB file loaded: its residue names in order.
    std::vector<std::vector<std::string>> get_chain_residue_names();

    // Places every atom reachable from root, whose position and rotation matrix must be set.
    void calc_cartesain_coordinates(Atom* root);
    // The same from the first core atom, put at the origin with the identity matrix.
    void calc_cartesain_coordinates();
    // Fills the phi (CA), psi (C) and omega (N) atom sets from the walk over the first chain;
    // runs once per model. Sets of different sizes end the process with status 255.
    void init_phi_psi_owega_backbone_set();
    std::vector<double> get_phi_set();
    std::vector<double> get_psi_set();
    std::vector<double> get_ome_set();
    // The torsion (radians) of residue index; index must be in the set (assertion).
    void set_phi(int index, double angle);
    void set_psi(int index, double angle);
    void set_ome(int index, double angle);
    // One angle (radians) per residue; another count is an internal error (assertion).
    void set_phi_set(const std::vector<double>& phi_dihedral_set);
    void set_psi_set(const std::vector<double>& psi_dihedral_set);
    void set_ome_set(const std::vector<double>& ome_dihedral_set);
    // Splits a continuous set psi0, omega0, phi1, psi1, ... into phi, psi and omega (resized to
    // one entry per residue; omega i is the peptide torsion between residues i and i+1) and
    // applies them; the peptide torsion goes to the omega (N) atom of residue i+1.
    void assign_phi_psi_ome_by_cont_torsion_set(std::vector<double>& cont_torsion_set,
                                                std::vector<double>& phi, std::vector<double>& psi,
                                                std::vector<double>& ome);
    // Computes the coordinates and writes x, y, z of every core atom, in order, to coordinates.
    void fill_up_main_chain_coordinates(double* coordinates);

    // Writes the model file: atoms, bonds, vector models, dihedrals.
    void save_own(const std::string& path);
    // Writes ATOM records for a path with extension pdb, ent or brk (either case), nothing
    // otherwise; a file that cannot be created ends the process with status 1.
    void save_as(const std::string& path);

  private:
    std::vector<Atom*> root_atoms_;
    std::vector<Atom*> atoms_;
    std::vector<Atom*> core_atoms_;
    std::vector<Atom*> phi_atom_set_;
    std::vector<Atom*> psi_atom_set_;
    std::vector<Atom*> ome_atom_set_;
    std::vector<Atom*> torsion_atoms_;
    std::vector<std::vector<std::string>> chain_residue_names_;
};
