// SPDX-License-Identifier: MIT
#include "reading/parse_cif_document.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Values are stored as they appear in the text. as_string strips only the outer quotes or the
// text-field semicolons. A doubled quote stays doubled, and loop values keep their quotes.
TEST(ParseCifDocument, ValuesAreKeptAsWrittenForGemmi) {
    const std::string text =
        "# comment before the block\n"
        "data_1ABC\n"
        "_entry.id 1ABC # comment after a value\n"
        "_struct.title 'it''s quoted'\n"
        "_struct.pdbx_descriptor \"double \"quoted\"\n"
        "_struct_keywords.text\n"
        ";first line\n"
        "second 'line'\n"
        ";\n"
        "loop_\n"
        "_atom_site.id\n"
        "_atom_site.label_atom_id\n"
        "1 N 2 \"O5'\"\n"
        "3 . 4 ?\n";
    const gemmi::cif::Document doc = parse_cif_document(text, "x.cif");
    ASSERT_EQ(doc.blocks.size(), 1u);
    const gemmi::cif::Block& block = doc.blocks[0];
    EXPECT_EQ(block.name, "1ABC");
    // An unquoted value is stored as is, and the trailing comment is not part of it.
    EXPECT_EQ(*block.find_value("_entry.id"), "1ABC");
    EXPECT_EQ(gemmi::cif::as_string(*block.find_value("_struct.title")), "it''s quoted");
    // A quote followed by a non-blank character does not close the string. Only the last quote,
    // before the newline, closes it.
    EXPECT_EQ(gemmi::cif::as_string(*block.find_value("_struct.pdbx_descriptor")),
              "double \"quoted");
    // The text field is the lines between the two semicolon lines, without the final newline.
    EXPECT_EQ(gemmi::cif::as_string(*block.find_value("_struct_keywords.text")),
              "first line\nsecond 'line'");
    const gemmi::cif::Item* loop = block.find_loop_item("_atom_site.id");
    ASSERT_NE(loop, nullptr);
    // Two tags and eight values make four rows, stored row by row.
    EXPECT_EQ(loop->loop.values,
              (std::vector<std::string>{"1", "N", "2", "\"O5'\"", "3", ".", "4", "?"}));
}

// With a keep predicate, only "_keep." tags are stored. A loop keeps only its kept columns and is
// dropped when none is kept. Save frames are not read, so _keep.d is absent.
TEST(ParseCifDocument, OnlyTheKeptTagsAreStoredButEverythingIsChecked) {
    const std::string text =
        "data_x\n"
        "_keep.a 1\n"
        "_drop.a 2\n"
        "loop_\n_keep.b\n_drop.b\n_keep.c\n1 2 3 4 5 6\n"  // kept columns of a loop
        "loop_\n_drop.c\n_drop.d\n7 8\n"                   // no kept column: no loop
        "save_frame\n_keep.d 9\nsave_\n"                   // frames are not read
        "_keep.e 10\n";
    const auto keep = [](const std::string& tag) { return tag.rfind("_keep.", 0) == 0; };
    // Three items remain: _keep.a, the reduced first loop and _keep.e.
    const gemmi::cif::Document doc = parse_cif_document(text, "x.cif", keep);
    ASSERT_EQ(doc.blocks.size(), 1u);
    const std::vector<gemmi::cif::Item>& items = doc.blocks[0].items;
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].pair[1], "1");
    EXPECT_EQ(items[1].loop.tags, (std::vector<std::string>{"_keep.b", "_keep.c"}));
    // Rows "1 2 3" and "4 5 6" lose their middle, dropped column: 1 3 and 4 6.
    EXPECT_EQ(items[1].loop.values, (std::vector<std::string>{"1", "3", "4", "6"}));
    EXPECT_EQ(items[2].pair[0], "_keep.e");
    // Dropped tags are still parsed. An unclosed quote, or a loop whose one value cannot fill two
    // columns, still throws.
    for (const char* broken : {"data_x\n_drop.a 'open\n", "data_x\nloop_\n_drop.a\n_drop.b\n1\n"}) {
        SCOPED_TRACE(broken);
        EXPECT_THROW(parse_cif_document(broken, "x.cif", keep), std::runtime_error);
    }
}

TEST(ParseCifDocument, SyntaxErrorsNameTheirLine) {
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"data_x\n_a.b 'open\n", "CIF syntax error, line 2: unclosed quote"},
        {"data_x\n_a.b\n;text\nnever closed\n", "CIF syntax error, line 3"},
        {"data_x\nloop_\n_a.b\n_a.c\n1 2 3\n", "CIF syntax error, line 6: loop values"},
        {"data_x\n_a.b\n_a.c 1\n", "CIF syntax error, line 2: tag _a.b without a value"},
        {"_a.b 1\n", "CIF syntax error, line 1: tag before"},
        {"data_x\nvalue\n", "CIF syntax error, line 2: unexpected 'value'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            parse_cif_document(c.text, "x.cif");
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            // Only a prefix is compared, so the message may carry more after it.
            EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
        }
    }
}

}  // namespace
