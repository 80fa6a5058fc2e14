// SPDX-License-Identifier: MIT
// Shared helpers of the alignment tests: a chain's PDB records moved, renumbered, cut or
// rotated in sequence, and the files they read.
#pragma once

#include <cmath>
#include <filesystem>
#include <iomanip>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "alignment/superpose_points.h"
#include "tests/test_files.h"

namespace alignment_test {

// examples/1hpv.pdb: HIV-1 protease, chains A and B of 99 residues each, ATOM records only.
inline std::string example_path() { return std::string(EXAMPLES_DIR) + "/1hpv.pdb"; }

// A rotation by 0.8 rad about (1, 2, 3)/|..| and a shift of (25, -40, 7) Å.
inline Rigid_transform some_motion() {
    const double axis[3] = {1.0 / std::sqrt(14.0), 2.0 / std::sqrt(14.0), 3.0 / std::sqrt(14.0)};
    const double c = std::cos(0.8);
    const double s = std::sin(0.8);
    Rigid_transform t;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            t.rotation[i][j] = (i == j ? c : 0.0) + (1.0 - c) * axis[i] * axis[j];
        }
    }
    t.rotation[0][1] -= s * axis[2];
    t.rotation[1][0] += s * axis[2];
    t.rotation[0][2] += s * axis[1];
    t.rotation[2][0] -= s * axis[1];
    t.rotation[1][2] -= s * axis[0];
    t.rotation[2][1] += s * axis[0];
    t.translation[0] = 25.0;
    t.translation[1] = -40.0;
    t.translation[2] = 7.0;
    return t;
}

// The ATOM records of chain of a PDB text, grouped by residue in file order.
inline std::vector<std::vector<std::string>> chain_residues(const std::string& text, char chain) {
    std::vector<std::vector<std::string>> residues;
    std::istringstream lines(text);
    std::string previous;
    for (std::string line; std::getline(lines, line);) {
        if (line.compare(0, 6, "ATOM  ") != 0 || line.size() < 54 || line[21] != chain) {
            continue;
        }
        const std::string number = line.substr(22, 5);  // cols 23-27: number + insertion code
        if (residues.empty() || number != previous) {
            residues.emplace_back();
            previous = number;
        }
        residues.back().push_back(line);
    }
    return residues;
}

// The residues picked (ordinals into residues, in the order given) as a PDB text of chain
// 'A': numbered from first_number, every atom moved by motion.
inline std::string chain_text(const std::vector<std::vector<std::string>>& residues,
                              const std::vector<int>& picked, int first_number,
                              const Rigid_transform& motion) {
    std::ostringstream out;
    int number = first_number;
    for (const int ordinal : picked) {
        for (std::string line : residues[static_cast<std::size_t>(ordinal)]) {
            const double in[3] = {std::stod(line.substr(30, 8)), std::stod(line.substr(38, 8)),
                                  std::stod(line.substr(46, 8))};
            double moved[3];
            transform_point(motion, in, moved);
            std::ostringstream fields;
            fields << 'A' << std::setw(4) << number << ' ' << "   ";
            for (const double v : moved) {
                fields << std::fixed << std::setprecision(3) << std::setw(8) << v;
            }
            // cols 22-54: chain, number, insertion code, blanks, x, y, z
            line.replace(21, 33, fields.str());
            out << line << '\n';
        }
        ++number;
    }
    out << "END\n";
    return out.str();
}

// length letters drawn evenly from A..P and Z.
inline std::string random_blocks(std::mt19937& random, int length) {
    std::uniform_int_distribution<int> letter(0, 16);
    std::string blocks;
    for (int k = 0; k < length; ++k) {
        const int drawn = letter(random);
        blocks += drawn == 16 ? 'Z' : static_cast<char>('A' + drawn);
    }
    return blocks;
}

inline std::vector<int> ordinals(int first, int count) {
    std::vector<int> picked;
    for (int k = 0; k < count; ++k) {
        picked.push_back(first + k);
    }
    return picked;
}

}  // namespace alignment_test
