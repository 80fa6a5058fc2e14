// SPDX-License-Identifier: MIT
// Shared helpers of the binary chain tests: hand-made binary chain files and the sixteen
// reference fragments copied out of the built-in table.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/Chain_store/Chain_Residue_Set.h"
#include "foundation/Chain_store/Chain_binary.h"
#include "tool/claster_motif_coordinates.h"

namespace binary_chain_test {

// One residue of a hand-made binary chain file.
struct Binary_residue {
    std::string name;
    std::string number;
    int serial;
    unsigned char has_coordinates;
    unsigned char admissible;
    std::vector<double> coordinates;  // 9 values or empty for zeros
};

inline void put_int32(std::string& bytes, std::int32_t value) {
    std::uint32_t u;
    std::memcpy(&u, &value, sizeof u);
    for (int b = 0; b < 4; ++b) {
        bytes += static_cast<char>(u >> (8 * b) & 0xff);
    }
}

inline void put_double(std::string& bytes, double value) {
    std::uint64_t u;
    std::memcpy(&u, &value, sizeof u);
    for (int b = 0; b < 8; ++b) {
        bytes += static_cast<char>(u >> (8 * b) & 0xff);
    }
}

inline std::string fixed(const std::string& text, std::size_t width) {
    std::string field = text.substr(0, width);
    field.resize(width, '\0');
    return field;
}

inline std::string binary_image(const std::string& id,
                                const std::vector<Binary_residue>& residues) {
    std::string bytes = fixed(id, 5);
    put_int32(bytes, static_cast<std::int32_t>(residues.size()));
    for (const auto& r : residues) bytes += fixed(r.name, 3);
    for (const auto& r : residues) bytes += fixed(r.number, 5);
    for (const auto& r : residues) put_int32(bytes, r.serial);
    for (const auto& r : residues) bytes += static_cast<char>(r.has_coordinates);
    for (const auto& r : residues) bytes += static_cast<char>(r.admissible);
    for (const auto& r : residues) {
        for (int c = 0; c < 9; ++c) {
            put_double(bytes, r.coordinates.empty() ? 0.0 : r.coordinates[c]);
        }
    }
    return bytes;
}

// Reference fragments copied out of the built-in table, as the run driver does.
struct Fragments {
    std::vector<double> store = std::vector<double>(16 * 45);
    double* pointers[16];
    Fragments() {
        for (int i = 0; i < 16; ++i) {
            pointers[i] = store.data() + 45 * i;
            for (int j = 0; j < 45; ++j) pointers[i][j] = claster_motif_coordinates_[i][j];
        }
    }
};

// Assembles chain A of the bundled example (a real chain of 99 residues) with the run's
// thresholds and writes its binary chain file to the working directory; returns its ID.
inline std::string save_example_chain() {
    Chain_Residue_Set set(std::string(TEST_DATA_DIR) + "/../../examples/1hpv.pdb", 'A', 1.8, 0.5,
                          0.5);
    set.save_as_binary();
    return set.get_pdb_chain_ID();
}

// The residues of a loaded chain as hand-made residues, coordinates moved by shift (Å) in x,
// y and z, ready to be written under another identifier.
inline std::vector<Binary_residue> shifted_residues(Chain_binary& chain, double shift) {
    const std::vector<std::string> names = chain.get_residue_names();
    const std::vector<std::string> numbers = chain.get_in_chain_residue_number();
    std::vector<Binary_residue> residues;
    for (int i = 0; i < chain.get_number_of_residues(); ++i) {
        Binary_residue residue{names[i],
                               numbers[i],
                               chain.get_serial_index()[i],
                               chain.get_is_there_coord()[i],
                               chain.get_is_geometry_admissible()[i],
                               {}};
        if (chain.get_is_there_coord()[i]) {
            for (int c = 0; c < 9; ++c) {
                residue.coordinates.push_back(chain.get_coord_set()[9 * i + c] + shift);
            }
        }
        residues.push_back(residue);
    }
    return residues;
}

// n admissible residues with coordinates: the residues of block M (regular helix) again and
// again, each copy shifted so that consecutive copies do not overlap.
inline std::vector<Binary_residue> helix_residues(int n) {
    std::vector<Binary_residue> residues;
    for (int i = 0; i < n; ++i) {
        std::vector<double> coordinates(9);
        for (int c = 0; c < 9; ++c) {
            coordinates[c] = claster_motif_coordinates_[12][9 * (i % 5) + c] + (i / 5) * 7.0;
        }
        residues.push_back({"ALA", std::to_string(i + 1), i, 1, 1, coordinates});
    }
    return residues;
}

}  // namespace binary_chain_test
