// SPDX-License-Identifier: MIT
#include "foundation/Core_iterator.h"

#include <cassert>

Core_iterator::Core_iterator(Atom* start) : current_(start) { find_neigbors(start); }

bool Core_iterator::has_next() const { return !stack_.empty(); }

Atom* Core_iterator::next() {
    assert(!stack_.empty());
    current_ = stack_.back();
    stack_.pop_back();
    find_neigbors(current_);
    return current_;
}

Atom* Core_iterator::current() const { return current_; }

void Core_iterator::find_neigbors(Atom* atom) {
    // Pushed from the highest index down, so they are taken from the lowest index up.
    for (int i = atom->number_of_neighbors() - 1; i >= 1; --i) {
        Atom* neighbor = atom->get_neighbors(i);
        if (neighbor != nullptr && neighbor->is_core_atom()) {
            stack_.push_back(neighbor);
        }
    }
}
