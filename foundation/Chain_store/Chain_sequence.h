// SPDX-License-Identifier: MIT
// The residue names of one chain as its SEQRES records list them.
#pragma once

#include <string>
#include <vector>

class Chain_sequence {
  public:
    // Reads the first SEQRES block of the chain (looked up in upper case) from the file.
    // An unreadable file gives an empty sequence after a message on stdout and the log.
    Chain_sequence(const std::string& pdb_file_name, char chain_ID);
    ~Chain_sequence();

    // Three-letter names in SEQRES order.
    std::vector<std::string> get_tri_letter_sequence() const;
    // One code per name, 'X' for a non-standard name.
    std::string get_one_letter_sequence() const;

  private:
    std::vector<std::string> tri_letter_sequence_;
};
