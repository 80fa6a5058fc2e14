// SPDX-License-Identifier: MIT
// Depth-first walk over the core atoms of an atom tree: pre-order, each atom's core children
// in increasing neighbour order (neighbour 0, the parent, is never followed); the start atom
// itself and atoms that are not core are never yielded.
#pragma once

#include <vector>

#include "foundation/Atom.h"

class Core_iterator {
  public:
    // The start atom becomes the current atom and its core children are stacked.
    explicit Core_iterator(Atom* start);
    bool has_next() const;
    // The next core atom of the walk becomes the current atom and is returned; has_next()
    // must be true (assertion).
    Atom* next();
    Atom* current() const;

  private:
    // Stacks the core neighbours 1 .. n-1 of atom, the highest index first.
    void find_neigbors(Atom* atom);

    std::vector<Atom*> stack_;
    Atom* current_ = nullptr;
};
