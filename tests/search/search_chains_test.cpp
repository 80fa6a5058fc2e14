// SPDX-License-Identifier: MIT
#include "search/search_chains.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <random>

#include "search/load_search_set.h"
#include "search/search_hits_table.h"

namespace {

namespace fs = std::filesystem;

// examples/1hpv.pdb, and the structures of ../shared/pdb where they are.
std::vector<std::string> structure_paths() {
    std::vector<std::string> paths{std::string(EXAMPLES_DIR) + "/1hpv.pdb"};
    const fs::path shared = fs::path(SHARED_DIR) / "pdb";
    if (fs::is_directory(shared)) {
        paths.push_back(shared.string());
    }
    return paths;
}

// Their chains of at most 250 residues (the 3D step of a debug build is slow on longer ones).
const Search_set& chains() {
    static const Search_set set = [] {
        std::vector<std::string> warnings;
        Search_set all = load_search_set(structure_paths(), warnings);
        Search_set kept;
        for (Search_chain& chain : all.chains) {
            if (chain.residues() <= 250) {
                kept.chains.push_back(std::move(chain));
            }
        }
        return kept;
    }();
    return set;
}

std::vector<std::vector<Search_hit>> by_query(const std::vector<Search_hit>& hits,
                                              std::size_t queries) {
    std::vector<std::vector<Search_hit>> grouped(queries);
    for (const Search_hit& hit : hits) {
        grouped.at(static_cast<std::size_t>(hit.query)).push_back(hit);
    }
    return grouped;
}

}  // namespace

TEST(SearchChains, EveryChainFindsItselfFirstWithTmOne) {
    const Search_set& set = chains();
    ASSERT_GE(set.chains.size(), 2u);
    Search_options options;
    options.tm_hits = 2;
    options.max_evalue = 1e6;
    const std::vector<Search_hit> hits = search_chains(set, set, options);
    const auto grouped = by_query(hits, set.chains.size());
    for (std::size_t q = 0; q < set.chains.size(); ++q) {
        SCOPED_TRACE(set.chains[q].path + ":" + set.chains[q].chain);
        ASSERT_FALSE(grouped[q].empty());
        const Search_hit& first = grouped[q].front();
        const auto self = std::find_if(
            grouped[q].begin(), grouped[q].end(),
            [&](const Search_hit& hit) { return static_cast<std::size_t>(hit.target) == q; });
        ASSERT_NE(self, grouped[q].end());
        // Itself, a copy with the same blocks, or (a chain of a few helix blocks alone) a chain
        // it matches as well as itself.
        EXPECT_EQ(first.score, self->score);
        if (set.chains[q].residues() >= 60) {
            EXPECT_EQ(set.chains[static_cast<std::size_t>(first.target)].blocks,
                      set.chains[q].blocks);
            EXPECT_LT(first.evalue, 1e-3);
        }
        EXPECT_EQ(self->qstart, self->tstart);
        if (self == grouped[q].begin()) {
            EXPECT_NEAR(first.tm_query, 1.0, 1e-6);
            EXPECT_NEAR(first.tm_target, 1.0, 1e-6);
        }
        // Best first; TM-scores for the first two only.
        for (std::size_t k = 1; k < grouped[q].size(); ++k) {
            EXPECT_LE(grouped[q][k - 1].evalue, grouped[q][k].evalue);
            EXPECT_EQ(std::isnan(grouped[q][k].tm_query), k >= 2);
        }
    }
}

TEST(SearchChains, ThreadsAndDatabasePartsGiveTheSameHits) {
    const Search_set& set = chains();
    Search_options options;
    options.tm_hits = 0;
    options.max_evalue = 1e6;
    const std::vector<Search_hit> one = search_chains(set, set, options);
    options.threads = 2;
    std::size_t calls = 0;
    const std::vector<Search_hit> two =
        search_chains(set, set, options, [&](std::size_t) { ++calls; });
    EXPECT_GT(calls, 0u);
    EXPECT_EQ(search_hits_table(set, set, one), search_hits_table(set, set, two));

    // The database in two parts, each searched for the whole one's size: the same E-values.
    Search_set first;
    Search_set second;
    for (std::size_t k = 0; k < set.chains.size(); ++k) {
        (k % 2 == 0 ? first : second).chains.push_back(set.chains[k]);
    }
    options.database_size = static_cast<std::int64_t>(set.chains.size());
    std::map<std::pair<int, int>, double> whole;
    for (const Search_hit& hit : one) {
        whole[{hit.query, hit.target}] = hit.evalue;
    }
    for (const Search_set* part : {&first, &second}) {
        for (const Search_hit& hit : search_chains(set, *part, options)) {
            const int target = 2 * hit.target + (part == &first ? 0 : 1);
            const auto found = whole.find(std::make_pair(hit.query, target));
            ASSERT_NE(found, whole.end());
            EXPECT_EQ(found->second, hit.evalue);
        }
    }
}

TEST(SearchChains, ShuffledChainsAreRarelyHits) {
    // Every database chain's blocks shuffled (a fixed draw): nothing is related to the
    // queries any more, and hits under E = 1 should be about as rare as their E-values say.
    const Search_set& set = chains();
    Search_set shuffled = set;
    std::mt19937 random(11);
    for (Search_chain& chain : shuffled.chains) {
        for (std::size_t k = chain.blocks.size(); k > 1; --k) {
            std::swap(chain.blocks[k - 1], chain.blocks[random() % k]);
        }
    }
    Search_options options;
    options.max_evalue = 1.0;
    options.tm_hits = 0;
    const std::vector<Search_hit> hits = search_chains(set, shuffled, options);
    EXPECT_LE(hits.size(), std::max<std::size_t>(1, set.chains.size() / 4))
        << search_hits_table(set, shuffled, hits);
}

TEST(SearchChains, EmptySetsGiveNoHits) {
    const Search_set& set = chains();
    EXPECT_TRUE(search_chains(set, Search_set(), Search_options()).empty());
    EXPECT_TRUE(search_chains(Search_set(), set, Search_options()).empty());
}
