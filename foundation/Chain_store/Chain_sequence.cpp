// SPDX-License-Identifier: MIT
#include "foundation/Chain_store/Chain_sequence.h"

#include <cctype>
#include <iostream>

#include "foundation/Chain_store/Pdb_line_source.h"
#include "foundation/Chain_store/aminoacid_codes.h"
#include "foundation/Chain_store/pdb_records.h"
#include "foundation/log_stream.h"

namespace {

constexpr char msg_not_in_bank[] = " not found in local PDB bank";  // after the file name

}  // namespace

Chain_sequence::Chain_sequence(const std::string& pdb_file_name, char chain_ID) {
    // The source detects gzip data from the first two bytes, so a plain or a gzip-compressed file
    // is read the same way; an unopened file leaves the sequence empty.
    Pdb_line_source source(pdb_file_name);
    if (!source.is_open()) {
        std::cout << pdb_file_name << msg_not_in_bank << std::endl;
        log_stream << pdb_file_name << msg_not_in_bank << std::endl;
        return;
    }
    std::string first_line;
    source.get_line(first_line);  // the header line holds no SEQRES record we want
    // Passing chain_ID through unsigned char keeps toupper defined for negative char values.
    const char upper_chain_ID =
        static_cast<char>(std::toupper(static_cast<unsigned char>(chain_ID)));
    tri_letter_sequence_ = get_chain_sequence_by_SEQRES(get_SEQRES_lines(source, upper_chain_ID));
}

Chain_sequence::~Chain_sequence() = default;

std::vector<std::string> Chain_sequence::get_tri_letter_sequence() const {
    return tri_letter_sequence_;
}

std::string Chain_sequence::get_one_letter_sequence() const {
    // The one-letter string is rebuilt on every call; nothing of it is stored.
    return tri_to_one_letter_sequence(tri_letter_sequence_);
}
