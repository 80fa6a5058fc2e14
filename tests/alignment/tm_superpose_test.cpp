// SPDX-License-Identifier: MIT
#include "alignment/tm_superpose.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr double tolerance = 1e-9;

using Pairs = std::vector<std::pair<int, int>>;

// A helix-like chain of CA atoms, 3.8 Å apart in space roughly, count residues.
std::vector<double> helix(int count) {
    std::vector<double> ca;
    for (int k = 0; k < count; ++k) {
        const double angle = 100.0 * k * 3.141592653589793 / 180.0;
        ca.insert(ca.end(), {2.3 * std::cos(angle), 2.3 * std::sin(angle), 1.5 * k});
    }
    return ca;
}

Pairs diagonal(int count) {
    Pairs pairs;
    for (int k = 0; k < count; ++k) {
        pairs.emplace_back(k, k);
    }
    return pairs;
}

}  // namespace

TEST(TmD0, FollowsTheFormulaAndItsFloor) {
    const struct {
        int length;
        double expected;
    } cases[] = {
        {100, 1.24 * std::cbrt(85.0) - 1.8},
        {300, 1.24 * std::cbrt(285.0) - 1.8},
        {22, 1.24 * std::cbrt(7.0) - 1.8},  // just above the floor
        {19, 0.5},                          // formula below 0.5
        {5, 0.5},                           // shorter than 15: no cube root of a negative
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        EXPECT_NEAR(tm_d0(c.length), c.expected, tolerance);
    }
}

TEST(TmSuperpose, MovedCopyScoresOne) {
    const std::vector<double> query = helix(40);
    std::vector<double> target(query.size());
    Rigid_transform t;
    t.rotation[0][0] = 0.0;
    t.rotation[0][1] = -1.0;
    t.rotation[1][0] = 1.0;
    t.rotation[1][1] = 0.0;
    t.translation[0] = 30.0;
    t.translation[2] = -12.0;
    for (std::size_t n = 0; n < query.size(); n += 3) {
        transform_point(t, query.data() + n, target.data() + n);
    }
    const Tm_superposition fit = tm_superpose(query.data(), target.data(), diagonal(40), 40);
    EXPECT_NEAR(fit.tm_score, 1.0, 1e-9);
    EXPECT_NEAR(fit.rmsd, 0.0, 1e-6);
    // Normalised by a longer chain, the same pairs count for their share of it.
    EXPECT_NEAR(tm_superpose(query.data(), target.data(), diagonal(40), 80).tm_score, 0.5, 1e-9);
}

TEST(TmSuperpose, CoreIsFoundWhenAPartHasMoved) {
    // The last quarter of the target is swung 20 Å away: the best superposition lays the
    // other three quarters exactly, which a fit on all pairs would not.
    const int count = 60;
    const std::vector<double> query = helix(count);
    std::vector<double> target = query;
    for (int k = 45; k < count; ++k) {
        target[static_cast<std::size_t>(3 * k)] += 20.0;
    }
    const Tm_superposition fit = tm_superpose(query.data(), target.data(), diagonal(count), count);
    const double d0 = tm_d0(count);
    const double rest = 15.0 / (1.0 + 400.0 / (d0 * d0));  // the moved part, if left in place
    EXPECT_GE(fit.tm_score, (45.0 + rest) / count - 1e-6);
    EXPECT_GT(fit.rmsd, 5.0);  // RMSD over every pair, the moved ones included
    EXPECT_NEAR(tm_score(query.data(), target.data(), diagonal(count), fit.transform, count),
                fit.tm_score, tolerance);
}

TEST(TmSuperpose, FewPairsOrNone) {
    const std::vector<double> query = helix(10);
    const Tm_superposition none = tm_superpose(query.data(), query.data(), Pairs(), 10);
    EXPECT_EQ(none.tm_score, 0.0);
    const Tm_superposition two = tm_superpose(query.data(), query.data(), {{0, 0}, {5, 5}}, 10);
    EXPECT_NEAR(two.tm_score, 0.2, 1e-9);
}
