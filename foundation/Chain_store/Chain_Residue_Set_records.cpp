// SPDX-License-Identifier: MIT
// Chain_Residue_Set assembled from records already read (any file format), without messages.
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "foundation/Chain_store/Chain_Residue_Set.h"
#include "foundation/Chain_store/aminoacid_codes.h"
#include "foundation/Chain_store/pdb_records.h"

// Lists the residues seen in ATOM lines and builds a Chain_Residue_Set from records already read.
// observed_residues keeps one entry per residue number, in order of first appearance. The
// constructor uses it only when no SEQRES sequence is given, so the sequence then comes from the
// coordinates themselves, before the lines go to fill_up_chain.
std::vector<std::pair<std::string, std::string>> observed_residues(
    const std::vector<std::string>& atom_lines) {
    std::vector<std::pair<std::string, std::string>> residues;  // number, name
    // The number word includes the insertion code, so 52 and 52A stay separate entries.
    std::unordered_map<std::string, std::size_t> index_by_number;
    for (const auto& line : atom_lines) {
        const std::string_view atom_name = pdb_atom_name(line);  // cols 14-17 (or 13-16)
        if (!is_main_chain_atom_name(atom_name)) {
            continue;
        }
        const std::string number = pdb_word(line, 23, 27);  // cols 23-27: number + insertion code
        const std::string name = pdb_word(line, 18, 20);    // cols 18-20: residue name
        const auto found = index_by_number.find(number);
        if (found == index_by_number.end()) {
            index_by_number[number] = residues.size();
            residues.emplace_back(number, name);
        } else if (atom_name == "C") {
            residues[found->second].second = name;
        }
    }
    return residues;
}

Chain_Residue_Set::Chain_Residue_Set(const std::string& pdb_chain_ID,
                                     const std::vector<std::string>& seqres,
                                     std::vector<std::string> atom_lines, double C_N_threshold,
                                     double distance_tolerance, double angle_tolerance)
    : pdb_chain_ID_(pdb_chain_ID), tri_letter_sequence_by_seqres_(seqres) {
    writes_messages_ = false;
    if (atom_lines.empty()) {
        // With no coordinate lines, only this flag is set and fill_up_chain is never reached.
        there_chain_ = false;
        return;
    }
    if (seqres.empty()) {
        for (const auto& residue : observed_residues(atom_lines)) {
            // Each residue number maps to its index in the sequence just built, counted from 0.
            observed_position_[residue.first] =
                static_cast<int>(tri_letter_sequence_by_seqres_.size());
            tri_letter_sequence_by_seqres_.push_back(residue.second);
        }
    }
    standard_aminoacisds_ =
        is_standard_tri_letter_aminoacid_sequence(tri_letter_sequence_by_seqres_);
    fill_up_chain(std::move(atom_lines), C_N_threshold, distance_tolerance, angle_tolerance);
}
