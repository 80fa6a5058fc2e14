// SPDX-License-Identifier: MIT
// Prints the RMSD block line of one chain (FILE CHAIN), as MIRVOX's short report writes it.
#include <iostream>
#include <vector>

#include "foundation/Chain_store/Chain_Residue_Set.h"
#include "foundation/Chain_store/Chain_binary.h"
#include "foundation/pb16_to_index.h"
#include "foundation/report_tables.h"
#include "tool/claster_motif_coordinates.h"

int main(int argc, char** argv) {
    if (argc != 3)
        return 2;
    const Chain_Residue_Set set(argv[1], argv[2][0], 1.8, 0.5, 0.5);  // MIRVOX's thresholds
    Chain_binary chain("", set.get_binary_image());
    const double* first = &claster_motif_coordinates_[0][0];
    std::vector<double> store(first, first + 16 * 144);  // moved by the superpositions
    std::vector<double*> fragments;
    for (int i = 0; i < 16; ++i) fragments.push_back(&store[144 * i]);
    const Report_tables tables = compute_report_tables(&chain, fragments.data(), 5, 16);
    std::cout << "**";
    for (const int index : tables.rmsd_index) std::cout << (index < 0 ? '*' : index_to_16pb(index));
    std::cout << "**\n";
}
