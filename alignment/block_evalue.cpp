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
    static const std::vector<std::string> strings = [] {
        std::vector<std::string> scored;
        for (const std::string& blocks : null_block_strings()) {
            scored.push_back(search_scored_blocks(blocks));
        }
        return scored;
    }();
    return strings;
}

}  // namespace

std::string search_scored_blocks(const std::string& blocks) {
    std::string scored = parasail_letters(blocks);
    const std::size_t size = scored.size();
    const auto kept = static_cast<std::size_t>(kept_run_end);
    for (std::size_t start = 0; start < size;) {
        std::size_t end = start + 1;
        while (end < size && scored[end] == scored[start]) {
            ++end;
        }
        if (end - start > 2 * kept) {
            for (std::size_t k = start + kept; k < end - kept; ++k) {
                scored[k] = 'Z';
            }
        }
        start = end;
    }
    return scored;
}

Block_score_statistics block_score_statistics(const std::string& query,
                                              const Block_scoring& scoring) {
    const Local_block_scorer scorer(search_scored_blocks(query), scoring);
    const std::vector<std::string>& null_strings = scored_null_strings();
    std::vector<double> scores;
    std::vector<double> log_lengths;
    for (const std::string& target : null_strings) {
        scores.push_back(scorer.score(target));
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
        const double variance = std::max(0.0, squares / count - mean * mean);
        const double fitted = std::max(least_scale, std::sqrt(6.0 * variance) / pi);
        statistics.scale = fitted;
        statistics.location = mean - euler_gamma * fitted;
        scale = fitted;
    }
    return statistics;
}

double block_evalue(const Block_score_statistics& statistics, int score, int target_residues,
                    std::int64_t database_size) {
    const double length = std::max(1, target_residues);
    const double x = score - statistics.scale * std::log(length);
    const double z = (x - statistics.location) / statistics.scale;
    // P(X >= x) = 1 - exp(-exp(-z)), as -expm1 so that far tails keep their digits.
    const double p = -std::expm1(-std::exp(-z));
    return static_cast<double>(std::max<std::int64_t>(1, database_size)) * p;
}

double block_pair_evalue(const std::string& query, const std::string& target,
                         const Block_scoring& scoring, std::int64_t database_size) {
    const Block_score_statistics statistics = block_score_statistics(query, scoring);
    const Local_block_scorer scorer(search_scored_blocks(query), scoring);
    return block_evalue(statistics, scorer.score(search_scored_blocks(target)),
                        static_cast<int>(target.size()), database_size);
}

std::string evalue_text(double evalue) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2e", evalue);
    return text;
}
