// SPDX-License-Identifier: MIT
// Superposition of two whole backbone fragments (9 doubles per residue: N, CA, C, each x, y, z).
#pragma once

// Centres first and superposes second onto it, both in place, over all 3·residues points.
// True when the superposition failed (second is then centred but not rotated).
bool align_two_chains(double* first, double* second, int residues);
