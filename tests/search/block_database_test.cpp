// SPDX-License-Identifier: MIT
#include "search/Block_database.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>

#include "tests/test_files.h"

namespace {

namespace fs = std::filesystem;

// Builds one letter 'G' per block and three CA floats per block, starting at first and rising by
// 0.125. Sums of 0.125 are exact in float, so the read-back values can be compared with EXPECT_EQ.
// Example: 14 blocks give 42 values from -12.5 to -7.375.
Search_chain chain_of(const std::string& path, const std::string& name, const std::string& blocks,
                      float first) {
    Search_chain chain;
    chain.path = path;
    chain.chain = name;
    chain.blocks = blocks;
    chain.letters = std::string(blocks.size(), 'G');
    for (std::size_t k = 0; k < 3 * blocks.size(); ++k) {
        chain.ca.push_back(first + 0.125F * static_cast<float>(k));
    }
    return chain;
}

Search_set two_chains() {
    Search_set set;
    // A path with a directory, a ".cif.gz" name and the chain name "_" all have to survive the
    // round trip unchanged.
    set.chains.push_back(chain_of("a/one.pdb", "A", "ZZMMMMMLKFDDZZ", -12.5F));
    set.chains.push_back(chain_of("two.cif.gz", "_", "ZZCDDDDEHIAZ", 3.0F));
    return set;
}

void expect_same(const Search_set& a, const Search_set& b) {
    ASSERT_EQ(a.chains.size(), b.chains.size());
    for (std::size_t k = 0; k < a.chains.size(); ++k) {
        EXPECT_EQ(a.chains[k].path, b.chains[k].path);
        EXPECT_EQ(a.chains[k].chain, b.chains[k].chain);
        EXPECT_EQ(a.chains[k].blocks, b.chains[k].blocks);
        EXPECT_EQ(a.chains[k].letters, b.chains[k].letters);
        EXPECT_EQ(a.chains[k].ca, b.chains[k].ca);
    }
}

// bytes with the checksum made right again for everything before it.
std::string with_checksum(std::string bytes) {
    // This takes the last 13 bytes to be a 4-byte checksum followed by 9 more bytes. CRC-32 is
    // taken over everything before the checksum and stored low byte first, so a test can damage
    // the content and still get past the checksum to a later check.
    const std::size_t at = bytes.size() - 4 - 9;
    const auto crc = static_cast<std::uint32_t>(
        crc32(0L, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(at)));
    for (int k = 0; k < 4; ++k) {
        bytes[at + static_cast<std::size_t>(k)] = static_cast<char>((crc >> (8 * k)) & 0xffu);
    }
    return bytes;
}

// Returns the Search_input_error message, or "accepted" if parsing succeeds. Any other exception
// escapes and fails the test.
std::string refusal(const std::string& bytes) {
    try {
        parse_block_database(bytes, "db");
    } catch (const Search_input_error& e) {
        return e.what();
    }
    return "accepted";
}

}  // namespace

TEST(BlockDatabase, RoundTripsThroughTheFile) {
    const fs::path directory = test_files::scratch_directory();
    // The same path is reused for a set of two chains and an empty set. After each write, no
    // ".mirvox-search-part" file may be left beside the database.
    for (const Search_set& set : {two_chains(), Search_set()}) {
        const std::string path = (directory / "db.mvx").string();
        write_block_database(path, set);
        EXPECT_TRUE(is_block_database(path));
        expect_same(read_block_database(path), set);
        EXPECT_FALSE(fs::exists(path + ".mirvox-search-part"));
    }
    EXPECT_FALSE(is_block_database(std::string(EXAMPLES_DIR) + "/1hpv.pdb"));
}

TEST(BlockDatabase, DamagedFilesAreRefusedWithOneLine) {
    const std::string bytes = block_database_bytes(two_chains());
    // Every cut, at any byte, is refused.
    for (std::size_t size = 0; size < bytes.size(); ++size) {
        const std::string message = refusal(bytes.substr(0, size));
        EXPECT_NE(message, "accepted") << size;
        EXPECT_EQ(message.find('\n'), std::string::npos);
    }
    std::string version = bytes;
    // Byte 8 holds the format version, as the expected "version 2" message shows.
    version[8] = 2;
    std::string flipped = bytes;
    // One bit is changed and the checksum is left as it was, so the checksum check is what refuses
    // it.
    flipped[40] = static_cast<char>(flipped[40] ^ 0x20);
    // A chain count far beyond the bytes, with a valid checksum: refused before allocating.
    std::string huge_count = bytes;
    huge_count[12 + 6] = '\x7f';
    std::string bad_block = bytes;
    // The first 'M' block becomes 'q', a letter outside the block alphabet. With the checksum
    // recomputed, only the block check can catch it.
    bad_block[bytes.find("MMMMM")] = 'q';
    std::string trailing = bytes;
    // Two bytes are inserted just before the checksum and the 9 bytes after it, so they come after
    // the last chain's data.
    trailing.insert(bytes.size() - 13, "xx");
    const struct {
        const char* why;
        std::string bytes;
        const char* message;
    } cases[] = {
        {"not a database", "HEADER    PROTEIN\n", "db: not a block database"},
        {"other version", version,
         "db: block database of format version 2, this program reads version 1"},
        {"a flipped bit", flipped, "db: block database damaged (checksum mismatch)"},
        {"huge count", with_checksum(huge_count), "db: block database truncated or damaged"},
        {"a letter that is no block", with_checksum(bad_block),
         "db: block database truncated or damaged"},
        {"bytes after the last chain", with_checksum(trailing),
         "db: block database truncated or damaged"},
    };
    for (const auto& c : cases) {
        // Every message starts with the name "db" given to parse_block_database.
        EXPECT_EQ(refusal(c.bytes), c.message) << c.why;
    }
}

TEST(BlockDatabase, UnreadableOrUnwritablePathsThrow) {
    const fs::path directory = test_files::scratch_directory();
    // A missing file on read and a missing directory on write both throw Search_input_error rather
    // than ending the program.
    EXPECT_THROW(read_block_database((directory / "absent.mvx").string()), Search_input_error);
    EXPECT_THROW(write_block_database((directory / "no/such/dir/db.mvx").string(), two_chains()),
                 Search_input_error);
}
