// SPDX-License-Identifier: MIT
#include "tool/file_names.h"

std::string new_extension_file_name(const std::string& name, const std::string& extension) {
    // kept: the cut is at the first '.' of the whole path, so "./x.pdb" gives ".<extension>"
    return name.substr(0, name.find('.')) + '.' + extension;
}

std::string get_extension_file_name(const std::string& name) {
    const std::string::size_type dot = name.find('.');
    if (dot == std::string::npos) {
        return name;
    }
    return name.substr(dot + 1);
}
