// SPDX-License-Identifier: MIT
#include "report/report_chains.h"

#include <algorithm>
#include <cmath>

#include "assignment/format_results.h"
#include "ensemble/Block_counts.h"
#include "ensemble/ensemble_outputs.h"
#include "text/markup_text.h"

namespace {

// These match the tables' digits, so the page shows the same rounded values as the TSV files.
constexpr int rmsd_decimals = 3;   // as PREFIX.tsv
constexpr int rmsda_decimals = 2;  // as PREFIX.tsv
constexpr int neq_decimals = 3;    // as PREFIX.counts.tsv

char block_letter(char block) { return block == '*' ? no_block_letter : block; }

// A negative position means the key was not found, and a NaN Neq is passed to json_number as
// absent; both give null.
std::string neq_json(const Block_counts& counts, int position) {
    if (position < 0) {
        return "null";
    }
    const double neq = counts.get_neq(position);
    return json_number(!std::isnan(neq), neq, neq_decimals);
}

Report_chain first_model_page(const std::string& file, const Chain_assignment& chain) {
    Report_chain page;
    // named as the FASTA records name them
    page.file = table_field(file);
    page.chain = table_field(chain.chain);
    page.model = chain.model;
    // Kept in step with residues, so index i of has_coord belongs to residue i when backbone_json
    // numbers them.
    std::vector<bool> has_coord;
    page.residues.reserve(chain.residues.size());
    has_coord.reserve(chain.residues.size());
    for (const Assigned_residue& r : chain.residues) {
        Report_residue residue;
        residue.label = r.has_coord ? r.number : std::string();
        residue.aa = r.aa;
        residue.rmsd_block = block_letter(r.rmsd_block);
        // A value is written only when the residue has a block; a '*' block writes null.
        residue.rmsd = json_number(r.rmsd_block != '*', r.rmsd, rmsd_decimals);
        residue.rmsda_block = block_letter(r.rmsda_block);
        residue.rmsda = json_number(r.rmsda_block != '*', r.rmsda, rmsda_decimals);
        page.residues.push_back(std::move(residue));
        has_coord.push_back(r.has_coord);
    }
    // The 3D view gets a structure only when assign_chain kept a backbone for this model.
    if (!chain.backbone.empty()) {
        page.structures.push_back(
            {"model " + std::to_string(chain.model), backbone_json(chain.backbone, has_coord)});
    }
    return page;
}

}  // namespace

void append_report_chains(const std::string& file, const std::vector<Chain_assignment>& chains,
                          const std::vector<Chain_counts>& counted,
                          std::vector<Report_chain>& pages) {
    for (const Chain_counts& chain : counted) {
        // The page is built from the first model of this chain name that was not skipped.
        const auto first = std::find_if(chains.begin(), chains.end(), [&](const auto& model) {
            return model.skip_reason.empty() && model.chain == chain.name;
        });
        Report_chain page = first_model_page(file, *first);
        page.model_count = chain.rmsd.get_number_of_models();
        // Neq and pictures are added only when the chain was counted over more than one model.
        page.ensemble = page.model_count > 1;
        if (page.ensemble) {
            for (std::size_t i = 0; i < page.residues.size(); ++i) {
                // Neq is looked up per residue of the first model by its key, so a residue the
                // counts lack gets null.
                const std::string key = ensemble_position_key(*first, i);
                page.residues[i].rmsd_neq = neq_json(chain.rmsd, chain.rmsd.find_position(key));
                page.residues[i].rmsda_neq = neq_json(chain.rmsda, chain.rmsda.find_position(key));
            }
            append_chain_pictures(file, chain.name, chain.rmsd, chain.rmsda, ".", page.pictures);
        }
        page.body = chain_page_body(page, report_index_name);
        pages.push_back(std::move(page));
    }
}
