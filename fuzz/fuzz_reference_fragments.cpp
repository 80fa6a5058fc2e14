// SPDX-License-Identifier: MIT
// Fuzz target: a reference fragment file read by fill_up_PB_parameters, then used as the
// references of both positionings (RMSD and RMSDA) of a ten-residue chain. A refused file ends
// the process with status 255 by design (caught, see catch_refusal).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/Chain_store/Chain_binary.h"
#include "foundation/fill_up_PB_parameters.h"
#include "fuzz/catch_refusal.h"
#include "fuzz/scratch_files.h"
#include "tool/claster_motif_coordinates.h"

namespace {

constexpr int refused = 255;
constexpr int chain_residues = 10;

}  // namespace

// A refusal leaves the memory of the frames catch_refusal abandons: no leak to report.
extern "C" const char* __lsan_default_options() { return "detect_leaks=0"; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string path = scratch_path("fragments");
    write_file(path, data, size);
    int residues_per_fragment = 0;
    int number_of_fragments = 0;
    double** fragments = nullptr;
    if (catch_refusal(
            [&] {
                fragments = fill_up_PB_parameters(path, residues_per_fragment, number_of_fragments);
            },
            {refused}) != 0) {
        return 0;
    }

    // Blocks A and B one after the other: ten residues, 9 doubles each.
    std::vector<double> coordinates(claster_motif_coordinates_[0],
                                    claster_motif_coordinates_[0] + 45);
    coordinates.insert(coordinates.end(), claster_motif_coordinates_[1],
                       claster_motif_coordinates_[1] + 45);
    Chain_binary chain("fuzz", chain_residues, coordinates.data());
    std::vector<std::vector<double>> table;
    chain.positioning_chain_by_clasters_set(fragments, residues_per_fragment, number_of_fragments,
                                            table);
    chain.positioning_chain_by_clasters_set_by_RMSDA(fragments, residues_per_fragment,
                                                     number_of_fragments, table);
    for (int f = 0; f < number_of_fragments; ++f) {
        delete[] fragments[f];
    }
    delete[] fragments;
    return 0;
}
