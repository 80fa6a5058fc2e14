// SPDX-License-Identifier: MIT
// E-values of local block alignment scores. A chain's best local scores against unrelated
// chains follow an extreme-value (Gumbel) law whose location grows with the other chain's
// length n as scale × ln(n). Its location and scale are fitted per chain, by moments, to the
// chain's scores against a fixed null set (real background chains of the fitting set,
// data/alignment/null_blocks.txt), so that they depend on the chain alone, never on the
// database searched. Both the query and the target are fitted: a chain rich in long helices
// or strands scores high against many others, and the pair's tail probability is the larger
// of the two, so that such a chain makes no hit whichever side it is on. Both strings are
// scored as parasail_letters makes them (letters outside A..P count as 'Z').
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

// The statistics of the local scores of chain (block letters) against the null set under
// scoring.
Block_score_statistics block_score_statistics(const std::string& chain,
                                              const Block_scoring& scoring);

// The probability that an unrelated chain of other_residues residues scores at least score
// against a chain of these statistics.
double block_score_tail(const Block_score_statistics& statistics, int score, int other_residues);

// The expected number of unrelated chains scoring at least score against the query among
// database_size chains: database_size times the larger tail probability of the query's and
// the target's statistics (each for the other chain's length), for the score less what the
// pair's composition alone explains. reversed_score is the score of the query reversed
// against the target: the same blocks and runs of helices and strands, in no order that a
// related chain shares. What it scores above the median of the query's null scores (for the
// target's length) is taken off the score: two chains rich in long helices, say, get no
// E-value from their helices alone.
double block_evalue(const Block_score_statistics& query, int query_residues,
                    const Block_score_statistics& target, int target_residues, int score,
                    int reversed_score, std::int64_t database_size);

// The query reversed, for reversed_score.
std::string reversed_blocks(const std::string& query);

// The E-value of a pair as a search gives it: the local score of query against target under
// both chains' statistics.
double block_pair_evalue(const std::string& query, const std::string& target,
                         const Block_scoring& scoring, std::int64_t database_size);

// The E-value text of the tools: three significant digits in scientific notation
// ("1.23e-05").
std::string evalue_text(double evalue);

// The null set's strings (data/alignment/null_blocks.txt).
const std::vector<std::string>& null_block_strings();
