// SPDX-License-Identifier: MIT
// The records of one structure file as every reader hands them on, whatever the format and
// compression: per model and chain, the sequence and the coordinate records in PDB columns.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace gemmi {
struct Structure;
}

// One chain of one model, ready for the chain assembly.
struct Chain_records {
    int model = 1;      // model number as the file gives it (1 when the file has no models)
    std::string chain;  // author chain identifier; "_" for a blank PDB chain column
    // Sequence names (SEQRES, or _entity_poly_seq); empty when the file gives none.
    std::vector<std::string> seqres;
    // The chain's coordinate records of this model, conformation A or none, PDB columns. A
    // PDB reader hands on only the N, CA and C records (the only ones the assembly reads), or
    // the first record when the chain has none of them.
    std::vector<std::string> atom_lines;
    // Why the chain cannot be assembled (empty: it can).
    std::string problem;
};

// Every chain of one file that the reader found, or why the file could not be read.
struct Structure_records {
    std::string format;  // "pdb", "mmcif", with ".gz" when the file was compressed
    std::string error;   // non-empty: the file failed and chains is empty
    std::vector<Chain_records> chains;
    // Requested chains the file does not hold, and other remarks for the summary.
    std::vector<std::string> notes;
    // With Record_selection::whole_structure: every atom of the file as gemmi holds it, or
    // (null) why it could not be read so.
    std::shared_ptr<gemmi::Structure> structure;
    std::string structure_error;
};

// Which chains and models a reader hands on.
struct Record_selection {
    std::vector<std::string> chains;  // empty: every protein chain
    bool all_models = false;          // false: the first model only
    bool whole_structure = false;     // also the whole structure (Structure_records::structure)
};
