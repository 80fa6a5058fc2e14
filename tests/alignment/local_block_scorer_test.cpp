// SPDX-License-Identifier: MIT
#include "alignment/Local_block_scorer.h"

#include <gtest/gtest.h>

#include <random>

#include "alignment/align_blocks.h"
#include "alignment/block_evalue.h"
#include "tests/alignment/alignment_test_support.h"

using alignment_test::random_blocks;

TEST(LocalBlockScorer, ScoresAsTheTracedLocalAlignment) {
    // The profile's score (16-bit lanes, or 32-bit ones past their range) is the traced local
    // alignment's, for short, long and saturating pairs.
    std::mt19937 random(7);
    const Block_scoring scoring = default_block_scoring();
    const std::string long_chain = random_blocks(random, 6000);  // self score past 32767
    const struct {
        std::string query;
        std::string target;
    } cases[] = {
        {random_blocks(random, 5), random_blocks(random, 300)},
        {random_blocks(random, 120), random_blocks(random, 90)},
        {random_blocks(random, 400), random_blocks(random, 1)},
        {"MMMMMMMMMMMMMMMMMMMMLKFDDDDDDDDCCZ", "ZMMMMMMMMMMMMMMMMNOPADDDDDDZ"},
        {long_chain, long_chain},
        {long_chain, long_chain.substr(1000, 3000)},
    };
    for (const auto& c : cases) {
        const Local_block_scorer scorer(c.query, scoring);
        const int expected = align_blocks(c.query, c.target, scoring, Alignment_mode::local).score;
        EXPECT_EQ(scorer.score(Local_block_scorer::target_letters(c.target)), expected)
            << c.query.size() << " against " << c.target.size();
    }
    EXPECT_GT(Local_block_scorer(long_chain, scoring).score(long_chain), 32767);
    EXPECT_EQ(Local_block_scorer("", scoring).score("ABC"), 0);
    EXPECT_EQ(Local_block_scorer("ABC", scoring).score(""), 0);
}

TEST(BlockEvalue, FitsAndTailsBehave) {
    const Block_scoring scoring = default_block_scoring();
    std::mt19937 random(3);
    const std::string query = random_blocks(random, 150);
    const Block_score_statistics statistics = block_score_statistics(query, scoring);
    EXPECT_GT(statistics.scale, 0.0);
    // The tail falls with the score, rises with the other chain's length; the E-value is
    // proportional to the database's size and takes the larger tail of the two chains.
    EXPECT_GT(block_score_tail(statistics, 20, 200), block_score_tail(statistics, 60, 200));
    EXPECT_LT(block_score_tail(statistics, 60, 100), block_score_tail(statistics, 60, 1000));
    const Block_score_statistics wide{statistics.location + 30.0, statistics.scale};
    const double one = block_evalue(statistics, 150, wide, 150, 80, 0, 1);
    EXPECT_DOUBLE_EQ(one, block_score_tail(wide, 80, 150));
    EXPECT_DOUBLE_EQ(block_evalue(statistics, 150, wide, 150, 80, 0, 1000), 1000 * one);
    // A reversed query that scores as well as the query explains the score: no hit.
    EXPECT_GT(block_evalue(statistics, 150, statistics, 150, 80, 80, 1), 0.1);
    EXPECT_EQ(reversed_blocks("ABZ"), "ZBA");
    // The statistics are the query's alone: the same every time.
    const Block_score_statistics again = block_score_statistics(query, scoring);
    EXPECT_EQ(again.location, statistics.location);
    EXPECT_EQ(again.scale, statistics.scale);
    EXPECT_EQ(evalue_text(1.234567e-5), "1.23e-05");
    EXPECT_EQ(evalue_text(12.0), "1.20e+01");
}
