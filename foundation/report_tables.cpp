// SPDX-License-Identifier: MIT
#include "foundation/report_tables.h"

#include <cstdlib>
#include <iostream>

#include "foundation/Chain_store/Chain_binary.h"
#include "foundation/get_PB_index_set.h"
#include "foundation/log_stream.h"

namespace {

constexpr char msg_cant_create[] = "Can't create ";

// The RMSDA table is reduced with this marker, while the RMSD table uses get_PB_index_set's
// default of -1.0.
constexpr double rmsda_marker = -9999.0;  // RMSDA table: window not measured

}  // namespace

std::ofstream open_report_file(const std::string& file_name) {
    // trunc drops whatever an earlier run wrote under the same name.
    std::ofstream out(file_name, std::ios::out | std::ios::trunc);
    if (!out) {
        std::cout << msg_cant_create << file_name << std::endl;
        log_stream << msg_cant_create << file_name << std::endl;
        exit(1);
    }
    // The open stream is moved out to the caller, who owns and closes it.
    return out;
}

Report_tables compute_report_tables(Chain_binary* chain, double** references, int k, int m) {
    // Both methods are asked for, RMSD first.
    return compute_report_tables(chain, references, k, m, true, true);
}

Report_tables compute_report_tables(Chain_binary* chain, double** references, int k, int m,
                                    bool rmsd, bool rmsda) {
    Report_tables tables;
    if (rmsd) {
        chain->positioning_chain_by_clasters_set(references, k, m, tables.rmsd_table);
        tables.rmsd_index = get_PB_index_set(tables.rmsd_table);
    }
    // When the RMSD table was filled first, this pass gets the references as that positioning left
    // them, moved in place.
    if (rmsda) {
        chain->positioning_chain_by_clasters_set_by_RMSDA(references, k, m, tables.rmsda_table);
        tables.rmsda_index = get_PB_index_set(tables.rmsda_table, rmsda_marker);
    }
    return tables;
}
