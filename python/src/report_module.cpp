// SPDX-License-Identifier: MIT
#include "python/src/report_module.h"

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <cmath>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "batch/Report_writer.h"

namespace py = pybind11;

namespace {

// Error text raised by make_chain when a residue tuple does not hold exactly eight items.
constexpr char msg_residue_fields[] =
    "a residue is (label, aa, rmsd_block, rmsd, rmsda_block, rmsda, rmsd_neq, rmsda_neq)";
constexpr char msg_letter[] = "aa and blocks are one letter each";
constexpr char msg_backbone_shape[] = "backbone must be shaped (n_residues, 3, 3)";

// (label, aa, rmsd_block, rmsd, rmsda_block, rmsda, rmsd_neq, rmsda_neq); numbers as the
// JSON text to write, None for null.
using Residue_fields = std::tuple<std::string, std::string, std::string, py::object, std::string,
                                  py::object, py::object, py::object>;

// Turns one residue number into the text the page writes: None becomes null, and anything else is
// written as Python's str() renders it. For example, 0.5 gives "0.5", and a string passed in is
// kept unchanged.
std::string number_text(const py::object& value) {
    return value.is_none() ? std::string("null") : py::cast<std::string>(py::str(value));
}

// Accepts exactly one byte, so an empty string raises ValueError and so does a longer one.
// pybind11 casts str to UTF-8, so a non-ASCII letter such as 'Å' becomes two bytes and is refused
// as well.
char letter(const std::string& text) {
    if (text.size() != 1) {
        throw py::value_error(msg_letter);
    }
    return text[0];
}

// Builds the Report_chain that both add_chain and report_chain_page hand on. The scalar arguments
// are copied as given, each residue tuple is checked and converted field by field, and the
// structure and picture pairs are copied in their given order. A bad residue raises before any
// page is built.
Report_chain make_chain(const std::string& file, const std::string& chain, int model,
                        int model_count, bool ensemble, bool trajectory,
                        const std::vector<py::tuple>& residues,
                        const std::vector<std::pair<std::string, std::string>>& structures,
                        const std::vector<std::pair<std::string, std::string>>& pictures) {
    Report_chain page;
    page.file = file;
    page.chain = chain;
    page.model = model;
    page.model_count = model_count;
    page.ensemble = ensemble;
    page.trajectory = trajectory;
    for (const py::tuple& entry : residues) {
        // The length is checked before the cast, so a wrong count reports the expected field list
        // rather than a bare cast failure.
        if (entry.size() != 8) {
            throw py::value_error(msg_residue_fields);
        }
        // A field of the wrong type makes this cast fail. The four numbers stay py::object, so
        // both None and any numeric value get through here.
        const Residue_fields fields = py::cast<Residue_fields>(entry);
        Report_residue r;
        r.label = std::get<0>(fields);
        // aa and both block letters must each be a single character (see letter).
        r.aa = letter(std::get<1>(fields));
        r.rmsd_block = letter(std::get<2>(fields));
        r.rmsd = number_text(std::get<3>(fields));
        r.rmsda_block = letter(std::get<4>(fields));
        r.rmsda = number_text(std::get<5>(fields));
        r.rmsd_neq = number_text(std::get<6>(fields));
        r.rmsda_neq = number_text(std::get<7>(fields));
        page.residues.push_back(std::move(r));
    }
    for (const auto& structure : structures) {
        page.structures.push_back({structure.first, structure.second});
    }
    for (const auto& picture : pictures) {
        page.pictures.push_back({picture.first, picture.second});
    }
    return page;
}

// Copies an (n, 3, 3) array into a flat vector of 9n doubles in row-major order, with atom a and
// axis k of residue r at 9r + 3a + k. It also marks which residues are complete, then lets
// backbone_json format the result. For example, residue 1, atom 1, axis 1 lands at 9 + 3 + 1 = 13.
std::string backbone_text(const py::array_t<double>& backbone) {
    // A wrong rank or a wrong inner shape raises ValueError. n = 0 passes and yields empty
    // vectors.
    if (backbone.ndim() != 3 || backbone.shape(1) != 3 || backbone.shape(2) != 3) {
        throw py::value_error(msg_backbone_shape);
    }
    const std::size_t n = static_cast<std::size_t>(backbone.shape(0));
    // unchecked reads through the array's strides without bounds checks; the shape test above
    // keeps every index in range.
    const auto view = backbone.unchecked<3>();
    std::vector<double> coordinates(9 * n);
    // Each residue starts as present, and a single NaN or infinity among its nine values clears
    // the flag. The residue's values are still copied, so the positions of later residues do not
    // shift.
    std::vector<bool> has_coord(n, true);
    for (std::size_t r = 0; r < n; ++r) {
        for (py::ssize_t a = 0; a < 3; ++a) {
            for (py::ssize_t k = 0; k < 3; ++k) {
                const double value = view(static_cast<py::ssize_t>(r), a, k);
                coordinates[9 * r + static_cast<std::size_t>(3 * a + k)] = value;
                if (!std::isfinite(value)) {
                    has_coord[r] = false;
                }
            }
        }
    }
    return backbone_json(coordinates, has_coord);
}

}  // namespace

// Registers ReportWriter and three module functions (report_chain_page, report_assets,
// backbone_json) on m.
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
               int model_count, bool ensemble, bool trajectory,
               const std::vector<py::tuple>& residues,
               const std::vector<std::pair<std::string, std::string>>& structures,
               const std::vector<std::pair<std::string, std::string>>& pictures,
               const std::string& message, const std::string& dynamics) {
                // The message goes to the writer rather than into the page, and dynamics is set
                // afterwards because make_chain takes no dynamics argument.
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
        .def(
            "finish",
            [](Report_writer& writer, long files, long ok, long no_chain, long failed, long chains,
               long skipped) {
                // The six Python integers are copied field by field into Report_counts. finish's
                // bool comes back to Python as True or False.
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
    // The page is built with an empty picture list, and empty strings are passed as
    // chain_page_html's two further arguments. The HTML therefore comes from the residues and
    // structures alone.
    m.def(
        "report_chain_page",
        [](const std::string& file, const std::string& chain, int model, int model_count,
           bool ensemble, bool trajectory, const std::vector<py::tuple>& residues,
           const std::vector<std::pair<std::string, std::string>>& structures) {
            return chain_page_html(make_chain(file, chain, model, model_count, ensemble, trajectory,
                                              residues, structures, {}),
                                   std::string(), std::string());
        },
        py::arg("file"), py::arg("chain"), py::arg("model"), py::arg("model_count"),
        py::arg("ensemble"), py::arg("trajectory"), py::arg("residues"), py::arg("structures"),
        "report_chain_page(file, chain, model, model_count, ensemble, trajectory, residues,\n"
        "                  structures) -> str\n\n"
        "The HTML of a chain page without a link to an index. residues: tuples (label, aa,\n"
        "rmsd_block, rmsd, rmsda_block, rmsda, rmsd_neq, rmsda_neq), numbers as the text to\n"
        "write or None (the Neq ones are written when ensemble is true); structures: (name,\n"
        "backbone_json text) pairs.");
    m.def(
        "report_assets",
        [] {
            // Each asset's name maps to its text as bytes, so nothing is decoded. If two assets
            // share a name, the later one replaces the earlier in the dict.
            py::dict assets;
            for (const Report_asset& asset : report_assets()) {
                assets[py::str(asset.name)] = py::bytes(asset.text);
            }
            return assets;
        },
        "report_assets() -> dict[str, bytes]\n\nThe files of a report's assets folder.");
    // array_t<double> converts an integer or float32 array to float64 before backbone_text checks
    // its shape.
    m.def("backbone_json", &backbone_text, py::arg("backbone"),
          "backbone_json(backbone: ndarray (n, 3, 3)) -> str\n\n"
          "A backbone (atoms N, CA, C) for the report's 3D view: a JSON array with per residue\n"
          "its 1-based place and its nine coordinates (Å, 0.01); a residue with a non-finite\n"
          "coordinate is left out.");
}
