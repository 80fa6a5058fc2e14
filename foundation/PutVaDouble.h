// SPDX-License-Identifier: MIT
// Fixed-width field writers behind every text layout. PutVa uses the stream's own
// formatting and leaves its precision and adjustment marks switched on (they are sticky:
// once right adjustment was asked for, every later field on that stream is right-justified).
#pragma once

#include <ostream>
#include <string>

// Writes value in a field of width characters; 'l'/'L' switches on left adjustment, any
// other alignment right adjustment. precision is the significant digits of a double.
template <typename T>
void PutVa(T value, std::ostream& out, int width, int precision, char alignment) {
    out.precision(precision);
    // The one-argument setf only adds a mark: neither mark is ever switched off.
    if (alignment == 'l' || alignment == 'L') {
        out.setf(std::ios_base::left);
    } else {
        out.setf(std::ios_base::right);
    }
    out.width(width);
    out << value;
}

// Writes value in fixed notation with precision decimals, cut rather than rounded, in a
// field of exactly width characters ('l'/'L' left, 'r'/'R' right); a longer text loses its tail.
void PutVaDouble(double value, std::ostream& out, int width, int precision, char alignment);
