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
    ASSERT_TRUE(write_search_report(dir.string(), c.queries, c.database, c.hits, c.table,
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
    // every cell of the query's rows, as the table holds it
    std::size_t rows = 0;
    for (std::size_t at = c.table.find('\n') + 1; at < c.table.size(); ++rows) {
        const std::size_t end = c.table.find('\n', at);
        std::string line = c.table.substr(at, end - at);
        at = end + 1;
        std::string cells = "[";
        for (std::size_t cell = 0, tab = 0; tab != std::string::npos; cell = tab + 1) {
            tab = line.find('\t', cell);
            cells += (cells.size() > 1 ? "," : "") +
                     json_string(line.substr(cell, tab == std::string::npos ? tab : tab - cell));
        }
        EXPECT_NE(html.find("{\"cells\":" + cells + "]"), std::string::npos) << line;
    }
    EXPECT_EQ(rows, 3U);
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
                                     c.hits, c.table, "mirvox-search", failed));
    EXPECT_EQ(failed, (scratch / "file" / "report").string());
}

}  // namespace
