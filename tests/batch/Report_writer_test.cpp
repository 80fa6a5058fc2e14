// SPDX-License-Identifier: MIT
#include "report/Report_writer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "text/markup_text.h"
#include "text/text_pieces.h"

namespace {

// Binary mode keeps bytes exact, so written pages compare byte for byte with no newline
// translation.
std::string read_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A fresh directory under the system's temporary one, removed at the end.
class Report_folder : public ::testing::Test {
  protected:
    // mkdtemp rewrites the XXXXXX in place inside pattern's buffer, so pattern holds the created
    // path afterwards. A failed ASSERT here ends SetUp and fails the test.
    void SetUp() override {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "mirvox-report-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
    }
    // remove_all takes the whole tree, including the report folder and its assets.
    void TearDown() override { std::filesystem::remove_all(root_); }
    std::filesystem::path root_;
};

// Builds the smallest page a writer accepts: one chain holding a single glycine labelled "1".
Report_chain one_residue_chain(const std::string& file, const std::string& chain) {
    Report_chain page;
    page.file = file;
    page.chain = chain;
    Report_residue residue;
    residue.label = "1";
    residue.aa = 'G';
    page.residues.push_back(residue);
    return page;
}

}  // namespace

TEST(ReportText, JsonStringsCannotEndTheirScriptElement) {
    const struct {
        std::string text;
        std::string json;
    } cases[] = {
        {"1abc.pdb", "\"1abc.pdb\""},
        {"a\"b\\c", "\"a\\\"b\\\\c\""},
        {"</script><script>x()</script>",
         "\"\\u003c/script\\u003e\\u003cscript\\u003ex()\\u003c/script\\u003e\""},
        {"a&b'c", "\"a\\u0026b'c\""},
        {"tab\there\nline\x01", "\"tab\\there\\nline\\u0001\""},
        {"caf\xc3\xa9 \xe2\x82\xac", "\"caf\xc3\xa9 \xe2\x82\xac\""},  // UTF-8 kept
        // a stray byte, an overlong '/', a surrogate and a cut sequence become U+FFFD
        {"a\xff"
         "b\xc0\xaf\xed\xa0\x80\xe2\x82",
         "\"a\\ufffdb\\ufffd\\ufffd\\ufffd\\ufffd\\ufffd\\ufffd\\ufffd\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(json_string(c.text), c.json) << c.text;
    }
}

// json_number rounds the stored binary value, so 0.4125, held just below, gives 0.412 and not
// 0.413.
TEST(ReportText, HtmlTextAndNumbers) {
    EXPECT_EQ(html_text("a<b>&\"c'"), "a&lt;b&gt;&amp;&quot;c&#39;");
    EXPECT_EQ(json_number(true, 0.4125, 3), "0.412");  // the exact binary value is below
    EXPECT_EQ(json_number(true, 23.175, 2), "23.18");
    EXPECT_EQ(json_number(false, 1.0, 3), "null");
    EXPECT_EQ(json_number(true, std::nan(""), 3), "null");
}

// Each byte outside the kept set, including each byte of a UTF-8 letter, becomes '_'. An empty
// name becomes "_", and "." and ".." are prefixed so they never name a directory.
TEST(ReportText, CleanFileNames) {
    const struct {
        std::string name;
        std::string clean;
    } cases[] = {
        {"1abc.pdb", "1abc.pdb"},
        {"a<b>&\"c'.pdb", "a_b___c_.pdb"},
        {"../x", ".._x"},
        {"", "_"},
        {".", "_."},
        {"..", "_.."},
        {"a b/c\\d", "a_b_c_d"},
        {"caf\xc3\xa9", "caf__"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(file_name_part(c.name), c.clean) << c.name;
    }
}

// Each residue has nine values in the vector. Only residues flagged true appear, each as its
// 1-based position and then its nine values. Residue 3 traces to 3, -100.26, 0 (from -0.001, with
// no sign), then 12 to 18.
TEST(ReportText, BackboneForTheView) {
    // residue 2 has no coordinates and is left out; coordinates to 0.01 Å, no trailing zeros
    std::vector<double> backbone(27, 0.0);
    for (int k = 0; k < 9; ++k) {
        backbone[static_cast<std::size_t>(k)] = k + 0.5;
        backbone[static_cast<std::size_t>(18 + k)] = 10 + k;
    }
    backbone[18] = -100.256;
    backbone[19] = -0.001;
    EXPECT_EQ(backbone_json(backbone, {true, false, true}),
              "[1,0.5,1.5,2.5,3.5,4.5,5.5,6.5,7.5,8.5,3,-100.26,0,12,13,14,15,16,17,18]");
    EXPECT_EQ(backbone_json(backbone, {false, false, false}), "[]");
}

// Residue positions keep counting past 9999 to 10000 and 10002, with no wrap at four digits.
TEST(ReportText, BackboneKeepsResiduesPastAPdbNumbersWidth) {
    const std::size_t n = 10002;
    const std::vector<double> backbone(9 * n, 1.0);
    const std::string json = backbone_json(backbone, std::vector<bool>(n, true));
    EXPECT_NE(json.find(",9999,1,1,1,1,1,1,1,1,1,10000,"), std::string::npos);
    EXPECT_EQ(json.substr(json.size() - 25), ",10002,1,1,1,1,1,1,1,1,1]");
}

// Only strict JSON grammar is accepted: no leading zero, bare dot, plus sign, empty exponent, nan
// or inf, or surrounding space.
TEST(ReportText, JsonNumbers) {
    for (const char* text : {"0", "-0", "12", "1.250", "-0.5", "1e5", "2E-07", "3.5e+2"}) {
        EXPECT_TRUE(is_json_number(text)) << text;
    }
    for (const char* text : {"", "-", "01", ".5", "5.", "+1", "1e", "1e+", "nan", "inf",
                             "-Infinity", "1 ", " 1", "0x1", "1,2", "1</script>", "\"1\""}) {
        EXPECT_FALSE(is_json_number(text)) << text;
    }
}

TEST_F(Report_folder, PagesGetCleanDistinctNamesAndNamesStayText) {
    Report_writer writer((root_ / "report").string(), "title <i>", "mirvox-batch x");
    ASSERT_TRUE(writer.open());
    for (const char* file : {"d1/a<b>&\"c'.pdb", "d2/a_b___c_.pdb", "d3/A_B___C_.pdb"}) {
        writer.add_chain(one_residue_chain(file, "A"), "");
    }
    writer.add_row("d4/broken.pdb", "", 0, "failed", "no <atoms>");
    Report_counts counts;
    counts.files = 4;
    ASSERT_TRUE(writer.finish(counts));
    std::vector<std::string> pages;
    for (const auto& entry : std::filesystem::directory_iterator(root_ / "report")) {
        pages.push_back(entry.path().filename().string());
    }
    // directory_iterator gives no fixed order, so the names are sorted before comparing.
    std::sort(pages.begin(), pages.end());
    EXPECT_EQ(pages, (std::vector<std::string>{"A_B___C_.pdb.A-3.html", "a_b___c_.pdb.A-2.html",
                                               "a_b___c_.pdb.A.html", "assets", "index.html"}));
    const std::string page = read_text(root_ / "report" / "a_b___c_.pdb.A.html");
    EXPECT_NE(page.find("<title>a&lt;b&gt;&amp;&quot;c&#39;.pdb chain A</title>"),
              std::string::npos);
    EXPECT_NE(page.find("\"file\":\"d1/a\\u003cb\\u003e\\u0026\\\"c'.pdb\""), std::string::npos);
    EXPECT_EQ(page.find("<b>"), std::string::npos);
    const std::string index = read_text(root_ / "report" / "index.html");
    EXPECT_NE(index.find("<title>title &lt;i&gt;</title>"), std::string::npos);
    EXPECT_NE(index.find("\"message\":\"no \\u003catoms\\u003e\""), std::string::npos);
    for (const Report_asset& asset : report_assets()) {
        EXPECT_EQ(read_text(root_ / "report" / "assets" / asset.name), asset.text);
        EXPECT_GT(asset.text.size(), 1000u) << asset.name;
    }
}

// A regular file sits where the report's parent folder must be, so creating the folder fails and
// get_failed names that path.
TEST_F(Report_folder, FolderThatCannotBeMade) {
    std::ofstream(root_ / "file") << "x";
    Report_writer writer((root_ / "file" / "report").string(), "t", "c");
    EXPECT_FALSE(writer.open());
    EXPECT_EQ(writer.get_failed(), (root_ / "file" / "report").string());
}
