// SPDX-License-Identifier: MIT
// The report writer in mirvox._core: the same pages as mirvox-batch --report.
#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "python/src/bindings.h"
#include "report/Report_writer.h"
#include "report/report_assets.h"
#include "report/report_json.h"
#include "report/report_page.h"
#include "text/markup_text.h"
#include "text/text_pieces.h"

namespace py = pybind11;

namespace {

// Each message is a Python format string: fail fills its {} fields in order through str.format,
// and {!r} shows the offending value's repr, so a bad aa at index 4 reads "residue 4: aa must be
// one character".
constexpr char msg_residue_fields[] =
    "residue {}: not a tuple (label, aa, rmsd_block, rmsd, rmsda_block, rmsda, rmsd_neq, "
    "rmsda_neq)";
constexpr char msg_text[] = "residue {}: {} must be a str";
constexpr char msg_aa[] = "residue {}: aa must be one character";
constexpr char msg_block[] = "residue {}: {} must be one of the letters A-P or Z, not {!r}";
constexpr char msg_number[] =
    "residue {}: {} must be a number, a JSON number's text or None, not {!r}";
constexpr char msg_structure_atoms[] =
    "structure {!r}: atoms must be the text of backbone_json (a JSON array of numbers, ten "
    "per residue)";
constexpr char msg_picture_name[] =
    "picture {!r}: the name must start with '.' and hold only letters, digits, '.', '-' and "
    "'_'";
constexpr char msg_backbone_shape[] = "backbone must be shaped (n_residues, 3, 3)";

// The tables' decimals: RMSD 3 (Å), RMSDA 2 (degrees), Neq 3.
constexpr int rmsd_decimals = 3;
// Like rmsd_decimals, these reach json_number only through number_field, and only for float
// values; a text that is already a JSON number keeps its own digits.
constexpr int rmsda_decimals = 2;
constexpr int neq_decimals = 3;

// Formats message with str.format and raises the result as a ValueError, which pybind11 turns into
// Python's ValueError; str.format ignores arguments beyond the placeholders, so the None defaults
// are harmless for one-field messages, and [[noreturn]] lets callers end without a return.
[[noreturn]] void fail(const char* message, const py::object& a, const py::object& b = py::none(),
                       const py::object& c = py::none()) {
    throw py::value_error(py::str(message).attr("format")(a, b, c).cast<std::string>());
}

// Only a Python str passes, so bytes or None are refused rather than converted; k is the residue's
// index in the caller's iterable, used only in the message.
std::string text_field(const py::handle& value, std::size_t k, const char* name) {
    if (!py::isinstance<py::str>(value)) {
        fail(msg_text, py::int_(k), py::str(name));
    }
    return value.cast<std::string>();
}

// A block letter as the page's JSON holds it: A..P, or Z for none.
char block_field(const py::handle& value, std::size_t k, const char* name) {
    // Lowercase letters, 'Q'..'Y', two-letter texts and non-str values all fall through to fail,
    // e.g. 'a' or 'AZ'.
    if (py::isinstance<py::str>(value)) {
        const std::string text = value.cast<std::string>();
        if (text.size() == 1 && ((text[0] >= 'A' && text[0] <= 'P') || text[0] == 'Z')) {
            return text[0];
        }
    }
    fail(msg_block, py::int_(k), py::str(name), py::reinterpret_borrow<py::object>(value));
}

// A number as the JSON text written: None and non-finite values null, a number with the
// table's decimals, a text that is a JSON number as it is (so the caller's digits stay).
std::string number_field(const py::handle& value, std::size_t k, const char* name, int decimals) {
    // None becomes JSON null whatever the field, so a missing value needs no decimals.
    if (value.is_none()) {
        return "null";
    }
    // A str that is not a JSON number, such as "1.5e" or "nan", falls through to fail rather than
    // being parsed as a float.
    if (py::isinstance<py::str>(value)) {
        const std::string text = value.cast<std::string>();
        if (is_json_number(text)) {
            return text;
        }
    } else if (!PyBool_Check(value.ptr()) && !py::isinstance<py::bytes>(value)) {
        // PyFloat_AsDouble accepts floats and anything with __float__ or __index__, such as ints
        // or NumPy scalars; it signals failure as -1.0 plus a pending error, so a real -1.0 is
        // told apart by PyErr_Occurred.
        const double number = PyFloat_AsDouble(value.ptr());
        if (!(number == -1.0 && PyErr_Occurred())) {
            return json_number(true, number, decimals);
        }
        // The pending conversion error is cleared so that it does not remain set behind the
        // ValueError raised next.
        PyErr_Clear();
    }
    fail(msg_number, py::int_(k), py::str(name), py::reinterpret_borrow<py::object>(value));
}

// Accepts a tuple or a list of exactly eight items in the order of msg_residue_fields; any other
// length or type, including a dict, fails with that message and the entry's index.
Report_residue residue_fields(const py::handle& entry, std::size_t k) {
    if (!(py::isinstance<py::tuple>(entry) || py::isinstance<py::list>(entry)) ||
        py::len(entry) != 8) {
        fail(msg_residue_fields, py::int_(k));
    }
    // The check above makes entry a tuple or list, so it is viewed as a sequence for indexing by
    // position.
    const py::sequence fields = py::reinterpret_borrow<py::sequence>(entry);
    Report_residue r;
    r.label = text_field(fields[0], k, "label");
    const std::string aa = text_field(fields[1], k, "aa");
    // The test counts UTF-8 bytes, so a non-ASCII character such as 'Å' (two bytes) is refused as
    // well as empty or longer texts.
    if (aa.size() != 1) {
        fail(msg_aa, py::int_(k));
    }
    r.aa = aa[0];
    r.rmsd_block = block_field(fields[2], k, "rmsd_block");
    r.rmsd = number_field(fields[3], k, "rmsd", rmsd_decimals);
    r.rmsda_block = block_field(fields[4], k, "rmsda_block");
    r.rmsda = number_field(fields[5], k, "rmsda", rmsda_decimals);
    r.rmsd_neq = number_field(fields[6], k, "rmsd_neq", neq_decimals);
    r.rmsda_neq = number_field(fields[7], k, "rmsda_neq", neq_decimals);
    return r;
}

// Whether atoms is a JSON array of numbers, a multiple of ten of them (place and nine
// coordinates per residue), as backbone_json writes it; blanks between items allowed.
bool is_backbone_json(const std::string& atoms) {
    const auto blank = [](char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; };
    // An empty or all-blank text gives npos for first and fails at once; once first is found, last
    // exists too.
    const std::size_t first = atoms.find_first_not_of(" \n\t\r");
    const std::size_t last = atoms.find_last_not_of(" \n\t\r");
    if (first == std::string::npos || atoms[first] != '[' || atoms[last] != ']') {
        return false;
    }
    // Walks the items between the brackets: each runs from i to the next comma, or to the closing
    // bracket for the last one, with blanks trimmed on both sides; "[]" or "[ ]" skips the loop
    // and passes as zero residues.
    std::size_t count = 0;
    std::size_t i = first + 1;
    while (i < last && blank(atoms[i])) {
        ++i;
    }
    while (i < last) {
        // With no further comma, find gives npos and min clamps the item's end to the closing
        // bracket.
        const std::size_t end = std::min(atoms.find(',', i), last);
        std::size_t stop = end;
        while (stop > i && blank(atoms[stop - 1])) {
            --stop;
        }
        if (!is_json_number(atoms.substr(i, stop - i))) {
            return false;
        }
        ++count;
        // After the final item end equals last, so the loop stops there instead of looking for
        // another one.
        i = end + 1;
        if (end == last) {
            break;
        }
        while (i < last && blank(atoms[i])) {
            ++i;
        }
        // Reached when a comma is followed only by blanks and the bracket, as in "[1, ]".
        if (i >= last) {
            return false;  // a trailing comma
        }
    }
    // Ten numbers make one residue and twenty make two; nine or eleven are refused even when each
    // is a valid number.
    return count % 10 == 0;
}

// Builds the page data for both add_chain and report_chain_page; every check runs before anything
// is written, and the first bad residue, structure or picture raises ValueError, so no partial
// page is returned.
Report_chain make_chain(const std::string& file, const std::string& chain, int model,
                        int model_count, bool ensemble, bool trajectory,
                        const py::iterable& residues,
                        const std::vector<std::pair<std::string, std::string>>& structures,
                        const std::vector<std::pair<std::string, std::string>>& pictures) {
    Report_chain page;
    page.file = file;
    page.chain = chain;
    page.model = model;
    page.model_count = model_count;
    page.ensemble = ensemble;
    page.trajectory = trajectory;
    std::size_t k = 0;
    // residues is iterated once, so a generator works; k counts entries from zero for the
    // messages.
    for (const py::handle entry : residues) {
        page.residues.push_back(residue_fields(entry, k++));
    }
    for (const auto& structure : structures) {
        if (!is_backbone_json(structure.second)) {
            fail(msg_structure_atoms, py::str(structure.first));
        }
        page.structures.push_back({structure.first, structure.second});
    }
    for (const auto& picture : pictures) {
        const std::string& name = picture.first;
        // A picture name must be at least two characters, start with '.', and come back unchanged
        // from file_name_part; '.' alone fails the length test.
        if (name.size() < 2 || name[0] != '.' || file_name_part(name) != name) {
            fail(msg_picture_name, py::str(name));
        }
        page.pictures.push_back({picture.first, picture.second});
    }
    return page;
}

// Any n, including zero, passes the shape test; pybind11 converts an array of another dtype to
// double on the way in, and unchecked<3> then reads it without per-element bounds checks.
std::string backbone_text(const py::array_t<double>& backbone) {
    if (backbone.ndim() != 3 || backbone.shape(1) != 3 || backbone.shape(2) != 3) {
        throw py::value_error(msg_backbone_shape);
    }
    const std::size_t n = static_cast<std::size_t>(backbone.shape(0));
    const auto view = backbone.unchecked<3>();
    // Residue r's atom a, coordinate k lands at 9r + 3a + k: residue 2's CA x is at 18 + 3 + 0 =
    // 21.
    std::vector<double> coordinates(9 * n);
    std::vector<bool> has_coord(n, true);
    for (std::size_t r = 0; r < n; ++r) {
        for (py::ssize_t a = 0; a < 3; ++a) {
            for (py::ssize_t k = 0; k < 3; ++k) {
                const double value = view(static_cast<py::ssize_t>(r), a, k);
                coordinates[9 * r + static_cast<std::size_t>(3 * a + k)] = value;
                // One NaN or infinity among a residue's nine values marks the whole residue as
                // absent; its values are still stored, so the indices of later residues stay in
                // step.
                if (!std::isfinite(value)) {
                    has_coord[r] = false;
                }
            }
        }
    }
    return backbone_json(coordinates, has_coord);
}

}  // namespace

void add_report_bindings(py::module_& m) {
    py::class_<Report_writer>(m, "ReportWriter",
                              "ReportWriter(folder: str, title: str, command: str)\n\n"
                              "Writes an HTML report folder as mirvox-batch --report does.")
        .def(py::init<const std::string&, const std::string&, const std::string&>(),
             py::arg("folder"), py::arg("title"), py::arg("command"))
        .def("open", &Report_writer::open,
             "open() -> bool\n\nCreates the folder and its assets; False when it cannot.")
        .def(
            "add_chain",
            [](Report_writer& writer, const std::string& file, const std::string& chain, int model,
               int model_count, bool ensemble, bool trajectory, const py::iterable& residues,
               const std::vector<std::pair<std::string, std::string>>& structures,
               const std::vector<std::pair<std::string, std::string>>& pictures,
               const std::string& message, const std::string& dynamics) {
                // make_chain raises before the writer is touched, so a bad residue leaves the
                // report unchanged; dynamics is set afterwards because make_chain does not take
                // it.
                Report_chain page = make_chain(file, chain, model, model_count, ensemble,
                                               trajectory, residues, structures, pictures);
                page.dynamics = dynamics;
                writer.add_chain(page, message);
            },
            py::arg("file"), py::arg("chain"), py::arg("model"), py::arg("model_count"),
            py::arg("ensemble"), py::arg("trajectory"), py::arg("residues"), py::arg("structures"),
            py::arg("pictures"), py::arg("message") = "", py::arg("dynamics") = "",
            "add_chain(file, chain, model, model_count, ensemble, trajectory, residues,\n"
            "          structures, pictures, message='', dynamics='')\n\n"
            "Writes one chain page (see report_chain_page) and its pictures (name after the\n"
            "page's stem, e.g. '.RMSD.map.svg'; SVG text) and adds its index row. dynamics:\n"
            "the JSON of the blocks over time that the page draws as a heatmap, '' for none.")
        .def("add_row", &Report_writer::add_row, py::arg("file"), py::arg("chain"),
             py::arg("models"), py::arg("status"), py::arg("message"),
             "add_row(file, chain, models, status, message)\n\nAn index row without a page.")
        .def("add_linked_row", &Report_writer::add_linked_row, py::arg("file"), py::arg("chain"),
             py::arg("models"), py::arg("length"), py::arg("status"), py::arg("message"),
             py::arg("page"),
             "add_linked_row(file, chain, models, length, status, message, page)\n\n"
             "An index row linking page, a file of the folder written before (by this writer or\n"
             "another one of the same folder).")
        .def(
            "finish",
            [](Report_writer& writer, long files, long ok, long no_chain, long failed, long chains,
               long skipped) {
                // Python ints arrive as longs and are copied field by field into the counts the
                // writer totals for index.html.
                Report_counts counts;
                counts.files = files;
                counts.ok = ok;
                counts.no_chain = no_chain;
                counts.failed = failed;
                counts.chains = chains;
                counts.skipped = skipped;
                return writer.finish(counts);
            },
            py::arg("files"), py::arg("ok"), py::arg("no_chain"), py::arg("failed"),
            py::arg("chains"), py::arg("skipped"),
            "finish(files, ok, no_chain, failed, chains, skipped) -> bool\n\n"
            "Writes index.html; False when any file of the report was not written.")
        .def_property_readonly("failed", &Report_writer::get_failed,
                               "The first path not written, or ''.");
    m.def(
        "report_chain_page",
        [](const std::string& file, const std::string& chain, int model, int model_count,
           bool ensemble, bool trajectory, const py::iterable& residues,
           const std::vector<std::pair<std::string, std::string>>& structures) {
            // No pictures are passed, and the two empty strings go to chain_page_html's last two
            // parameters.
            return chain_page_html(make_chain(file, chain, model, model_count, ensemble, trajectory,
                                              residues, structures, {}),
                                   std::string(), std::string());
        },
        py::arg("file"), py::arg("chain"), py::arg("model"), py::arg("model_count"),
        py::arg("ensemble"), py::arg("trajectory"), py::arg("residues"), py::arg("structures"),
        "report_chain_page(file, chain, model, model_count, ensemble, trajectory, residues,\n"
        "                  structures) -> str\n\n"
        "The HTML of a chain page without a link to an index. residues: tuples (label, aa,\n"
        "rmsd_block, rmsd, rmsda_block, rmsda, rmsd_neq, rmsda_neq): blocks 'A'-'P' or 'Z'\n"
        "(none); numbers a float (written with the tables' decimals, RMSD 3, RMSDA 2, Neq 3;\n"
        "NaN and infinities as null), the text of a JSON number (written as it is) or None\n"
        "(the Neq ones are written when ensemble is true); structures: (name, backbone_json\n"
        "text) pairs. ValueError for anything else.");
    m.def(
        "report_assets",
        [] {
            // Each asset becomes a name-to-bytes entry; should two assets share a name, the later
            // one replaces the earlier in the dict.
            py::dict assets;
            for (const Report_asset& asset : report_assets()) {
                assets[py::str(asset.name)] = py::bytes(asset.text);
            }
            return assets;
        },
        "report_assets() -> dict[str, bytes]\n\nThe files of a report's assets folder.");
    m.def("report_has_viewer", &report_has_viewer,
          "report_has_viewer() -> bool\n\nWhether this build has the report's viewer library "
          "(built with npm):\nwithout it report_assets() has no '3Dmol-min.js' and the pages "
          "no 3D view.");
    m.def("report_page_head", &report_page_head, py::arg("title"),
          "report_page_head(title: str) -> str\n\n"
          "The head of a report page titled title (escaped), loading the report's style, up to\n"
          "and with the opening of its body: the batch's and trajectory pages' own.");
    m.def("report_page_foot", &report_page_foot, py::arg("viewer"),
          "report_page_foot(viewer: bool) -> str\n\n"
          "The foot of a report page: with viewer the viewer library (in a build without it a\n"
          "note that the page has no 3D view), then the report's script and the page's end.");
    m.def("report_standalone_page", &standalone_page_html, py::arg("page"),
          "report_standalone_page(page: str) -> str\n\n"
          "A report page with the report's style, viewer and script inline instead of loaded\n"
          "from assets/, so that it shows without its folder.");
    // The two messages are exposed as module attributes, so Python code can show the same texts as
    // the batch.
    m.attr("msg_report_no_viewer") = py::str(msg_report_no_viewer);
    m.attr("msg_report_no_viewer_page") = py::str(msg_report_no_viewer_page);
    // Registered under the name backbone_json but bound to backbone_text, which checks the shape
    // and flags non-finite residues before calling the C++ backbone_json.
    m.def("backbone_json", &backbone_text, py::arg("backbone"),
          "backbone_json(backbone: ndarray (n, 3, 3)) -> str\n\n"
          "A backbone (atoms N, CA, C) for the report's 3D view: a JSON array with per residue\n"
          "its 1-based place and its nine coordinates (Å, 0.01); a residue with a non-finite\n"
          "coordinate is left out.");
}
