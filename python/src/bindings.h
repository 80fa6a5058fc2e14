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
// The report writer of mirvox-batch, so that the package writes the same pages (mirvox-traj
// --report, mirvox-compare --report, notebooks) from the same code: ReportWriter,
// report_chain_page, report_assets, report_has_viewer, report_page_head, report_page_foot,
// report_standalone_page and backbone_json (report_bindings.cpp).
void add_report_bindings(pybind11::module_& m);
// image_chain_blocks, backbone_chain_blocks and align_chain_blocks (alignment_bindings.cpp;
// built where the alignment room is, MIRVOX_ALIGNMENT).
void add_alignment_bindings(pybind11::module_& m);
// search_paths and the exception SearchInputError (search_bindings.cpp; built where the
// search room is, MIRVOX_SEARCH).
void add_search_bindings(pybind11::module_& m);
