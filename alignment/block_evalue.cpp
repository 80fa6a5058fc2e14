// SPDX-License-Identifier: MIT
#include "alignment/block_evalue.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "alignment/Local_block_scorer.h"
#include "alignment/parasail_scoring.h"

namespace {

constexpr double euler_gamma = 0.5772156649015329;
constexpr double pi = 3.14159265358979323846;
// Rounds of the fit: the length correction uses the scale, which the corrected scores give.
constexpr int fit_rounds = 4;
// The scale never falls below this (a query that scores 0 against everything).
constexpr double least_scale = 0.5;

// The null set as scored, made once.
const std::vector<std::string>& scored_null_strings() {
    // A function-local static, so the null set is converted once on first use and every later fit
    // reuses it; C++ makes that first initialisation thread-safe.
    static const std::vector<std::string> strings = [] {
        std::vector<std::string> scored;
        for (const std::string& blocks : null_block_strings()) {
            scored.push_back(parasail_letters(blocks));
        }
        return scored;
    }();
    return strings;
}

}  // namespace

// Scores the chain once against each null string, then fits by moments in fit_rounds + 1 rounds.
// Each round subtracts the previous round's scale × ln(length) from every score and refits. Round
// 0 uses scale 0, so its fit is on the raw scores.
Block_score_statistics block_score_statistics(const std::string& chain,
                                              const Block_scoring& scoring) {
    const Local_block_scorer scorer(parasail_letters(chain), scoring);
    const std::vector<std::string>& null_strings = scored_null_strings();
    std::vector<double> scores;
    std::vector<double> log_lengths;
    for (const std::string& target : null_strings) {
        scores.push_back(scorer.score(target));
        // The length correction uses the null string's letter count, one letter per residue.
        log_lengths.push_back(std::log(static_cast<double>(target.size())));
    }
    const auto count = static_cast<double>(scores.size());
    Block_score_statistics statistics;
    double scale = 0.0;
    for (int round = 0; round <= fit_rounds; ++round) {
        double sum = 0.0;
        double squares = 0.0;
        for (std::size_t k = 0; k < scores.size(); ++k) {
            const double x = scores[k] - scale * log_lengths[k];
            sum += x;
            squares += x * x;
        }
        const double mean = sum / count;
        // Clamped at 0 because rounding can make E[x²] − mean² slightly negative, which would make
        // the square root NaN.
        const double variance = std::max(0.0, squares / count - mean * mean);
        // Example: variance 6 gives sqrt(36) / pi ≈ 1.91. If every corrected score is equal, the
        // variance is 0 and the scale is clamped to 0.5.
        const double fitted = std::max(least_scale, std::sqrt(6.0 * variance) / pi);
        statistics.scale = fitted;
        // Example: mean 20, scale 2 gives location 20 − 0.577 × 2 ≈ 18.85.
        statistics.location = mean - euler_gamma * fitted;
        scale = fitted;
    }
    return statistics;
}

double block_score_tail(const Block_score_statistics& statistics, int score, int other_residues) {
    // Lengths below 1 count as 1, where ln gives 0 and no correction is made.
    const double length = std::max(1, other_residues);
    const double x = score - statistics.scale * std::log(length);
    // Example: location 10, scale 2, score 20, length 1 gives x = 20 and z = 5. The tail is 1 −
    // exp(−e⁻⁵) ≈ 0.0067.
    const double z = (x - statistics.location) / statistics.scale;
    // P(X >= x) = 1 - exp(-exp(-z)), as -expm1 so that far tails keep their digits.
    return -std::expm1(-std::exp(-z));
}

double block_evalue(const Block_score_statistics& query, int query_residues,
                    const Block_score_statistics& target, int target_residues, int score,
                    int reversed_score, std::int64_t database_size) {
    // The Gumbel median: location + scale × (-ln ln 2), plus the length's share.
    const double median = query.location - query.scale * std::log(std::log(2.0)) +
                          query.scale * std::log(std::max(1, target_residues));
    // Only the part of the reversed score above the median is removed. A reversed score at or
    // below the median changes nothing.
    const double excess = std::max(0.0, reversed_score - median);
    // Floored because block_score_tail takes an int. Example: score 40 with excess 3.5 gives 36.
    const auto corrected = static_cast<int>(std::floor(score - excess));
    // Each tail uses the other chain's length. Taking the larger gives the larger, more cautious
    // E-value.
    const double tail = std::max(block_score_tail(query, corrected, target_residues),
                                 block_score_tail(target, corrected, query_residues));
    // A database_size of 0 or less counts as 1, so the E-value is never below the tail.
    return static_cast<double>(std::max<std::int64_t>(1, database_size)) * tail;
}

double block_pair_evalue(const std::string& query, const std::string& target,
                         const Block_scoring& scoring, std::int64_t database_size) {
    // The forward and the reversed query score the same converted target letters.
    const Local_block_scorer scorer(parasail_letters(query), scoring);
    const Local_block_scorer reversed(reversed_blocks(query), scoring);
    const std::string target_letters = parasail_letters(target);
    // Both chains are fitted anew on every call, and each fit scores every null string.
    return block_evalue(block_score_statistics(query, scoring), static_cast<int>(query.size()),
                        block_score_statistics(target, scoring), static_cast<int>(target.size()),
                        scorer.score(target_letters), reversed.score(target_letters),
                        database_size);
}

// Reverses the letter order; each run of one block keeps its length.
std::string reversed_blocks(const std::string& query) {
    return std::string(query.rbegin(), query.rend());
}

std::string evalue_text(double evalue) {
    char text[32];
    // Prints two digits after the point. Example: 0.0000123 becomes "1.23e-05". 32 chars hold any
    // double in this form.
    std::snprintf(text, sizeof text, "%.2e", evalue);
    return text;
}
