// SPDX-License-Identifier: MIT
// The residues of a structure about to be annotated, found again from the block rows: by the
// record of an atom each residue was assembled from, or for a residue without coordinates by
// its chain's polymer and sequence.
#pragma once

#include <gemmi/model.hpp>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "annotation/annotate_structure.h"

// Where the residue of a block row is in the annotated file: its residue (null when the
// structure has none for the row) and the _atom_site.id of its first and last atom.
struct Residue_site {
    const gemmi::Chain* chain = nullptr;
    const gemmi::Residue* residue = nullptr;
    int first_serial = 0;
    int last_serial = 0;
    // Another residue of the model has the same author chain, number and insertion code.
    bool shared_label = false;
};

// The names of a row's residue: author chain, label_asym_id, label_comp_id.
struct Row_labels {
    std::string auth_asym;
    std::string label_asym;
    std::string comp;
};

// The chain's name as the tables show it ("_" for a blank one).
std::string shown_name(const std::string& name);

// The structure's residues by the serial numbers of their atoms (the records they were read
// from), and the first polymer residue of each chain by model name and shown chain name.
class Residue_index {
  public:
    explicit Residue_index(const gemmi::Structure& structure);

    // The residue of a row and its atoms' serial numbers; residue is null when not found.
    Residue_site find(const Block_row& row) const;

    // auth_asym_id, label_asym_id and label_comp_id of a row: of its residue, or for a residue
    // without coordinates of the chain's polymer and its sequence at the row's position. The
    // author chain is the row's when the structure has no such chain.
    void label_of(const Block_row& row, const Residue_site& site, Row_labels& labels) const;

  private:
    using Chain_key = std::pair<std::string, std::string>;
    using Site = Residue_site;
    const gemmi::Structure& structure_;
    std::vector<Site> sites_;
    std::unordered_map<int, std::size_t> site_of_record_;  // atom serial -> its residue's site
    std::map<Chain_key, Site> polymers_;  // the first polymer residue of each chain
};
