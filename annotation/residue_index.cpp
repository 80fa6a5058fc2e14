// SPDX-License-Identifier: MIT
#include "annotation/residue_index.h"

#include <tuple>

namespace {

// The name shown for a chain whose name is empty or only spaces, so such a chain still gets a
// visible, matchable key.
constexpr char blank_chain_name[] = "_";

}  // namespace

// find_first_not_of gives npos for an empty name as well as an all-space one, so both become "_";
// any other name is returned unchanged, spaces included.
std::string shown_name(const std::string& name) {
    return name.find_first_not_of(' ') == std::string::npos ? std::string(blank_chain_name) : name;
}

Residue_index::Residue_index(const gemmi::Structure& structure) : structure_(structure) {
    // Atoms are counted across all models in model, chain, residue order, and residues without
    // atoms take no numbers: residues of 8 and 5 atoms get serials 1..8 and 9..13.
    int serial = 0;  // _atom_site.id as gemmi's writer numbers the atoms
    // residues per model, author chain, number and insertion code
    std::map<std::tuple<std::string, std::string, int, char>, int> labels;
    // Each site's key, kept so that shared_label can be set once every residue has been counted.
    std::vector<std::tuple<std::string, std::string, int, char>> label_of_site;
    for (const gemmi::Model& model : structure.models) {
        for (const gemmi::Chain& chain : model.chains) {
            const std::string name = shown_name(chain.name);
            for (const gemmi::Residue& residue : chain.residues) {
                if (residue.atoms.empty()) {
                    continue;
                }
                const bool polymer = residue.entity_type == gemmi::EntityType::Polymer;
                Site site{&chain, &residue, serial + 1,
                          serial + static_cast<int>(residue.atoms.size())};
                serial = site.last_serial;
                for (const gemmi::Atom& atom : residue.atoms) {
                    // Keyed by the serial the atom was read with, not the counted one; emplace
                    // leaves an existing key alone, so a repeated serial stays with its first
                    // residue.
                    site_of_record_.emplace(atom.serial, sites_.size());
                }
                // A residue without a number keys as number 0 with insertion code '\0', so all
                // such residues of one chain in one model share a label.
                const auto label = std::make_tuple(
                    model.name, name, residue.seqid.num.has_value() ? residue.seqid.num.value : 0,
                    residue.seqid.num.has_value() ? residue.seqid.icode : '\0');
                ++labels[label];
                label_of_site.push_back(label);
                sites_.push_back(site);
                Chain_key chain_key{model.name, name};
                // Only the first polymer residue of each model and chain is kept; label_of reads
                // the chain's subchain and entity from it.
                if (polymer && polymers_.count(chain_key) == 0) {
                    polymers_[chain_key] = site;
                }
            }
        }
    }
    // A second pass, because a label's count is complete only after every residue has been seen.
    for (std::size_t k = 0; k < sites_.size(); ++k) {
        sites_[k].shared_label = labels[label_of_site[k]] > 1;
    }
}

Residue_site Residue_index::find(const Block_row& row) const {
    // Record 0 means the row has no atom record, and gives an empty site.
    if (row.record == 0) {
        return Residue_site{};
    }
    const auto found = site_of_record_.find(row.record);
    return found == site_of_record_.end() ? Residue_site{} : sites_[found->second];
}

void Residue_index::label_of(const Block_row& row, const Residue_site& site,
                             Row_labels& labels) const {
    if (site.residue != nullptr) {
        labels = {site.chain->name, site.residue->subchain, site.residue->name};
        return;
    }
    labels = {row.chain, "", ""};
    // The model is looked up by its decimal number, so it matches only a model named exactly that
    // way.
    const auto found = polymers_.find(Chain_key{std::to_string(row.model), row.chain});
    if (found == polymers_.end()) {
        return;
    }
    const gemmi::Residue& first = *found->second.residue;
    labels.auth_asym = found->second.chain->name;
    labels.label_asym = first.subchain;
    const gemmi::Entity* entity =
        gemmi::find_entity_of_subchain(first.subchain, structure_.entities);
    // When no entity lists the subchain, the residue's own entity_id is tried.
    if (entity == nullptr && !first.entity_id.empty()) {
        entity = structure_.get_entity(first.entity_id);
    }
    // A position beyond the entity's sequence leaves comp empty; first_mon takes the first of
    // alternative monomers listed at one position.
    if (entity != nullptr && row.position < entity->full_sequence.size()) {
        labels.comp = gemmi::Entity::first_mon(entity->full_sequence[row.position]);
    }
}
