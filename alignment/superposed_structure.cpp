// SPDX-License-Identifier: MIT
#include "alignment/superposed_structure.h"

#include <gemmi/model.hpp>
#include <sstream>

#include "reading/gemmi_writers.h"
#include "text/text_pieces.h"

namespace {

// Compares bytes exactly, so is_mmcif_path lowers the case of the path before calling it.
bool ends_with(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

// "Model.CIF" counts as mmCIF. "model.cif.gz" ends in ".gz", so it is written as PDB.
bool is_mmcif_path(const std::string& path) {
    const std::string lower = lower_case(path);
    return ends_with(lower, ".cif") || ends_with(lower, ".mmcif");
}

std::string superposed_structure(const gemmi::Structure& structure,
                                 const Rigid_transform& transform, bool mmcif) {
    // The work is done on a copy, so the caller's structure keeps its coordinates and can be
    // written again under another transform.
    gemmi::Structure moved = structure;
    for (gemmi::Model& model : moved.models) {
        for (gemmi::Chain& chain : model.chains) {
            for (gemmi::Residue& residue : chain.residues) {
                for (gemmi::Atom& atom : residue.atoms) {
                    // The position is copied into a plain array because transform_point works on
                    // three doubles.
                    const double in[3] = {atom.pos.x, atom.pos.y, atom.pos.z};
                    double out[3];
                    transform_point(transform, in, out);
                    atom.pos = gemmi::Position(out[0], out[1], out[2]);
                }
            }
        }
    }
    std::ostringstream text;
    if (mmcif) {
        // The atoms with their entities, sequences and models; no unit cell or symmetry (the
        // readers hand on none, and gemmi would write a placeholder cell of 1 Å).
        gemmi::MmcifOutputGroups groups(true);
        groups.group_pdb = true;
        groups.cell = false;
        groups.symmetry = false;
        gemmi::cif::Document document = gemmi::make_mmcif_document(moved, groups);
        gemmi::cif::write_cif_to_stream(text, document, gemmi::cif::Style::Simple);
    } else {
        // Every model is written into the one PDB text.
        gemmi::write_pdb(moved, text);
    }
    return text.str();
}
