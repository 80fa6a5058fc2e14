// SPDX-License-Identifier: MIT
#include "search/search_chains.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "alignment/Local_block_scorer.h"
#include "alignment/align_structures.h"
#include "alignment/block_evalue.h"
#include "search/search_chain_blocks.h"

namespace {

// What every query's search shares: the scoring, the database's strings as scored and their
// score statistics.
struct Search_context {
    const Search_set& queries;
    const Search_set& database;
    const Search_options& options;
    Block_scoring scoring;
    std::vector<std::string> scored_targets;
    std::vector<Block_score_statistics> target_statistics;
    // A database chain of each block string: a query with the same blocks (a search of a set
    // against itself) takes that chain's statistics, which depend on the blocks alone.
    std::unordered_map<std::string, std::size_t> target_of_blocks;
    std::int64_t database_size = 0;
};

// Calls work(k) for k = 0 .. count - 1 on threads threads (the calling one among them), each
// taking the next k left; after each k of the calling thread, report(k's done so far). The
// first exception thrown stops the work and is thrown again here.
void for_each_index(std::size_t count, int threads, const std::function<void(std::size_t)>& work,
                    const std::function<void(std::size_t)>& report) {
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> done{0};
    std::atomic<bool> failed{false};
    std::exception_ptr failure;
    std::mutex failure_mutex;
    const auto run = [&](bool reporting) {
        for (std::size_t k = next++; k < count && !failed; k = next++) {
            try {
                work(k);
            } catch (...) {
                const std::lock_guard<std::mutex> lock(failure_mutex);
                if (!failure) {
                    failure = std::current_exception();
                }
                failed = true;
            }
            ++done;
            if (reporting && report) {
                report(done);
            }
        }
    };
    std::vector<std::thread> helpers;
    for (int k = 1; k < threads && static_cast<std::size_t>(k) < count; ++k) {
        helpers.emplace_back(run, false);
    }
    run(true);
    for (std::thread& thread : helpers) {
        thread.join();
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

bool better(const Search_hit& a, const Search_hit& b) {
    if (a.evalue != b.evalue) {
        return a.evalue < b.evalue;
    }
    if (a.score != b.score) {
        return a.score > b.score;
    }
    return a.target < b.target;
}

// The hits of one query, best first, aligned and superposed as the options ask.
std::vector<Search_hit> search_query(const Search_context& context, int query_index) {
    const Search_chain& query = context.queries.chains[static_cast<std::size_t>(query_index)];
    const std::string scored_query = Local_block_scorer::target_letters(query.blocks);
    const auto same_blocks = context.target_of_blocks.find(query.blocks);
    const Block_score_statistics statistics =
        same_blocks != context.target_of_blocks.end()
            ? context.target_statistics[same_blocks->second]
            : block_score_statistics(query.blocks, context.scoring);
    const Local_block_scorer scorer(scored_query, context.scoring);
    const Local_block_scorer reversed(reversed_blocks(scored_query), context.scoring);
    std::vector<Search_hit> hits;
    for (std::size_t t = 0; t < context.scored_targets.size(); ++t) {
        const int score = scorer.score(context.scored_targets[t]);
        // The reversed query's score only lowers the E-value's score: it is needed only where
        // the score alone passes.
        const auto evalue_of = [&](int reversed_score) {
            return block_evalue(statistics, query.residues(), context.target_statistics[t],
                                context.database.chains[t].residues(), score, reversed_score,
                                context.database_size);
        };
        if (!(evalue_of(0) <= context.options.max_evalue)) {
            continue;
        }
        const double evalue = evalue_of(reversed.score(context.scored_targets[t]));
        if (!(evalue <= context.options.max_evalue)) {
            continue;
        }
        Search_hit hit;
        hit.query = query_index;
        hit.target = static_cast<int>(t);
        hit.score = score;
        hit.evalue = evalue;
        hits.push_back(hit);
    }
    std::sort(hits.begin(), hits.end(), better);
    if (hits.size() > static_cast<std::size_t>(std::max(0, context.options.max_hits))) {
        hits.resize(static_cast<std::size_t>(std::max(0, context.options.max_hits)));
    }
    Structure_alignment_options structure_options;
    structure_options.scoring = context.scoring;
    const Chain_blocks query_blocks = search_chain_blocks(query);
    for (std::size_t k = 0; k < hits.size(); ++k) {
        Search_hit& hit = hits[k];
        const Search_chain& target = context.database.chains[static_cast<std::size_t>(hit.target)];
        const Block_alignment alignment =
            align_blocks(scored_query, context.scored_targets[static_cast<std::size_t>(hit.target)],
                         context.scoring, Alignment_mode::local);
        hit.aligned = static_cast<int>(alignment.pairs.size());
        if (!alignment.pairs.empty()) {
            hit.qstart = alignment.pairs.front().first + 1;
            hit.qend = alignment.pairs.back().first + 1;
            hit.tstart = alignment.pairs.front().second + 1;
            hit.tend = alignment.pairs.back().second + 1;
        }
        if (k < static_cast<std::size_t>(std::max(0, context.options.tm_hits))) {
            const Structure_alignment structure =
                align_structures(query_blocks, search_chain_blocks(target), structure_options);
            hit.tm_query = structure.by_query.tm_score;
            hit.tm_target = structure.by_target.tm_score;
        }
    }
    return hits;
}

}  // namespace

std::vector<Search_hit> search_chains(
    const Search_set& queries, const Search_set& database, const Search_options& options,
    const std::function<void(std::size_t queries_done)>& progress) {
    Search_context context{queries, database, options, default_block_scoring(), {}, {}, {}, 0};
    context.scored_targets.reserve(database.chains.size());
    for (const Search_chain& chain : database.chains) {
        context.scored_targets.push_back(Local_block_scorer::target_letters(chain.blocks));
    }
    context.database_size = options.database_size > 0
                                ? options.database_size
                                : static_cast<std::int64_t>(database.chains.size());

    // Every chain's statistics and hits depend on that chain alone: the result is the same
    // whatever the number of threads.
    const int threads = std::max(1, options.threads);
    context.target_statistics.resize(database.chains.size());
    for_each_index(database.chains.size(), threads,
                   [&](std::size_t t) {
                       context.target_statistics[t] =
                           block_score_statistics(database.chains[t].blocks, context.scoring);
                   },
                   {});
    for (std::size_t t = 0; t < database.chains.size(); ++t) {
        context.target_of_blocks.emplace(database.chains[t].blocks, t);
    }
    const std::size_t count = queries.chains.size();
    std::vector<std::vector<Search_hit>> per_query(count);
    for_each_index(
        count, threads,
        [&](std::size_t q) { per_query[q] = search_query(context, static_cast<int>(q)); },
        progress);
    if (progress) {
        progress(count);
    }
    std::vector<Search_hit> hits;
    for (std::vector<Search_hit>& query_hits : per_query) {
        hits.insert(hits.end(), query_hits.begin(), query_hits.end());
    }
    return hits;
}
