// SPDX-License-Identifier: MIT
#include "search/search_hits_table.h"

#include <cmath>

#include "alignment/block_evalue.h"
#include "assignment/format_results.h"
#include "text/text_pieces.h"

namespace {

// The fields of each row below follow this order; table_columns in search_report.cpp gets the
// column names by splitting this header at its tabs, so a column changed here must change in the
// row too or the report's cells shift.
constexpr char header[] =
    "query\tquery_chain\ttarget\ttarget_chain\tscore\tevalue\tqstart\tqend\ttstart\ttend\t"
    "aligned\ttm_query\ttm_target\n";
constexpr char not_available[] = "NA";

// A NaN TM-score marks a hit the 3D step did not superpose.
std::string tm_text(double tm) { return std::isnan(tm) ? not_available : fixed(tm, 4); }

}  // namespace

std::string search_hits_table(const Search_set& queries, const Search_set& database,
                              const std::vector<Search_hit>& hits) {
    // With no hits the result is this header line alone, which is how the report reads the column
    // names.
    std::string text = header;
    for (const Search_hit& hit : hits) {
        // at() throws std::out_of_range for an index past the chains; a negative index cast to
        // size_t lands past them as well.
        const Search_chain& query = queries.chains.at(static_cast<std::size_t>(hit.query));
        const Search_chain& target = database.chains.at(static_cast<std::size_t>(hit.target));
        text += table_field(query.path) + '\t' + table_field(query.chain) + '\t' +
                table_field(target.path) + '\t' + table_field(target.chain) + '\t' +
                std::to_string(hit.score) + '\t' + evalue_text(hit.evalue) + '\t' +
                std::to_string(hit.qstart) + '\t' + std::to_string(hit.qend) + '\t' +
                std::to_string(hit.tstart) + '\t' + std::to_string(hit.tend) + '\t' +
                std::to_string(hit.aligned) + '\t' + tm_text(hit.tm_query) + '\t' +
                tm_text(hit.tm_target) + '\n';
    }
    return text;
}
