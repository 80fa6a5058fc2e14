// SPDX-License-Identifier: MIT
#include "annotation/annotate_structure.h"

#include <charconv>
#include <cmath>
#include <sstream>
#include <stdexcept>

#include "annotation/cif_values.h"
#include "annotation/colouring_scripts.h"
#include "annotation/residue_index.h"
#include "reading/gemmi_writers.h"
#include "text/text_pieces.h"

namespace {

constexpr char msg_no_residue_found[] = "no assigned residue found among the atoms read";
constexpr char no_value[] = "?";
// Every tag of the appended loop starts with this category name.
constexpr char loop_prefix[] = "_mirvox_block.";

// The default '*' and any other letter fall outside A..P, so they mean no block.
bool is_block(char letter) { return letter >= 'A' && letter <= 'P'; }

// Residue number and insertion code of a table's residue ("-5", "56A"); false when number is
// not one.
bool parse_number(const std::string& number, int& value, char& code) {
    // "-5" gives −5 with a blank code, and "56A" gives 56 and 'A'. "56AB", "A56", "+5" and values
    // that overflow int all fail.
    const char* begin = number.data();
    const char* end = begin + number.size();
    const auto read = std::from_chars(begin, end, value);
    if (read.ec != std::errc() || read.ptr == begin) {
        return false;
    }
    if (read.ptr == end) {
        code = ' ';
        return true;
    }
    code = *read.ptr;
    return read.ptr + 1 == end;
}

std::string value_or_none(const std::string& value) {
    // An empty value becomes the CIF unknown '?'. Anything else is quoted, so a name with blanks
    // or quotes stays one token.
    return value.empty() ? std::string(no_value) : gemmi::cif::quote(value);
}

// The loop _mirvox_block: one row per row of the residue table.
gemmi::cif::Loop block_loop(const std::vector<Block_row>& rows,
                            const std::vector<Row_labels>& labels, bool with_neq) {
    gemmi::cif::Loop loop;
    // The order of these tags must match the order of values pushed for each row below: ten per
    // row, or twelve with with_neq.
    for (const char* item :
         {"model", "label_asym_id", "auth_asym_id", "auth_seq_id", "pdbx_PDB_ins_code",
          "label_comp_id", "rmsd_block", "rmsd", "rmsda_block", "rmsda"}) {
        loop.tags.push_back(loop_prefix + std::string(item));
    }
    if (with_neq) {
        loop.tags.push_back(loop_prefix + std::string("rmsd_neq"));
        loop.tags.push_back(loop_prefix + std::string("rmsda_neq"));
    }
    const auto neq = [](double value) {
        // A NaN Neq is written as '?', and any other Neq with three decimals.
        return std::isnan(value) ? std::string(no_value) : fixed(value, 3);
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Block_row& row = rows[i];
        std::vector<std::string>& v = loop.values;
        v.push_back(std::to_string(row.model));
        // labels[i] belongs to rows[i], because annotate_structure builds both lists in the same
        // loop.
        v.push_back(value_or_none(labels[i].label_asym));
        v.push_back(gemmi::cif::quote(labels[i].auth_asym));
        int number = 0;
        char code = ' ';
        // A row without coordinates has an empty number, and a number that does not parse is
        // treated the same way. Both its number and its insertion code become '?'.
        const bool numbered = !row.number.empty() && parse_number(row.number, number, code);
        v.push_back(numbered ? std::to_string(number) : std::string(no_value));
        v.push_back(numbered && code != ' ' ? gemmi::cif::quote(std::string(1, code))
                                            : std::string(no_value));
        v.push_back(value_or_none(labels[i].comp));
        // A row's RMSD is written only with a valid block, to three decimals, and its RMSDA to
        // two.
        v.push_back(is_block(row.rmsd_block) ? std::string(1, row.rmsd_block) : no_value);
        v.push_back(is_block(row.rmsd_block) ? fixed(row.rmsd, 3) : no_value);
        v.push_back(is_block(row.rmsda_block) ? std::string(1, row.rmsda_block) : no_value);
        v.push_back(is_block(row.rmsda_block) ? fixed(row.rmsda, 2) : no_value);
        if (with_neq) {
            v.push_back(neq(row.rmsd_neq));
            v.push_back(neq(row.rmsda_neq));
        }
    }
    return loop;
}

}  // namespace

Annotation_texts annotate_structure(const gemmi::Structure& structure,
                                    const std::vector<Block_row>& rows, bool with_neq,
                                    const std::string& stem) {
    // The index is built once from the structure and serves every row.
    const Residue_index index(structure);
    std::vector<Residue_site> sites;
    std::vector<Row_labels> labels;
    sites.reserve(rows.size());
    labels.reserve(rows.size());
    // The rows are copied so a missing chain or number can be filled in without touching the
    // caller's rows.
    std::vector<Block_row> named_rows = rows;
    bool any_record = false;
    bool any_found = false;
    for (Block_row& row : named_rows) {
        sites.push_back(index.find(row));
        const Residue_site& site = sites.back();
        // The call throws only when some row names an atom and no row's residue is found. A table
        // without records never throws.
        any_record = any_record || row.record != 0;
        any_found = any_found || site.residue != nullptr;
        if (site.residue != nullptr && row.chain.empty()) {
            row.chain = shown_name(site.chain->name);
        }
        // seqid.num may be absent, and then the number stays empty and is written as '?'.
        if (site.residue != nullptr && row.number.empty() && site.residue->seqid.num) {
            row.number = std::to_string(*site.residue->seqid.num);
            if (site.residue->seqid.icode != ' ') {
                row.number += site.residue->seqid.icode;
            }
        }
        labels.emplace_back();
        // The labels are taken after the fill, so they see the filled chain and number.
        index.label_of(row, site, labels.back());
    }
    if (any_record && !any_found) {
        throw std::runtime_error(msg_no_residue_found);
    }

    // The atoms with their entities, sequences and models; no unit cell or symmetry (the
    // readers hand on none, and gemmi would write a placeholder cell of 1 Å).
    gemmi::MmcifOutputGroups groups(true);
    groups.group_pdb = true;
    groups.cell = false;
    groups.symmetry = false;
    gemmi::cif::Document document = gemmi::make_mmcif_document(structure, groups);
    if (document.blocks.empty()) {
        // A document without blocks gets one named by the stem, so the loop has a block to go
        // into.
        document.blocks.emplace_back(stem);
    }
    // This runs before the loop is appended. It renames unusable block names to the stem, and
    // block_loop quotes its own values.
    quote_loose_values(document, stem);
    gemmi::cif::Block& block = document.blocks.front();
    // The loop is appended after all of gemmi's categories in the first block.
    block.items.emplace_back(gemmi::cif::LoopArg{});
    block.items.back().loop = block_loop(named_rows, labels, with_neq);

    Annotation_texts texts;
    std::ostringstream mmcif;
    gemmi::cif::write_cif_to_stream(mmcif, document, gemmi::cif::Style::Simple);
    texts.mmcif = mmcif.str();
    // The filled rows and the sites share indices, so each residue is coloured with its own row's
    // block.
    const std::vector<Coloured_residue> coloured = coloured_residues(named_rows, sites);
    texts.chimerax = chimerax_script(stem, coloured);
    texts.pymol = pymol_script(stem, coloured);
    return texts;
}
