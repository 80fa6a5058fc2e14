// SPDX-License-Identifier: MIT
#include "annotation/annotation_files.h"

#include <algorithm>
#include <exception>
#include <new>
#include <set>

#include "annotation/annotate_structure.h"
#include "ensemble/Block_counts.h"
#include "ensemble/ensemble_outputs.h"
#include "text/text_pieces.h"

namespace {

constexpr char msg_out_of_memory[] = "out of memory";
constexpr const char* structure_extensions[] = {".pdb", ".ent", ".brk", ".cif", ".mmcif"};
constexpr char compression_extension[] = ".gz";

bool ends_with(const std::string& text, const std::string& end) {
    // Only the tail of text is lowered, so end must be lower case. For example, "X.PDB.GZ" matches
    // ".gz" and then ".pdb".
    return text.size() >= end.size() && lower_case(text.substr(text.size() - end.size())) == end;
}

std::string stem_of(const std::string& path) {
    // Only '/' separates directories here.
    const std::size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // ".gz" is removed first, then at most one structure extension. "1abc.cif.gz" becomes "1abc",
    // while "x.pdb.cif" becomes "x.pdb".
    if (ends_with(name, compression_extension)) {
        name.resize(name.size() - std::string(compression_extension).size());
    }
    for (const std::string extension : structure_extensions) {
        if (ends_with(name, extension)) {
            name.resize(name.size() - extension.size());
            break;
        }
    }
    std::string stem = file_name_part(name);  // never empty
    // never hidden, a parent directory or read as an option by a viewer's command
    if (stem[0] == '.' || stem[0] == '-') {
        stem.insert(0, "_");
    }
    return stem;
}

}  // namespace

std::vector<std::string> annotation_stems(const std::vector<Input_file>& inputs) {
    std::vector<std::string> stems;
    // taken spans every input, so each stem is checked against all earlier ones, and input order
    // decides which one gets the suffix.
    std::set<std::string> taken;  // in lower case: a file system may ignore case
    for (const Input_file& input : inputs) {
        stems.push_back(unique_stem(stem_of(input.path), taken));
    }
    return stems;
}

std::vector<Block_row> block_rows(const std::vector<Chain_assignment>& chains,
                                  const std::vector<Chain_counts>& counted, bool with_neq) {
    std::vector<Block_row> rows;
    for (const Chain_assignment& chain : chains) {
        // A chain missing from counted leaves counts at end, and its rows then carry no Neq.
        const auto counts =
            std::find_if(counted.begin(), counted.end(),
                         [&](const Chain_counts& c) { return c.name == chain.chain; });
        for (std::size_t i = 0; i < chain.residues.size(); ++i) {
            const Assigned_residue& r = chain.residues[i];
            Block_row row;
            row.model = chain.model;
            row.chain = chain.chain;
            // A residue without coordinates gets no number and no record, so annotate_structure
            // finds no residue for it and writes '?'.
            row.number = r.has_coord ? r.number : std::string();
            row.record = r.has_coord ? r.record : 0;
            // The same index i gives the row's position and the key looked up in the counts.
            row.position = i;
            row.rmsd_block = r.rmsd_block;
            row.rmsd = r.rmsd;
            row.rmsda_block = r.rmsda_block;
            row.rmsda = r.rmsda;
            const int position = with_neq && counts != counted.end()
                                     ? counts->rmsd.find_position(ensemble_position_key(chain, i))
                                     : -1;
            // Only a position of 0 or more is read. When with_neq is false or the chain has no
            // counts, it is −1 and both Neq stay NaN.
            if (position >= 0) {
                // both methods' counts hold the same positions
                row.rmsd_neq = counts->rmsd.get_neq(position);
                row.rmsda_neq = counts->rmsda.get_neq(position);
            }
            rows.push_back(std::move(row));
        }
    }
    return rows;
}

std::string annotate_chains(const gemmi::Structure* structure, const std::string& structure_error,
                            const std::vector<Chain_assignment>& chains,
                            const std::vector<Chain_counts>& counted, bool with_neq,
                            const std::string& stem, std::vector<Annotation_file>& files) {
    if (structure == nullptr) {
        return structure_error;
    }
    // On any failure, files is emptied and the reason is returned instead.
    try {
        Annotation_texts texts =
            annotate_structure(*structure, block_rows(chains, counted, with_neq), with_neq, stem);
        files.push_back({stem + ".cif", std::move(texts.mmcif)});
        files.push_back({stem + ".cxc", std::move(texts.chimerax)});
        files.push_back({stem + ".pml", std::move(texts.pymol)});
    } catch (const std::bad_alloc&) {
        files.clear();
        return msg_out_of_memory;
    } catch (const std::exception& e) {
        files.clear();
        return e.what();
    }
    // An empty string means all three files were added.
    return "";
}
