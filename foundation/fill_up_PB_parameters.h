// SPDX-License-Identifier: MIT
// Reference fragments read from a text file: a title line, the number of fragments, the
// residues per fragment, then every coordinate (Å), 9 doubles per residue: N, CA, C, x y z.
#pragma once

#include <string>

// Returns number_of_fragments arrays of 9·residues_per_fragment doubles; the caller owns
// the pointer array and every fragment (release each and the array with delete[]). May end
// the process with status 255 when the file is missing or does not hold what it announces.
double** fill_up_PB_parameters(const std::string& file_name, int& residues_per_fragment,
                               int& number_of_fragments);
