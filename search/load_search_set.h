// SPDX-License-Identifier: MIT
// The chains of a search's queries or database, read from structure files, folders and block
// database files.
#pragma once

#include <string>
#include <vector>

#include "search/Search_input_error.h"
#include "search/search_types.h"

// Each path is a structure file (PDB or mmCIF, plain or .gz), a folder (searched recursively
// as the batch does) or a block database file (recognised by its magic bytes). Every protein
// chain of a structure's first model with at least shortest_alignable_chain residues with a CA
// atom becomes one Search_chain, in input order. Throws Search_input_error for a path given
// directly that cannot be used (unreadable, no usable protein chain, a damaged database);
// an entry of a folder that cannot be used is skipped with one line in warnings.
Search_set load_search_set(const std::vector<std::string>& paths,
                           std::vector<std::string>& warnings);

// The usable chains of one structure file (no chain: the reason is in error).
Search_set read_search_chains(const std::string& path, std::string& error);
