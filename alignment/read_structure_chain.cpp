// SPDX-License-Identifier: MIT
#include "alignment/read_structure_chain.h"

#include <gemmi/model.hpp>
#include <unordered_map>
#include <unordered_set>

#include "assignment/assign_chain.h"
#include "foundation/Chain_store/pdb_records.h"
#include "foundation/Chain_store/residue_names.h"
#include "reading/read_structure_records.h"

namespace {

constexpr char msg_no_protein_chain[] = "no protein chain";
constexpr char msg_no_chain[] = "no protein chain named ";
constexpr char msg_chain[] = "chain ";
constexpr char msg_too_short[] = " residues with a CA atom, fewer than ";
constexpr char msg_no_structure[] = "cannot read its atoms: ";

}  // namespace

char alignment_block(const Assigned_residue& residue, bool rmsda) {
    const char block = rmsda ? residue.rmsda_block : residue.rmsd_block;
    // Any letter outside A..P, including a missing block, becomes 'Z', the letter parasail scores
    // as no block.
    return block >= 'A' && block <= 'P' ? block : 'Z';
}

std::string unalignable_reason(int residues_with_ca, const Chain_assignment& assigned) {
    // Example: 4 such residues give "4 residues with a CA atom, fewer than 5".
    if (residues_with_ca < shortest_alignable_chain) {
        return std::to_string(residues_with_ca) + msg_too_short +
               std::to_string(shortest_alignable_chain);
    }
    // Long enough, yet no window of five complete residues: nothing to align by blocks.
    return no_block_reason(assigned);
}

namespace {

// The chain of chain_records (taken by the assembly) with its blocks and CA atoms, found in
// structure by the records' serial numbers.
Structure_chain chain_of_records(const std::string& path, Chain_records& chain_records,
                                 const std::shared_ptr<gemmi::Structure>& structure, bool rmsda) {
    Structure_chain result;
    // The records of the chain's CA atoms, read before the assembly takes the lines: they
    // find the chain's residues in the structure and each residue's block.
    std::unordered_set<int> ca_records;
    // Bounded by both vectors, so a shorter one stops the scan instead of being read past its end.
    for (std::size_t k = 0;
         k < chain_records.atom_lines.size() && k < chain_records.atom_records.size(); ++k) {
        if (pdb_atom_name(chain_records.atom_lines[k]) == "CA") {
            ca_records.insert(chain_records.atom_records[k]);
        }
    }
    const std::string name = chain_records.chain;
    const Chain_assignment assigned = assign_chain(chain_records);
    if (!assigned.skip_reason.empty()) {
        result.error = path + ": " + msg_chain + name + ": " + assigned.skip_reason;
        return result;
    }
    std::unordered_map<int, char> block_of_record;
    for (const Assigned_residue& residue : assigned.residues) {
        // A record of 0 is never entered in the map. A residue with such a record gets no block,
        // and its CA becomes 'Z' below.
        if (residue.record != 0) {
            block_of_record[residue.record] = alignment_block(residue, rmsda);
        }
    }
    // Atoms are matched by serial number against this chain's CA records, so only this chain's
    // residues contribute, from whichever model holds them.
    for (const gemmi::Model& model : structure->models) {
        for (const gemmi::Chain& structure_chain : model.chains) {
            for (const gemmi::Residue& residue : structure_chain.residues) {
                for (const gemmi::Atom& atom : residue.atoms) {
                    if (ca_records.count(atom.serial) == 0) {
                        continue;
                    }
                    const auto block = block_of_record.find(atom.serial);
                    // blocks, ca (three coordinates per residue) and letters grow together, one
                    // entry per matched residue. A CA with no block entry gets 'Z'.
                    result.residues.blocks += block == block_of_record.end() ? 'Z' : block->second;
                    result.residues.ca.insert(result.residues.ca.end(),
                                              {atom.pos.x, atom.pos.y, atom.pos.z});
                    result.letters += residue_letter(residue.name);
                    // Only the first matching atom of a residue is taken, so each residue adds
                    // exactly one entry.
                    break;
                }
            }
        }
    }
    // The length check counts the residues whose CA was found in the structure, not the assigned
    // residues.
    const std::string reason =
        unalignable_reason(static_cast<int>(result.letters.size()), assigned);
    if (!reason.empty()) {
        // Reset so that an error result carries no blocks, coordinates or letters, only the
        // message.
        result = Structure_chain();
        result.error = path + ": " + msg_chain + name + ": " + reason;
        return result;
    }
    result.chain = name;
    // The same structure pointer is shared by every chain read from one file.
    result.structure = structure;
    return result;
}

// The records of path (chain: one named chain, empty: every protein chain), or the error.
Structure_records chain_records_of(const std::string& path, const std::string& chain,
                                   std::string& error) {
    Record_selection selection;
    if (!chain.empty()) {
        selection.chains.push_back(chain);
    }
    // Requested so that records.structure comes back filled; chain_of_records reads the CA
    // coordinates from it.
    selection.whole_structure = true;
    Structure_records records = read_structure_records(path, selection);
    if (!records.error.empty()) {
        error = path + ": " + records.error;
    } else if (records.chains.empty()) {
        // The checks run in order: read failure first, then no chain found, then no parsed
        // structure. Only the first that applies is reported.
        error = path + ": " + (chain.empty() ? msg_no_protein_chain : msg_no_chain + chain);
    } else if (!records.structure) {
        error = path + ": " + msg_no_structure + records.structure_error;
    }
    return records;
}

}  // namespace

Structure_chain read_structure_chain(const std::string& path, const std::string& chain,
                                     bool rmsda) {
    Structure_chain result;
    // The error is written straight into result.error. On failure the otherwise empty result is
    // returned as is.
    Structure_records records = chain_records_of(path, chain, result.error);
    if (!result.error.empty()) {
        return result;
    }
    // Only the first selected chain is used; when a chain was named, the selection holds just that
    // one.
    return chain_of_records(path, records.chains.front(), records.structure, rmsda);
}

std::vector<Structure_chain> read_structure_chains(const std::string& path, bool rmsda,
                                                   std::string& error) {
    std::vector<Structure_chain> chains;
    // Cleared first, so an earlier message in the caller's string never reads as a failure.
    error.clear();
    Structure_records records = chain_records_of(path, std::string(), error);
    if (!error.empty()) {
        return chains;
    }
    for (Chain_records& chain_records : records.chains) {
        // A chain that cannot be aligned is still returned, carrying its own error, and the other
        // chains are still read.
        chains.push_back(chain_of_records(path, chain_records, records.structure, rmsda));
    }
    return chains;
}
