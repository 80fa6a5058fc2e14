// SPDX-License-Identifier: MIT
// E-values of local block alignment scores. A query's scores against unrelated chains follow
// an extreme-value (Gumbel) law once corrected for the target's length: x = s - ln(n) /
// lambda. Its location and scale are fitted per query, by moments, to the query's scores
// against a fixed null set (the shipped background chains reversed and shuffled by runs), so
// that they depend on the query alone, never on the database searched.
#pragma once

#include <cstdint>
#include <string>

#include "alignment/Block_scoring.h"

struct Block_score_statistics {
    double location = 0.0;  // Gumbel location of the length-corrected score
    double scale = 1.0;     // Gumbel scale (half bits)
    double lambda = 0.342;  // the length correction's lambda (per half bit)
};

// The statistics of query's local scores under scoring (query as scored: see
// search_scored_blocks).
Block_score_statistics block_score_statistics(const std::string& query,
                                              const Block_scoring& scoring);

// The expected number of unrelated chains scoring at least score against the query among
// database_size chains, for a target of target_residues residues.
double block_evalue(const Block_score_statistics& statistics, int score, int target_residues,
                    std::int64_t database_size);

// The blocks as the search scores them: inside a run of one block longer than the run
// kept at each end, the letters become 'Z' (scored as no block), so that long helices and
// strands do not make any two helical or beta chains look alike.
std::string search_scored_blocks(const std::string& blocks);

// The E-value text of the tools: three significant digits, scientific notation ("1.23e-05").
std::string evalue_text(double evalue);
