// SPDX-License-Identifier: MIT
// E-values of local block alignment scores. A query's best local scores against unrelated
// chains follow an extreme-value (Gumbel) law whose location grows with the target's length
// n as scale × ln(n). Its location and scale are fitted per query, by moments, to the query's
// scores against a fixed null set (background chains reversed and shuffled by runs,
// data/alignment/null_blocks.txt), so that they depend on the query alone, never on the
// database searched. Both strings are scored as search_scored_blocks makes them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "alignment/Block_scoring.h"

struct Block_score_statistics {
    // The length-corrected score x = s - scale × ln(n) follows a Gumbel law of this location
    // and scale (half bits).
    double location = 0.0;
    double scale = 1.0;
};

// The blocks as the search scores them: inside a run of one block longer than twice
// kept_run_end, the letters past kept_run_end from either end become 'Z' (scored 0 against
// anything), so that long helices and strands do not make any two helical or beta chains
// look alike; letters outside A..P become 'Z'.
constexpr int kept_run_end = 3;
std::string search_scored_blocks(const std::string& blocks);

// The statistics of the local scores of query (blocks as read; scored as
// search_scored_blocks makes them) against the null set under scoring.
Block_score_statistics block_score_statistics(const std::string& query,
                                              const Block_scoring& scoring);

// The expected number of unrelated chains scoring at least score against the query among
// database_size chains, for a target of target_residues residues.
double block_evalue(const Block_score_statistics& statistics, int score, int target_residues,
                    std::int64_t database_size);

// The E-value of a pair as a search gives it: the local score of query against target (both
// scored as search_scored_blocks makes them) under the query's statistics.
double block_pair_evalue(const std::string& query, const std::string& target,
                         const Block_scoring& scoring, std::int64_t database_size);

// The E-value text of the tools: three significant digits in scientific notation
// ("1.23e-05").
std::string evalue_text(double evalue);

// The null set's strings (data/alignment/null_blocks.txt).
const std::vector<std::string>& null_block_strings();
