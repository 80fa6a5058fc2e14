// SPDX-License-Identifier: MIT
// Annotated structures from Python: a PDB text with the blocks of its residues as mmCIF and
// colouring scripts.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "annotation/annotate_structure.h"
#include "python/src/binding_support.h"
#include "python/src/bindings.h"
#include "reading/read_pdb_structure.h"

namespace py = pybind11;
using namespace bindings;

namespace {

// Shared by double_values and the length check in annotate_pdb, so an array of the wrong rank and
// one of the wrong length raise the same message.
constexpr char msg_rows[] = "records, blocks, distances and Neq must have one entry per residue";
// Records count ATOM and HETATM lines from 1, so 0 or a negative count cannot name a residue and
// is rejected before the text is read.
constexpr char msg_records[] = "records must be coordinate record counts, from 1";
// Prefix for both failures annotate_pdb can report: a PDB text that cannot be read and a
// runtime_error from annotate_structure.
constexpr char msg_pdb_not_read[] = "PDB text not read: ";

// One value per residue of a float array-like, as float64.
std::vector<double> double_values(const py::handle& values) {
    // With forcecast, any numeric array-like (a list, int64, float32) is converted to contiguous
    // float64. A failed conversion gives a null array and leaves a Python error set.
    const py::array_t<double, py::array::c_style | py::array::forcecast> array =
        py::array_t<double, py::array::c_style | py::array::forcecast>::ensure(values);
    if (!array || array.ndim() != 1) {
        // Drops the pending Python error from the failed ensure, so the ValueError below is the
        // only exception raised.
        PyErr_Clear();
        throw py::value_error(msg_rows);
    }
    // Copying into a std::vector lets annotate_pdb read the values after releasing the interpreter
    // lock, with no Python object touched.
    return std::vector<double>(array.data(), array.data() + array.size());
}

py::tuple annotate_pdb(const std::string& pdb_text, const std::string& stem,
                       const std::vector<int>& records, const std::string& rmsd_blocks,
                       const py::object& rmsd, const std::string& rmsda_blocks,
                       const py::object& rmsda, const py::object& rmsd_neq,
                       const py::object& rmsda_neq) {
    // The number of records fixes the residue count; every other per-residue input, including the
    // two block strings of one letter each, must match it.
    const std::size_t n = records.size();
    // Index 0 holds RMSD and index 1 holds RMSDA in both arrays; the same order is used when the
    // rows are filled.
    const std::vector<double> distances[] = {double_values(rmsd), double_values(rmsda)};
    const std::vector<double> neqs[] = {double_values(rmsd_neq), double_values(rmsda_neq)};
    if (rmsd_blocks.size() != n || rmsda_blocks.size() != n || distances[0].size() != n ||
        distances[1].size() != n || neqs[0].size() != n || neqs[1].size() != n) {
        throw py::value_error(msg_rows);
    }
    // Checked before anything is parsed, so a bad record count fails fast without reading the
    // structure.
    if (std::any_of(records.begin(), records.end(), [](int record) { return record < 1; })) {
        throw py::value_error(msg_records);
    }
    Annotation_texts texts;
    std::string problem;
    {
        // Parsing and annotating use only C++ values, so the lock is released here. Failures are
        // kept in problem instead of thrown, so the ValueError is raised only after the lock is
        // taken back at the end of the block.
        py::gil_scoped_release release;
        gemmi::Structure structure;
        problem = read_pdb_structure(pdb_text, stem, structure);
        if (problem.empty()) {
            // One Block_row per residue given; position keeps the caller's order, so row i holds
            // records[i] and the i-th entry of every array.
            std::vector<Block_row> rows(n);
            for (std::size_t i = 0; i < n; ++i) {
                Block_row& row = rows[i];
                row.record = records[i];
                row.position = i;
                row.rmsd_block = rmsd_blocks[i];
                row.rmsd = distances[0][i];
                row.rmsda_block = rmsda_blocks[i];
                row.rmsda = distances[1][i];
                row.rmsd_neq = neqs[0][i];
                row.rmsda_neq = neqs[1][i];
            }
            // A runtime_error from annotate_structure becomes problem text and is reported like a
            // read failure; any other exception type passes through unchanged.
            try {
                texts = annotate_structure(structure, rows, true, stem);
            } catch (const std::runtime_error& e) {
                problem = e.what();
            }
        }
    }
    if (!problem.empty()) {
        throw py::value_error(msg_pdb_not_read + problem);
    }
    // The mmCIF, ChimeraX and PyMOL texts in that order; text decodes each with replacement, so no
    // byte can make an invalid str.
    return py::make_tuple(text(texts.mmcif), text(texts.chimerax), text(texts.pymol));
}

}  // namespace

void add_annotation_bindings(py::module_& m) {
    m.def("annotate_pdb", &annotate_pdb, py::arg("pdb_text"), py::arg("stem"), py::arg("records"),
          py::arg("rmsd_blocks"), py::arg("rmsd"), py::arg("rmsda_blocks"), py::arg("rmsda"),
          py::arg("rmsd_neq"), py::arg("rmsda_neq"),
          "annotate_pdb(pdb_text: str, stem: str, records: list[int], rmsd_blocks: str,\n"
          "             rmsd: ndarray, rmsda_blocks: str, rmsda: ndarray, rmsd_neq: ndarray,\n"
          "             rmsda_neq: ndarray) -> tuple[str, str, str]\n\n"
          "The annotated mmCIF of a one-model PDB text (its atoms and the loop _mirvox_block,\n"
          "one row per residue given: the residue holding the text's coordinate record number\n"
          "records[i] (ATOM and HETATM records counted from 1), blocks A-P or '*', distances\n"
          "and Neq, NaN for none), and the ChimeraX and PyMOL scripts that open STEM.cif, as\n"
          "mirvox-batch --annotate writes them. ValueError when the text cannot be read or no\n"
          "record is in it.");
}
