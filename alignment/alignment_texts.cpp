// SPDX-License-Identifier: MIT
#include "alignment/alignment_texts.h"

#include <algorithm>

#include "alignment/block_evalue.h"
#include "assignment/format_results.h"
#include "text/text_pieces.h"

namespace {

// Used both for the width of each block of the summary and for the FASTA line length.
constexpr std::size_t columns_per_line = 60;
constexpr char gap = '-';

// The aligned columns: for each of query and target, the index of its residue (-1: a gap).
// Residues aligned to nothing come before the next pair, the query's first.
struct Columns {
    std::vector<int> query;
    std::vector<int> target;
};

// Pairs must rise and lie within the lengths. Trace with lengths 3 and 4 and pairs (1, 0), (2, 2):
// the columns are (0, -1), (1, 0), (-1, 1), (2, 2), (-1, 3), with the unpaired tail of the target
// last.
Columns aligned_columns(int query_length, int target_length, const Structure_alignment& alignment) {
    Columns columns;
    int i = 0;
    int j = 0;
    const auto add = [&](int q, int t) {
        columns.query.push_back(q);
        columns.target.push_back(t);
    };
    for (const auto& [pi, pj] : alignment.pairs) {
        for (; i < pi; ++i) {
            add(i, -1);
        }
        for (; j < pj; ++j) {
            add(-1, j);
        }
        add(i++, j++);
    }
    for (; i < query_length; ++i) {
        add(i, -1);
    }
    for (; j < target_length; ++j) {
        add(-1, j);
    }
    return columns;
}

// Each non-negative index is used to read letters without a bounds check, so it must be below
// letters.size().
std::string row_of(const std::vector<int>& indices, const std::string& letters) {
    std::string row;
    row.reserve(indices.size());
    for (const int k : indices) {
        row += k < 0 ? gap : letters[static_cast<std::size_t>(k)];
    }
    return row;
}

// The path and the chain field, joined by ':'. This name is used both in the summary and as the
// FASTA header.
std::string name_of(const Alignment_side& side) { return side.path + ":" + side.chain->chain; }

// The share of pairs with identical blocks, for example 12 of 40 gives 0.3. No pairs gives 0
// rather than a division by zero.
double block_identity(const Structure_alignment& alignment) {
    return alignment.pairs.empty() ? 0.0
                                   : static_cast<double>(alignment.identical) /
                                         static_cast<double>(alignment.pairs.size());
}

}  // namespace

std::string alignment_summary(const Alignment_side& query, const Alignment_side& target,
                              const Structure_alignment& alignment, double evalue) {
    const auto query_length = static_cast<int>(query.chain->letters.size());
    const auto target_length = static_cast<int>(target.chain->letters.size());
    std::string text;
    text += "Query:             " + name_of(query) + " (" + std::to_string(query_length) +
            " residues)\n";
    text += "Target:            " + name_of(target) + " (" + std::to_string(target_length) +
            " residues)\n";
    text += "Score:             " + std::to_string(alignment.score) + "\n";
    text += "E-value:           " + evalue_text(evalue) + "\n";
    text += "Aligned residues:  " + std::to_string(alignment.pairs.size()) + "\n";
    text += "Identical blocks:  " + fixed(block_identity(alignment), 3) + " (" +
            std::to_string(alignment.identical) + " of " + std::to_string(alignment.pairs.size()) +
            ")\n";
    text += "RMSD:              " + fixed(alignment.by_query.rmsd, 3) +
            " Å (aligned CA atoms, superposed for the query's TM-score)\n";
    text += "TM-score (query):  " + fixed(alignment.by_query.tm_score, 4) +
            " (normalised by the query's length)\n";
    text += "TM-score (target): " + fixed(alignment.by_target.tm_score, 4) +
            " (normalised by the target's length)\n";

    // All four rows are built from the same columns, so in each column a block letter stands
    // directly over its residue letter.
    const Columns columns = aligned_columns(query_length, target_length, alignment);
    const std::string query_blocks = row_of(columns.query, query.chain->residues.blocks);
    const std::string query_letters = row_of(columns.query, query.chain->letters);
    const std::string target_letters = row_of(columns.target, target.chain->letters);
    const std::string target_blocks = row_of(columns.target, target.chain->residues.blocks);
    // Between the chains: '|' an identical block, '.' another pair, ' ' a gap.
    std::string marks;
    for (std::size_t k = 0; k < columns.query.size(); ++k) {
        const bool paired = columns.query[k] >= 0 && columns.target[k] >= 0;
        // 'Z' is excluded, as it is in Structure_alignment::identical, so the '|' marks count the
        // same pairs as the identity figure.
        const bool same = paired && query_blocks[k] == target_blocks[k] && query_blocks[k] != 'Z';
        marks += same ? '|' : paired ? '.' : ' ';
    }
    // The alignment is printed in blocks of up to 60 columns: 130 columns print as 60, 60 and 10,
    // with the last length from min(60, 130 - 120).
    for (std::size_t start = 0; start < marks.size(); start += columns_per_line) {
        const std::size_t length = std::min(columns_per_line, marks.size() - start);
        // The labels are padded to 16 characters so the letters of all five rows line up.
        text += "\nQuery blocks    " + query_blocks.substr(start, length) + "\n";
        text += "Query residues  " + query_letters.substr(start, length) + "\n";
        text += "                " + marks.substr(start, length) + "\n";
        text += "Target residues " + target_letters.substr(start, length) + "\n";
        text += "Target blocks   " + target_blocks.substr(start, length) + "\n";
    }
    return text;
}

std::string aligned_fasta(const Alignment_side& query, const Alignment_side& target,
                          const Structure_alignment& alignment) {
    const Columns columns =
        aligned_columns(static_cast<int>(query.chain->letters.size()),
                        static_cast<int>(target.chain->letters.size()), alignment);
    std::string text;
    // The query's record is written first, then the target's; each row has one character per
    // column, with '-' opposite a residue aligned to nothing.
    for (const auto& [side, indices] :
         {std::make_pair(&query, &columns.query), std::make_pair(&target, &columns.target)}) {
        const std::string row = row_of(*indices, side->chain->letters);
        text += ">" + name_of(*side) + "\n";
        for (std::size_t start = 0; start < row.size(); start += columns_per_line) {
            text += row.substr(start, columns_per_line) + "\n";
        }
    }
    return text;
}

std::string alignment_table(const Alignment_side& query, const Alignment_side& target,
                            const Structure_alignment& alignment, double evalue) {
    // The 11 header fields name, in order, the 11 values of the single row below.
    std::string text =
        "query\tquery_chain\ttarget\ttarget_chain\tscore\tevalue\taligned\tblock_identity\t"
        "rmsd\ttm_query\ttm_target\n";
    // Paths and chain identifiers go through table_field, while numbers are written directly.
    // Block identity has 4 decimals here and 3 in the summary.
    text += table_field(query.path) + '\t' + table_field(query.chain->chain) + '\t' +
            table_field(target.path) + '\t' + table_field(target.chain->chain) + '\t' +
            std::to_string(alignment.score) + '\t' + evalue_text(evalue) + '\t' +
            std::to_string(alignment.pairs.size()) + '\t' + fixed(block_identity(alignment), 4) +
            '\t' + fixed(alignment.by_query.rmsd, 3) + '\t' +
            fixed(alignment.by_query.tm_score, 4) + '\t' + fixed(alignment.by_target.tm_score, 4) +
            '\n';
    return text;
}
