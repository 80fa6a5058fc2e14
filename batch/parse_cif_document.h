// SPDX-License-Identifier: MIT
// A CIF 1.1 text read into gemmi's document model: data blocks, name-value pairs and loops,
// every value kept as written (quotes and text-field semicolons included), as gemmi expects.
#pragma once

#include <gemmi/cifdoc.hpp>
#include <string>

// The document of text. Throws std::runtime_error naming the line of a syntax error.
gemmi::cif::Document parse_cif_document(const std::string& text, const std::string& source_name);
