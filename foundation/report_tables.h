// SPDX-License-Identifier: MIT
// What both result reports share: their output file and their own positioning of every
// window against the reference fragments (RMSD in Å, RMSDA in degrees).
#pragma once

#include <fstream>
#include <string>
#include <vector>

class Chain_binary;

// Both position tables of a chain and their nearest-block indices (-1: window not measured).
struct Report_tables {
    std::vector<std::vector<double>> rmsd_table;
    std::vector<int> rmsd_index;
    std::vector<std::vector<double>> rmsda_table;
    std::vector<int> rmsda_index;
};

// Opens file_name for writing, discarding earlier content. May end the process with status 1
// after "Can't create " and the name on standard output and the log.
std::ofstream open_report_file(const std::string& file_name);

// Fills the RMSD table, then the RMSDA table, from the references (moved in place).
Report_tables compute_report_tables(Chain_binary* chain, double** references, int k, int m);
// The same for the methods asked for; a table not asked for stays empty, with its indices.
// Without the RMSD table the references reach the RMSDA table unmoved, so its distances may
// differ from the full computation's in the last bits (a rigid motion keeps the torsions).
Report_tables compute_report_tables(Chain_binary* chain, double** references, int k, int m,
                                    bool rmsd, bool rmsda);
