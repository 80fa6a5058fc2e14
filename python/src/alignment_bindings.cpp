// SPDX-License-Identifier: MIT
// Aligning two chains by their blocks from Python, as mirvox-align aligns two files: each
// chain seen as its residues with a CA atom, their blocks (by the default scoring's method)
// and CA coordinates, then align_structures with the default scoring. Built where the
// alignment room is (parasail found).
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "alignment/align_structures.h"
#include "alignment/block_evalue.h"
#include "alignment/read_structure_chain.h"
#include "assignment/assign_backbone.h"
#include "assignment/assign_chain.h"
#include "python/src/binding_support.h"
#include "python/src/bindings.h"

namespace py = pybind11;
using namespace bindings;

namespace {

using Double_values = py::array_t<double, py::array::c_style | py::array::forcecast>;

// The message ends in "got " because the caller appends the array's shape and the assignment's
// residue count. The check wants one row per assigned residue, whether or not that residue has a
// CA.
constexpr char msg_ca_shape[] = "ca must have shape (n_residues, 3) with one row per residue; got ";
constexpr char msg_backbone_shape[] =
    "backbone must have shape (n_residues, 3, 3): residue, atom (N, CA, C), x/y/z; got ";
// A NaN is an absent atom. backbone_chain_blocks refuses only infinities, while
// chain_blocks_argument refuses NaN as well and puts the argument's name in front of this text.
constexpr char msg_infinite[] = "coordinates must be finite (NaN marks an absent atom)";
constexpr char msg_blocks_ca[] = " must have one CA row (3 values) per block letter";
constexpr char msg_block_letters[] = " must hold block letters A-P or Z";
constexpr char msg_no_residue[] = " must hold at least one residue";

// The scoring mirvox-align uses, made once.
const Block_scoring& scoring() {
    // A function-local static, built on the first call and shared by every binding afterwards;
    // align_chain_blocks copies it into its options.
    static const Block_scoring made = default_block_scoring();
    return made;
}

// The chain as the alignment sees it, from its assignment and each residue's CA (3 values a
// residue, NaN: no CA atom): every residue with a CA, in order. Returns (blocks, rows, ca,
// reason): the block letters, the residue index of each, their CA (m, 3), and why the chain
// cannot be aligned (empty when it can).
py::tuple rows_chain_blocks(const Chain_assignment& assigned, const double* ca) {
    // rmsda_blocks decides which block label alignment_block gives each residue, so the letters
    // follow the default scoring's method.
    const bool rmsda = scoring().rmsda_blocks;
    std::string blocks;
    std::vector<long long> rows;
    std::vector<double> coordinates;
    // A residue whose CA has any non-finite value is skipped, and rows keeps its original index.
    // For example, four residues where residue 1's CA is NaN give three letters, rows [0, 2, 3]
    // and ca of shape (3, 3).
    for (std::size_t r = 0; r < assigned.residues.size(); ++r) {
        const double* xyz = ca + 3 * r;
        if (!(std::isfinite(xyz[0]) && std::isfinite(xyz[1]) && std::isfinite(xyz[2]))) {
            continue;
        }
        blocks += alignment_block(assigned.residues[r], rmsda);
        rows.push_back(static_cast<long long>(r));
        coordinates.insert(coordinates.end(), xyz, xyz + 3);
    }
    // m counts the kept residues only. A chain with no CA gives empty arrays, and
    // unalignable_reason receives that count to say why the chain cannot be aligned.
    const auto m = static_cast<py::ssize_t>(rows.size());
    py::array_t<long long> row_array(m);
    std::copy(rows.begin(), rows.end(), row_array.mutable_data());
    py::array_t<double> ca_array({m, py::ssize_t{3}});
    std::copy(coordinates.begin(), coordinates.end(), ca_array.mutable_data());
    return py::make_tuple(blocks, row_array, ca_array,
                          text(unalignable_reason(static_cast<int>(m), assigned)));
}

// A chain of read_file: its image and each row's CA.
py::tuple image_chain_blocks(const py::bytes& image, const py::object& ca) {
    // The bytes are copied while the GIL is held, so the released section works on a C++ string
    // only.
    const std::string bytes = image;
    Chain_assignment assigned;
    {
        py::gil_scoped_release release;
        assign_chain_image(bytes, assigned);
    }
    // The shape is checked after assignment because the expected row count comes from the assigned
    // residues.
    py::array array = float_array(ca, "ca");
    const auto n = static_cast<py::ssize_t>(assigned.residues.size());
    if (array.ndim() != 2 || array.shape(0) != n || array.shape(1) != 3) {
        throw py::value_error(msg_ca_shape + shape_text(array) + " for " + std::to_string(n) +
                              " residues");
    }
    // ensure yields contiguous C-order doubles (forcecast), so the pointer can be read as three
    // values per row.
    const auto values = Double_values::ensure(array);
    return rows_chain_blocks(assigned, values.data());
}

// A bare backbone (n, 3, 3), assigned as mirvox.assign assigns it; a residue counts where its
// CA is given, whatever its N and C.
py::tuple backbone_chain_blocks(const py::object& backbone) {
    // Zero residues are refused. Keeping shape(0) at or below INT_MAX / 9 keeps 9 * r and the int
    // n below in range.
    py::array array = float_array(backbone, "backbone");
    if (array.ndim() != 3 || array.shape(1) != 3 || array.shape(2) != 3 || array.shape(0) == 0 ||
        array.shape(0) > std::numeric_limits<int>::max() / 9) {
        throw py::value_error(msg_backbone_shape + shape_text(array));
    }
    const auto values = Double_values::ensure(array);
    const double* data = values.data();
    // Only infinities are refused here; NaN passes and marks an absent atom.
    if (std::any_of(data, data + values.size(), [](double v) { return std::isinf(v); })) {
        throw py::value_error(msg_infinite);
    }
    const int n = static_cast<int>(values.shape(0));
    std::vector<double> ca(3 * static_cast<std::size_t>(n));
    for (int r = 0; r < n; ++r) {
        // Each residue holds 9 values: N, CA and C, each as x, y, z. Offsets 3 to 5 are the CA, so
        // residue 2's CA is data[21..23].
        std::copy(data + 9 * r + 3, data + 9 * r + 6, ca.begin() + 3 * r);
    }
    // A bare backbone carries no residue names, so every residue gets unknown_residue.
    const std::vector<std::string> names(static_cast<std::size_t>(n), unknown_residue);
    Chain_assignment assigned;
    {
        py::gil_scoped_release release;
        assign_chain_image(backbone_chain_image(data, n, names), assigned);
    }
    // The extracted CA copy is passed, so the finiteness test in rows_chain_blocks decides which
    // residues count, whatever their N and C.
    return rows_chain_blocks(assigned, ca.data());
}

// One side of an alignment from Python: block letters and CA (m, 3), checked.
Chain_blocks chain_blocks_argument(const std::string& blocks, const py::object& ca,
                                   const char* what) {
    // The checks run in this order: empty, letters, shape against the letter count, then
    // finiteness. The first one that fails raises a ValueError naming the argument.
    if (blocks.empty()) {
        throw py::value_error(std::string(what) + msg_no_residue);
    }
    if (!std::all_of(blocks.begin(), blocks.end(),
                     [](char c) { return (c >= 'A' && c <= 'P') || c == 'Z'; })) {
        throw py::value_error(std::string(what) + msg_block_letters);
    }
    py::array array = float_array(ca, what);
    if (array.ndim() != 2 || array.shape(1) != 3 ||
        array.shape(0) != static_cast<py::ssize_t>(blocks.size())) {
        throw py::value_error(std::string(what) + msg_blocks_ca + "; got " +
                              std::to_string(blocks.size()) + " letters and CA shape " +
                              shape_text(array));
    }
    const auto values = Double_values::ensure(array);
    const double* data = values.data();
    if (!std::all_of(data, data + values.size(), [](double v) { return std::isfinite(v); })) {
        throw py::value_error(std::string(what) + ": " + msg_infinite);
    }
    Chain_blocks chain;
    chain.blocks = blocks;
    // The m × 3 values are copied row-major into chain.ca, so the chain does not depend on the
    // numpy array after this returns.
    chain.ca.assign(data, data + values.size());
    return chain;
}

py::tuple align_chain_blocks(const std::string& query_blocks, const py::object& query_ca,
                             const std::string& target_blocks, const py::object& target_ca,
                             bool local, bool refine) {
    // The query is checked before the target, so when both are bad the error names the query.
    const Chain_blocks query = chain_blocks_argument(query_blocks, query_ca, "query");
    const Chain_blocks target = chain_blocks_argument(target_blocks, target_ca, "target");
    Structure_alignment_options options;
    options.scoring = scoring();
    // local selects Alignment_mode::local; otherwise the alignment is semi-global.
    options.mode = local ? Alignment_mode::local : Alignment_mode::semi_global;
    options.refine = refine;
    Structure_alignment alignment;
    double evalue = 0.0;
    {
        // Both the alignment and the E-value run without the GIL; they read only the C++ copies
        // built above.
        py::gil_scoped_release release;
        alignment = align_structures(query, target, options);
        // The pair's E-value as mirvox-align gives it: a search of a one-chain database.
        evalue = block_pair_evalue(query.blocks, target.blocks, options.scoring, 1);
    }
    // The pairs are flattened row-major into a (k, 2) array, each pair's query index followed by
    // its target index.
    const auto k = static_cast<py::ssize_t>(alignment.pairs.size());
    py::array_t<long long> pairs({k, py::ssize_t{2}});
    long long* out = pairs.mutable_data();
    for (const auto& [i, j] : alignment.pairs) {
        *out++ = i;
        *out++ = j;
    }
    // The transform is taken from by_query, the query's superposition; its TM-score is returned
    // alongside by_target's.
    const Rigid_transform& transform = alignment.by_query.transform;
    py::array_t<double> rotation({3, 3});
    py::array_t<double> translation(3);
    for (int a = 0; a < 3; ++a) {
        for (int b = 0; b < 3; ++b) {
            // The rotation is stored row-major: element [a][b] goes to position 3a + b.
            rotation.mutable_data()[3 * a + b] = transform.rotation[a][b];
        }
        translation.mutable_data()[a] = transform.translation[a];
    }
    // The tuple order must match the docstring given in add_alignment_bindings.
    return py::make_tuple(pairs, alignment.score, evalue, alignment.identical, rotation,
                          translation, alignment.by_query.rmsd, alignment.by_query.tm_score,
                          alignment.by_target.tm_score, alignment.refined);
}

}  // namespace

// Registers the three functions on m with named arguments; the strings are what Python's help
// shows.
void add_alignment_bindings(py::module_& m) {
    m.def("image_chain_blocks", &image_chain_blocks, py::arg("image"), py::arg("ca"),
          "image_chain_blocks(image: bytes, ca: ndarray) -> tuple\n\n"
          "A chain of read_file as mirvox-align sees it: (blocks, rows, ca, reason), every\n"
          "residue whose CA (ca, one row per residue, NaN: none) is given, its block by the\n"
          "default scoring's method ('Z': none), its residue index and CA (m, 3); reason says\n"
          "why the chain cannot be aligned (empty when it can).");
    m.def("backbone_chain_blocks", &backbone_chain_blocks, py::arg("backbone"),
          "backbone_chain_blocks(backbone: ndarray) -> tuple\n\n"
          "The same for a bare (n, 3, 3) backbone: a residue counts where its CA is finite.");
    m.def("align_chain_blocks", &align_chain_blocks, py::arg("query_blocks"), py::arg("query_ca"),
          py::arg("target_blocks"), py::arg("target_ca"), py::arg("local"), py::arg("refine"),
          "align_chain_blocks(query_blocks, query_ca, target_blocks, target_ca, local, refine)\n"
          "    -> tuple\n\n"
          "align_structures with mirvox-align's scoring: (pairs (k, 2), score, evalue,\n"
          "identical, rotation (3, 3), translation (3,), rmsd, tm_query, tm_target, refined);\n"
          "the E-value is mirvox-align's (a search of a one-chain database); the\n"
          "transform moves the target onto the query (the query's TM-score superposition).");
}
