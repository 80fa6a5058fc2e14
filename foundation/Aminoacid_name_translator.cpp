// SPDX-License-Identifier: MIT
#include "foundation/Aminoacid_name_translator.h"

#include <cctype>
#include <iostream>

namespace {

constexpr char msg_wrong_aminoacid_name[] = "Wrong aminoacid name.";

}  // namespace

// Upper-cases a copy through unsigned char, so bytes above 127 stay in toupper's domain. Any three
// characters pass unchecked ("ala" gives "ALA", "xyz" gives "XYZ"); an empty or two-character name
// prints the message.
std::string Aminoacid_name_translator::translate(const std::string& name) const {
    std::string upper = name;
    for (char& c : upper) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    if (upper.size() == 3) {
        return upper;
    }
    if (upper.size() == 1) {
        const auto entry = one_letter_to_name_.find(upper);
        return entry == one_letter_to_name_.end() ? std::string() : entry->second;
    }
    std::cout << msg_wrong_aminoacid_name << std::endl;
    return std::string();
}

// Each call returns a copy of one static translator built on the first call.
Aminoacid_name_translator aminoacid_name() {
    static const Aminoacid_name_translator translator;
    return translator;
}
