// SPDX-License-Identifier: MIT
#include "search/search_report.h"

#include <cmath>
#include <cstddef>
#include <fstream>
#include <set>

#include "alignment/align_structures.h"
#include "report/Report_writer.h"
#include "report/report_json.h"
#include "report/report_page.h"
#include "search/search_chain_blocks.h"
#include "search/search_hits_table.h"
#include "text/markup_text.h"
#include "text/text_pieces.h"

namespace {

constexpr char index_title[] = "mirvox-search report";
constexpr char page_element[] = "mirvox-search";

// The names of the hits' table's columns: the query's and the target's file and chain, then
// the numbers.
constexpr std::size_t name_columns = 4;

std::vector<std::string> table_columns(const Search_set& queries, const Search_set& database) {
    const std::string header = search_hits_table(queries, database, {});
    std::vector<std::string> columns;
    std::size_t cell = 0;
    for (std::size_t tab = header.find('\t'); tab != std::string::npos;
         tab = header.find('\t', cell)) {
        columns.push_back(header.substr(cell, tab - cell));
        cell = tab + 1;
    }
    columns.push_back(header.substr(cell, header.find('\n', cell) - cell));
    return columns;
}

// A hit's cells as its row of the hits' table holds them: the names from the chains (a name
// may hold a tab or a line break, which would cut the row elsewhere), the numbers from the
// row's end.
std::vector<std::string> hit_cells(const Search_set& queries, const Search_set& database,
                                   const Search_hit& hit, std::size_t columns) {
    const Search_chain& query = queries.chains[static_cast<std::size_t>(hit.query)];
    const Search_chain& target = database.chains[static_cast<std::size_t>(hit.target)];
    std::vector<std::string> cells{query.path, query.chain, target.path, target.chain};
    std::string row = search_hits_table(queries, database, {hit});
    row.pop_back();  // its '\n'
    std::vector<std::string> numbers;
    for (std::size_t k = name_columns; k < columns; ++k) {
        const std::size_t tab = row.rfind('\t');
        numbers.insert(numbers.begin(), row.substr(tab + 1));
        row.resize(tab);
    }
    cells.insert(cells.end(), numbers.begin(), numbers.end());
    return cells;
}

std::string strings_json(const std::vector<std::string>& texts) {
    std::string out = "[";
    for (std::size_t k = 0; k < texts.size(); ++k) {
        out += k == 0 ? "" : ",";
        out += json_string(texts[k]);
    }
    return out + ']';
}

// The alignment a hit is shown with: that of the search's 3D step (the block scoring of the
// alignment library, both chains whole, refined in 3D), so the page's TM-score is the table's.
Structure_alignment_options hit_alignment_options() {
    Structure_alignment_options options;
    options.scoring = default_block_scoring();
    return options;
}

// The JSON of a hit's alignment for its page: the target's blocks, letters and CA moved onto
// the query, the pairs (query, target residue from 0) as one flat array, the TM-score by the
// query and the RMSD of the pairs.
std::string alignment_json(const Chain_blocks& query, const Search_chain& target,
                           const Structure_alignment_options& options) {
    const Chain_blocks target_blocks = search_chain_blocks(target);
    if (query.blocks.empty() || target_blocks.blocks.empty()) {
        return "null";
    }
    const Structure_alignment alignment = align_structures(query, target_blocks, options);
    std::vector<double> moved(target_blocks.ca.size());
    for (std::size_t k = 0; k + 3 <= moved.size(); k += 3) {
        transform_point(alignment.by_query.transform, &target_blocks.ca[k], &moved[k]);
    }
    std::string pairs = "[";
    for (std::size_t k = 0; k < alignment.pairs.size(); ++k) {
        pairs += k == 0 ? "" : ",";
        pairs += std::to_string(alignment.pairs[k].first) + "," +
                 std::to_string(alignment.pairs[k].second);
    }
    pairs += ']';
    return "{\"blocks\":" + json_string(target.blocks) +
           ",\"letters\":" + json_string(target.letters) +
           ",\"ca\":" + coordinates_json(moved.data(), moved.size() / 3) + ",\"pairs\":" + pairs +
           ",\"tm_query\":" + json_number(true, alignment.by_query.tm_score, 4) +
           ",\"rmsd\":" + json_number(true, alignment.by_query.rmsd, 2) + "}";
}

// The JSON of a query's page: its chain, the table's columns and per hit its cells and, for a
// hit with a TM-score, its alignment.
std::string query_page_json(const std::string& title, const Search_set& queries,
                            const Search_chain& query, const Search_set& database,
                            const std::vector<Search_hit>& hits,
                            const std::vector<std::string>& columns, std::size_t first_row,
                            std::size_t end_row, const std::string& command) {
    const Chain_blocks query_blocks = search_chain_blocks(query);
    const Structure_alignment_options options = hit_alignment_options();
    std::string page =
        "{\"title\":" + json_string(title) + ",\"index\":" + json_string(report_index_name) +
        ",\"command\":" + json_string(command) + ",\"query\":{\"path\":" + json_string(query.path) +
        ",\"chain\":" + json_string(query.chain) + ",\"blocks\":" + json_string(query.blocks) +
        ",\"letters\":" + json_string(query.letters) +
        ",\"ca\":" + coordinates_json(query_blocks.ca.data(), query_blocks.ca.size() / 3) +
        "},\"columns\":" + strings_json(columns) + ",\"hits\":[";
    for (std::size_t h = first_row; h < end_row; ++h) {
        const Search_hit& hit = hits[h];
        page += h == first_row ? "\n{\"cells\":" : ",\n{\"cells\":";
        page += strings_json(hit_cells(queries, database, hit, columns.size()));
        page += ",\"alignment\":";
        page +=
            std::isnan(hit.tm_query)
                ? "null"
                : alignment_json(query_blocks,
                                 database.chains[static_cast<std::size_t>(hit.target)], options);
        page += '}';
    }
    page += "]}";
    return page;
}

bool write_text(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::out | std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    return static_cast<bool>(out);
}

}  // namespace

bool write_search_report(const std::string& dir, const Search_set& queries,
                         const Search_set& database, const std::vector<Search_hit>& hits,
                         const std::string& command, std::string& failed) {
    Report_writer writer(dir, index_title, command);
    if (!writer.open()) {
        failed = writer.get_failed();
        return false;
    }
    const std::vector<std::string> columns = table_columns(queries, database);
    std::set<std::string> stems;
    std::set<std::string> files;
    std::size_t next_hit = 0;
    for (std::size_t q = 0; q < queries.chains.size(); ++q) {
        const Search_chain& query = queries.chains[q];
        // the hits come grouped by query, in query order
        const std::size_t first = next_hit;
        while (next_hit < hits.size() && hits[next_hit].query == static_cast<int>(q)) {
            ++next_hit;
        }
        long superposed = 0;
        for (std::size_t h = first; h < next_hit; ++h) {
            superposed += std::isnan(hits[h].tm_query) ? 0 : 1;
        }
        const std::string stem = unique_stem(
            file_name_part(base_name(query.path)) + "." + file_name_part(query.chain), stems);
        const std::string title = base_name(query.path) + " chain " + query.chain;
        const std::string page = stem + ".html";
        const std::string html =
            json_page_html(title, page_element,
                           query_page_json(title, queries, query, database, hits, columns, first,
                                           next_hit, command),
                           true);
        if (!write_text(dir + "/" + page, html)) {
            failed = dir + "/" + page;
            return false;
        }
        const std::size_t count = next_hit - first;
        writer.add_linked_row(query.path, query.chain, 0, query.residues(), "ok",
                              std::to_string(count) + (count == 1 ? " hit" : " hits") + ", " +
                                  std::to_string(superposed) + " superposed",
                              page);
        files.insert(query.path);
    }
    Report_counts counts;
    counts.files = static_cast<long>(files.size());
    counts.ok = counts.files;
    counts.chains = static_cast<long>(queries.chains.size());
    if (!writer.finish(counts)) {
        failed = writer.get_failed();
        return false;
    }
    return true;
}
