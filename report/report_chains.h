// SPDX-License-Identifier: MIT
// The chain pages of one input file for the HTML report, from its assigned chains.
#pragma once

#include <string>
#include <vector>

#include "assignment/assign_chain.h"
#include "ensemble/ensemble_outputs.h"
#include "report/Report_writer.h"

// Appends one page per chain of counted (count_chains of chains), in the order the chains first
// appear: the blocks and structure of the chain's first assigned model (its backbone kept by
// assign_chain). A chain assigned in more than one model is an ensemble: Neq per residue as the
// counts table writes it, and the map and logo pictures of both methods.
void append_report_chains(const std::string& file, const std::vector<Chain_assignment>& chains,
                          const std::vector<Chain_counts>& counted,
                          std::vector<Report_chain>& pages);
