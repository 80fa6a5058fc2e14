// SPDX-License-Identifier: MIT
#include "foundation/RMSD_detailed_results.h"

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <vector>

#include "foundation/Chain_store/Chain_binary.h"
#include "foundation/Chain_store/aminoacid_codes.h"
#include "foundation/PutVaDouble.h"
#include "foundation/get_PB_index_set.h"
#include "foundation/log_stream.h"
#include "foundation/pb16_to_index.h"

namespace {

constexpr char msg_cant_create[] = "Can't create ";

constexpr const char* legend[] = {
    "//Ser.ind - residue serial number in aminoacid sequence",
    "//Re.se.nu - Residue sequence number in PDB file",
    "//PB - nearest Protein Block ID letter for RMSD assignment",
    "//RMSD - RMSD (angstrom) between current structure centered in this residue to nearest "
    "Protein Block",
    "//PB - nearest Protein Block ID letter for RMSDA assignment",
    "//RMSDA - RMSDA (degree) between current structure centered in this residue to nearest "
    "Protein Block",
};

// One 11-character group: block letter, "->" and the distance cut to two decimals;
// '*' groups for a window not measured or a residue that is the centre of no window.
void write_group(std::ostream& out, bool is_centre, int index, double distance) {
    if (is_centre && index != -1) {
        PutVa<char>(index_to_16pb(index), out, 3, 1, 'l');
        out << "->";
        PutVaDouble(distance, out, 6, 2, 'l');
    } else if (is_centre) {
        PutVa<char>('*', out, 3, 1, 'l');
        PutVa<const char*>("*  ", out, 8, 2, 'l');
    } else {
        PutVa<char>('*', out, 3, 1, 'l');
        PutVa<char>('*', out, 8, 2, 'l');
    }
}

}  // namespace

void RMSD_detailed_results(Chain_binary* chain, double** references, int k, int m,
                           const std::string& extension) {
    const std::string file_name = chain->get_pdb_chain_ID() + extension;
    std::ofstream out(file_name, std::ios::out | std::ios::trunc);
    if (!out) {
        std::cout << msg_cant_create << file_name << std::endl;
        log_stream << msg_cant_create << file_name << std::endl;
        exit(1);
    }

    std::vector<std::vector<double>> rmsd_table;
    chain->positioning_chain_by_clasters_set(references, k, m, rmsd_table);
    const std::vector<int> rmsd_index = get_PB_index_set(rmsd_table);
    std::vector<std::vector<double>> rmsda_table;
    chain->positioning_chain_by_clasters_set_by_RMSDA(references, k, m, rmsda_table);
    const std::vector<int> rmsda_index = get_PB_index_set(rmsda_table, -9999.0);

    const int* serial_index = chain->get_serial_index();
    const std::string sequence = chain->get_sequence();
    const std::vector<std::string> numbers = chain->get_in_chain_residue_number();

    for (const char* line : legend) {
        out << line << '\n';
    }
    out << '\n';
    // AA3  AA1  Ser.ind   Re.se.nu  PB->RMSD       PB->RMSDA
    PutVa<const char*>("AA3", out, 5, 2, 'l');
    PutVa<const char*>("AA1", out, 5, 2, 'l');
    PutVa<const char*>("Ser.ind", out, 10, 1, 'l');
    PutVa<const char*>("Re.se.nu", out, 10, 1, 'l');
    PutVa<const char*>("PB->", out, 3, 1, 'l');  // kept: one wider than its field
    PutVa<const char*>("RMSD", out, 6, 2, 'l');
    out << "     ";
    PutVa<const char*>("PB->", out, 3, 1, 'l');
    PutVa<const char*>("RMSDA", out, 6, 2, 'l');
    out << '\n';

    const int n = chain->get_number_of_residues();
    const int windows = static_cast<int>(rmsd_table.size());
    const int half = k / 2;
    for (int r = 0; r < n; ++r) {
        const int w = r - half;
        const bool is_centre = w >= 0 && w < windows;
        PutVa<std::string>(one_to_tri_letter_aa(sequence[r]), out, 5, 2, 'l');
        PutVa<char>(sequence[r], out, 5, 2, 'l');
        PutVa<int>(serial_index[r], out, 10, 1, 'l');
        PutVa<std::string>(numbers[r], out, 10, 1, 'l');
        const int rmsd_block = is_centre ? rmsd_index[w] : -1;
        write_group(out, is_centre, rmsd_block,
                    is_centre && rmsd_block != -1 ? rmsd_table[w][rmsd_block] : 0.0);
        out << "     ";
        const int rmsda_block = is_centre ? rmsda_index[w] : -1;
        write_group(out, is_centre, rmsda_block,
                    is_centre && rmsda_block != -1 ? rmsda_table[w][rmsda_block] : 0.0);
        out << '\n';
    }
    out.close();
}
