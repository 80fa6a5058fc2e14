// SPDX-License-Identifier: MIT
// Values of a CIF document made safe to write: every value one token of the syntax.
#pragma once

#include <gemmi/cifdoc.hpp>
#include <string>

// gemmi writes a few names as they are (label_asym_id in _struct_asym, residue names in
// _entity_poly_seq, the block name from the file name): values not one token are quoted,
// so no name of the input can break the file's syntax.
void quote_loose_values(gemmi::cif::Document& document, const std::string& stem);
