// SPDX-License-Identifier: MIT
// Reading structure files from Python, as the batch reads them.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <array>
#include <charconv>
#include <string>
#include <unordered_map>
#include <vector>

#include "assignment/assign_chain.h"
#include "foundation/Chain_store/Chain_Residue_Set.h"
#include "foundation/Chain_store/Chain_binary.h"
#include "foundation/Chain_store/pdb_records.h"
#include "foundation/Chain_store/residue_names.h"
#include "python/src/binding_support.h"
#include "python/src/bindings.h"
#include "reading/read_structure_records.h"

namespace py = pybind11;
using namespace bindings;

namespace {

// The residue number word as an integer; false for one with an insertion code.
bool integer_number(const std::string& word, long& value) {
    const char* end = word.data() + word.size();
    const auto [last, error] = std::from_chars(word.data(), end, value);
    return error == std::errc() && last == end && !word.empty();
}

// Each row's CA (n, 3), NaN where the row has none. Alignment counts every residue with a CA
// record, complete or not, as mirvox-align does; the assembly places only complete residues on
// the sequence. A complete residue's CA is its backbone's. A residue with a CA record but no
// place takes, in a chain whose sequence is the observed one, its own row; else the free row
// its number's distance from the nearest placed residue before it (at the chain's start: after
// it) gives, when that row lies between its neighbours' rows; otherwise (numbers out of step
// with the sequence) it has no row.
py::array_t<double> row_ca(const Chain_records& records, bool observed, Chain_binary& chain) {
    const int n = chain.get_number_of_residues();
    const bool* has_coord = chain.get_is_there_coord();
    const double* coord = chain.get_coord_set();
    const std::vector<std::string> numbers = chain.get_in_chain_residue_number();
    // The CA of each residue number (its last record, as the assembly keeps), in the order of
    // the numbers' first CA records: the order of the residues in the file.
    std::vector<std::string> ca_numbers;
    std::vector<std::array<double, 3>> ca_xyz;
    std::unordered_map<std::string, std::size_t> ca_index;
    for (const std::string& line : records.atom_lines) {
        double xyz[3];
        if (pdb_atom_name(line) != "CA" || !read_pdb_coordinates(line, xyz)) {
            continue;
        }
        const auto [entry, is_new] = ca_index.try_emplace(pdb_word(line, 23, 27), ca_xyz.size());
        if (is_new) {
            ca_numbers.push_back(entry->first);
            ca_xyz.emplace_back();
        }
        std::copy(xyz, xyz + 3, ca_xyz[entry->second].begin());
    }
    std::unordered_map<std::string, int> placed;
    for (int r = 0; r < n; ++r) {
        if (has_coord[r]) {
            placed[numbers[static_cast<std::size_t>(r)]] = r;
        }
    }
    if (observed) {
        // Every residue with a backbone record has its row: the sequence is theirs, in order.
        const auto residues = observed_residues(records.atom_lines);
        for (std::size_t r = 0; r < residues.size() && r < static_cast<std::size_t>(n); ++r) {
            placed.try_emplace(residues[r].first, static_cast<int>(r));
        }
    }
    const std::size_t count = ca_numbers.size();
    std::vector<int> row(count, -1);
    std::vector<bool> taken(static_cast<std::size_t>(n), false);
    for (std::size_t k = 0; k < count; ++k) {
        const auto found = placed.find(ca_numbers[k]);
        if (found != placed.end() && !taken[static_cast<std::size_t>(found->second)]) {
            row[k] = found->second;
            taken[static_cast<std::size_t>(found->second)] = true;
        }
    }
    for (std::size_t k = 0; k < count; ++k) {
        long number = 0;
        if (row[k] >= 0 || !integer_number(ca_numbers[k], number)) {
            continue;
        }
        // The neighbours with rows: the nearest before (kept as rows are given) and after.
        std::size_t before = k;
        while (before > 0 && row[before - 1] < 0) {
            --before;
        }
        std::size_t after = k + 1;
        while (after < count && row[after] < 0) {
            ++after;
        }
        const long lower = before > 0 ? row[before - 1] : -1;
        const long upper = after < count ? row[after] : n;
        long anchor_number = 0;
        long candidate = -1;
        if (before > 0 && integer_number(ca_numbers[before - 1], anchor_number)) {
            candidate = lower + (number - anchor_number);
        } else if (before == 0 && after < count &&
                   integer_number(ca_numbers[after], anchor_number)) {
            candidate = upper - (anchor_number - number);
        }
        if (candidate > lower && candidate < upper && !taken[static_cast<std::size_t>(candidate)]) {
            row[k] = static_cast<int>(candidate);
            taken[static_cast<std::size_t>(candidate)] = true;
        }
    }
    py::array_t<double> ca = nan_array({n, 3});
    double* out = ca.mutable_data();
    for (std::size_t k = 0; k < count; ++k) {
        const int r = row[k];
        if (r < 0) {
            continue;
        }
        const double* xyz = has_coord[r] ? coord + 9 * r + 3 : ca_xyz[k].data();
        std::copy(xyz, xyz + 3, out + 3 * r);
    }
    ca.attr("setflags")(py::arg("write") = false);
    return ca;
}

// One chain of a file: model, chain, why it is skipped (empty: assembled), whether its sequence
// is the observed one, then (assembled chains) sequence, residue numbers, backbone, image and
// each row's CA.
py::tuple chain_entry(const Chain_records& records, const Chain_assembly& assembly) {
    if (!assembly.skip_reason.empty()) {
        return py::make_tuple(records.model, text(records.chain), text(assembly.skip_reason),
                              assembly.sequence_observed, py::str(), py::list(),
                              nan_array({0, 3, 3}), py::bytes(), nan_array({0, 3}));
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
                          py::bytes(assembly.image),
                          row_ca(records, assembly.sequence_observed, chain));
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
          "(model, id, skip_reason, sequence_observed, sequence, residues, backbone, image, ca);\n"
          "ca (n, 3) holds each residue's CA, NaN where it has none (complete backbone or not).");
}
