// SPDX-License-Identifier: MIT
// mirvox._core: the library and the batch's readers for Python. Argument checks and
// conversions only; every step is the C++ library's. Arrays: backbones (n, 3, 3) of N, CA, C
// by x, y, z in Å; RMSD in Å, RMSDA in degrees.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "batch/annotate_structure.h"
#include "batch/assign_backbone.h"
#include "batch/assign_chain.h"
#include "batch/ensemble_outputs.h"
#include "batch/format_results.h"
#include "batch/read_structure_records.h"
#include "ensemble/Block_counts.h"
#include "ensemble/block_palette.h"
#include "ensemble/svg_pictures.h"
#include "foundation/Chain_store/Chain_binary.h"
#include "foundation/Chain_store/aminoacid_codes.h"
#include "foundation/Chain_store/residue_names.h"
#include "foundation/Geometry_util/kabsch_rmsd.h"
#include "foundation/report_tables.h"
#include "python/src/assign_frames.h"
#include "python/src/report_module.h"
#include "tool/claster_motif_coordinates.h"

namespace py = pybind11;

namespace {

constexpr char blocks[] = "ABCDEFGHIJKLMNOP";
constexpr int block_number = 16;
constexpr int fragment_length = 5;                  // residues per block
constexpr int fragment_size = 9 * fragment_length;  // doubles of a reference fragment
constexpr int counts_columns = block_number + 1;    // 16 blocks and no block
constexpr char unknown_residue[] = "UNK";           // name of a residue when no sequence is given

constexpr char msg_backbone_shape[] =
    "backbone must have shape (n_residues, 3, 3): residue, atom (N, CA, C), x/y/z; got ";
constexpr char msg_frames_shape[] =
    "coords must have shape (n_frames, n_residues, 3, 3) or (n_frames, 3*n_residues, 3); got ";
constexpr char msg_no_residue[] = "at least one residue is needed; got shape ";
constexpr char msg_float_dtype[] = " must hold float32 or float64 values; got dtype ";
constexpr char msg_infinite[] = "coordinates must be finite (NaN marks an absent atom); ";
constexpr char msg_sequence_length[] = "sequence has ";
constexpr char msg_sequence_letters[] = "sequence must hold one-letter residue codes (A-Z)";
constexpr char msg_method[] = "method must be \"both\", \"rmsd\" or \"rmsda\"; got ";
constexpr char msg_threads[] = "threads must be 0 (every core) or more";
constexpr char msg_index_shape[] = "index must have shape (n_frames, n_residues); got ";
constexpr char msg_index_values[] = "index values must be 0-15, or 255 for no block";
constexpr char msg_counts_shape[] = "counts must have shape (n_residues, 17); got ";
constexpr char msg_counts_values[] = "counts must be whole numbers, 0 or more";
constexpr char msg_labels[] = "keys, labels and sequence must have one entry per residue";
constexpr char msg_rows[] = "records, blocks, distances and Neq must have one entry per residue";
constexpr char msg_records[] = "records must be coordinate record counts, from 1";
constexpr char msg_pdb_not_read[] = "PDB text not read: ";

// Text from the library's bytes: file contents may hold any byte, never an invalid str.
py::str text(const std::string& bytes) {
    PyObject* object =
        PyUnicode_DecodeUTF8(bytes.data(), static_cast<Py_ssize_t>(bytes.size()), "replace");
    if (object == nullptr) {
        throw py::error_already_set();
    }
    return py::reinterpret_steal<py::str>(object);
}

std::string shape_text(const py::array& array) {
    std::ostringstream out;
    out << '(';
    for (py::ssize_t d = 0; d < array.ndim(); ++d) {
        out << (d > 0 ? ", " : "") << array.shape(d);
    }
    out << (array.ndim() == 1 ? ",)" : ")");
    return out.str();
}

// obj as a NumPy array of float32 or float64 values; ValueError for anything else.
py::array float_array(const py::handle& obj, const char* what) {
    py::array array = py::array::ensure(obj);
    if (!array) {
        PyErr_Clear();
        throw py::value_error(std::string(what) + " must be an array of coordinates");
    }
    const char kind = array.dtype().kind();
    const py::ssize_t size = array.dtype().itemsize();
    if (kind != 'f' || (size != 4 && size != 8)) {
        throw py::value_error(std::string(what) + msg_float_dtype +
                              std::string(py::str(array.dtype())));
    }
    return array;
}

// The three-letter names of sequence (one letter a residue), or "UNK" for each of n residues.
std::vector<std::string> residue_names(const py::object& sequence, py::ssize_t n) {
    if (sequence.is_none()) {
        return std::vector<std::string>(static_cast<std::size_t>(n), unknown_residue);
    }
    const std::string letters = py::cast<std::string>(py::str(sequence));
    if (static_cast<py::ssize_t>(letters.size()) != n) {
        throw py::value_error(msg_sequence_length + std::to_string(letters.size()) +
                              " letters for " + std::to_string(n) + " residues");
    }
    std::vector<std::string> names;
    names.reserve(letters.size());
    for (const char c : letters) {
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) {
            throw py::value_error(msg_sequence_letters);
        }
        const std::string name = one_to_tri_letter_aa(c);
        names.push_back(name.front() == '?' ? unknown_residue : name);
    }
    return names;
}

py::array_t<double> nan_array(std::vector<py::ssize_t> shape) {
    py::array_t<double> array(shape);
    std::fill(array.mutable_data(), array.mutable_data() + array.size(),
              std::numeric_limits<double>::quiet_NaN());
    return array;
}

// The two block strings ('Z' for no block), the two index arrays and the two distance arrays.
py::tuple assignment_result(const Chain_assignment& assignment) {
    const py::ssize_t n = static_cast<py::ssize_t>(assignment.residues.size());
    py::array_t<unsigned char> rmsd_index(n);
    py::array_t<unsigned char> rmsda_index(n);
    py::array_t<double> rmsd(n);
    py::array_t<double> rmsda(n);
    assignment_indices(assignment, false, rmsd_index.mutable_data(), rmsd.mutable_data());
    assignment_indices(assignment, true, rmsda_index.mutable_data(), rmsda.mutable_data());
    std::string rmsd_line = assignment.rmsd_line;
    std::string rmsda_line = assignment.rmsda_line;
    std::replace(rmsd_line.begin(), rmsd_line.end(), '*', no_block_letter);
    std::replace(rmsda_line.begin(), rmsda_line.end(), '*', no_block_letter);
    return py::make_tuple(rmsd_line, rmsda_line, rmsd_index, rmsda_index, rmsd, rmsda);
}

py::tuple assign_image(const py::bytes& image) {
    const std::string bytes = image;
    Chain_assignment assignment;
    {
        py::gil_scoped_release release;
        assign_chain_image(bytes, assignment);
    }
    return assignment_result(assignment);
}

py::tuple assign_backbone(const py::object& backbone, const py::object& sequence) {
    py::array array = float_array(backbone, "backbone");
    if (array.ndim() != 3 || array.shape(1) != 3 || array.shape(2) != 3) {
        throw py::value_error(msg_backbone_shape + shape_text(array));
    }
    if (array.shape(0) == 0) {
        throw py::value_error(msg_no_residue + shape_text(array));
    }
    if (array.shape(0) > std::numeric_limits<int>::max() / 9) {
        throw py::value_error(msg_backbone_shape + shape_text(array));
    }
    const auto values =
        py::array_t<double, py::array::c_style | py::array::forcecast>::ensure(array);
    const int n = static_cast<int>(values.shape(0));
    const std::vector<std::string> names = residue_names(sequence, n);
    const double* data = values.data();
    if (std::any_of(data, data + values.size(), [](double v) { return std::isinf(v); })) {
        throw py::value_error(std::string(msg_infinite) + "backbone holds an infinite value");
    }
    Chain_assignment assignment;
    {
        py::gil_scoped_release release;
        assign_chain_image(backbone_chain_image(data, n, names), assignment);
    }
    return assignment_result(assignment);
}

py::tuple assign_many(const py::object& coords, const py::object& sequence, int threads,
                      const std::string& method) {
    if (method != "both" && method != "rmsd" && method != "rmsda") {
        throw py::value_error(msg_method + method);
    }
    py::array array = float_array(coords, "coords");
    py::ssize_t n = 0;
    if (array.ndim() == 4 && array.shape(2) == 3 && array.shape(3) == 3) {
        n = array.shape(1);
    } else if (array.ndim() == 3 && array.shape(1) % 3 == 0 && array.shape(2) == 3) {
        n = array.shape(1) / 3;
    } else {
        throw py::value_error(msg_frames_shape + shape_text(array));
    }
    if (n == 0) {
        throw py::value_error(msg_no_residue + shape_text(array));
    }
    if (n > std::numeric_limits<int>::max() / 9) {
        throw py::value_error(msg_frames_shape + shape_text(array));
    }
    if (threads < 0) {
        throw py::value_error(msg_threads);
    }
    Frames_input input;
    input.n_frames = static_cast<long>(array.shape(0));
    input.n_residues = static_cast<int>(n);
    input.names = residue_names(sequence, n);
    input.rmsd = method != "rmsda";
    input.rmsda = method != "rmsd";
    // Contiguous values in their own precision; a strided view is copied once here.
    py::array values;
    if (array.dtype().itemsize() == 4) {
        values = py::array_t<float, py::array::c_style | py::array::forcecast>::ensure(array);
        input.single_precision = true;
    } else {
        values = py::array_t<double, py::array::c_style | py::array::forcecast>::ensure(array);
    }
    input.coordinates = values.data();
    const std::vector<py::ssize_t> shape = {array.shape(0), n};
    py::array_t<unsigned char> rmsd_index(shape);
    py::array_t<unsigned char> rmsda_index(shape);
    py::array_t<float> rmsd(shape);
    py::array_t<float> rmsda(shape);
    const Frames_output output{rmsd_index.mutable_data(), rmsda_index.mutable_data(),
                               rmsd.mutable_data(), rmsda.mutable_data()};
    if (threads == 0) {
        threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    }
    long infinite = -1;
    {
        py::gil_scoped_release release;
        infinite = assign_frames(input, output, threads);
    }
    if (infinite >= 0) {
        throw py::value_error(std::string(msg_infinite) + "frame " + std::to_string(infinite) +
                              " holds an infinite value");
    }
    return py::make_tuple(rmsd_index, rmsda_index, rmsd, rmsda);
}

// Both position tables of a bare backbone's windows, (n_windows, 16) each, NaN for a window
// not measured: what the nearest blocks are taken from (for checks of near ties).
py::tuple window_tables(const py::object& backbone) {
    py::array array = float_array(backbone, "backbone");
    if (array.ndim() != 3 || array.shape(1) != 3 || array.shape(2) != 3 || array.shape(0) == 0 ||
        array.shape(0) > std::numeric_limits<int>::max() / 9) {
        throw py::value_error(msg_backbone_shape + shape_text(array));
    }
    const auto values =
        py::array_t<double, py::array::c_style | py::array::forcecast>::ensure(array);
    const int n = static_cast<int>(values.shape(0));
    const std::vector<std::string> names(static_cast<std::size_t>(n), unknown_residue);
    Chain_binary chain(std::string(), backbone_chain_image(values.data(), n, names));
    std::vector<double> store(claster_motif_coordinates_[0],
                              claster_motif_coordinates_[0] + block_number * 144);
    double* fragments[block_number];
    for (int b = 0; b < block_number; ++b) {
        fragments[b] = store.data() + 144 * b;
    }
    const Report_tables tables =
        compute_report_tables(&chain, fragments, fragment_length, block_number);
    py::tuple result(2);
    const std::vector<std::vector<double>>* both[2] = {&tables.rmsd_table, &tables.rmsda_table};
    const std::vector<int>* indices[2] = {&tables.rmsd_index, &tables.rmsda_index};
    for (int t = 0; t < 2; ++t) {
        const py::ssize_t windows = static_cast<py::ssize_t>(both[t]->size());
        py::array_t<double> table = nan_array({windows, block_number});
        for (py::ssize_t w = 0; w < windows; ++w) {
            if ((*indices[t])[static_cast<std::size_t>(w)] != -1) {
                const std::vector<double>& row = (*both[t])[static_cast<std::size_t>(w)];
                std::copy(row.begin(), row.end(), table.mutable_data() + w * block_number);
            }
        }
        result[static_cast<std::size_t>(t)] = table;
    }
    return result;
}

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

// obj as a NumPy array; ValueError(message) when it is none.
py::array any_array(const py::object& obj, const std::string& message) {
    py::array array = py::array::ensure(obj);
    if (!array) {
        PyErr_Clear();
        throw py::value_error(message);
    }
    return array;
}

using Long_values = py::array_t<long long, py::array::c_style | py::array::forcecast>;

// The values of an integer array as C-ordered long long; ValueError(message) for another kind.
Long_values integer_values(const py::array& array, const std::string& message) {
    const char kind = array.dtype().kind();
    if (kind != 'u' && kind != 'i') {
        throw py::value_error(message);
    }
    return Long_values::ensure(array);
}

// An (n_frames, n_residues) array of block indices, checked.
py::array_t<unsigned char> index_array(const py::object& index) {
    const py::array array = any_array(index, msg_index_values);
    if (array.ndim() != 2) {
        throw py::value_error(msg_index_shape + shape_text(array));
    }
    const Long_values values = integer_values(array, msg_index_values);
    const long long* data = values.data();
    if (std::any_of(data, data + values.size(), [](long long v) {
            return !((v >= 0 && v < block_number) || v == no_block_index);
        })) {
        throw py::value_error(msg_index_values);
    }
    return py::array_t<unsigned char, py::array::c_style | py::array::forcecast>::ensure(values);
}

// The blocks of frame f as letters ('Z' for no block).
std::string frame_letters(const unsigned char* index, py::ssize_t n, py::ssize_t f) {
    std::string letters(static_cast<std::size_t>(n), no_block_letter);
    for (py::ssize_t r = 0; r < n; ++r) {
        const unsigned char b = index[f * n + r];
        if (b < block_number) {
            letters[static_cast<std::size_t>(r)] = blocks[b];
        }
    }
    return letters;
}

// Block_counts of the frames of index, position r keyed by keys[r].
void count_frames(const py::array_t<unsigned char>& index, const std::vector<std::string>& keys,
                  const std::vector<std::string>& labels, const std::string& sequence,
                  Block_counts& counts) {
    const py::ssize_t frames = index.shape(0);
    const py::ssize_t n = index.shape(1);
    for (py::ssize_t f = 0; f < frames; ++f) {
        counts.add_model(keys, labels, sequence, frame_letters(index.data(), n, f));
    }
}

// Counted straight from the array: the numbers Block_counts gives for one model per frame
// with residue r keyed by r (each residue its own position, never shifted), without building
// per frame the letters and keys the batch's ensembles need for their pictures.
py::array_t<long long> block_counts(const py::object& index) {
    const py::array_t<unsigned char> values = index_array(index);
    const py::ssize_t frames = values.shape(0);
    const py::ssize_t n = values.shape(1);
    py::array_t<long long> result({n, static_cast<py::ssize_t>(counts_columns)});
    long long* out = result.mutable_data();
    std::fill(out, out + result.size(), 0);
    const unsigned char* data = values.data();
    {
        py::gil_scoped_release release;
        for (py::ssize_t f = 0; f < frames; ++f) {
            const unsigned char* row = data + f * n;
            for (py::ssize_t r = 0; r < n; ++r) {
                const int column = row[r] < block_number ? row[r] : block_number;
                ++out[r * counts_columns + column];
            }
        }
    }
    return result;
}

py::array_t<double> neq(const py::object& counts) {
    const py::array array = any_array(counts, msg_counts_values);
    if (array.ndim() != 2 || array.shape(1) != counts_columns) {
        throw py::value_error(msg_counts_shape + shape_text(array));
    }
    const Long_values values = integer_values(array, msg_counts_values);
    const long long* data = values.data();
    if (std::any_of(data, data + values.size(), [](long long v) { return v < 0; })) {
        throw py::value_error(msg_counts_values);
    }
    const py::ssize_t n = values.shape(0);
    py::array_t<double> result(n);
    for (py::ssize_t r = 0; r < n; ++r) {
        double row[block_number];
        for (int b = 0; b < block_number; ++b) {
            row[b] = static_cast<double>(data[r * counts_columns + b]);
        }
        result.mutable_data()[r] = equivalent_number_of_blocks(row);
    }
    return result;
}

py::array_t<double> reference_fragments() {
    py::array_t<double> result({block_number, fragment_length, 3, 3});
    for (int b = 0; b < block_number; ++b) {
        std::copy(claster_motif_coordinates_[b], claster_motif_coordinates_[b] + fragment_size,
                  result.mutable_data() + b * fragment_size);
    }
    return result;
}

// RMSD (Å) between two blocks' reference fragments after superposition, from fresh copies.
double fragment_rmsd(int first, int second) {
    std::vector<double> a(claster_motif_coordinates_[first],
                          claster_motif_coordinates_[first] + fragment_size);
    std::vector<double> b(claster_motif_coordinates_[second],
                          claster_motif_coordinates_[second] + fragment_size);
    std::vector<double> weights(fragment_size, 1.0);
    bool failed = false;
    const double rmsd =
        kabsch_rmsd(a.data(), b.data(), weights.data(), 3 * fragment_length, failed);
    return failed ? std::numeric_limits<double>::quiet_NaN() : rmsd;
}

py::array_t<double> block_dissimilarity() {
    py::array_t<double> result({block_number, block_number});
    double* out = result.mutable_data();
    for (int i = 0; i < block_number; ++i) {
        out[i * block_number + i] = 0.0;
        for (int j = i + 1; j < block_number; ++j) {
            // Both ways, averaged: the same in exact arithmetic, symmetric in the last bit.
            const double d = 0.5 * (fragment_rmsd(i, j) + fragment_rmsd(j, i));
            out[i * block_number + j] = d;
            out[j * block_number + i] = d;
        }
    }
    return result;
}

py::tuple ensemble_text(const std::string& file, const std::string& chain,
                        const std::string& method, const std::vector<std::string>& keys,
                        const std::vector<std::string>& labels, const std::string& sequence,
                        const py::object& index, bool pictures) {
    const py::array_t<unsigned char> values = index_array(index);
    const std::size_t n = static_cast<std::size_t>(values.shape(1));
    if (keys.size() != n || labels.size() != n || sequence.size() != n) {
        throw py::value_error(msg_labels);
    }
    std::string rows;
    std::string map;
    std::string logo;
    {
        py::gil_scoped_release release;
        Block_counts counts;
        count_frames(values, keys, labels, sequence, counts);
        std::ostringstream rows_out;
        write_counts_rows(rows_out, table_field(file), table_field(chain), method, counts);
        rows = rows_out.str();
        if (pictures) {
            const std::string title =
                picture_title(file, chain, method, counts.get_number_of_models());
            std::ostringstream map_out;
            write_block_map_svg(map_out, counts, title);
            map = map_out.str();
            std::ostringstream logo_out;
            write_block_logo_svg(logo_out, counts, title);
            logo = logo_out.str();
        }
    }
    return py::make_tuple(text(rows), text(map), text(logo));
}

// One value per residue of a float array-like, as float64.
std::vector<double> double_values(const py::handle& values) {
    const py::array_t<double, py::array::c_style | py::array::forcecast> array =
        py::array_t<double, py::array::c_style | py::array::forcecast>::ensure(values);
    if (!array || array.ndim() != 1) {
        PyErr_Clear();
        throw py::value_error(msg_rows);
    }
    return std::vector<double>(array.data(), array.data() + array.size());
}

py::tuple annotate_pdb(const std::string& pdb_text, const std::string& stem,
                       const std::vector<int>& records, const std::string& rmsd_blocks,
                       const py::object& rmsd, const std::string& rmsda_blocks,
                       const py::object& rmsda, const py::object& rmsd_neq,
                       const py::object& rmsda_neq) {
    const std::size_t n = records.size();
    const std::vector<double> distances[] = {double_values(rmsd), double_values(rmsda)};
    const std::vector<double> neqs[] = {double_values(rmsd_neq), double_values(rmsda_neq)};
    if (rmsd_blocks.size() != n || rmsda_blocks.size() != n || distances[0].size() != n ||
        distances[1].size() != n || neqs[0].size() != n || neqs[1].size() != n) {
        throw py::value_error(msg_rows);
    }
    if (std::any_of(records.begin(), records.end(), [](int record) { return record < 1; })) {
        throw py::value_error(msg_records);
    }
    Annotation_texts texts;
    std::string problem;
    {
        py::gil_scoped_release release;
        gemmi::Structure structure;
        problem = read_pdb_structure(pdb_text, stem, structure);
        if (problem.empty()) {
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
    return py::make_tuple(text(texts.mmcif), text(texts.chimerax), text(texts.pymol));
}

py::dict palette() {
    py::tuple fills(16);
    for (std::size_t b = 0; b < 16; ++b) {
        fills[b] = block_palette.blocks[b];
    }
    py::dict result;
    result["blocks"] = fills;
    result["no_block"] = block_palette.no_block;
    result["dark_letters"] = block_palette.dark_letters;
    return result;
}

}  // namespace

PYBIND11_MODULE(_core, m) {
    m.doc() = "The compiled core of mirvox: the C++ library and the batch's readers.";
    m.attr("BLOCKS") = blocks;
    m.attr("__version__") = MIRVOX_VERSION;  // the release number, as mirvox-batch --version
    m.def("read_file", &read_file, py::arg("path"), py::arg("chains"), py::arg("all_models"),
          "read_file(path: bytes, chains: list[str], all_models: bool) -> tuple\n\n"
          "Reads a PDB or mmCIF file (plain or gzip) as mirvox-batch does. Returns (format,\n"
          "error, notes, chains); error is non-empty when the file failed. Each chain is\n"
          "(model, id, skip_reason, sequence_observed, sequence, residues, backbone, image).");
    m.def("assign_image", &assign_image, py::arg("image"),
          "assign_image(image: bytes) -> tuple\n\n"
          "Assigns a chain from its binary image (as read_file gives it). Returns\n"
          "(rmsd_blocks, rmsda_blocks, rmsd_index, rmsda_index, rmsd, rmsda).");
    m.def("assign_backbone", &assign_backbone, py::arg("backbone"),
          py::arg("sequence") = py::none(),
          "assign_backbone(backbone: ndarray (n, 3, 3), sequence: str | None = None) -> tuple\n\n"
          "Assigns a bare backbone (NaN: absent atom). Returns as assign_image.");
    m.def("assign_frames", &assign_many, py::arg("coords"), py::arg("sequence") = py::none(),
          py::arg("threads") = 0, py::arg("method") = "both",
          "assign_frames(coords: ndarray, sequence: str | None = None, threads: int = 0,\n"
          "              method: str = \"both\") -> tuple\n\n"
          "Assigns every frame of coords, float32 or float64, shaped (n_frames, n_residues,\n"
          "3, 3) or (n_frames, 3*n_residues, 3), without the interpreter lock, frames split\n"
          "over threads (0: every core). Returns (rmsd_index, rmsda_index, rmsd, rmsda):\n"
          "uint8 (255: no block) and float32 (NaN: no block) arrays (n_frames, n_residues);\n"
          "a method left out (method \"rmsd\" or \"rmsda\") has no block anywhere.");
    m.def("_window_tables", &window_tables, py::arg("backbone"),
          "_window_tables(backbone: ndarray (n, 3, 3)) -> tuple[ndarray, ndarray]\n\n"
          "The RMSD and RMSDA tables (n_windows, 16) of a bare backbone's windows against the\n"
          "blocks, NaN for a window not measured (window w is centred on residue w + 2).");
    m.def("block_palette", &palette,
          "block_palette() -> dict\n\n"
          "The block colours of the pictures and pages (from data/block_palette.json): "
          "'blocks',\nthe 16 fills of A..P (\"#rrggbb\"), 'no_block', the grey of no block, "
          "and\n'dark_letters', the blocks whose letter the pages write dark.");
    m.def("block_counts", &block_counts, py::arg("index"),
          "block_counts(index: ndarray (n_frames, n_residues)) -> ndarray (n_residues, 17)\n\n"
          "Frames with each block A..P per residue, then frames without a block.");
    m.def("neq", &neq, py::arg("counts"),
          "neq(counts: ndarray (n_residues, 17)) -> ndarray (n_residues,)\n\n"
          "Equivalent number of blocks per residue; NaN where no frame has a block.");
    m.def("reference_fragments", &reference_fragments,
          "reference_fragments() -> ndarray (16, 5, 3, 3)\n\n"
          "The reference fragments of blocks A..P: residue, atom (N, CA, C), x/y/z in Å.");
    m.def("block_dissimilarity", &block_dissimilarity,
          "block_dissimilarity() -> ndarray (16, 16)\n\n"
          "RMSD in Å between the reference fragments of two blocks after superposition.");
    m.def("counts_table_header", &counts_table_header,
          "counts_table_header() -> str\n\nThe header line of the counts table, with its "
          "line end.");
    m.def("ensemble_text", &ensemble_text, py::arg("file"), py::arg("chain"), py::arg("method"),
          py::arg("keys"), py::arg("labels"), py::arg("sequence"), py::arg("index"),
          py::arg("pictures") = true,
          "ensemble_text(file: str, chain: str, method: str, keys: list[str],\n"
          "              labels: list[str], sequence: str, index: ndarray uint8\n"
          "              (n_frames, n_residues), pictures: bool = True) -> tuple[str, str, str]\n\n"
          "The counts rows of one chain and method (as mirvox-batch --counts writes them), the\n"
          "block map SVG and the logo SVG (empty without pictures); one model per frame,\n"
          "255 = no block.");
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
    add_report_bindings(m);
}
