// SPDX-License-Identifier: MIT
#include "foundation/Chain_store/Pdb_line_source.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "chain_store_test_support.h"

namespace {

using chain_store_test::write_file;

// text as one gzip member, as gzip -9 writes it.
std::string gzip_member(const std::string& text) {
    return test_files::gzip(text, Z_BEST_COMPRESSION);
}

// std::getline is the reference splitter: each source's lines must match its output exactly.
std::vector<std::string> lines_by_getline(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Reads lines until get_line reports there are no more.
std::vector<std::string> lines_of(Pdb_line_source& source) {
    std::vector<std::string> lines;
    for (std::string line; source.get_line(line);) {
        lines.push_back(line);
    }
    return lines;
}

// Hands out at most three bytes per read, so lines cross many refills.
class Trickling_byte_source : public Pdb_byte_source {
  public:
    explicit Trickling_byte_source(std::string text) : text_(std::move(text)) {}
    std::size_t read(char* buffer, std::size_t size) override {
        // Each read gives at most three bytes, never more than the caller's size or what is left.
        // Once the text is used up, every read returns 0.
        const std::size_t count = std::min({size, std::size_t{3}, text_.size() - position_});
        std::copy_n(text_.data() + position_, count, buffer);
        position_ += count;
        return count;
    }

  private:
    std::string text_;
    std::size_t position_ = 0;
};

// Lines of random length (some past one 64 KiB chunk) with CR, NUL and blank lines.
std::string random_text(std::size_t size) {
    // A fixed seed gives the same text on every run.
    std::mt19937 generator(20210125);
    std::uniform_int_distribution<int> kind(0, 99);
    std::string text;
    // The loop stops at the first step that reaches size, so a final run of x can overshoot it by
    // up to 70000 bytes.
    while (text.size() < size) {
        // k runs from 0 to 99. 8 in 100 draws add '\n', 2 add '\r', 2 add NUL and 1 adds 70000 x's
        // (past 65536); the rest add capital letters.
        const int k = kind(generator);
        if (k < 8) {
            text += '\n';
        } else if (k < 10) {
            text += '\r';
        } else if (k < 12) {
            text += '\0';
        } else if (k == 12) {
            text.append(70000, 'x');
        } else {
            text += static_cast<char>('A' + k % 26);
        }
    }
    return text;
}

}  // namespace

TEST(PdbLineSource, SplitsLikeGetline) {
    using namespace std::string_literals;
    const std::string cases[] = {
        ""s,
        "\n"s,
        "\n\n"s,
        "ATOM"s,             // a last line without '\n' is a line
        "ATOM\n"s,           // a final '\n' adds no empty line
        "ATOM\r\nTER\r\n"s,  // '\r' stays in the line
        "A\0B\nC\0"s,        // NUL is an ordinary character
        "a\n\nb\n\n"s,
    };
    for (const auto& text : cases) {
        SCOPED_TRACE(testing::PrintToString(text));
        auto source = Pdb_line_source::from_text(text);
        EXPECT_TRUE(source.is_open());
        EXPECT_EQ(lines_of(source), lines_by_getline(text));
        // After the last line, get_line returns false and clears the string it was given, so no
        // stale text remains.
        std::string line = "stale";
        EXPECT_FALSE(source.get_line(line));
        EXPECT_EQ(line, "");
    }
}

TEST(PdbLineSource, LinesCrossingChunksComeOutWhole) {
    const std::string text = random_text(300000);
    const auto expected = lines_by_getline(text);

    // Three-byte reads force every line, including the 70000-byte runs, to be assembled from many
    // reads.
    Pdb_line_source trickle(std::make_unique<Trickling_byte_source>(text));
    EXPECT_EQ(lines_of(trickle), expected);

    // The same text read from a file under SCRATCH_ROOT must split the same way.
    const auto path = std::filesystem::path(SCRATCH_ROOT) / "PdbLineSource.random.txt";
    std::filesystem::create_directories(path.parent_path());
    write_file(path, text);
    Pdb_line_source file(path.string());
    ASSERT_TRUE(file.is_open());
    EXPECT_EQ(lines_of(file), expected);
}

TEST(PdbLineSource, MissingFileIsNotOpenAndHasNoLines) {
    Pdb_line_source source(std::string(SCRATCH_ROOT) + "/no such directory/none.pdb");
    EXPECT_FALSE(source.is_open());
    std::string line;
    EXPECT_FALSE(source.get_line(line));
    // A null byte source counts as not open, just like a path that cannot be opened.
    Pdb_line_source null_source(std::unique_ptr<Pdb_byte_source>{});
    EXPECT_FALSE(null_source.is_open());
    EXPECT_FALSE(null_source.get_line(line));
}

TEST(PdbLineSource, KeepsTheFirstMebibyteOfAnOverlongLine) {
    const std::string long_line(3 * 1024 * 1024 + 17, 'x');
    // A line of 3 MiB + 17 bytes is kept as its first 1 MiB. The rest, up to its '\n', is dropped,
    // and END still follows as its own line.
    Pdb_line_source source = Pdb_line_source::from_text(long_line + "\nEND\n");
    std::string line;
    ASSERT_TRUE(source.get_line(line));
    EXPECT_EQ(line, std::string(1024 * 1024, 'x'));
    ASSERT_TRUE(source.get_line(line));
    EXPECT_EQ(line, "END");
    EXPECT_FALSE(source.get_line(line));
}

namespace {

// The lines of a source joined as append_lines must give them: each ended by '\n'.
std::string joined_lines(Pdb_line_source& source) {
    std::string text;
    for (std::string line; source.get_line(line);) {
        text += line;
        text += '\n';
    }
    return text;
}

}  // namespace

TEST(PdbLineSource, AppendedLinesEqualTheLinesOneByOne) {
    using namespace std::string_literals;
    const std::string mebibyte(1024 * 1024, 'y');
    // The last case holds a line of exactly 1 MiB, kept whole, and one of 1 MiB + 1 byte, cut back
    // to 1 MiB.
    const std::string cases[] = {
        ""s,
        "\n"s,
        "ATOM"s,
        "ATOM\r\nTER\r\n"s,
        "A\0B\nC\0"s,
        random_text(300000),
        // overlong lines: alone, last without a line end, exactly the longest kept
        std::string(3 * 1024 * 1024 + 17, 'x') + "\nEND\n",
        "HEAD\n" + std::string(2 * 1024 * 1024, 'x'),
        mebibyte + "\n" + mebibyte + "z\nEND",
    };
    for (const auto& text : cases) {
        SCOPED_TRACE(text.size());
        auto by_lines = Pdb_line_source::from_text(text);
        // The expected text is built line by line from a separate source over the same text.
        const std::string expected = joined_lines(by_lines);
        std::string appended = "kept:";
        auto source = Pdb_line_source::from_text(text);
        // append_lines adds to what the string already holds, so the "kept:" prefix must survive.
        // npos sets no limit.
        EXPECT_TRUE(source.append_lines(appended, std::string::npos));
        EXPECT_EQ(appended, "kept:" + expected);
        // The same must hold when the bytes arrive three at a time.
        Pdb_line_source trickle(std::make_unique<Trickling_byte_source>(text));
        appended.clear();
        EXPECT_TRUE(trickle.append_lines(appended, std::string::npos));
        EXPECT_EQ(appended, expected);
    }
}

TEST(PdbLineSource, TextReadInPlaceGivesTheLinesOfItsPieces) {
    const std::string text = random_text(300000);  // lines longer than a chunk included
    const auto expected = lines_by_getline(text);
    const std::string_view view(text);
    // in_place takes a list of string_views that are read one after another as a single text.
    auto whole = Pdb_line_source::in_place({view});
    EXPECT_TRUE(whole.is_open());
    EXPECT_EQ(lines_of(whole), expected);
    // Cut anywhere, empty pieces included: the pieces read as their concatenation.
    auto cut = Pdb_line_source::in_place({view.substr(0, 1000), view.substr(1000, 0),
                                          view.substr(1000, 99000), view.substr(100000)});
    EXPECT_EQ(lines_of(cut), expected);
    std::string appended;
    auto appending = Pdb_line_source::in_place({view.substr(0, 7), view.substr(7)});
    EXPECT_TRUE(appending.append_lines(appended, std::string::npos));
    auto by_lines = Pdb_line_source::from_text(text);
    EXPECT_EQ(appended, joined_lines(by_lines));
    // A text in memory is text, even when it starts like a gzip stream.
    const std::string magic = "\x1f\x8b\nATOM";
    auto raw = Pdb_line_source::in_place({magic});
    // The two gzip magic bytes come out as a line of their own and are not decoded.
    EXPECT_EQ(lines_of(raw), (std::vector<std::string>{"\x1f\x8b", "ATOM"}));
    EXPECT_FALSE(raw.is_gzip());
    // An empty list of pieces is still open and has no lines.
    auto empty = Pdb_line_source::in_place({});
    EXPECT_TRUE(empty.is_open());
    std::string line;
    EXPECT_FALSE(empty.get_line(line));
}

TEST(PdbLineSource, AppendingStopsAtTheLimit) {
    // "AB\nCD\n" is 6 bytes; a last line without its end still counts its '\n'.
    const struct {
        const char* text;
        std::size_t limit;
        bool fits;
    } cases[] = {
        {"AB\nCD\n", 6, true}, {"AB\nCD\n", 5, false}, {"AB\nCD", 6, true},
        {"AB\nCD", 5, false},  {"", 0, true},          {"\n", 0, false},
    };
    // A lone '\n' is one empty line that costs 1 byte, so limit 0 refuses it while the empty text
    // fits.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " limit " + std::to_string(c.limit));
        std::string text;
        auto source = Pdb_line_source::from_text(c.text);
        EXPECT_EQ(source.append_lines(text, c.limit), c.fits);
        // Whether or not the lines fit, the string never grows past the limit.
        EXPECT_LE(text.size(), c.limit);
    }
    // A line far longer than the limit is refused long before its end is read.
    const std::string huge(8 * 1024 * 1024, 'x');
    std::string text;
    // The string must stay within 1000 bytes even though the single line is 8 MiB long.
    Pdb_line_source source(std::make_unique<Trickling_byte_source>(huge));
    EXPECT_FALSE(source.append_lines(text, 1000));
    EXPECT_LE(text.size(), 1000u);
}

TEST(PdbLineSource, GzipInputGivesTheLinesOfItsText) {
    const std::string text = random_text(200000);
    const auto expected = lines_by_getline(text);
    // The text is split at byte 77777 into two separate members, which must read back as one text.
    const std::string first = text.substr(0, 77777);
    const std::string rest = text.substr(77777);
    const struct {
        const char* why;
        std::string bytes;
    } cases[] = {
        {"one member", gzip_member(text)},
        {"two members, as cat a.gz b.gz writes them", gzip_member(first) + gzip_member(rest)},
        {"zeros after the last member are ignored", gzip_member(text) + std::string(7, '\0')},
        {"zero padding longer than a read", gzip_member(text) + std::string(200000, '\0')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        Pdb_line_source trickle(std::make_unique<Trickling_byte_source>(c.bytes));
        EXPECT_EQ(lines_of(trickle), expected);
        // The stream is recognised as gzip from its bytes alone, through a byte source with no
        // file name, and it ends with no error.
        EXPECT_TRUE(trickle.is_gzip());
        EXPECT_EQ(trickle.get_error(), "");
        // from_text decodes gzip as well, unlike in_place.
        auto whole = Pdb_line_source::from_text(c.bytes);
        EXPECT_EQ(lines_of(whole), expected);
    }
}

TEST(PdbLineSource, GzipFileReadsLikeItsPlainText) {
    const std::string text = "HEADER    TEST\nATOM      1  N   VAL A   1\nEND";
    const auto path = std::filesystem::path(SCRATCH_ROOT) / "PdbLineSource.small.pdb.gz";
    std::filesystem::create_directories(path.parent_path());
    write_file(path, gzip_member(text));
    Pdb_line_source source(path.string());
    ASSERT_TRUE(source.is_open());
    EXPECT_EQ(lines_of(source), lines_by_getline(text));
    EXPECT_TRUE(source.is_gzip());
}

TEST(PdbLineSource, DamagedGzipEndsWithAReason) {
    const std::string text = random_text(100000);
    const std::string member = gzip_member(text);
    std::string corrupt = member;
    // XOR with 0x55 changes the one byte halfway through the member.
    corrupt[corrupt.size() / 2] = static_cast<char>(corrupt[corrupt.size() / 2] ^ 0x55);
    const struct {
        const char* why;
        std::string bytes;
        const char* error;
        bool is_cut;  // what came out before the end is the start of the text
    } cases[] = {
        {"cut in the middle", member.substr(0, member.size() / 2), "truncated gzip data", true},
        {"cut before the trailer", member.substr(0, member.size() - 4), "truncated gzip data",
         true},
        {"magic bytes only", "\x1f\x8b", "truncated gzip data", true},
        // found at the latest by the check sum at the end of the member
        {"a flipped byte", corrupt, "corrupt gzip data", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        Pdb_line_source source(std::make_unique<Trickling_byte_source>(c.bytes));
        const auto lines = lines_of(source);
        // rfind(error, 0) == 0 checks that the error starts with the expected reason, which may
        // carry more text after it.
        EXPECT_EQ(source.get_error().rfind(c.error, 0), 0u) << source.get_error();
        if (!c.is_cut) {
            continue;
        }
        std::string joined;
        for (const auto& line : lines) {
            joined += line + '\n';
        }
        // The output may exceed the text by one byte, for the '\n' added after the last line.
        EXPECT_LE(joined.size(), text.size() + 1);
        if (!lines.empty()) {
            // The last line delivered may be partial, so only the lines before it are checked as a
            // prefix of the text.
            const std::string head = joined.substr(0, joined.size() - lines.back().size() - 1);
            EXPECT_EQ(text.compare(0, head.size(), head), 0);
        }
    }
}

TEST(PdbLineSource, BytesAfterAMemberThatStartNoMemberFailTheStream) {
    const std::string first = gzip_member("ATOM      1  N   VAL A   1\n");
    std::string damaged_second = gzip_member("ATOM      2  CA  VAL A   1\n");
    damaged_second[0] = '\0';  // the second member's magic byte lost
    const struct {
        const char* why;
        std::string trailing;
    } cases[] = {
        {"a member whose first byte became zero", damaged_second},
        {"text", "garbage\n"},
        {"zeros, then other bytes", std::string(100000, '\0') + "x"},
        {"a lone first magic byte", "\x1f"},
        {"the first magic byte and another", "\x1f\x1f"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        Pdb_line_source source(std::make_unique<Trickling_byte_source>(first + c.trailing));
        // Only the first member's line comes out. The trailing bytes produce no lines and set the
        // reason.
        EXPECT_EQ(lines_of(source), std::vector<std::string>{"ATOM      1  N   VAL A   1"});
        EXPECT_EQ(source.get_error(), "trailing data after gzip member");
        auto whole = Pdb_line_source::from_text(first + c.trailing);
        std::string text;
        // append_lines still returns true, because the text fits the 1 MiB limit. The damage shows
        // only through get_error.
        EXPECT_TRUE(whole.append_lines(text, 1 << 20));
        EXPECT_EQ(whole.get_error(), "trailing data after gzip member");
    }
}

TEST(PdbLineSource, ReadingADirectoryEndsWithTheSystemReason) {
    Pdb_line_source source(std::string(SCRATCH_ROOT));
    std::string line;
    // Whether a directory opens as a file depends on the system, and the test skips where it does
    // not.
    if (!source.is_open()) {
        GTEST_SKIP() << "this system does not open directories as files";
    }
    // When it does open, reading yields no line and leaves a non-empty reason from the system.
    EXPECT_FALSE(source.get_line(line));
    EXPECT_NE(source.get_error(), "");
}
