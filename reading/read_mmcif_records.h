// SPDX-License-Identifier: MIT
// Chain records of an mmCIF text, interpreted by gemmi: chains by author chain identifier,
// sequences from _entity_poly_seq, atom sites rendered as PDB coordinate records.
#pragma once

#include <string>

#include "reading/Structure_records.h"

// Fills records.chains (and notes), or records.error, from the text of an mmCIF file. Only the
// tags of atom sites, entities and their sequences are interpreted; an integer among them
// outside the int range fails the file.
void read_mmcif_records(const std::string& text, const std::string& source_name,
                        const Record_selection& selection, Structure_records& records);
