// SPDX-License-Identifier: MIT
// A search's shapes built by hand for the report tests: chains of examples/1hpv.pdb (chain A
// as the query, a moved copy of it, chain B and a piece of A as the database) under names
// holding markup, and hits as a search returns them.
#pragma once

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "alignment/read_structure_chain.h"
#include "alignment/superpose_points.h"
#include "search/search_types.h"

namespace search_test {

// Names a page must show as text, never as markup or script.
constexpr char hostile_query[] = "in/q<b>&\"x'<!--.pdb";
constexpr char hostile_chain[] = "<i>";
constexpr char hostile_target[] = "db/t</script>\t<script>alert(1)</script>\n.pdb";

// chain of path as a search reads it (the RMSDA blocks).
inline Search_chain search_chain(const std::string& path, const std::string& chain,
                                 const std::string& name) {
    const Structure_chain read = read_structure_chain(path, chain, true);
    if (!read.error.empty()) {
        throw std::runtime_error(read.error);
    }
    Search_chain out;
    out.path = name;
    out.chain = read.chain;
    out.blocks = read.residues.blocks;
    out.letters = read.letters;
    out.ca.assign(read.residues.ca.begin(), read.residues.ca.end());
    return out;
}

// chain with every CA moved by motion.
inline Search_chain moved(Search_chain chain, const Rigid_transform& motion) {
    for (std::size_t k = 0; k + 3 <= chain.ca.size(); k += 3) {
        const double in[3] = {chain.ca[k], chain.ca[k + 1], chain.ca[k + 2]};
        double out[3];
        transform_point(motion, in, out);
        for (int i = 0; i < 3; ++i) {
            chain.ca[k + static_cast<std::size_t>(i)] = static_cast<float>(out[i]);
        }
    }
    return chain;
}

// The residues first to first + count - 1 of chain (from 0).
inline Search_chain piece(Search_chain chain, int first, int count) {
    const std::size_t at = static_cast<std::size_t>(first);
    const std::size_t n = static_cast<std::size_t>(count);
    chain.blocks = chain.blocks.substr(at, n);
    chain.letters = chain.letters.substr(at, n);
    chain.ca = std::vector<float>(chain.ca.begin() + static_cast<long>(3 * at),
                                  chain.ca.begin() + static_cast<long>(3 * (at + n)));
    return chain;
}

// A rotation by 0.8 rad about z and a shift of (25, -40, 7) Å.
inline Rigid_transform some_motion() {
    Rigid_transform t;
    t.rotation[0][0] = std::cos(0.8);
    t.rotation[0][1] = -std::sin(0.8);
    t.rotation[1][0] = std::sin(0.8);
    t.rotation[1][1] = std::cos(0.8);
    t.translation[0] = 25.0;
    t.translation[1] = -40.0;
    t.translation[2] = 7.0;
    return t;
}

struct Search_case {
    Search_set queries;
    Search_set database;
    std::vector<Search_hit> hits;
};

// Queries: 1hpv chain A (named hostile_query, chain hostile_chain) with three hits, then
// chain B without any. Database: A moved by some_motion (hostile_target), B, residues 20..69
// of A. The first two hits have TM-scores, the third not; scores fall with the rows.
inline Search_case example_case(const std::string& example_pdb) {
    Search_case c;
    Search_chain a = search_chain(example_pdb, "A", hostile_query);
    a.chain = hostile_chain;
    const Search_chain b = search_chain(example_pdb, "B", "in/1hpv.pdb");
    c.queries.chains = {a, b};
    Search_chain target = moved(a, some_motion());
    target.path = hostile_target;
    target.chain = "A";
    Search_chain b_target = b;
    b_target.path = "db/1hpv.pdb";
    Search_chain short_target = piece(a, 20, 50);
    short_target.path = "db/piece.pdb";
    short_target.chain = "A";
    c.database.chains = {target, b_target, short_target};
    const double nan = std::numeric_limits<double>::quiet_NaN();
    c.hits = {{0, 0, 300, 1e-30, 1, 99, 1, 99, 99, 1.0, 1.0},
              {0, 1, 250, 2.5e-20, 1, 99, 1, 99, 97, 0.95, 0.95},
              {0, 2, 90, 0.004, 21, 70, 1, 50, 50, nan, nan}};
    return c;
}

}  // namespace search_test
