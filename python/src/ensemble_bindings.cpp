// SPDX-License-Identifier: MIT
// Ensembles from Python: block counts and Neq of frames, the counts rows and pictures of a
// chain, the pictures of a comparison and of a chain's dynamics, and the block colours.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "assignment/assign_frames.h"
#include "assignment/format_results.h"
#include "ensemble/Block_counts.h"
#include "ensemble/block_palette.h"
#include "ensemble/ensemble_outputs.h"
#include "ensemble/svg_pictures.h"
#include "python/src/binding_support.h"
#include "python/src/bindings.h"

namespace py = pybind11;
using namespace bindings;

namespace {

// Column 16 counts frames with no block, so residue r takes cells r × 17 to r × 17 + 16 of a
// counts array.
constexpr int counts_columns = block_number + 1;  // 16 blocks and no block
constexpr char msg_index_shape[] = "index must have shape (n_frames, n_residues); got ";
constexpr char msg_index_values[] = "index values must be 0-15, or 255 for no block";
constexpr char msg_counts_shape[] = "counts must have shape (n_residues, 17); got ";
constexpr char msg_counts_values[] = "counts must be whole numbers, 0 or more";
constexpr char msg_labels[] = "keys, labels and sequence must have one entry per residue";
constexpr char msg_numbers[] = " must be an array of numbers";
constexpr char msg_jsd_shape[] = "jsd must have shape (n_residues,); got ";
constexpr char msg_jsd_values[] = "jsd must lie in 0..1, or be NaN where there is none";
constexpr char msg_shares_shape[] =
    " must have shape (n_residues, 17) for the n_residues of jsd; got ";
constexpr char msg_shares_values[] = " must be finite, 0 or more";
constexpr char msg_changed[] =
    "changed must be a bool array (n_residues,) for the n_residues of jsd";
constexpr char msg_picture_labels[] = "labels must have one entry per residue of jsd";
constexpr char msg_neq_shape[] = "neq must have shape (n_windows, n_residues); got ";
constexpr char msg_residue_text[] = "labels and sequence must have one entry per residue of neq";
constexpr char msg_windows[] =
    "window_first and window_last must be integer arrays (n_windows,) for the n_windows of neq";
constexpr char msg_changes[] =
    "change_residue, change_frame, change_before, change_after and change_q must be arrays "
    "(n_changes,) of one length, change_residue within 0..n_residues - 1";
constexpr char msg_transitions[] =
    "transitions must be an integer array (n_residues, 16, 16) of counts, 0 or more";

using Double_values = py::array_t<double, py::array::c_style | py::array::forcecast>;

// An (n_frames, n_residues) array of block indices, checked.
py::array_t<unsigned char> index_array(const py::object& index) {
    // A non-array gets the values message, the same one the range check uses.
    const py::array array = any_array(index, msg_index_values);
    if (array.ndim() != 2) {
        throw py::value_error(msg_index_shape + shape_text(array));
    }
    // integer_values refuses float and bool dtypes and widens to long long, so the range check
    // sees the true value before it is narrowed. For example, 256 fails here instead of wrapping
    // to 0 in uint8.
    const Long_values values = integer_values(array, msg_index_values);
    const long long* data = values.data();
    if (std::any_of(data, data + values.size(), [](long long v) {
            return !((v >= 0 && v < block_number) || v == no_block_index);
        })) {
        throw py::value_error(msg_index_values);
    }
    // After the range check every value fits in uint8, so the forced cast loses nothing.
    return py::array_t<unsigned char, py::array::c_style | py::array::forcecast>::ensure(values);
}

// The blocks of frame f as letters ('Z' for no block).
std::string frame_letters(const unsigned char* index, py::ssize_t n, py::ssize_t f) {
    // Every letter starts as no block; any index of 16 or more, the no-block value, keeps it.
    std::string letters(static_cast<std::size_t>(n), no_block_letter);
    for (py::ssize_t r = 0; r < n; ++r) {
        // C order: residue r of frame f is at f × n + r.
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
    // One add_model call per frame, so the model count of counts equals the number of frames.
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
    // Shape (n_residues, 17), with the blocks first and no block last.
    py::array_t<long long> result({n, static_cast<py::ssize_t>(counts_columns)});
    long long* out = result.mutable_data();
    // NumPy leaves a new array uninitialised, so the counters are zeroed before counting.
    std::fill(out, out + result.size(), 0);
    const unsigned char* data = values.data();
    {
        // Only raw buffers are read and written, and values and result keep them alive past this
        // block, so the lock can be released.
        py::gil_scoped_release release;
        for (py::ssize_t f = 0; f < frames; ++f) {
            const unsigned char* row = data + f * n;
            for (py::ssize_t r = 0; r < n; ++r) {
                // Index 3 adds to out[r × 17 + 3]; the no-block value, the only other value
                // index_array lets through, adds to column 16.
                const int column = row[r] < block_number ? row[r] : block_number;
                ++out[r * counts_columns + column];
            }
        }
    }
    return result;
}

py::array_t<double> neq(const py::object& counts) {
    const py::array array = any_array(counts, msg_counts_values);
    // Exactly 17 columns are needed; a missing no-block column is a shape error.
    if (array.ndim() != 2 || array.shape(1) != counts_columns) {
        throw py::value_error(msg_counts_shape + shape_text(array));
    }
    const Long_values values = integer_values(array, msg_counts_values);
    const long long* data = values.data();
    // Negative counts are refused; zero rows are accepted.
    if (std::any_of(data, data + values.size(), [](long long v) { return v < 0; })) {
        throw py::value_error(msg_counts_values);
    }
    const py::ssize_t n = values.shape(0);
    py::array_t<double> result(n);
    for (py::ssize_t r = 0; r < n; ++r) {
        // Only the 16 block columns are passed; the no-block column in cell r × 17 + 16 is read by
        // no step here.
        double row[block_number];
        for (int b = 0; b < block_number; ++b) {
            row[b] = static_cast<double>(data[r * counts_columns + b]);
        }
        // equivalent_number_of_blocks gets the 16 counts as doubles; scaling to shares, if any,
        // happens there.
        result.mutable_data()[r] = equivalent_number_of_blocks(row);
    }
    return result;
}

py::tuple ensemble_text(const std::string& file, const std::string& chain,
                        const std::string& method, const std::vector<std::string>& keys,
                        const std::vector<std::string>& labels, const std::string& sequence,
                        const py::object& index, bool pictures, bool frames) {
    // The index is validated first, so a bad array is reported before the lengths of keys, labels
    // and sequence.
    const py::array_t<unsigned char> values = index_array(index);
    const std::size_t n = static_cast<std::size_t>(values.shape(1));
    // sequence is compared by bytes: one byte per residue.
    if (keys.size() != n || labels.size() != n || sequence.size() != n) {
        throw py::value_error(msg_labels);
    }
    std::string rows;
    std::string map;
    std::string logo;
    {
        // The lock is released for counting and writing; keys, labels and sequence are already C++
        // copies made by the argument casters.
        py::gil_scoped_release release;
        Block_counts counts;
        count_frames(values, keys, labels, sequence, counts);
        std::ostringstream rows_out;
        // file and chain pass through table_field, while method is written as given.
        write_counts_rows(rows_out, table_field(file), table_field(chain), method, counts);
        rows = rows_out.str();
        // Without pictures, map and logo stay empty, and empty strings are returned in their
        // places.
        if (pictures) {
            const std::string title = picture_title(
                file, chain, method, counts.get_number_of_models(), frames ? "frame" : "model");
            std::ostringstream map_out;
            write_block_map_svg(map_out, counts, title, frames ? "Frame" : "Model");
            map = map_out.str();
            std::ostringstream logo_out;
            write_block_logo_svg(logo_out, counts, title);
            logo = logo_out.str();
        }
    }
    return py::make_tuple(text(rows), text(map), text(logo));
}

// obj as C-ordered float64 values; ValueError for anything but an array of numbers.
Double_values number_values(const py::object& obj, const std::string& what) {
    // Signed, unsigned and float dtypes are accepted and converted to contiguous float64; bool,
    // complex and object arrays are refused.
    const py::array array = any_array(obj, what + msg_numbers);
    const char kind = array.dtype().kind();
    if (kind != 'f' && kind != 'i' && kind != 'u') {
        throw py::value_error(what + msg_numbers);
    }
    return Double_values::ensure(array);
}

// The 17 shares a position of one side, checked against the number of positions n.
std::vector<double> side_shares(const py::object& obj, const std::string& what, py::ssize_t n) {
    // Shares are kept flat in C order, position r at r × 17, after checking that there are n rows
    // of 17.
    const Double_values values = number_values(obj, what);
    if (values.ndim() != 2 || values.shape(0) != n || values.shape(1) != counts_columns) {
        throw py::value_error(what + msg_shares_shape + shape_text(values));
    }
    const double* data = values.data();
    // NaN, infinities and negatives are refused, while zeros are allowed. Rows are not required to
    // sum to anything.
    if (std::any_of(data, data + values.size(),
                    [](double v) { return !std::isfinite(v) || v < 0; })) {
        throw py::value_error(what + msg_shares_values);
    }
    return std::vector<double>(data, data + values.size());
}

py::str comparison_svg(const std::string& title, const std::string& name_a,
                       const std::string& name_b, const py::object& shares_a,
                       const py::object& shares_b, const py::object& jsd, const py::object& changed,
                       const std::vector<std::string>& labels, double q) {
    Comparison_picture picture;
    // jsd fixes n; both share arrays, changed and labels are checked against it.
    const Double_values jsd_values = number_values(jsd, "jsd");
    if (jsd_values.ndim() != 1) {
        throw py::value_error(msg_jsd_shape + shape_text(jsd_values));
    }
    const py::ssize_t n = jsd_values.shape(0);
    picture.jsd.assign(jsd_values.data(), jsd_values.data() + n);
    // NaN passes, and any other value must lie in [0, 1], so 1.5 and infinity are refused.
    if (std::any_of(picture.jsd.begin(), picture.jsd.end(),
                    [](double v) { return !std::isnan(v) && !(v >= 0 && v <= 1); })) {
        throw py::value_error(msg_jsd_values);
    }
    picture.shares_a = side_shares(shares_a, "shares_a", n);
    picture.shares_b = side_shares(shares_b, "shares_b", n);
    // Only a bool dtype is accepted: an integer array of 0 and 1 is refused.
    const py::array changed_array = any_array(changed, msg_changed);
    if (changed_array.dtype().kind() != 'b' || changed_array.ndim() != 1 ||
        changed_array.shape(0) != n) {
        throw py::value_error(msg_changed);
    }
    // ensure makes the flags contiguous so the first n can be copied.
    const auto flags =
        py::array_t<bool, py::array::c_style | py::array::forcecast>::ensure(changed_array);
    picture.changed.assign(flags.data(), flags.data() + n);
    // Labels are checked last, after all the arrays.
    if (static_cast<py::ssize_t>(labels.size()) != n) {
        throw py::value_error(msg_picture_labels);
    }
    picture.labels = labels;
    picture.title = title;
    picture.name_a = name_a;
    picture.name_b = name_b;
    picture.q = q;
    std::string svg;
    {
        // Only the filled picture is used while the lock is released.
        py::gil_scoped_release release;
        std::ostringstream out;
        write_comparison_svg(out, picture);
        svg = out.str();
    }
    return text(svg);
}

// A 1-dimensional integer array, or ValueError(message).
std::vector<long long> integer_vector(const py::object& obj, const std::string& message) {
    // Any integer dtype is widened to long long; a float array or an array that is not 1-D gets
    // the caller's message.
    const py::array array = any_array(obj, message);
    if (array.ndim() != 1) {
        throw py::value_error(message);
    }
    const Long_values values = integer_values(array, message);
    return std::vector<long long>(values.data(), values.data() + values.size());
}

py::str dynamics_svg(const std::string& chain, const std::string& method,
                     const std::vector<std::string>& labels, const std::string& sequence,
                     int window, double q, const py::object& neq, const py::object& window_first,
                     const py::object& window_last, const py::object& change_residue,
                     const py::object& change_frame, const py::object& change_before,
                     const py::object& change_after, const py::object& change_q) {
    Dynamics_picture picture;
    const Double_values neq_values = number_values(neq, "neq");
    if (neq_values.ndim() != 2) {
        throw py::value_error(msg_neq_shape + shape_text(neq_values));
    }
    const py::ssize_t windows = neq_values.shape(0);
    const py::ssize_t residues = neq_values.shape(1);
    picture.neq.assign(neq_values.data(), neq_values.data() + neq_values.size());
    // One letter per residue, a letter being a character, not a byte.
    const py::list letters = py::list(py::str(sequence));
    if (static_cast<py::ssize_t>(labels.size()) != residues ||
        static_cast<py::ssize_t>(letters.size()) != residues) {
        throw py::value_error(msg_residue_text);
    }
    picture.labels = labels;
    for (const auto& letter : letters) {
        // Each letter is kept as its own UTF-8 string, which may be more than one byte long.
        picture.letters.push_back(letter.cast<std::string>());
    }
    // Both window arrays are converted before their lengths are compared with the n_windows of
    // neq.
    picture.window_first = integer_vector(window_first, msg_windows);
    picture.window_last = integer_vector(window_last, msg_windows);
    if (static_cast<py::ssize_t>(picture.window_first.size()) != windows ||
        static_cast<py::ssize_t>(picture.window_last.size()) != windows) {
        throw py::value_error(msg_windows);
    }
    // Residue, frame, before and after must be integer arrays; change_q may be any numeric array.
    const std::vector<long long> where = integer_vector(change_residue, msg_changes);
    const std::vector<long long> frames = integer_vector(change_frame, msg_changes);
    const std::vector<long long> before = integer_vector(change_before, msg_changes);
    const std::vector<long long> after = integer_vector(change_after, msg_changes);
    const Double_values q_values = number_values(change_q, "change_q");
    const std::size_t changes = where.size();
    // All five must share one length, and each change residue must lie in 0..residues - 1; frames
    // are not range-checked.
    if (frames.size() != changes || before.size() != changes || after.size() != changes ||
        q_values.ndim() != 1 || static_cast<std::size_t>(q_values.size()) != changes ||
        std::any_of(where.begin(), where.end(),
                    [&](long long k) { return k < 0 || k >= residues; })) {
        throw py::value_error(msg_changes);
    }
    for (std::size_t e = 0; e < changes; ++e) {
        // Anything but a block 0-15 is written as none.
        const auto block = [](long long b) { return b >= 0 && b < 16 ? static_cast<int>(b) : -1; };
        // The fields go in the order residue, frame, before block, after block and q.
        picture.changes.push_back({static_cast<int>(where[e]), frames[e], block(before[e]),
                                   block(after[e]), q_values.data()[e]});
    }
    picture.chain = chain;
    picture.method = method;
    picture.window = window;
    picture.q = q;
    std::string svg;
    {
        py::gil_scoped_release release;
        std::ostringstream out;
        write_dynamics_svg(out, picture);
        svg = out.str();
    }
    return text(svg);
}

py::str transitions_svg(const std::string& chain, const std::string& method, int lag,
                        const py::object& transitions) {
    // A non-array, a wrong shape and a non-integer dtype all raise the same message.
    const py::array array = any_array(transitions, msg_transitions);
    if (array.ndim() != 3 || array.shape(1) != 16 || array.shape(2) != 16) {
        throw py::value_error(msg_transitions);
    }
    const Long_values values = integer_values(array, msg_transitions);
    Dynamics_picture picture;
    picture.chain = chain;
    picture.method = method;
    picture.lag = lag;
    // Empty labels, one per residue.
    picture.labels.resize(values.shape(0));  // only their number is drawn
    const long long* data = values.data();
    // Flat index k = r × 256 + i × 16 + j, so (k / 16) % 16 is i and k % 16 is j, and every
    // residue's grid adds into one 16 × 16 grid. For example, k = 300 gives r = 1, i = 2 and j =
    // 12.
    for (py::ssize_t k = 0; k < values.size(); ++k) {
        // A negative count raises partway through the sum, and the half-summed picture is
        // discarded.
        if (data[k] < 0) {
            throw py::value_error(msg_transitions);
        }
        picture.transitions[(k / 16) % 16][k % 16] += data[k];
    }
    std::string svg;
    {
        py::gil_scoped_release release;
        std::ostringstream out;
        write_transitions_svg(out, picture);
        svg = out.str();
    }
    return text(svg);
}

py::dict palette() {
    // The 16 block fills in the order A..P.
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

void add_ensemble_bindings(py::module_& m) {
    // The palette is rebuilt as a new dict on each call.
    m.def("block_palette", &palette,
          "block_palette() -> dict\n\n"
          "The block colours of the pictures and pages (from data/block_palette.json): "
          "'blocks',\nthe 16 fills of A..P (\"#rrggbb\"), 'no_block', the grey of no block, "
          "and\n'dark_letters', the blocks whose letter the pages write dark.");
    // Bound straight to the library function, with no argument check here.
    m.def("column_width", &column_width, py::arg("positions"),
          "column_width(positions: int) -> float\n\n"
          "Width (px) of one position's column in the pictures: narrower for long chains, "
          "1 to 14.");
    m.def("comparison_svg", &comparison_svg, py::arg("title"), py::arg("name_a"), py::arg("name_b"),
          py::arg("shares_a"), py::arg("shares_b"), py::arg("jsd"), py::arg("changed"),
          py::arg("labels"), py::arg("q"),
          "comparison_svg(title: str, name_a: str, name_b: str, shares_a: ndarray\n"
          "               (n_residues, 17), shares_b: ndarray (n_residues, 17), jsd: ndarray\n"
          "               (n_residues,), changed: ndarray bool (n_residues,), labels: list[str],\n"
          "               q: float) -> str\n\n"
          "The picture of a comparison: the logos of conditions name_a and name_b (shares of\n"
          "blocks A..P, then no block), the JSD under them (0..1, NaN: none; changed positions\n"
          "marked), the residue labels on the axis and the threshold q in the legend.");
    m.def("dynamics_svg", &dynamics_svg, py::arg("chain"), py::arg("method"), py::arg("labels"),
          py::arg("sequence"), py::arg("window"), py::arg("q"), py::arg("neq"),
          py::arg("window_first"), py::arg("window_last"), py::arg("change_residue"),
          py::arg("change_frame"), py::arg("change_before"), py::arg("change_after"),
          py::arg("change_q"),
          "dynamics_svg(chain: str, method: str, labels: list[str], sequence: str, window: int,\n"
          "             q: float, neq: ndarray (n_windows, n_residues), window_first: ndarray\n"
          "             (n_windows,), window_last: ndarray (n_windows,), change_residue: ndarray\n"
          "             (n_changes,), change_frame, change_before, change_after, change_q:\n"
          "             ndarray (n_changes,)) -> str\n\n"
          "The heatmap of Neq per window and residue (NaN: none) with the changes marked at\n"
          "their residue (0-based) and frame, titled with the chain, method, frames per window\n"
          "and threshold q; before and after are blocks 0..15, anything else none.");
    m.def("transitions_svg", &transitions_svg, py::arg("chain"), py::arg("method"), py::arg("lag"),
          py::arg("transitions"),
          "transitions_svg(chain: str, method: str, lag: int, transitions: ndarray\n"
          "                (n_residues, 16, 16)) -> str\n\n"
          "The transitions at lag summed over the residues as a 16 x 16 grid shaded by the\n"
          "share of each row.");
    m.def("block_counts", &block_counts, py::arg("index"),
          "block_counts(index: ndarray (n_frames, n_residues)) -> ndarray (n_residues, 17)\n\n"
          "Frames with each block A..P per residue, then frames without a block.");
    m.def("neq", &neq, py::arg("counts"),
          "neq(counts: ndarray (n_residues, 17)) -> ndarray (n_residues,)\n\n"
          "Equivalent number of blocks per residue; NaN where no frame has a block.");
    // Bound straight to the library function; it takes no arguments.
    m.def("counts_table_header", &counts_table_header,
          "counts_table_header() -> str\n\nThe header line of the counts table, with its "
          "line end.");
    // pictures defaults to True and frames to False, so a bare call draws both pictures and speaks
    // of models.
    m.def("ensemble_text", &ensemble_text, py::arg("file"), py::arg("chain"), py::arg("method"),
          py::arg("keys"), py::arg("labels"), py::arg("sequence"), py::arg("index"),
          py::arg("pictures") = true, py::arg("frames") = false,
          "ensemble_text(file: str, chain: str, method: str, keys: list[str],\n"
          "              labels: list[str], sequence: str, index: ndarray uint8\n"
          "              (n_frames, n_residues), pictures: bool = True,\n"
          "              frames: bool = False) -> tuple[str, str, str]\n\n"
          "The counts rows of one chain and method (as mirvox-batch --counts writes them), the\n"
          "block map SVG and the logo SVG (empty without pictures); one model per frame,\n"
          "255 = no block. frames: the pictures say frames, not models.");
}
