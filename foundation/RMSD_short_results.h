// SPDX-License-Identifier: MIT
// The short result report: the sequence and, under it, one block letter per residue by RMSD
// and by RMSDA.
#pragma once

#include <string>

class Chain_binary;

// Writes chain ID + extension; references are m fragments of k residues (moved in place).
// May end the process with status 1 when the file cannot be created.
void RMSD_short_results(Chain_binary* chain, double** references, int k, int m,
                        const std::string& extension);
