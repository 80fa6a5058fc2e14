// SPDX-License-Identifier: MIT
#include "foundation/read_value_from_position_in_fixed_format_string.h"

#include <cstddef>
#include <sstream>

template <typename T>
bool read_value_from_position_in_fixed_format_string(T& value, const std::string& line, int start,
                                                     int length) {
    // start equal to the line length passes and yields an empty field that fails to read; a larger
    // start would make substr throw, so it is rejected first.
    if (start < 0 || length < 0 || static_cast<std::size_t>(start) > line.size()) {
        return false;
    }
    // substr keeps only what remains of the line, so a field at the end may be shorter than
    // length.
    std::istringstream field(
        line.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(length)));
    field >> value;
    // Success means only that a value was read: "12ab" read as int gives 12 and true.
    return !field.fail();
}

// The template is defined here, so only these three instantiations exist for other files to link
// against.
template bool read_value_from_position_in_fixed_format_string<int>(int&, const std::string&, int,
                                                                   int);
template bool read_value_from_position_in_fixed_format_string<std::string>(std::string&,
                                                                           const std::string&, int,
                                                                           int);
template bool read_value_from_position_in_fixed_format_string<double>(double&, const std::string&,
                                                                      int, int);
