// SPDX-License-Identifier: MIT
#include "foundation/Atom.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "foundation/Coordinate.h"
#include "foundation/Core_iterator.h"

namespace {

// Atoms of a hand-made tree, owned by the test.
struct Atom_pool {
    // The pool owns every atom it makes, so tests can link raw pointers freely and all atoms are
    // freed together.
    std::vector<std::unique_ptr<Atom>> atoms;
    Atom* make(const std::string& name, bool core) {
        atoms.emplace_back(new Atom(0, "C", name, name, 1, "GLY", 1.5, 0.0));
        if (core) {
            // Only atoms given core attributes count as core atoms for the iterator and for ray
            // serial numbers.
            atoms.back()->init_core_attributes();
        }
        return atoms.back().get();
    }
};

// Links go both ways because each atom's neighbour 0 is read as its parent. The parent must
// therefore be bonded to the child before the child's own children are added.
void bond(Atom* parent, Atom* child) {
    parent->add_neighbor(child);
    child->add_neighbor(parent);
}

// Any index outside the list gives null, both negative and past the end, including on an atom that
// has no neighbours.
TEST(Atom, NeighbourIndexOutsideListGivesNull) {
    Atom_pool pool;
    Atom* a = pool.make("CA", false);
    Atom* b = pool.make("N", false);
    a->add_neighbor(b);
    EXPECT_EQ(a->get_neighbors(0), b);
    EXPECT_EQ(a->get_neighbors(-1), nullptr);
    EXPECT_EQ(a->get_neighbors(1), nullptr);
    EXPECT_EQ(Atom().get_neighbors(0), nullptr);
}

// The neighbour list may hold the same atom twice. change_neighbor replaces only the first match
// and leaves the list unchanged when the old atom is not listed.
TEST(Atom, ChangeNeighborReplacesFirstMatchOnly) {
    Atom_pool pool;
    Atom* a = pool.make("CA", false);
    Atom* b = pool.make("N", false);
    Atom* c = pool.make("C", false);
    Atom* stranger = pool.make("O", false);
    a->add_neighbor(b);
    a->add_neighbor(b);
    a->change_neighbor(stranger, c);  // not a neighbour: nothing changes
    EXPECT_EQ(a->get_neighbors(0), b);
    EXPECT_EQ(a->get_neighbors(1), b);
    a->change_neighbor(b, c);
    EXPECT_EQ(a->get_neighbors(0), c);
    EXPECT_EQ(a->get_neighbors(1), b);
    EXPECT_EQ(a->number_of_neighbors(), 2);
}

TEST(Atom, CoreAttributesMakeACoreAtomAndCarryItsFrame) {
    Atom atom(7, "C", "CA", "CA1", 12, "GLY", 1.453, -0.1);
    EXPECT_FALSE(atom.is_core_atom());
    EXPECT_EQ(atom.get_Core_attributes(), nullptr);
    EXPECT_EQ(atom.get_pdb_atom_number(), 0);
    EXPECT_EQ(atom.get_residue_index(), 12);
    EXPECT_EQ(atom.get_bond_length(), 1.453);
    atom.init_core_attributes();
    ASSERT_TRUE(atom.is_core_atom());
    // The vector model holds one ray per three values: ray 1 is values 3 to 5, here (0.5, 0.25,
    // 0.125).
    atom.set_vector_model({-1, 0, 0, 0.5, 0.25, 0.125});
    atom.set_dihedral(-1.25);
    double ray[3];
    atom.get_ray(1, ray);
    EXPECT_EQ(ray[0], 0.5);
    EXPECT_EQ(ray[1], 0.25);
    EXPECT_EQ(ray[2], 0.125);
    EXPECT_EQ(atom.dihedral(), -1.25);
    // The nine values are returned in the order they were set.
    const double matrix[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
    atom.get_Core_attributes()->set_rotation_matrix(matrix);
    EXPECT_EQ(atom.get_Core_attributes()->rotation_matrix(),
              (std::vector<double>{0, 1, 0, -1, 0, 0, 0, 0, 1}));
}

// The serial number is the index, in the parent's list, of the first neighbour with the child's
// name. The parent is the child's neighbour 0. Here the parent lists N, CB, CB and C, so C gets 3
// and both CBs get 1.
TEST(Atom, RaySerialNumberIsFoundByNameInTheParent) {
    Atom_pool pool;
    Atom* parent = pool.make("CA", true);
    Atom* grandparent = pool.make("N", true);
    Atom* first_cb = pool.make("CB", true);
    Atom* second_cb = pool.make("CB", true);
    Atom* c = pool.make("C", true);
    parent->add_neighbor(grandparent);
    parent->add_neighbor(first_cb);
    parent->add_neighbor(second_cb);
    parent->add_neighbor(c);
    for (Atom* child : {first_cb, second_cb, c}) {
        child->add_neighbor(parent);
    }
    EXPECT_EQ(c->ray_serial_number(), 3);
    EXPECT_EQ(first_cb->ray_serial_number(), 1);
    EXPECT_EQ(second_cb->ray_serial_number(), 1);  // same name: the first one is taken
    Atom* orphan = pool.make("OXT", true);
    orphan->add_neighbor(parent);  // the parent does not list it
    EXPECT_EQ(orphan->ray_serial_number(), -1);
    EXPECT_EQ(pool.make("X", true)->ray_serial_number(), -1);  // no parent at all
}

// The walk starts at the root and never follows neighbour 0 (the parent) or non-core atoms. It
// finishes Q's subtree, Q then Q1, before moving on to R. current() always equals the last atom
// returned by next().
TEST(CoreIterator, WalksCoreAtomsDepthFirstInNeighbourOrder) {
    Atom_pool pool;
    Atom* parent = pool.make("P", false);
    Atom* root = pool.make("A", true);
    Atom* q = pool.make("Q", true);
    Atom* leaf = pool.make("H", false);
    Atom* r = pool.make("R", true);
    Atom* q_child = pool.make("Q1", true);
    bond(parent, root);
    // root: parent P first, then Q, a non-core leaf and R
    bond(root, q);
    bond(root, leaf);
    bond(root, r);
    bond(q, q_child);
    ASSERT_EQ(root->get_neighbors(0), parent);

    Core_iterator walk(root);
    EXPECT_EQ(walk.current(), root);
    std::vector<Atom*> visited;
    while (walk.has_next()) {
        visited.push_back(walk.next());
        EXPECT_EQ(walk.current(), visited.back());
    }
    EXPECT_EQ(visited, (std::vector<Atom*>{q, q_child, r}));
}

// Only non-core children are listed after the parent, so there is nothing to visit.
TEST(CoreIterator, AtomWithoutCoreChildrenEndsAtOnce) {
    Atom_pool pool;
    Atom* parent = pool.make("P", true);
    Atom* root = pool.make("A", true);
    bond(parent, root);
    bond(root, pool.make("H1", false));
    bond(root, pool.make("H2", false));
    Core_iterator walk(root);
    EXPECT_FALSE(walk.has_next());  // the core parent, neighbour 0, is never followed
}

// A default Coordinate holds no values at all, not three zeros. After assignment it holds the
// three given values.
TEST(Coordinate, HoldsNothingOrThreeValues) {
    EXPECT_TRUE(Coordinate().get_values().empty());
    Coordinate point(1.5, -2.0, 3.25);
    Coordinate copy;
    copy = point;
    EXPECT_EQ(copy.get_values(), (std::vector<double>{1.5, -2.0, 3.25}));
    EXPECT_EQ(copy.z(), 3.25);
}

}  // namespace
