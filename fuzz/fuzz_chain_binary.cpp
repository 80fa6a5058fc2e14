// SPDX-License-Identifier: MIT
// Fuzz target: a binary chain file read by Chain_binary, every array built from it, the chain
// positioned on the sixteen built-in blocks and its protocol written. A refused file ends the
// process with status 255 by design (caught, see catch_refusal).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Chain_store/Chain_binary.h"
#include "fuzz/catch_refusal.h"
#include "fuzz/scratch_files.h"
#include "tool/claster_motif_coordinates.h"

namespace {

constexpr int refused = 255;
// The writer's layout: a 9-byte head (5-byte identifier, 32-bit little-endian residue count),
// then 86 bytes per residue.
constexpr std::size_t head_size = 9;
constexpr std::size_t residue_size = 86;
constexpr int blocks = 16;
constexpr int block_residues = 5;

// What an accepted file must be: its stored count is the count read, and its size that of the
// count's sections (bytes short of one more residue may follow). Returns the fault, empty when
// there is none.
std::string image_fault(const std::uint8_t* data, std::size_t size, int residues) {
    if (size < head_size) {
        return "shorter than its head";
    }
    const std::uint32_t stored =
        static_cast<std::uint32_t>(data[5]) | static_cast<std::uint32_t>(data[6]) << 8 |
        static_cast<std::uint32_t>(data[7]) << 16 | static_cast<std::uint32_t>(data[8]) << 24;
    if (residues < 0 || stored != static_cast<std::uint32_t>(residues)) {
        return "stored count " + std::to_string(stored) + ", read " + std::to_string(residues);
    }
    if ((size - head_size) / residue_size != static_cast<std::size_t>(residues)) {
        return std::to_string(size) + " bytes for " + std::to_string(residues) + " residues";
    }
    return "";
}

}  // namespace

// A refusal leaves the memory of the frames catch_refusal abandons: no leak to report.
extern "C" const char* __lsan_default_options() { return "detect_leaks=0"; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string chain_ID = scratch_path("fuzz");
    write_file(chain_ID + ".bin", data, size);
    std::unique_ptr<Chain_binary> chain;
    if (catch_refusal([&] { chain = std::make_unique<Chain_binary>(chain_ID); }, {refused}) != 0) {
        return 0;
    }
    const std::string fault = image_fault(data, size, chain->get_number_of_residues());
    if (!fault.empty()) {
        std::cerr << "binary chain image accepted with shifted sections: " << fault << std::endl;
        std::abort();
    }

    static_cast<void>(chain->get_sequence());
    static_cast<void>(chain->get_in_chain_residue_number());
    static_cast<void>(chain->get_serial_index());
    static_cast<void>(chain->get_is_there_coord());
    static_cast<void>(chain->get_torsion_angles());
    std::vector<double> centre;
    chain->center_of_mass(centre);
    double window[9 * block_residues];
    static_cast<void>(chain->extract_fragment(0, block_residues, window));

    std::vector<double> store;
    double* references[blocks];
    for (int r = 0; r < blocks; ++r) {
        store.insert(store.end(), claster_motif_coordinates_[r],
                     claster_motif_coordinates_[r] + 144);
    }
    for (int r = 0; r < blocks; ++r) {
        references[r] = store.data() + 144 * r;
    }
    std::vector<std::vector<double>> table;
    chain->positioning_chain_by_clasters_set(references, block_residues, blocks, table);
    chain->positioning_chain_by_clasters_set_by_RMSDA(references, block_residues, blocks, table);
    chain->print_protocol();
    return 0;
}
