// SPDX-License-Identifier: MIT
// A search chain as the alignment library sees it, for the 3D step and the report pages.
#pragma once

#include "alignment/align_structures.h"
#include "search/search_types.h"

// The chain's blocks and its CA coordinates widened to doubles.
Chain_blocks search_chain_blocks(const Search_chain& chain);
