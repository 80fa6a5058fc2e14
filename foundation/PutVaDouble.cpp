// SPDX-License-Identifier: MIT
#include "foundation/PutVaDouble.h"

#include <algorithm>
#include <cstdio>

void PutVaDouble(double value, std::ostream& out, int width, int precision, char alignment) {
    // "%16.12lf" of the largest double has 309 integer digits, a sign, the point and 12
    // decimals: 323 characters and the NUL.
    char printed[400];
    std::snprintf(printed, sizeof printed, "%16.12lf", value);

    std::string text;
    for (const char* c = printed; *c != '\0'; ++c) {
        if (*c != ' ') {
            text += *c;
        }
    }
    // Kept: the decimals are cut after the point and the first precision digits, not
    // rounded. A non-finite value has no point and is kept whole.
    const std::string::size_type point = text.find('.');
    if (point != std::string::npos) {
        const std::string::size_type kept =
            static_cast<std::string::size_type>(std::max(precision, 0));
        text.erase(std::min(text.size(), point + 1 + kept));
    }

    const std::string::size_type field = static_cast<std::string::size_type>(std::max(width, 0));
    const std::string::size_type shown = std::min(text.size(), field);
    const std::string blanks(field - shown, ' ');
    // Right only for 'r' and 'R'; any other character than these and 'l'/'L' is left-justified.
    const bool right = alignment == 'r' || alignment == 'R';
    if (right) {
        out.write(blanks.data(), static_cast<std::streamsize>(blanks.size()));
    }
    out.write(text.data(), static_cast<std::streamsize>(shown));
    if (!right) {
        out.write(blanks.data(), static_cast<std::streamsize>(blanks.size()));
    }
}
