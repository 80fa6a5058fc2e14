// SPDX-License-Identifier: MIT
#include "ensemble/Block_counts.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <iomanip>
#include <limits>

#include "foundation/pb16_to_index.h"

namespace {

// Block index 0..15 of a letter, -1 for anything that is not a block.
int block_index(char letter) { return letter >= 'A' && letter <= 'P' ? letter - 'A' : -1; }

}  // namespace

void Block_counts::add_model(const std::vector<std::string>& keys,
                             const std::vector<std::string>& labels, const std::string& sequence,
                             const std::string& blocks) {
    assert(labels.size() == keys.size() && sequence.size() == keys.size() &&
           blocks.size() == keys.size() && "ensemble/Block_counts add_model");
    // Indexed by positions_ index and starting at 'Z' for every known position, so a position this
    // model lacks stays unassigned for it.
    std::string letters(positions_.size(), 'Z');
    // Where in order_ the previous residue of this model sits (-1: before the first).
    std::ptrdiff_t previous = -1;
    for (std::size_t r = 0; r < keys.size(); ++r) {
        auto found = index_by_key_.find(keys[r]);
        int index;
        if (found == index_by_key_.end()) {
            index = static_cast<int>(positions_.size());
            positions_.push_back(Position{keys[r], labels[r], sequence[r], {}});
            index_by_key_.emplace(keys[r], index);
            // Example: order is A,B,C and the model gives A,X,B. A sets previous to 0, X is
            // inserted at 1 to give A,X,B,C with previous 1, and B then sets previous to its new
            // place 2.
            const std::size_t at = static_cast<std::size_t>(previous + 1);
            order_.insert(order_.begin() + static_cast<std::ptrdiff_t>(at), index);
            place_.push_back(at);
            // An insertion before the end shifts every later entry of order_ by one, so their
            // place_ entries are rewritten; appending needs only the push_back above.
            if (at + 1 != order_.size()) {
                for (std::size_t p = at; p < order_.size(); ++p) {
                    place_[static_cast<std::size_t>(order_[p])] = p;
                }
            }
            // The new position's index equals the old size of letters, and every earlier model
            // gets 'Z' there, so every model string keeps one letter per position.
            letters.push_back('Z');
            for (std::string& earlier : model_blocks_) {
                earlier.push_back('Z');
            }
            previous += 1;
        } else {
            index = found->second;
            // A key out of order (a model that numbers its residues differently) keeps its
            // first place; later new keys follow the latest place seen.
            previous = std::max(
                previous, static_cast<std::ptrdiff_t>(place_[static_cast<std::size_t>(index)]));
        }
        Position& position = positions_[static_cast<std::size_t>(index)];
        if (position.label.empty()) {
            position.label = labels[r];
        }
        const int block = block_index(blocks[r]);
        // Only the first block letter a model gives for a key is counted; a repeated key in the
        // same model finds its letter no longer 'Z' and adds nothing.
        if (block >= 0 && letters[static_cast<std::size_t>(index)] == 'Z') {
            ++position.counts[block];
            letters[static_cast<std::size_t>(index)] = blocks[r];
        }
    }
    model_blocks_.push_back(std::move(letters));
}

// Returns the place in chain order, the same numbering the getters take, not the index into
// positions_.
int Block_counts::find_position(const std::string& key) const {
    const auto found = index_by_key_.find(key);
    return found == index_by_key_.end()
               ? -1
               : static_cast<int>(place_[static_cast<std::size_t>(found->second)]);
}

int Block_counts::get_number_of_models() const { return static_cast<int>(model_blocks_.size()); }

int Block_counts::get_number_of_positions() const { return static_cast<int>(order_.size()); }

// Positions are mapped through order_ with at(), so a position outside 0..count-1 throws
// std::out_of_range.
const std::string& Block_counts::get_label(int position) const {
    return positions_[static_cast<std::size_t>(order_.at(static_cast<std::size_t>(position)))]
        .label;
}

char Block_counts::get_aminoacid(int position) const {
    return positions_[static_cast<std::size_t>(order_.at(static_cast<std::size_t>(position)))]
        .aminoacid;
}

int Block_counts::get_count(int position, int block) const {
    assert(block >= 0 && block < 16 && "ensemble/Block_counts get_count");
    return positions_[static_cast<std::size_t>(order_.at(static_cast<std::size_t>(position)))]
        .counts[block];
}

// Counts both models lacking the residue and residues whose letter is not 'A' to 'P', since
// neither adds to any block count.
int Block_counts::get_unassigned(int position) const {
    int assigned = 0;
    for (int block = 0; block < 16; ++block) {
        assigned += get_count(position, block);
    }
    return get_number_of_models() - assigned;
}

double Block_counts::get_neq(int position) const {
    double counts[16];
    for (int block = 0; block < 16; ++block) {
        counts[block] = get_count(position, block);
    }
    return equivalent_number_of_blocks(counts);
}

// The model's letters are stored by positions_ index, so the chain-order position is translated
// through order_ first.
char Block_counts::get_block(int model, int position) const {
    const std::string& letters = model_blocks_.at(static_cast<std::size_t>(model));
    return letters[static_cast<std::size_t>(order_.at(static_cast<std::size_t>(position)))];
}

// Example: counts of 2 for A and 2 for B give p = 0.5 each, an entropy of ln 2 and a result of 2;
// all models in one block give 1.
double equivalent_number_of_blocks(const double counts[16]) {
    double assigned = 0.0;  // a sum of whole numbers: exact
    for (int block = 0; block < 16; ++block) {
        assigned += counts[block];
    }
    if (assigned == 0.0) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    double entropy = 0.0;
    for (int block = 0; block < 16; ++block) {
        if (counts[block] > 0.0) {
            const double p = counts[block] / assigned;
            entropy -= p * std::log(p);
        }
    }
    return std::exp(entropy);
}

// The sixteen block columns take their names from index_to_16pb, in the same block order as the
// counts written per row.
void write_counts_header(std::ostream& out) {
    out << "file\tchain\tmethod\tposition\tresidue\taa\tmodels";
    for (int block = 0; block < 16; ++block) {
        out << '\t' << index_to_16pb(block);
    }
    out << "\tunassigned\tNeq\n";
}

void write_counts_rows(std::ostream& out, const std::string& file, const std::string& chain,
                       const std::string& method, const Block_counts& counts) {
    // Positions are written in chain order, numbered from 1 in the position column.
    for (int position = 0; position < counts.get_number_of_positions(); ++position) {
        out << file << '\t' << chain << '\t' << method << '\t' << position + 1 << '\t'
            << counts.get_label(position) << '\t' << counts.get_aminoacid(position) << '\t'
            << counts.get_number_of_models();
        for (int block = 0; block < 16; ++block) {
            out << '\t' << counts.get_count(position, block);
        }
        out << '\t' << counts.get_unassigned(position) << '\t';
        const double neq = counts.get_neq(position);
        if (std::isnan(neq)) {
            out << "NA";
        } else {
            // The stream is switched back from fixed notation after each Neq so the integer and
            // text fields that follow are not written in fixed notation.
            out << std::fixed << std::setprecision(3) << neq << std::defaultfloat;
        }
        out << '\n';
    }
}
