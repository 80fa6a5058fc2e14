// SPDX-License-Identifier: MIT
// Reading structure files from Python, as the batch reads them.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <string>
#include <vector>

#include "assignment/assign_chain.h"
#include "foundation/Chain_store/Chain_binary.h"
#include "foundation/Chain_store/residue_names.h"
#include "python/src/binding_support.h"
#include "python/src/bindings.h"
#include "reading/read_structure_records.h"

namespace py = pybind11;
using namespace bindings;

namespace {

// One chain of a file: model, chain, why it is skipped (empty: assembled), whether its sequence
// is the observed one, then (assembled chains) sequence, residue numbers, backbone and image.
py::tuple chain_entry(const Chain_records& records, const Chain_assembly& assembly) {
    if (!assembly.skip_reason.empty()) {
        return py::make_tuple(records.model, text(records.chain), text(assembly.skip_reason),
                              assembly.sequence_observed, py::str(), py::list(),
                              nan_array({0, 3, 3}), py::bytes());
    }
    Chain_binary chain(std::string(), assembly.image);
    const int n = chain.get_number_of_residues();
    const bool* has_coord = chain.get_is_there_coord();
    const double* coord = chain.get_coord_set();
    const std::vector<std::string> numbers = chain.get_in_chain_residue_number();
    py::array_t<double> backbone = nan_array({n, 3, 3});
    py::list residues;
    double* out = backbone.mutable_data();
    for (int r = 0; r < n; ++r) {
        // A residue without coordinates has no number (the residue table's empty field).
        residues.append(has_coord[r] ? text(numbers[static_cast<std::size_t>(r)]) : py::str());
        if (has_coord[r]) {
            std::copy(coord + 9 * r, coord + 9 * r + 9, out + 9 * r);
        }
    }
    backbone.attr("setflags")(py::arg("write") = false);
    return py::make_tuple(records.model, text(records.chain), py::str(), assembly.sequence_observed,
                          text(residue_letters(chain.get_residue_names())), residues, backbone,
                          py::bytes(assembly.image));
}

// (format, error, notes, chains) of one file, read and assembled as the batch does.
py::tuple read_file(const py::bytes& path, const std::vector<std::string>& chains,
                    bool all_models) {
    const std::string file = path;
    Record_selection selection;
    selection.chains = chains;
    selection.all_models = all_models;
    Structure_records records;
    std::vector<Chain_assembly> assemblies;
    {
        py::gil_scoped_release release;
        try {
            records = read_structure_records(file, selection);
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const std::exception& e) {
            records = Structure_records();
            records.error = e.what();
        }
        for (Chain_records& chain : records.chains) {
            Chain_records copy = chain;
            assemblies.push_back(assemble_chain(copy));
        }
    }
    py::list entries;
    for (std::size_t c = 0; c < records.chains.size(); ++c) {
        entries.append(chain_entry(records.chains[c], assemblies[c]));
    }
    py::list notes;
    for (const std::string& note : records.notes) {
        notes.append(text(note));
    }
    return py::make_tuple(text(records.format), text(records.error), notes, entries);
}

}  // namespace

void add_reading_bindings(py::module_& m) {
    m.def("read_file", &read_file, py::arg("path"), py::arg("chains"), py::arg("all_models"),
          "read_file(path: bytes, chains: list[str], all_models: bool) -> tuple\n\n"
          "Reads a PDB or mmCIF file (plain or gzip) as mirvox-batch does. Returns (format,\n"
          "error, notes, chains); error is non-empty when the file failed. Each chain is\n"
          "(model, id, skip_reason, sequence_observed, sequence, residues, backbone, image).");
}
