// SPDX-License-Identifier: MIT
// A PDB text read into a gemmi structure as the batch's own reader reads it, for the outputs
// that write the structure again (the annotated structures).
#pragma once

#include <gemmi/model.hpp>
#include <string>

// Reads the atoms of a PDB text (lines ended by '\n') with gemmi. Only the ATOM, HETATM,
// MODEL, ENDMDL, TER and SEQRES records are handed to it, and only when they are 7-bit ASCII
// (gemmi's name lookups shift a byte outside it as a negative char). As the batch's reader
// reads them: each atom's serial number is the count of its coordinate record (from 1), the
// models are named by Pdb_model_numbering, a model whose chain names are all blank has a chain
// per segment identifier, and the columns of a legacy line number (cols 73-80) are blank.
// Returns why the text cannot be read, or empty when structure holds it.
std::string read_pdb_structure(const std::string& text, const std::string& name,
                               gemmi::Structure& structure);
