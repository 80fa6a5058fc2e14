// SPDX-License-Identifier: MIT
// The shapes a block search passes between its parts: the chains searched (from structure files
// or from a block database), the score statistics that turn a block score into an E-value, and
// the hits. The search itself (search_chains.h), the database file (Block_database.h), the
// hits' table and the report pages all read these.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

// One protein chain as a search sees it: per residue with a CA atom, its block ('Z': none),
// its amino acid (one-letter code, 'X': unknown) and its CA (x, y, z in Å as single floats, so
// that a chain read from a file and the same chain read back from a database are the same).
struct Search_chain {
    std::string path;       // the input's path as the batch names it
    std::string chain;      // author chain identifier ("_" for a blank one)
    std::string blocks;     // one letter per residue: A..P or Z
    std::string letters;    // one letter per residue
    std::vector<float> ca;  // 3 per residue
    int residues() const { return static_cast<int>(blocks.size()); }
};

// The chains of a search's queries or database, in input order.
struct Search_set {
    std::vector<Search_chain> chains;
};

// What a search reports for one query against one target chain.
struct Search_hit {
    int query = 0;   // index in the queries' Search_set
    int target = 0;  // index in the database's Search_set
    int score = 0;   // local block alignment score (half bits)
    double evalue = 0.0;
    // The aligned segments, residues counted from 1, inclusive.
    int qstart = 0, qend = 0, tstart = 0, tend = 0;
    int aligned = 0;  // aligned pairs
    // TM-scores of the 3D step normalised by the query's and by the target's residues; NaN
    // for a hit the step did not superpose.
    double tm_query = std::numeric_limits<double>::quiet_NaN();
    double tm_target = std::numeric_limits<double>::quiet_NaN();
};

// The bounds and work of a search.
struct Search_options {
    double max_evalue = 10.0;  // --evalue
    int max_hits = 100;        // --max-hits per query
    int tm_hits = 10;          // --tm: the best N hits of a query superposed in 3D (0: none)
    int threads = 1;           // -j
    // The database size the E-values are for (0: the chains of the database searched). A
    // search split over parts of a database gives every part the whole database's size, so
    // that the merged hits have the E-values of one search.
    std::int64_t database_size = 0;
};
