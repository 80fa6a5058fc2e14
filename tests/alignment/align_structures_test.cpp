// SPDX-License-Identifier: MIT
#include "alignment/align_structures.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "alignment/read_structure_chain.h"
#include "tests/alignment/alignment_test_support.h"

namespace {

using Pairs = std::vector<std::pair<int, int>>;
using namespace alignment_test;

// Both tests build their options here, so a run with refinement and one without differ only in the
// refine flag, and any change in the result comes from the refinement.
Structure_alignment_options provisional_options(bool refine) {
    Structure_alignment_options options;
    options.scoring = uniform_block_scoring(4, -1, 0, 5, 1);
    options.refine = refine;
    return options;
}

}  // namespace

// Each case writes chain A's picked residues as a new file, renumbered from 301 and moved rigidly,
// and aligns it with the query once with the block alignment alone and once with refinement.
// Neither residue numbers nor coordinates match the query's, so only an alignment by structure
// finds the expected pairs.
TEST(AlignStructures, MovedCopiesAlignTheirCommonPart) {
    const std::string example = test_files::read_file(example_path());
    const auto residues = chain_residues(example, 'A');
    ASSERT_EQ(residues.size(), 99u);
    const Rigid_transform motion = some_motion();
    // The circular shift puts residues 40..98 first: they are the part aligned.
    std::vector<int> shifted = ordinals(40, 59);
    // Residues 0..39 follow 40..98, so the target holds all 99 residues. The pairs must rise in
    // both chains, so only one of the two runs can be aligned, and 40..98 is the longer one, with
    // 59 residues.
    const std::vector<int> head = ordinals(0, 40);
    shifted.insert(shifted.end(), head.begin(), head.end());
    const struct {
        const char* why;
        std::vector<int> picked;  // the target's residues, as ordinals of the query's
        int common_first;         // the query's first residue of the common part
        int common_count;
    } cases[] = {
        {"itself, moved and renumbered", ordinals(0, 99), 0, 99},
        {"cut at both ends", ordinals(15, 60), 15, 60},
        {"circularly shifted", shifted, 40, 59},
    };
    const std::filesystem::path directory = test_files::scratch_directory();
    const Structure_chain query = read_structure_chain(example_path(), "A", true);
    ASSERT_EQ(query.error, "");
    for (const auto& c : cases) {
        for (const bool refine : {false, true}) {
            SCOPED_TRACE(std::string(c.why) + (refine ? ", refined" : ", blocks alone"));
            const std::filesystem::path path = directory / "target.pdb";
            // The file is rewritten for every run in the same scratch path, so each read sees only
            // the current case's target.
            test_files::write_file(path, chain_text(residues, c.picked, 301, motion));
            const Structure_chain target = read_structure_chain(path, "", true);
            ASSERT_EQ(target.error, "");
            const Structure_alignment alignment =
                align_structures(query.residues, target.residues, provisional_options(refine));
            Pairs expected;
            // Query residue common_first + k faces target residue k. For example, "cut at both
            // ends" expects (15, 0) through (74, 59).
            for (int k = 0; k < c.common_count; ++k) {
                expected.emplace_back(c.common_first + k, k);
            }
            EXPECT_EQ(alignment.pairs, expected);
            // Each TM-score is the common part's share of one chain. For the shifted case, by
            // target it is 59 / 99, and by query it is also 59 / 99. For the cut case, by target
            // it is 60 / 60 = 1, and by query it is 60 / 99.
            EXPECT_NEAR(alignment.by_target.tm_score,
                        c.common_count / static_cast<double>(c.picked.size()), 1e-6);
            EXPECT_NEAR(alignment.by_query.tm_score, c.common_count / 99.0, 1e-6);
            EXPECT_LT(alignment.by_query.rmsd, 0.01);  // coordinates written to 0.001 Å
            // Even with refine on, the test expects the flag to stay false for these exact copies.
            EXPECT_FALSE(alignment.refined);
        }
    }
}

TEST(AlignStructures, RefinementRaisesTheTmScore) {
    // Chains A and B of the protease are alike in 3D; with blocks scored as unrelated the
    // block alignment pairs little, the refinement finds the rest from the superposition.
    const Structure_chain a = read_structure_chain(example_path(), "A", true);
    const Structure_chain b = read_structure_chain(example_path(), "B", true);
    ASSERT_EQ(a.error + b.error, "");
    Structure_alignment_options options = provisional_options(false);
    // Only the block letters are rotated by 30 places. The CA coordinates stay put, so block
    // scores point at the wrong residues while the 3D shape is unchanged.
    Chain_blocks scrambled = b.residues;
    std::rotate(scrambled.blocks.begin(), scrambled.blocks.begin() + 30, scrambled.blocks.end());
    const Structure_alignment blocks_alone = align_structures(a.residues, scrambled, options);
    options.refine = true;
    const Structure_alignment refined = align_structures(a.residues, scrambled, options);
    EXPECT_TRUE(refined.refined);
    EXPECT_GT(refined.by_query.tm_score, blocks_alone.by_query.tm_score);
    EXPECT_GT(refined.by_query.tm_score, 0.9);
    // The realignments are superposed by a quicker search; the alignment kept is reported
    // with the full search's superpositions.
    for (const auto& [superposition, length] :
         {std::pair{refined.by_query, a.residues.blocks.size()},
          std::pair{refined.by_target, scrambled.blocks.size()}}) {
        // The pairs kept are superposed again on each chain's length. The reported scores must
        // match this exactly, not just closely.
        const Tm_superposition full = tm_superpose(a.residues.ca.data(), scrambled.ca.data(),
                                                   refined.pairs, static_cast<int>(length));
        EXPECT_DOUBLE_EQ(superposition.tm_score, full.tm_score);
        EXPECT_DOUBLE_EQ(superposition.rmsd, full.rmsd);
    }
}

// Each case compares the best path against its rivals. For "a gap worth opening", (0,0),(1,2)
// scores 1 + 1 − 0.6 = 1.4, which beats the diagonal's 1 + 0 = 1. For "a gap too dear",
// (0,0),(1,2) scores 2 + 1 − 1.5 = 1.5 and (0,0),(1,1) scores 2 − 1 = 1, so (0,0) alone wins with
// 2. In the shifted case, skipping column 0 costs nothing.
TEST(AlignByScores, BestPathWithFreeEnds) {
    const struct {
        const char* why;
        std::vector<std::vector<double>> score;
        double gap_open;
        Pairs expected;
    } cases[] = {
        {"diagonal", {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, 0.6, {{0, 0}, {1, 1}, {2, 2}}},
        {"a gap worth opening", {{1, 0, 0}, {0, 0, 1}}, 0.6, {{0, 0}, {1, 2}}},
        {"a gap too dear: one pair", {{2, 0, 0}, {-1, -1, 1}}, 1.5, {{0, 0}}},
        {"shifted: leading and trailing gaps free",
         {{0, 1, 0, 0}, {0, 0, 1, 0}},
         0.6,
         {{0, 1}, {1, 2}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const auto rows = static_cast<int>(c.score.size());
        const auto columns = static_cast<int>(c.score[0].size());
        // The scores reach align_by_scores only through this callable, indexed by row and column.
        const auto score = [&](int i, int j) {
            return c.score[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
        };
        EXPECT_EQ(align_by_scores(score, rows, columns, c.gap_open, 0.0), c.expected);
    }
}
