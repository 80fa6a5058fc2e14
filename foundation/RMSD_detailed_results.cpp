// SPDX-License-Identifier: MIT
#include "foundation/RMSD_detailed_results.h"

#include <fstream>
#include <vector>

#include "foundation/Chain_store/Chain_binary.h"
#include "foundation/Chain_store/aminoacid_codes.h"
#include "foundation/PutVaDouble.h"
#include "foundation/pb16_to_index.h"
#include "foundation/report_tables.h"

namespace {

// Written first, one per line, followed by a blank line before the column header.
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

// The 11-character group of window w: block letter, "->" and the distance cut to two
// decimals; '*' groups for a window not measured or a residue that is the centre of none.
void write_group(std::ostream& out, const std::vector<std::vector<double>>& table,
                 const std::vector<int>& index, int w) {
    // w is a window index; a residue within half of either chain end has no window. Example: k = 5
    // gives half = 2, so residue 0 asks for w = −2 (not a centre) and residue 2 for w = 0. An
    // index of −1 marks a measured window with no nearest block.
    const bool is_centre = w >= 0 && w < static_cast<int>(table.size());
    if (is_centre && index[w] != -1) {
        // A 3-character letter field plus "->" plus a 6-character distance makes 11 characters.
        // Each '*' branch fills the same 11 with a 3-wide and an 8-wide field, so columns stay
        // aligned.
        PutVa<char>(index_to_16pb(index[w]), out, 3, 1, 'l');
        out << "->";
        PutVaDouble(table[w][index[w]], out, 6, 2, 'l');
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
    // The report file is named from the chain ID plus extension; both distance tables and their
    // nearest-block indices come from the references with k and m.
    std::ofstream out = open_report_file(chain->get_pdb_chain_ID() + extension);
    const Report_tables tables = compute_report_tables(chain, references, k, m);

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
    const int half = k / 2;  // residue r is the centre of window r - half
    // One row per residue: three-letter code, letter, serial index and PDB residue number, then
    // the RMSD and RMSDA groups five blanks apart.
    for (int r = 0; r < n; ++r) {
        PutVa<std::string>(one_to_tri_letter_aa(sequence[r]), out, 5, 2, 'l');
        PutVa<char>(sequence[r], out, 5, 2, 'l');
        PutVa<int>(serial_index[r], out, 10, 1, 'l');
        PutVa<std::string>(numbers[r], out, 10, 1, 'l');
        write_group(out, tables.rmsd_table, tables.rmsd_index, r - half);
        out << "     ";
        write_group(out, tables.rmsda_table, tables.rmsda_index, r - half);
        out << '\n';
    }
    // Closed explicitly so the whole report is flushed when the function returns.
    out.close();
}
