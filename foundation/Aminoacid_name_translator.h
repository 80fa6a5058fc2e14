// SPDX-License-Identifier: MIT
// Turns an amino-acid name into the three-letter form that names residue templates.
#pragma once

#include <map>
#include <string>

class Aminoacid_name_translator {
  public:
    // The upper-cased name when it has three characters; the one-letter table's entry for a
    // one-character name (empty text when it has none); else "Wrong aminoacid name." on
    // standard output and the empty text.
    std::string translate(const std::string& name) const;

  private:
    // Keyed by one-letter codes; left empty.
    std::map<std::string, std::string> one_letter_to_name_;
    // Keyed by three-letter names; left empty and not read.
    std::map<std::string, std::string> name_to_one_letter_;
};

// A copy of the process-wide translator, made on first use.
Aminoacid_name_translator aminoacid_name();
