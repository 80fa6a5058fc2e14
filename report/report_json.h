// SPDX-License-Identifier: MIT
// The JSON a chain page embeds for its script: the residues, the rest of what the page shows,
// and the compact backbone of its 3D view.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "report/Report_chain.h"

// The JSON of #mirvox-data: file, model, chain and one entry per residue.
std::string chain_data_json(const Report_chain& chain);
// The JSON of #mirvox-page: the page's title, the index's file name (index_link, empty for
// none), the words for models or frames, the structures, the pictures and the blocks over
// time.
std::string chain_page_json(const Report_chain& chain, const std::string& title,
                            const std::string& index_link);
// The backbone of a chain for the 3D view, compact: a JSON array with, per residue that has
// coordinates, its 1-based place in the page's residues, then N, CA and C, each x, y, z in Å
// to 0.01 (backbone: 9 doubles per residue in that order). The page's script makes a
// structure of it, with O placed in the peptide plane; every residue, however many.
std::string backbone_json(const std::vector<double>& backbone, const std::vector<bool>& has_coord);
// Points as a flat JSON array of their coordinates in Å to 0.01 (as backbone_json writes
// them): count points of 3 doubles from xyz.
std::string coordinates_json(const double* xyz, std::size_t count);
