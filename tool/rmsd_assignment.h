// SPDX-License-Identifier: MIT
// The run driver: one chain of one PDB file through assembly, checks, the binary chain file,
// the protocol and both reports.
#pragma once

#include <string>

// Runs the pipeline for chain_ID (used as typed; looked up in upper case). Short mode is on
// when short_mode equals "Y". May end the process with status 255 (input) or 1 (output file).
void rmsd_assignment(const std::string& pdb_file_name, char chain_ID, std::string& short_mode);
