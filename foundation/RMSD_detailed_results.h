// SPDX-License-Identifier: MIT
// The extended result report: one line per residue with its names, numbers and the nearest
// Protein Block by RMSD (Å) and by RMSDA (degrees) of the window centred on it.
#pragma once

#include <string>

class Chain_binary;

// Writes chain ID + extension; references are m fragments of k residues (moved in place).
// May end the process with status 1 when the file cannot be created.
void RMSD_detailed_results(Chain_binary* chain, double** references, int k, int m,
                           const std::string& extension);
