// SPDX-License-Identifier: MIT
#include "assignment/format_results.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <utility>

namespace {

// The reference formatting. 400 bytes holds ±1e300 at six decimals: 301 digits, sign, point and
// decimals.
std::string printf_fixed(double value, int decimals) {
    char text[400];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// The distance columns of the one residue row written for a residue with these distances.
std::pair<std::string, std::string> distance_fields(double rmsd, double rmsda) {
    Chain_assignment chain;
    chain.chain = "A";
    Assigned_residue residue;
    residue.number = "7";
    residue.has_coord = true;
    residue.rmsd_block = 'C';
    residue.rmsd = rmsd;
    residue.rmsda_block = 'D';
    residue.rmsda = rmsda;
    chain.residues.push_back(residue);
    std::string row;
    append_residue_rows(row, "x.pdb", chain);
    // x.pdb 1 A 1 7 X C rmsd D rmsda 0 0
    std::size_t field_start = 0;
    // The row is split on tabs and the final newline. Fields 7 and 9 are the two distances, per
    // the layout comment above.
    std::string fields[12];
    for (int k = 0; k < 12; ++k) {
        const std::size_t end = row.find_first_of("\t\n", field_start);
        fields[k] = row.substr(field_start, end - field_start);
        field_start = end + 1;
    }
    return {fields[7], fields[9]};
}

}  // namespace

// The writer's distance text must match printf's %.*f exactly. RMSD is written with 3 decimals and
// RMSDA with 2.
TEST(FormatResults, DistancesAreWrittenAsPrintfWritesThem) {
    // The values cover negative zero, infinity and NaN. They also cover binary-exact halves such
    // as 0.0625 and 0.125, which fall exactly on a rounding tie at 3 or 2 decimals.
    const double values[] = {0.0,
                             -0.0,
                             0.0625,
                             0.1875,
                             0.125,
                             0.375,
                             1.0005,
                             2.34567,
                             0.99951,
                             123.4,
                             -7.25,
                             1e-9,
                             1e300,
                             -1e300,
                             std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::quiet_NaN()};
    for (const double value : values) {
        // The trace shows the input at six decimals, so a failing tie case can be told apart.
        SCOPED_TRACE(printf_fixed(value, 6));
        const auto fields = distance_fields(value, value);
        EXPECT_EQ(fields.first, printf_fixed(value, 3));
        EXPECT_EQ(fields.second, printf_fixed(value, 2));
    }
}
