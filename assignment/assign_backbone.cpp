// SPDX-License-Identifier: MIT
#include "assignment/assign_backbone.h"

#include <cassert>
#include <cmath>
#include <memory>

#include "foundation/Chain_store/Chain_Residue_Set.h"
#include "foundation/Chain_store/Residue.h"
#include "foundation/Chain_store/analyse_backbone_geometry.h"
#include "tool/globals.h"

namespace {

constexpr int coord_count = 9;  // N, CA, C, each x, y, z

bool all_finite(const double* coord) {
    for (int k = 0; k < coord_count; ++k) {
        if (!std::isfinite(coord[k])) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::string backbone_chain_image(const double* coordinates, int n,
                                 const std::vector<std::string>& names) {
    assert(n >= 0 && names.size() == static_cast<std::size_t>(n) &&
           "assignment/assign_backbone.cpp: backbone_chain_image");
    std::vector<std::unique_ptr<Residue>> residues;
    std::vector<Residue*> chain;
    residues.reserve(static_cast<std::size_t>(n));
    chain.reserve(static_cast<std::size_t>(n));
    for (int r = 0; r < n; ++r) {
        const double* coord = coordinates + static_cast<std::size_t>(coord_count) * r;
        // An absent atom (NaN) or an unusable value leaves the residue without coordinates,
        // as a residue without a complete backbone is left by the assembly.
        residues.push_back(std::make_unique<Residue>(std::to_string(r + 1),
                                                     names[static_cast<std::size_t>(r)],
                                                     all_finite(coord) ? coord : nullptr));
        residues.back()->set_serial_index(r);
        chain.push_back(residues.back().get());
    }
    for (std::size_t j = 0; j + 1 < chain.size(); ++j) {
        analyse_backbone_geometry(chain[j], chain[j + 1], distance_epsilon, angle_epsilon);
    }
    return binary_chain_image(std::string(), chain);
}
