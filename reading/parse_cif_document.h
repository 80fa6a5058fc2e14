// SPDX-License-Identifier: MIT
// A CIF 1.1 text read into gemmi's document model: data blocks, name-value pairs and loops,
// every value kept as written (quotes and text-field semicolons included), as gemmi expects.
#pragma once

#include <functional>
#include <gemmi/cifdoc.hpp>
#include <string>

// Whether the values of a tag (as written in the text) are kept in the document.
using Cif_tag_filter = std::function<bool(const std::string& tag)>;

// The document of text. Throws std::runtime_error naming the line of a syntax error. With
// keep_tag, the whole text is still checked, but only the pairs and loop columns of the tags
// it keeps are stored (a loop left without a column is dropped), and save frames are not.
gemmi::cif::Document parse_cif_document(const std::string& text, const std::string& source_name,
                                        const Cif_tag_filter& keep_tag = nullptr);
