// SPDX-License-Identifier: MIT
#include "foundation/RMSD_short_results.h"

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <vector>

#include "foundation/Chain_store/Chain_binary.h"
#include "foundation/PutVaDouble.h"
#include "foundation/get_PB_index_set.h"
#include "foundation/log_stream.h"
#include "foundation/pb16_to_index.h"

namespace {

constexpr char msg_cant_create[] = "Can't create ";

// h '*', one letter per window, h '*'; a chain shorter than k - 1 residues has no window
// and gets one '*' per residue so that the three lines stay aligned.
void write_assignment(std::ostream& out, const char* label, const std::string& letters, int n,
                      int k) {
    PutVa<const char*>(label, out, 10, 0, 'l');
    const int half = k / 2;
    if (n < k - 1) {
        out << std::string(n, '*');
    } else {
        out << std::string(half, '*') << letters << std::string(half, '*');
    }
    out << '\n';
}

}  // namespace

void RMSD_short_results(Chain_binary* chain, double** references, int k, int m,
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

    const std::string sequence = chain->get_sequence();

    std::string rmsd_letters;
    std::string rmsda_letters;
    for (std::size_t i = 0; i < rmsd_index.size(); ++i) {
        rmsd_letters += index_to_16pb(rmsd_index[i]);
        rmsda_letters += index_to_16pb(rmsda_index[i]);
    }

    const int n = chain->get_number_of_residues();
    PutVa<const char*>("Sequence:", out, 10, 0, 'l');
    out << sequence << '\n';
    write_assignment(out, "RMSD", rmsd_letters, n, k);
    write_assignment(out, "RMSDA", rmsda_letters, n, k);
    out.close();
}
