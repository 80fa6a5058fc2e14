// SPDX-License-Identifier: MIT
// The records of one structure file as every reader hands them on, whatever the format and
// compression: per model and chain, the sequence and the coordinate records in PDB columns.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace gemmi {
struct Structure;
}

// One chain of one model, ready for the chain assembly.
struct Chain_records {
    // Model number: the file's where it is positive and not repeated (1 without models; see
    // Model_numbering).
    int model = 1;
    // Author chain identifier; "_" for a blank PDB chain column. In a PDB model whose chain
    // columns are all blank, the segment identifier (cols 73-76) where one is set.
    std::string chain;
    // Sequence names (SEQRES, or _entity_poly_seq); empty when the file gives none.
    std::vector<std::string> seqres;
    // The chain's coordinate records of this model, conformation A or none, PDB columns. A
    // PDB reader hands on only the N, CA and C records (the only ones the assembly reads), or
    // the first record when the chain has none of them.
    std::vector<std::string> atom_lines;
    // With Record_selection::whole_structure: for each atom line, the record it was read from,
    // as the atom's serial number in Structure_records::structure holds it (a PDB file's
    // coordinate records counted from 1, an mmCIF file's atoms counted from 1).
    std::vector<int> atom_records;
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
    // (null) why it could not be read so. Its models are named by the numbers of the chains,
    // and each atom's serial number is the count of its record (see atom_records).
    std::shared_ptr<gemmi::Structure> structure;
    std::string structure_error;
};

// Which chains and models a reader hands on.
struct Record_selection {
    std::vector<std::string> chains;  // empty: every protein chain
    bool all_models = false;          // false: the first model only
    bool whole_structure = false;     // also the whole structure (Structure_records::structure)
};

// The numbers of a file's models, model by model: the file's number where it is positive and
// no earlier model has it; otherwise the model's ordinal (1 for the first model) where no
// earlier model has that; otherwise the smallest positive number no earlier model has.
class Model_numbering {
  public:
    // The number of the next model, whose number the file writes as number_text.
    int next(std::string_view number_text);
    // The same for the model a PDB MODEL record begins (its number: the word after the
    // record name, cols 11-14 in the format).
    int next_of_record(std::string_view model_line);

  private:
    std::set<int> taken_;
    int ordinal_ = 0;
};
