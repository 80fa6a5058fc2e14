// SPDX-License-Identifier: MIT
#include "alignment/align_blocks.h"

#include <gtest/gtest.h>

#include <random>

#include "tests/alignment/alignment_test_support.h"

using alignment_test::random_blocks;

namespace {

using Pairs = std::vector<std::pair<int, int>>;

// +4 identical, -1 different, a residue without a block 0, gaps 5 then 1 a position.
const Block_scoring scoring = uniform_block_scoring(4, -1, 0, 5, 1);

// Pairs (first_query + k, first_target + k) for k below count; for example, diagonal(6, 0, 3) is
// {(6, 0), (7, 1), (8, 2)}.
Pairs diagonal(int first_query, int first_target, int count) {
    Pairs pairs;
    for (int k = 0; k < count; ++k) {
        pairs.emplace_back(first_query + k, first_target + k);
    }
    return pairs;
}

}  // namespace

// chain has 33 letters. In the circular shift, the tail from index 12 gives 21 pairs against 12
// for the head, so only the tail is aligned. The inserted 'P' at target 8 costs one gap of 5.
TEST(AlignBlocks, CommonPartIsAligned) {
    const std::string chain = "DFKBCCDDDDDEEHIACDDDDDFKBMBDCDDDD";
    // With no_block 0, the 'Z' ends add nothing to the score, yet they still come out paired
    // rather than left as free ends.
    const std::string with_ends = "ZZ" + chain + "ZZ";
    const struct {
        const char* why;
        std::string query;
        std::string target;
        Alignment_mode mode;
        Pairs expected;
    } cases[] = {
        {"itself, semi-global", chain, chain, Alignment_mode::semi_global,
         diagonal(0, 0, static_cast<int>(chain.size()))},
        {"itself with ends without blocks: they stay paired", with_ends, with_ends,
         Alignment_mode::semi_global, diagonal(0, 0, static_cast<int>(with_ends.size()))},
        {"target cut at both ends", chain, chain.substr(6, 20), Alignment_mode::semi_global,
         diagonal(6, 0, 20)},
        {"query cut at both ends", chain.substr(6, 20), chain, Alignment_mode::semi_global,
         diagonal(0, 6, 20)},
        {"circular shift: the longer part", chain, chain.substr(12) + chain.substr(0, 12),
         Alignment_mode::semi_global, diagonal(12, 0, static_cast<int>(chain.size()) - 12)},
        {"one block inserted in the target", "ABCDEFGHIJKLMNOP", "ABCDEFGHPIJKLMNOP",
         Alignment_mode::semi_global,
         [] {
             // Query 0..7 pairs with target 0..7, and query 8..15 with target 9..16, around the
             // inserted 'P'.
             Pairs pairs = diagonal(0, 0, 8);
             const Pairs tail = diagonal(8, 9, 8);
             pairs.insert(pairs.end(), tail.begin(), tail.end());
             return pairs;
         }()},
        {"local: the matching segment inside unrelated ends", "PPPPPABCDEFGHPPPPP",
         "KKKABCDEFGHKKK", Alignment_mode::local, diagonal(5, 3, 8)},
        {"nothing to align", "", chain, Alignment_mode::semi_global, Pairs()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // Only the pairs are checked here, not the score.
        EXPECT_EQ(align_blocks(c.query, c.target, scoring, c.mode).pairs, c.expected);
    }
}

TEST(AlignBlocks, NoBlockScoresTheSameAgainstEverything) {
    // 'Z' and any letter outside A..P score no_block against anything, themselves included.
    const Block_scoring penalised = uniform_block_scoring(4, -1, -2, 5, 1);
    const std::vector<std::pair<int, int>> all = {{0, 0}, {1, 1}, {2, 2}};
    // 3 × −2 = −6: 'Z' against 'Z' scores no_block, not a match.
    EXPECT_EQ(block_alignment_score("ZZZ", "ZZZ", all, penalised), -6);
    EXPECT_EQ(block_alignment_score("Z*?", "ABC", all, penalised), -6);
    const Block_alignment aligned =
        align_blocks("AZB", "A*B", penalised, Alignment_mode::semi_global);
    EXPECT_EQ(aligned.pairs, all);
    // A with A scores 4, Z with * scores −2, and B with B scores 4.
    EXPECT_EQ(aligned.score, 4 - 2 + 4);
    EXPECT_EQ(block_pair_score('*', 'A', penalised), -2);
    EXPECT_EQ(block_pair_score('B', 'B', penalised), 4);
}

TEST(AlignBlocks, ScoreOfPairsIsParasailsScore) {
    // The pairs read from the CIGAR, scored with the documented gap costs, give the score
    // parasail reports: the pairs and the gap convention agree.
    std::mt19937 random(20261217);
    // The fixed seed repeats the same 50 query and target strings on every run, with query lengths
    // growing from 20.
    for (int round = 0; round < 50; ++round) {
        const std::string query = random_blocks(random, 20 + round);
        std::string target = query;
        // Deletes round % 5 letters at position round % 7, then appends round % 9 random ones,
        // which gives an inner gap and an unmatched tail.
        target.erase(static_cast<std::size_t>(round % 7), static_cast<std::size_t>(round % 5));
        target += random_blocks(random, round % 9);
        SCOPED_TRACE(query + " / " + target);
        const Block_alignment alignment =
            align_blocks(query, target, scoring, Alignment_mode::semi_global);
        EXPECT_EQ(block_alignment_score(query, target, alignment.pairs, scoring), alignment.score);
        // Pairs must strictly increase in both indices, as every alignment path does.
        for (std::size_t k = 1; k < alignment.pairs.size(); ++k) {
            EXPECT_LT(alignment.pairs[k - 1].first, alignment.pairs[k].first);
            EXPECT_LT(alignment.pairs[k - 1].second, alignment.pairs[k].second);
        }
    }
}

// Scores 'ABCD' against itself: an identical pair gives 4 and a different one −1.
TEST(BlockAlignmentScore, GapsInsideCountEndsDoNot) {
    const struct {
        const char* why;
        Pairs pairs;
        int expected;
    } cases[] = {
        {"no gap", diagonal(0, 0, 4), 16},
        {"ends unaligned are free", diagonal(2, 2, 2), 8},
        {"a target residue unpaired", {{0, 0}, {1, 1}, {2, 3}}, 4 + 4 - 1 - 5},
        {"two query residues unpaired", {{0, 0}, {3, 1}}, 4 - 1 - (5 + 1)},
        {"no pair", Pairs(), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // For example, pairs (0, 0) and (3, 1) skip query 1 and 2, a gap of two costing 5 + 1, and
        // pair D with B for −1: 4 − 1 − 6 = −3.
        EXPECT_EQ(block_alignment_score("ABCD", "ABCD", c.pairs, scoring), c.expected);
    }
}
