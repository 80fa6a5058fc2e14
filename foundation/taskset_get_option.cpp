// SPDX-License-Identifier: MIT
#include "foundation/taskset_get_option.h"

#include <sstream>

namespace {

// A comment ("//", "#"), an indented line or an empty line (whose first character reads as
// NUL) carries no option.
bool is_ignored(const std::string& line) {
    const char first = line.empty() ? '\0' : line[0];
    return first == '/' || first == '#' || first == ' ' || first == '\0';
}

}  // namespace

void taskset_get_option(std::ifstream& in, std::map<std::string, std::string>& options) {
    std::string line;
    while (std::getline(in, line)) {
        if (is_ignored(line)) {
            continue;
        }
        // Words are separated by any white space, so leading tabs are skipped before the key;
        // anything after the second word is ignored.
        std::istringstream words(line);
        std::string key;
        std::string meaning;
        words >> key >> meaning;
        if (key.empty()) {
            continue;  // only tabs or other white space: no key to store
        }
        options[key] = meaning;
    }
}
