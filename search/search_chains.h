// SPDX-License-Identifier: MIT
// The search: every query's local block alignment score against every database chain, the
// E-values of the scores, the alignments of the hits kept and the 3D step for the best ones.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "search/search_types.h"

// Hits grouped by query in query order, each query's hits best first (E-value ascending,
// then score descending, then database order), at most options.max_hits per query with an
// E-value at most options.max_evalue; tm_query and tm_target filled for the first
// options.tm_hits of each query. The result does not depend on options.threads. progress,
// when set, is called with the number of queries done (from the calling thread).
std::vector<Search_hit> search_chains(
    const Search_set& queries, const Search_set& database, const Search_options& options,
    const std::function<void(std::size_t queries_done)>& progress = {});
