// SPDX-License-Identifier: MIT
// Chain records of a PDB-format text, read by the same record functions as MIRVOX's chain
// input: per chain its SEQRES block and its coordinate records up to its TER.
#pragma once

#include <string>

#include "reading/Structure_records.h"

// Fills records.chains (and notes) from the text of a PDB file (lines ended by '\n'). A chain
// is a protein chain when one of its records is a CA atom. Models are the MODEL ... ENDMDL
// blocks, each read with the lines before the first MODEL record. In a model whose chain
// columns are all blank, records are grouped into chains by their segment identifier (cols
// 73-76) when any is set. With selection.whole_structure, each chain's atom_records are filled.
void read_pdb_records(const std::string& text, const Record_selection& selection,
                      Structure_records& records);
