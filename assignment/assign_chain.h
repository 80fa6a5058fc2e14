// SPDX-License-Identifier: MIT
// Protein Block assignment of one chain from its records, by the same assembly, binary chain
// image and positioning as MIRVOX's short report, without any file. Distances in Å (RMSD)
// and degrees (RMSDA).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "reading/Structure_records.h"

// One residue of an assigned chain.
struct Assigned_residue {
    std::string number;      // residue number with insertion code; "***" without records
    char aa = 'X';           // one-letter code
    char rmsd_block = '*';   // A..P, '*' where no window is measured
    double rmsd = 0.0;       // to the nearest block, when rmsd_block is a letter
    char rmsda_block = '*';  // A..P, '*' where no window is measured
    double rmsda = 0.0;      // to the nearest block, when rmsda_block is a letter
    bool has_coord = false;
    bool is_admissible = false;
    // With the chain's atom_records: the record of the residue's CA atom as assembled (the last
    // one of its number); 0 without.
    int record = 0;
};

// The outcome for one chain: assigned (residues filled) or skipped (reason given).
struct Chain_assignment {
    int model = 1;
    std::string chain;
    std::string skip_reason;         // empty: assigned
    bool sequence_observed = false;  // the file gave no sequence for the chain
    std::string sequence;            // one-letter codes
    std::string rmsd_line;           // MIRVOX's RMSD assignment line (letters and '*')
    std::string rmsda_line;          // MIRVOX's RMSDA assignment line
    std::vector<Assigned_residue> residues;
    // Windows measured by the positioning but not reported because they span a chain break.
    int windows_across_breaks = 0;
    // When asked for: 9 doubles per residue, N, CA, C, each x, y, z (Å); 0 without records.
    std::vector<double> backbone;
};

// A chain assembled from its records: the binary chain image the analysis reads, or why the
// chain cannot be assigned.
struct Chain_assembly {
    std::string skip_reason;         // empty: image holds the chain
    bool sequence_observed = false;  // the file gave no sequence for the chain
    std::string image;               // bytes of the binary chain file
};

// Why a chain of residues has no Protein Block at all: "no residue has N, CA and C" when none
// of its residues has the three atoms, otherwise how few have them. Empty when some residue
// has a block or the chain has no residue.
std::string no_block_reason(std::size_t residues, std::size_t complete_residues, bool any_block);
// The same for an assigned chain (complete residues: those with coordinates).
std::string no_block_reason(const Chain_assignment& chain);

// Assembles the chain (its coordinate lines are moved out of records) by MIRVOX's thresholds.
Chain_assembly assemble_chain(Chain_records& records);
// Assigns the chain held in a binary chain image: sequence, residues and both lines of the
// result are filled (model, chain and the flags about the file are left as they are). A
// method left out (rmsd or rmsda false) gives no block anywhere; RMSDA alone may differ from
// both methods together in the last bits of its distances (see compute_report_tables).
void assign_chain_image(const std::string& image, Chain_assignment& result, bool rmsd = true,
                        bool rmsda = true);
// Assembles and assigns the chain (its coordinate lines are moved out of records): the two
// steps above, and each residue's record. The thresholds are MIRVOX's. keep_backbone: fill
// the result's backbone. The sequence's letters are residue_letters of the residue names.
Chain_assignment assign_chain(Chain_records& records, bool keep_backbone = false);
