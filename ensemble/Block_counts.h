// SPDX-License-Identifier: MIT
// Protein Block counts of one chain over the models of an ensemble, for one assignment method:
// per position, how many models have each of the 16 blocks, how many have none, and Neq.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <unordered_map>
#include <vector>

class Block_counts {
  public:
    // Adds one model. keys align the models' residues (the same key is the same position);
    // labels are what the pictures and tables show for a position (the first non-empty label
    // given for it wins); blocks holds one letter per residue, 'A'..'P' or anything else for
    // no block. A residue of an earlier model that this model lacks stays unassigned in it,
    // and a key this model brings new is placed after the model's previous key.
    // All four have the same length; sequence holds one-letter residue codes.
    void add_model(const std::vector<std::string>& keys, const std::vector<std::string>& labels,
                   const std::string& sequence, const std::string& blocks);

    int get_number_of_models() const;
    int get_number_of_positions() const;
    const std::string& get_label(int position) const;
    char get_aminoacid(int position) const;
    // Models with block 0..15 at the position.
    int get_count(int position, int block) const;
    // Models without a block at the position (absent residues included).
    int get_unassigned(int position) const;
    // Equivalent number of blocks, exp(-sum p ln p) over the block frequencies among the
    // models that have a block there; NaN when none has.
    double get_neq(int position) const;
    // The block letter of a model at a position, 'Z' when it has none.
    char get_block(int model, int position) const;
    // The position of a key given to add_model, -1 when no model had it.
    int find_position(const std::string& key) const;

  private:
    struct Position {
        std::string key;
        std::string label;
        char aminoacid = 'X';
        int counts[16] = {};
    };
    // Order of the positions: indices into positions_, in chain order.
    std::vector<int> order_;
    // Place in order_ of each entry of positions_.
    std::vector<std::size_t> place_;
    std::vector<Position> positions_;
    std::unordered_map<std::string, int> index_by_key_;
    // Letters per model, indexed by the position's index in positions_ (not order_).
    std::vector<std::string> model_blocks_;
};

// Equivalent number of blocks of counts of the 16 blocks (whole numbers): exp(-sum p ln p)
// over their frequencies; NaN when every count is 0.
double equivalent_number_of_blocks(const double counts[16]);

// Writes the rows of one chain and method to the counts table; the header row comes from
// write_counts_header. Neq is written with 3 decimals, "NA" where no model has a block.
void write_counts_header(std::ostream& out);
void write_counts_rows(std::ostream& out, const std::string& file, const std::string& chain,
                       const std::string& method, const Block_counts& counts);
