// SPDX-License-Identifier: MIT
// The topics of mirvox._core, each added to the module by its own file.
#pragma once

#include <pybind11/pybind11.h>

// read_file (reading_bindings.cpp).
void add_reading_bindings(pybind11::module_& m);
// assign_image, assign_backbone, assign_frames, _window_tables, reference_fragments,
// block_dissimilarity and fasta_text (assignment_bindings.cpp).
void add_assignment_bindings(pybind11::module_& m);
// block_palette, block_counts, neq, counts_table_header and ensemble_text
// (ensemble_bindings.cpp).
void add_ensemble_bindings(pybind11::module_& m);
// annotate_pdb (annotation_bindings.cpp).
void add_annotation_bindings(pybind11::module_& m);
