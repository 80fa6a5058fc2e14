// SPDX-License-Identifier: MIT
// One value read from a fixed-width field of a text line (positions 0-based), for T = int,
// std::string and double.
#pragma once

#include <string>

// Reads value, as a stream reads it (leading blanks skipped; one word for a text), from the
// at most length characters of line that begin at start. False, value untouched or as the
// stream left it, when nothing could be read, also when start is beyond the end of the line.
template <typename T>
bool read_value_from_position_in_fixed_format_string(T& value, const std::string& line, int start,
                                                     int length);
