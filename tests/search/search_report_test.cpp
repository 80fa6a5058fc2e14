// SPDX-License-Identifier: MIT
#include "search/search_report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "search_report_support.h"
#include "tests/test_files.h"
#include "text/markup_text.h"
#include "text/text_pieces.h"

namespace {

namespace fs = std::filesystem;
using test_files::read_file;

std::string example_pdb() { return std::string(EXAMPLES_DIR) + "/1hpv.pdb"; }

// The numbers of the JSON array that follows the first key after from in text.
std::vector<double> array_after(const std::string& text, const std::string& key,
                                std::size_t from = 0) {
    std::size_t at = text.find(key + "[", from);
    EXPECT_NE(at, std::string::npos) << key;
    std::vector<double> values;
    if (at == std::string::npos) {
        return values;
    }
    const char* p = text.c_str() + at + key.size() + 1;
    while (*p != ']') {
        char* end = nullptr;
        values.push_back(std::strtod(p, &end));
        p = *end == ',' ? end + 1 : end;
    }
    return values;
}

std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++n;
    }
    return n;
}

// The query pages of the example search: their markup holds none of the input's names
// unescaped, their JSON every table cell, the superposed hit's CA on the query's (the hit is
// the query moved), and no alignment for the hit without a TM-score.
TEST(Search_report, ExampleSearchPages) {
    const fs::path dir = test_files::scratch_directory() / "report";
    const search_test::Search_case c = search_test::example_case(example_pdb());
    std::string failed;
    ASSERT_TRUE(write_search_report(dir.string(), c.queries, c.database, c.hits,
                                    "mirvox-search q.pdb -d db </script>", failed))
        << failed;
    EXPECT_TRUE(failed.empty());
    for (const char* asset : {"mirvox-report.js", "mirvox-report.css"}) {
        EXPECT_TRUE(fs::is_regular_file(dir / "assets" / asset)) << asset;
    }
    std::vector<fs::path> pages;
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.path().extension() == ".html" && entry.path().filename() != "index.html") {
            pages.push_back(entry.path());
        }
    }
    ASSERT_EQ(pages.size(), 2U);
    const std::string index = read_file(dir / "index.html");
    for (const fs::path& page : pages) {
        EXPECT_NE(index.find(json_string(page.filename().string())), std::string::npos);
    }

    const fs::path first = dir / (file_name_part("q<b>&\"x'<!--.pdb") + "._i_.html");
    ASSERT_TRUE(fs::is_regular_file(first));
    const std::string html = read_file(first);
    // the page's own elements only: its JSON, the viewer (or its note) and the page script
    EXPECT_EQ(count(html, "</script>"), count(html, "<script"));
    EXPECT_LE(count(html, "<script"), 3U);
    for (const char* name : {search_test::hostile_query, search_test::hostile_target,
                             search_test::hostile_chain, "alert(1)</"}) {
        EXPECT_EQ(html.find(name), std::string::npos) << name;
        EXPECT_EQ(index.find(name), std::string::npos) << name;
    }
    EXPECT_NE(html.find("<title>q&lt;b&gt;&amp;&quot;x&#39;&lt;!--.pdb chain &lt;i&gt;</title>"),
              std::string::npos);
    // every cell of the query's rows as the hits' table writes it, the target's name with its
    // tab and line break whole
    const std::vector<std::vector<std::string>> rows = {
        {search_test::hostile_target, "A", "300", "1.00e-30", "1", "99", "1", "99", "99", "1.0000",
         "1.0000"},
        {"db/1hpv.pdb", "B", "250", "2.50e-20", "1", "99", "1", "99", "97", "0.9500", "0.9500"},
        {"db/piece.pdb", "A", "90", "4.00e-03", "21", "70", "1", "50", "50", "NA", "NA"}};
    for (const std::vector<std::string>& row : rows) {
        std::string cells = "{\"cells\":[" + json_string(search_test::hostile_query) + "," +
                            json_string(search_test::hostile_chain);
        for (const std::string& cell : row) {
            cells += "," + json_string(cell);
        }
        EXPECT_NE(html.find(cells + "]"), std::string::npos) << cells;
    }
    EXPECT_NE(html.find("\"columns\":[\"query\",\"query_chain\",\"target\",\"target_chain\","
                        "\"score\",\"evalue\",\"qstart\",\"qend\",\"tstart\",\"tend\","
                        "\"aligned\",\"tm_query\",\"tm_target\"]"),
              std::string::npos);
    EXPECT_EQ(count(html, "\"alignment\":{"), 2U);
    EXPECT_EQ(count(html, "\"alignment\":null"), 1U);

    const std::vector<double> query = array_after(html, "\"ca\":");
    const std::size_t hit = html.find("\"alignment\":{");
    const std::vector<double> superposed = array_after(html, "\"ca\":", hit);
    ASSERT_EQ(query.size(), 3U * 99U);
    ASSERT_EQ(superposed.size(), query.size());
    double worst = 0.0;
    for (std::size_t k = 0; k < query.size(); ++k) {
        worst = std::max(worst, std::abs(query[k] - superposed[k]));
    }
    EXPECT_LT(worst, 0.03);
    const std::vector<double> pairs = array_after(html, "\"pairs\":", hit);
    ASSERT_EQ(pairs.size(), 2U * 99U);
    for (std::size_t k = 0; k < pairs.size(); ++k) {
        EXPECT_EQ(pairs[k], static_cast<double>(k / 2)) << k;
    }

    // the query without hits has its page, with an empty list
    const std::string other = read_file(dir / "1hpv.pdb.B.html");
    EXPECT_NE(other.find("\"hits\":[]"), std::string::npos);
}

TEST(Search_report, UnwritableFolder) {
    const fs::path scratch = test_files::scratch_directory();
    test_files::write_file(scratch / "file", "x");
    const search_test::Search_case c = search_test::example_case(example_pdb());
    std::string failed;
    EXPECT_FALSE(write_search_report((scratch / "file" / "report").string(), c.queries, c.database,
                                     c.hits, "mirvox-search", failed));
    EXPECT_EQ(failed, (scratch / "file" / "report").string());
}

// mirvox-search --report end to end: a query under a name holding markup against a folder
// holding it and a moved copy; the pages' alignments have the table's TM-scores (the report
// aligns as the search's 3D step does). A report folder that cannot be made fails the run
// with one line and leaves no table.
TEST(Search_report, MirvoxSearchReport) {
    const fs::path scratch = test_files::scratch_directory();
    fs::create_directories(scratch / "db");
    const std::string query = "q<b>&'x.pdb";
    fs::copy_file(example_pdb(), scratch / query);
    fs::copy_file(example_pdb(), scratch / "db" / "1hpv.pdb");
    const test_files::Run_result run = test_files::run_program(
        MIRVOX_SEARCH_EXE, {query, "-d", "db", "-o", "hits.tsv", "--report", "report"}, scratch);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string table = read_file(scratch / "hits.tsv");
    const fs::path page = scratch / "report" / (file_name_part(query) + ".A.html");
    ASSERT_TRUE(fs::is_regular_file(page));
    const std::string html = read_file(page);
    const std::string index = read_file(scratch / "report" / "index.html");
    EXPECT_NE(index.find(json_string(page.filename().string())), std::string::npos);
    // the command line, its word with a quote quoted
    const std::string shown = " 'q<b>&'\\''x.pdb' -d db -o hits.tsv --report report";
    EXPECT_NE(index.find(json_string(shown).substr(1)), std::string::npos);
    EXPECT_EQ(html.find(query), std::string::npos);
    // query A against db chains A and B: two hits, both superposed; the TSV's rows and TM-scores
    std::size_t rows = 0;
    std::size_t at = html.find("\"hits\":[");
    for (std::size_t line = table.find('\n') + 1; line < table.size(); ++rows) {
        const std::size_t end = table.find('\n', line);
        const std::string row = table.substr(line, end - line);
        line = end + 1;
        if (row.compare(0, query.size() + 3, query + "\tA\t") != 0) {
            continue;
        }
        const std::string tm_query = row.substr(row.rfind('\t', row.rfind('\t') - 1) + 1);
        at = html.find("{\"cells\":", at + 1);
        ASSERT_NE(at, std::string::npos);
        const std::size_t tm = html.find("\"tm_query\":", html.find("\"alignment\":{", at));
        ASSERT_NE(tm, std::string::npos) << row;
        EXPECT_EQ(html.substr(tm + 11, tm_query.find('\t')),
                  tm_query.substr(0, tm_query.find('\t')))
            << row;
    }
    EXPECT_GE(rows, 2U);

    test_files::write_file(scratch / "blocked", "x");
    fs::remove(scratch / "hits.tsv");
    const test_files::Run_result blocked = test_files::run_program(
        MIRVOX_SEARCH_EXE, {query, "-d", "db", "-o", "hits.tsv", "--report", "blocked/r"}, scratch);
    EXPECT_EQ(blocked.status, 1);
    EXPECT_EQ(blocked.err, "mirvox-search: cannot write blocked/r\n");
    EXPECT_FALSE(fs::exists(scratch / "hits.tsv"));
}

}  // namespace
