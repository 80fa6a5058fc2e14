// SPDX-License-Identifier: MIT
// Assigning blocks from Python: a chain's binary image, a bare backbone, many frames over
// threads, the window tables of a backbone and the reference fragments.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "assignment/assign_backbone.h"
#include "assignment/assign_chain.h"
#include "assignment/assign_frames.h"
#include "assignment/format_results.h"
#include "foundation/Chain_store/Chain_binary.h"
#include "foundation/Geometry_util/kabsch_rmsd.h"
#include "foundation/report_tables.h"
#include "python/src/binding_support.h"
#include "python/src/bindings.h"
#include "tool/claster_motif_coordinates.h"

namespace py = pybind11;
using namespace bindings;

namespace {

// Each block's reference fragment is 5 residues of N, CA and C with x, y and z, so fragment_size
// is 5 × 3 × 3 = 45 doubles.
constexpr int fragment_length = 5;                  // residues per block
constexpr int fragment_size = 9 * fragment_length;  // doubles of a reference fragment
constexpr char msg_backbone_shape[] =
    "backbone must have shape (n_residues, 3, 3): residue, atom (N, CA, C), x/y/z; got ";
constexpr char msg_frames_shape[] =
    "coords must have shape (n_frames, n_residues, 3, 3) or (n_frames, 3*n_residues, 3); got ";
constexpr char msg_no_residue[] = "at least one residue is needed; got shape ";
constexpr char msg_infinite[] = "coordinates must be finite (NaN marks an absent atom); ";
constexpr char msg_method[] = "method must be \"both\", \"rmsd\" or \"rmsda\"; got ";
constexpr char msg_fasta_records[] = "headers and lines must have one entry per record";
constexpr char msg_threads[] = "threads must be 0 (every core) or more";

// The two block strings ('Z' for no block), the two index arrays, the two distance arrays, and
// why no residue has a block (empty when some has).
py::tuple assignment_result(const Chain_assignment& assignment) {
    // Both index arrays and both distance arrays get one entry per residue of the assignment.
    const py::ssize_t n = static_cast<py::ssize_t>(assignment.residues.size());
    // The arrays start uninitialised; assignment_indices fills an index and a distance for every
    // residue, with false selecting RMSD and true selecting RMSDA.
    py::array_t<unsigned char> rmsd_index(n);
    py::array_t<unsigned char> rmsda_index(n);
    py::array_t<double> rmsd(n);
    py::array_t<double> rmsda(n);
    assignment_indices(assignment, false, rmsd_index.mutable_data(), rmsd.mutable_data());
    assignment_indices(assignment, true, rmsda_index.mutable_data(), rmsda.mutable_data());
    // Copied, so replacing '*' changes only the strings handed to Python and leaves the assignment
    // as it is.
    std::string rmsd_line = assignment.rmsd_line;
    std::string rmsda_line = assignment.rmsda_line;
    std::replace(rmsd_line.begin(), rmsd_line.end(), '*', no_block_letter);
    std::replace(rmsda_line.begin(), rmsda_line.end(), '*', no_block_letter);
    return py::make_tuple(rmsd_line, rmsda_line, rmsd_index, rmsda_index, rmsd, rmsda,
                          no_block_reason(assignment));
}

// The bytes are copied into a std::string while the lock is still held, so the assignment never
// touches the Python object.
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
    // float_array rejects anything that is not float32 or float64 before the shape is checked.
    py::array array = float_array(backbone, "backbone");
    if (array.ndim() != 3 || array.shape(1) != 3 || array.shape(2) != 3) {
        throw py::value_error(msg_backbone_shape + shape_text(array));
    }
    if (array.shape(0) == 0) {
        throw py::value_error(msg_no_residue + shape_text(array));
    }
    // The image holds 9 values per residue in an int count; above INT_MAX / 9 (about 238 million
    // residues) that count would overflow, so the call is refused as a shape error.
    if (array.shape(0) > std::numeric_limits<int>::max() / 9) {
        throw py::value_error(msg_backbone_shape + shape_text(array));
    }
    // Converts float32 to contiguous float64. data points into values, which stays alive until the
    // end of the function.
    const auto values =
        py::array_t<double, py::array::c_style | py::array::forcecast>::ensure(array);
    const int n = static_cast<int>(values.shape(0));
    // Throws when a given sequence's length differs from n; with no sequence, every residue is
    // named UNK.
    const std::vector<std::string> names = residue_names(sequence, n);
    const double* data = values.data();
    // Only infinities are refused, because NaN is allowed and marks an absent atom.
    if (std::any_of(data, data + values.size(), [](double v) { return std::isinf(v); })) {
        throw py::value_error(std::string(msg_infinite) + "backbone holds an infinite value");
    }
    Chain_assignment assignment;
    {
        py::gil_scoped_release release;
        // The backbone is turned into a chain image and assigned by the same assign_chain_image as
        // assign_image, so both calls return through assignment_result.
        assign_chain_image(backbone_chain_image(data, n, names), assignment);
    }
    return assignment_result(assignment);
}

py::tuple assign_many(const py::object& coords, const py::object& sequence, int threads,
                      const std::string& method) {
    // The method is checked before the array is converted, so a bad method name never costs a
    // copy.
    if (method != "both" && method != "rmsd" && method != "rmsda") {
        throw py::value_error(msg_method + method);
    }
    py::array array = float_array(coords, "coords");
    py::ssize_t n = 0;
    // Shape (10, 20, 3, 3) gives n = 20. Shape (10, 60, 3) gives n = 60 / 3 = 20. A 3-D shape
    // whose middle size is not a multiple of 3 is refused.
    if (array.ndim() == 4 && array.shape(2) == 3 && array.shape(3) == 3) {
        n = array.shape(1);
    } else if (array.ndim() == 3 && array.shape(1) % 3 == 0 && array.shape(2) == 3) {
        n = array.shape(1) / 3;
    } else {
        throw py::value_error(msg_frames_shape + shape_text(array));
    }
    // This also catches (n_frames, 0, 3), whose middle size is a multiple of 3.
    if (n == 0) {
        throw py::value_error(msg_no_residue + shape_text(array));
    }
    if (n > std::numeric_limits<int>::max() / 9) {
        throw py::value_error(msg_frames_shape + shape_text(array));
    }
    // Only negative counts are refused; 0 is replaced by the core count below.
    if (threads < 0) {
        throw py::value_error(msg_threads);
    }
    Frames_input input;
    input.n_frames = static_cast<long>(array.shape(0));
    input.n_residues = static_cast<int>(n);
    input.names = residue_names(sequence, n);
    // "both" sets both flags, "rmsd" clears rmsda and "rmsda" clears rmsd; a cleared method leaves
    // every residue without a block.
    input.rmsd = method != "rmsda";
    input.rmsda = method != "rmsd";
    // Contiguous values in their own precision; a strided view is copied once here.
    py::array values;
    // float_array allows only item sizes 4 and 8, so size 4 is float32. single_precision tells
    // assign_frames how to read the untyped coordinates pointer, and values must outlive the
    // assign_frames call because input points into it.
    if (array.dtype().itemsize() == 4) {
        values = py::array_t<float, py::array::c_style | py::array::forcecast>::ensure(array);
        input.single_precision = true;
    } else {
        values = py::array_t<double, py::array::c_style | py::array::forcecast>::ensure(array);
    }
    input.coordinates = values.data();
    // The output is (n_frames, n_residues) whichever of the two input layouts was given.
    const std::vector<py::ssize_t> shape = {array.shape(0), n};
    py::array_t<unsigned char> rmsd_index(shape);
    py::array_t<unsigned char> rmsda_index(shape);
    py::array_t<float> rmsd(shape);
    py::array_t<float> rmsda(shape);
    // assign_frames writes straight into the four NumPy buffers, so no copy is made after the
    // threads finish.
    const Frames_output output{rmsd_index.mutable_data(), rmsda_index.mutable_data(),
                               rmsd.mutable_data(), rmsda.mutable_data()};
    if (threads == 0) {
        // hardware_concurrency may return 0 when it cannot tell, so at least one thread is used.
        threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    }
    // assign_frames returns -1 when no frame holds an infinity; otherwise it returns the number of
    // a frame that holds one.
    long infinite = -1;
    {
        py::gil_scoped_release release;
        infinite = assign_frames(input, output, threads);
    }
    // Raised after the lock is back; the partly written output arrays are discarded.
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
    // Every shape fault, including zero residues and the INT_MAX / 9 bound, gives the same
    // backbone message here.
    if (array.ndim() != 3 || array.shape(1) != 3 || array.shape(2) != 3 || array.shape(0) == 0 ||
        array.shape(0) > std::numeric_limits<int>::max() / 9) {
        throw py::value_error(msg_backbone_shape + shape_text(array));
    }
    const auto values =
        py::array_t<double, py::array::c_style | py::array::forcecast>::ensure(array);
    const int n = static_cast<int>(values.shape(0));
    // No sequence is taken, so every residue is named UNK.
    const std::vector<std::string> names(static_cast<std::size_t>(n), unknown_residue);
    Chain_binary chain(std::string(), backbone_chain_image(values.data(), n, names));
    // Copies block_number × 144 doubles starting at the first row. fragments[b] then points 144
    // doubles apart into this copy, so compute_report_tables gets writable pointers that do not
    // alias the shared table.
    std::vector<double> store(claster_motif_coordinates_[0],
                              claster_motif_coordinates_[0] + block_number * 144);
    double* fragments[block_number];
    for (int b = 0; b < block_number; ++b) {
        fragments[b] = store.data() + 144 * b;
    }
    // For each method, one row of distances per window and an index per window, where -1 marks a
    // window not measured.
    const Report_tables tables =
        compute_report_tables(&chain, fragments, fragment_length, block_number);
    py::tuple result(2);
    const std::vector<std::vector<double>>* both[2] = {&tables.rmsd_table, &tables.rmsda_table};
    const std::vector<int>* indices[2] = {&tables.rmsd_index, &tables.rmsda_index};
    for (int t = 0; t < 2; ++t) {
        const py::ssize_t windows = static_cast<py::ssize_t>(both[t]->size());
        // Starts all NaN, so a window with index -1 keeps NaN in every column. Measured rows are
        // copied to offset w × 16.
        py::array_t<double> table = nan_array({windows, block_number});
        for (py::ssize_t w = 0; w < windows; ++w) {
            if ((*indices[t])[static_cast<std::size_t>(w)] != -1) {
                const std::vector<double>& row = (*both[t])[static_cast<std::size_t>(w)];
                std::copy(row.begin(), row.end(), table.mutable_data() + w * block_number);
            }
        }
        // Item 0 is the RMSD table and item 1 the RMSDA table, in the order of both and indices.
        result[static_cast<std::size_t>(t)] = table;
    }
    return result;
}

py::array_t<double> reference_fragments() {
    // Shape (16, 5, 3, 3). The first 45 doubles of each block's row are copied to offset b × 45,
    // which matches that shape in C order.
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
    // Every point has weight 1; 3 × fragment_length = 15 points are superposed.
    std::vector<double> weights(fragment_size, 1.0);
    bool failed = false;
    const double rmsd =
        kabsch_rmsd(a.data(), b.data(), weights.data(), 3 * fragment_length, failed);
    // When kabsch_rmsd reports failure through failed, NaN is returned instead of the value it
    // computed.
    return failed ? std::numeric_limits<double>::quiet_NaN() : rmsd;
}

py::array_t<double> block_dissimilarity() {
    py::array_t<double> result({block_number, block_number});
    double* out = result.mutable_data();
    for (int i = 0; i < block_number; ++i) {
        // The diagonal is set to 0 without a superposition.
        out[i * block_number + i] = 0.0;
        // Only pairs with j > i are computed and each fills both cells: 120 pairs for 16 blocks,
        // each measured in both orders, so 240 superpositions.
        for (int j = i + 1; j < block_number; ++j) {
            // Both ways, averaged: the same in exact arithmetic, symmetric in the last bit.
            const double d = 0.5 * (fragment_rmsd(i, j) + fragment_rmsd(j, i));
            out[i * block_number + j] = d;
            out[j * block_number + i] = d;
        }
    }
    return result;
}

// The block FASTA records of headers[i] and lines[i], as one text.
py::str fasta_text(const std::vector<std::string>& headers, const std::vector<std::string>& lines) {
    // Checked before any record is written, so a mismatch returns no partial text.
    if (headers.size() != lines.size()) {
        throw py::value_error(msg_fasta_records);
    }
    std::string out;
    for (std::size_t i = 0; i < headers.size(); ++i) {
        // Each record is appended to out in the order of headers.
        append_fasta_record(out, headers[i], lines[i]);
    }
    return text(out);
}

}  // namespace

void add_assignment_bindings(py::module_& m) {
    m.def("assign_image", &assign_image, py::arg("image"),
          "assign_image(image: bytes) -> tuple\n\n"
          "Assigns a chain from its binary image (as read_file gives it). Returns\n"
          "(rmsd_blocks, rmsda_blocks, rmsd_index, rmsda_index, rmsd, rmsda, no_block_reason).");
    // overload_cast picks the three-number form, because assignment_result also calls a
    // no_block_reason that takes a Chain_assignment.
    m.def("no_block_reason", py::overload_cast<std::size_t, std::size_t, bool>(&no_block_reason),
          py::arg("residues"), py::arg("complete_residues"), py::arg("any_block"),
          "Why a chain has no block at all; empty when some residue has one.");
    m.def("assign_backbone", &assign_backbone, py::arg("backbone"),
          py::arg("sequence") = py::none(),
          "assign_backbone(backbone: ndarray (n, 3, 3), sequence: str | None = None) -> tuple\n\n"
          "Assigns a bare backbone (NaN: absent atom). Returns as assign_image.");
    // assign_many is exposed as assign_frames; threads defaults to 0 (every core) and method to
    // "both".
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
    m.def("reference_fragments", &reference_fragments,
          "reference_fragments() -> ndarray (16, 5, 3, 3)\n\n"
          "The reference fragments of blocks A..P: residue, atom (N, CA, C), x/y/z in Å.");
    m.def("block_dissimilarity", &block_dissimilarity,
          "block_dissimilarity() -> ndarray (16, 16)\n\n"
          "RMSD in Å between the reference fragments of two blocks after superposition.");
    m.def("fasta_text", &fasta_text, py::arg("headers"), py::arg("lines"),
          "fasta_text(headers: list[str], lines: list[str]) -> str\n\n"
          "The block FASTA records of headers (without '>') and their blocks, 60 a line, '*'\n"
          "written as 'Z': the records mirvox-batch writes.");
}
