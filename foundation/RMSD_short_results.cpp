// SPDX-License-Identifier: MIT
#include "foundation/RMSD_short_results.h"

#include <fstream>
#include <vector>

#include "foundation/Chain_store/Chain_binary.h"
#include "foundation/PutVaDouble.h"
#include "foundation/pb16_to_index.h"
#include "foundation/report_tables.h"

namespace {

// h '*', one letter per window, h '*'; a chain shorter than k - 1 residues has no window
// and gets one '*' per residue so that the three lines stay aligned.
void write_assignment(std::ostream& out, const char* label, const std::string& letters, int n,
                      int k) {
    PutVa<const char*>(label, out, 10, 0, 'l');
    // half is the padding on each side, so each window letter sits under its centre residue; for n
    // = 10 and k = 5 there are 6 windows, and 2 stars, 6 letters and 2 stars give 10 columns under
    // the 10 residues.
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
    // The file is opened before any positioning is computed, so a name that cannot be created ends
    // the process with status 1 before that work is done.
    std::ofstream out = open_report_file(chain->get_pdb_chain_ID() + extension);
    const Report_tables tables = compute_report_tables(chain, references, k, m);

    const std::string sequence = chain->get_sequence();

    std::string rmsd_letters;
    std::string rmsda_letters;
    // Both index lists come from the same two-method computation, and the loop reads rmsda_index
    // at the positions of rmsd_index; an index of -1 (window not measured) becomes '*'.
    for (std::size_t i = 0; i < tables.rmsd_index.size(); ++i) {
        rmsd_letters += index_to_16pb(tables.rmsd_index[i]);
        rmsda_letters += index_to_16pb(tables.rmsda_index[i]);
    }

    const int n = chain->get_number_of_residues();
    // The label is padded to 10 columns, left-justified, as are the RMSD and RMSDA labels, so the
    // sequence and both letter lines start in the same column.
    PutVa<const char*>("Sequence:", out, 10, 0, 'l');
    out << sequence << '\n';
    write_assignment(out, "RMSD", rmsd_letters, n, k);
    write_assignment(out, "RMSDA", rmsda_letters, n, k);
    out.close();
}
