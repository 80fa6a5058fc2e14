// SPDX-License-Identifier: MIT
// The HTML report of a search: DIR/index.html lists the queries' chains, one page per query
// chain shows its hits' table, the block alignment of the hit chosen in it and the query's CA
// trace in 3D with the hit's superposed. The pages are of the report's page system
// (report/report_page.h, report/Report_writer.h) and open from disk like the batch's.
#pragma once

#include <string>
#include <vector>

#include "search/search_types.h"

// Writes the report folder dir for the hits of queries against database (as search_chains
// returns them: grouped by query in query order, their indices in range). A page's table shows
// the cells of the hits' table (search_hits_table) as HITS.tsv holds them. Each hit with a
// TM-score (the first --tm hits of its query) is aligned and superposed again as the search's
// 3D step does (align_structures) for its page; the others are listed without an alignment.
// command: the command line the index shows. Returns false with failed naming the first path
// not written.
bool write_search_report(const std::string& dir, const Search_set& queries,
                         const Search_set& database, const std::vector<Search_hit>& hits,
                         const std::string& command, std::string& failed);
