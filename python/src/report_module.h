// SPDX-License-Identifier: MIT
// The HTML report writer of mirvox-batch in the extension mirvox._core, so that the Python
// package writes the same pages (mirvox-traj --report, notebooks) from the same code.
#pragma once

#include <pybind11/pybind11.h>

// Adds ReportWriter, report_chain_page, report_assets, report_has_viewer and backbone_json to
// the module.
void add_report_bindings(pybind11::module_& m);
