// SPDX-License-Identifier: MIT
#include "assignment/assign_chain.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "foundation/Chain_store/Chain_Residue_Set.h"
#include "foundation/Chain_store/Chain_binary.h"
#include "foundation/Chain_store/pdb_records.h"
#include "foundation/Chain_store/residue_names.h"
#include "foundation/Geometry_util/Geometry_util.h"
#include "foundation/pb16_to_index.h"
#include "foundation/report_tables.h"
#include "tool/claster_motif_coordinates.h"
#include "tool/globals.h"

namespace {

constexpr char msg_no_records[] = "no coordinate records";
constexpr char msg_no_backbone[] = "no backbone N atom records (CA only?)";
constexpr char msg_contradiction[] = "residues contradict the SEQRES sequence";
constexpr char msg_no_complete_residue[] = "no residue with N, CA and C records";

constexpr int fragment_length = 5;   // residues per Protein Block
constexpr int fragment_number = 16;  // Protein Blocks A..P
constexpr int fragment_size = 9 * fragment_length;

}  // namespace

Chain_assembly assemble_chain(Chain_records& records) {
    Chain_assembly assembly;
    if (!records.problem.empty()) {
        assembly.skip_reason = records.problem;
        return assembly;
    }
    const Chain_Residue_Set set(records.chain, records.seqres, std::move(records.atom_lines),
                                Treshold_C_N_Distance, distance_epsilon, angle_epsilon);
    assembly.sequence_observed = set.is_sequence_observed();
    if (!set.is_there_chain()) {
        assembly.skip_reason = msg_no_records;
    } else if (!set.is_backbone_atoms_found()) {
        assembly.skip_reason = msg_no_backbone;
    } else if (!set.is_accord_seqres_atom()) {
        assembly.skip_reason = msg_contradiction;
    } else if (set.get_valid_residue_number() == 0) {
        assembly.skip_reason = msg_no_complete_residue;
    } else {
        assembly.image = set.get_binary_image();
    }
    return assembly;
}

namespace {

// The record of each residue number's CA atom (the last one, as the assembly keeps the last),
// or of its last N or C atom when it has no CA record.
std::unordered_map<std::string, int> records_by_number(const Chain_records& records) {
    std::unordered_map<std::string, int> by_number;
    std::unordered_map<std::string, bool> has_CA;
    for (std::size_t k = 0; k < records.atom_lines.size() && k < records.atom_records.size(); ++k) {
        const std::string& line = records.atom_lines[k];
        const std::string_view atom_name = pdb_atom_name(line);
        if (!is_main_chain_atom_name(atom_name)) {
            continue;
        }
        const std::string number = pdb_word(line, 23, 27);  // cols 23-27: number + icode
        bool& CA_seen = has_CA[number];
        if (atom_name == "CA" || !CA_seen) {
            by_number[number] = records.atom_records[k];
        }
        CA_seen = CA_seen || atom_name == "CA";
    }
    return by_number;
}

}  // namespace

Chain_assignment assign_chain(Chain_records& records, bool keep_backbone) {
    Chain_assignment result;
    result.model = records.model;
    result.chain = records.chain;
    const std::unordered_map<std::string, int> record_of = records_by_number(records);
    const Chain_assembly assembly = assemble_chain(records);
    result.sequence_observed = assembly.sequence_observed;
    result.skip_reason = assembly.skip_reason;
    if (result.skip_reason.empty()) {
        assign_chain_image(assembly.image, result);
        for (Assigned_residue& residue : result.residues) {
            const auto found = record_of.find(residue.number);
            if (residue.has_coord && found != record_of.end()) {
                residue.record = found->second;
            }
        }
        if (keep_backbone) {
            Chain_binary chain(std::string(), assembly.image);
            const double* coord = chain.get_coord_set();
            result.backbone.assign(coord, coord + 9 * chain.get_number_of_residues());
        }
    }
    return result;
}

std::string no_block_reason(std::size_t residues, std::size_t complete_residues, bool any_block) {
    if (any_block || residues == 0) {
        return std::string();
    }
    if (complete_residues == 0) {
        return "no residue has N, CA and C";
    }
    return "no residue has a block: " + std::to_string(complete_residues) + " of " +
           std::to_string(residues) + " residues have N, CA and C";
}

std::string no_block_reason(const Chain_assignment& chain) {
    std::size_t complete = 0;
    bool any_block = false;
    for (const Assigned_residue& residue : chain.residues) {
        complete += residue.has_coord ? 1 : 0;
        any_block = any_block || residue.rmsd_block != '*' || residue.rmsda_block != '*';
    }
    return no_block_reason(chain.residues.size(), complete, any_block);
}

void assign_chain_image(const std::string& image, Chain_assignment& result, bool rmsd, bool rmsda) {
    // The chain as the analysis sees it, from the bytes MIRVOX writes to its binary file.
    Chain_binary chain(std::string(), image);

    // Fresh references for every chain: the superpositions move them, as in one MIRVOX run.
    std::vector<double> fragment_store;
    fragment_store.reserve(fragment_number * fragment_size);
    for (int i = 0; i < fragment_number; ++i) {
        fragment_store.insert(fragment_store.end(), claster_motif_coordinates_[i],
                              claster_motif_coordinates_[i] + fragment_size);
    }
    double* fragments[fragment_number];
    for (int i = 0; i < fragment_number; ++i) {
        fragments[i] = fragment_store.data() + i * fragment_size;
    }
    const Report_tables tables =
        compute_report_tables(&chain, fragments, fragment_length, fragment_number, rmsd, rmsda);

    const int n = chain.get_number_of_residues();
    // Sequence neighbours r, r + 1 are linked when C(r)-N(r + 1) is shorter than the threshold
    // that joins residues into runs; a window holding an unlinked pair spans a chain break and
    // is not measured. The tables are filled for every window first, exactly as in MIRVOX,
    // because each superposition moves the references the next one starts from.
    std::vector<int> breaks_before(static_cast<std::size_t>(n) + 1, 0);  // unlinked pairs < r
    const double* coord = chain.get_coord_set();
    const bool* has_coord = chain.get_is_there_coord();
    for (int r = 0; r + 1 < n; ++r) {
        bool linked = false;
        if (has_coord[r] && has_coord[r + 1]) {
            // C of residue r (its coordinates 7-9) to N of residue r + 1 (1-3)
            linked = Geometry_util::distance(coord + 9 * r + 6, coord + 9 * (r + 1)) <
                     Treshold_C_N_Distance;
        }
        breaks_before[static_cast<std::size_t>(r) + 2] =
            breaks_before[static_cast<std::size_t>(r) + 1] + (linked ? 0 : 1);
    }
    result.sequence = residue_letters(chain.get_residue_names());
    const std::vector<std::string> numbers = chain.get_in_chain_residue_number();
    const bool* is_admissible = chain.get_is_geometry_admissible();
    const int half = fragment_length / 2;  // residue r is the centre of window r - half
    // A method left out has no table: its index is -1 (not measured) in every window.
    const auto index_of = [](const std::vector<int>& indices, int w) {
        return static_cast<std::size_t>(w) < indices.size() ? indices[static_cast<std::size_t>(w)]
                                                            : -1;
    };
    const int windows =
        static_cast<int>(std::max(tables.rmsd_index.size(), tables.rmsda_index.size()));
    result.residues.resize(static_cast<std::size_t>(n));
    for (int r = 0; r < n; ++r) {
        Assigned_residue& residue = result.residues[static_cast<std::size_t>(r)];
        residue.number = numbers[static_cast<std::size_t>(r)];
        residue.aa = result.sequence[static_cast<std::size_t>(r)];
        residue.has_coord = has_coord[r];
        residue.is_admissible = is_admissible[r];
        const int w = r - half;
        if (n < fragment_length - 1 || w < 0 || w >= windows) {
            continue;  // the centre of no window: '*' as in the short report
        }
        // unlinked pairs (w, w + 1) .. (w + 3, w + 4) inside the window
        const int breaks = breaks_before[static_cast<std::size_t>(w + fragment_length)] -
                           breaks_before[static_cast<std::size_t>(w) + 1];
        if (breaks > 0) {
            if (index_of(tables.rmsd_index, w) != -1) {
                ++result.windows_across_breaks;
            }
            continue;
        }
        const int rmsd_index = index_of(tables.rmsd_index, w);
        if (rmsd_index != -1) {
            residue.rmsd_block = index_to_16pb(rmsd_index);
            residue.rmsd =
                tables
                    .rmsd_table[static_cast<std::size_t>(w)][static_cast<std::size_t>(rmsd_index)];
        }
        const int rmsda_index = index_of(tables.rmsda_index, w);
        if (rmsda_index != -1) {
            residue.rmsda_block = index_to_16pb(rmsda_index);
            residue.rmsda = tables.rmsda_table[static_cast<std::size_t>(w)]
                                              [static_cast<std::size_t>(rmsda_index)];
        }
    }
    for (const Assigned_residue& residue : result.residues) {
        result.rmsd_line += residue.rmsd_block;
        result.rmsda_line += residue.rmsda_block;
    }
}
