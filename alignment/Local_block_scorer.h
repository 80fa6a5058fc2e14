// SPDX-License-Identifier: MIT
// Local (Smith-Waterman) block alignment scores of one query against many targets, without
// traceback: the query's profile is built once (parasail's striped profile functions, 16-bit
// lanes, the 32-bit ones for a score that saturates them).
#pragma once

#include <memory>
#include <string>

#include "alignment/Block_scoring.h"

class Local_block_scorer {
  public:
    // query: block letters (any letter outside A..P counts as 'Z').
    Local_block_scorer(const std::string& query, const Block_scoring& scoring);
    ~Local_block_scorer();
    Local_block_scorer(const Local_block_scorer&) = delete;
    Local_block_scorer& operator=(const Local_block_scorer&) = delete;

    // The best local alignment score of the query against target, whose letters are A..P or
    // Z (as target_letters makes them); 0 for an empty query or target. Safe to call from
    // several threads at once.
    int score(const std::string& target) const;

    // blocks with every letter outside A..P made 'Z'.
    static std::string target_letters(const std::string& blocks);

  private:
    struct Profiles;
    std::unique_ptr<Profiles> profiles_;
};
