// SPDX-License-Identifier: MIT
// The hits of a search as a tab-separated table.
#pragma once

#include <string>
#include <vector>

#include "search/search_types.h"

// The header "query, query_chain, target, target_chain, score, evalue, qstart, qend, tstart,
// tend, aligned, tm_query, tm_target" (tab-separated) and one row per hit; the E-value with
// three significant digits in scientific notation, the TM-scores with four decimals, NA for a
// NaN TM-score.
std::string search_hits_table(const Search_set& queries, const Search_set& database,
                              const std::vector<Search_hit>& hits);
