// SPDX-License-Identifier: MIT
#include "ensemble/ensemble_outputs.h"

#include <algorithm>
#include <sstream>

#include "assignment/format_results.h"
#include "ensemble/Block_counts.h"
#include "ensemble/svg_pictures.h"
#include "text/text_pieces.h"

namespace {

// These names fill the method column of the counts rows and also sit inside each picture's file
// name, so they must stay usable in a file name.
constexpr char method_rmsd[] = "RMSD";
constexpr char method_rmsda[] = "RMSDA";
constexpr char no_number[] = "***";

// Builds per-residue vectors that run in parallel: one key, one label, one amino-acid character
// and one block letter of each method per residue. The same keys, labels and sequence go to both
// counts, so RMSD and RMSDA positions line up.
void add_model(const Chain_assignment& chain, Block_counts& rmsd, Block_counts& rmsda) {
    std::vector<std::string> keys;
    std::vector<std::string> labels;
    std::string sequence;
    std::string rmsd_blocks;
    std::string rmsda_blocks;
    for (std::size_t i = 0; i < chain.residues.size(); ++i) {
        const Assigned_residue& r = chain.residues[i];
        // A residue without coordinates, or with the number "***", still gets a key and its
        // blocks, but an empty label.
        const bool numbered = r.has_coord && r.number != no_number;
        keys.push_back(ensemble_position_key(chain, i));
        labels.push_back(numbered ? r.number : std::string());
        sequence += r.aa;
        rmsd_blocks += r.rmsd_block;
        rmsda_blocks += r.rmsda_block;
    }
    rmsd.add_model(keys, labels, sequence, rmsd_blocks);
    rmsda.add_model(keys, labels, sequence, rmsda_blocks);
}

}  // namespace

// A piece of a file name: letters, digits, '.', '-' and '_' kept, anything else '_', so no
// input path or chain name can lead the picture outside the prefix's directory.
std::string ensemble_position_key(const Chain_assignment& chain, std::size_t i) {
    // Without a sequence from the file the residues are those observed: the residue number
    // says which residue of another model a residue is.
    return chain.sequence_observed ? chain.residues[i].number : std::to_string(i);
}

// Chains with a non-empty skip_reason add nothing. A chain whose name has already been seen adds
// its residues as one more model of that entry. For example, two models that each hold chains A
// and B give two entries, each with two models.
std::vector<Chain_counts> count_chains(const std::vector<Chain_assignment>& chains) {
    std::vector<Chain_counts> counted;
    for (const Chain_assignment& chain : chains) {
        if (!chain.skip_reason.empty()) {
            continue;
        }
        auto found = std::find_if(counted.begin(), counted.end(),
                                  [&](const Chain_counts& c) { return c.name == chain.chain; });
        // push_back can reallocate, so found is set again from the new end instead of keeping the
        // old iterator.
        if (found == counted.end()) {
            counted.push_back({chain.chain, {}, {}});
            found = counted.end() - 1;
        }
        add_model(chain, found->rmsd, found->rmsda);
    }
    return counted;
}

std::string counts_table_header() {
    std::ostringstream header;
    write_counts_header(header);
    return header.str();
}

std::string picture_title(const std::string& file, const std::string& chain,
                          const std::string& method, int models, const std::string& unit) {
    return table_field(file) + " chain " + table_field(chain) + ", " + method + ", " +
           std::to_string(models) + " " + unit + "(s)";
}

// For each chain, its RMSD rows come before its RMSDA rows. A null counts or pictures pointer
// skips that output only.
void append_ensemble_outputs(const std::string& file, const std::vector<Chain_counts>& counted,
                             std::string* counts, std::vector<Svg_picture>* pictures) {
    for (const Chain_counts& chain : counted) {
        const std::string field = table_field(file);
        const std::string chain_field = table_field(chain.name);
        if (counts != nullptr) {
            std::ostringstream rows;
            write_counts_rows(rows, field, chain_field, method_rmsd, chain.rmsd);
            write_counts_rows(rows, field, chain_field, method_rmsda, chain.rmsda);
            *counts += rows.str();
        }
        if (pictures != nullptr) {
            const std::string stem =
                "." + file_name_part(base_name(file)) + "." + file_name_part(chain.name) + ".";
            append_chain_pictures(file, chain.name, chain.rmsd, chain.rmsda, stem, *pictures);
        }
    }
}

void append_chain_pictures(const std::string& file, const std::string& name,
                           const Block_counts& rmsd, const Block_counts& rmsda,
                           const std::string& stem, std::vector<Svg_picture>& pictures) {
    // The method's name is paired with a reference to its counts, so one loop writes RMSD and then
    // RMSDA. Each method gets a map and then a logo, which makes four pictures per chain.
    const struct {
        const char* method;
        const Block_counts& counts;
    } methods[] = {{method_rmsd, rmsd}, {method_rmsda, rmsda}};
    for (const auto& m : methods) {
        const std::string title =
            picture_title(file, name, m.method, m.counts.get_number_of_models());
        std::ostringstream map;
        write_block_map_svg(map, m.counts, title);
        pictures.push_back({stem + m.method + ".map.svg", map.str()});
        std::ostringstream logo;
        write_block_logo_svg(logo, m.counts, title);
        pictures.push_back({stem + m.method + ".logo.svg", logo.str()});
    }
}
