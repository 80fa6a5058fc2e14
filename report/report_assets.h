// SPDX-License-Identifier: MIT
// The report's asset files, built into the program: the viewer library and its licence, the
// page script and the style.
#pragma once

#include <string>
#include <vector>

// An asset: its name under DIR/assets and its bytes.
struct Report_asset {
    const char* name;
    std::string text;
};
// Without the viewer library (a build without npm) there are only the page script and style.
std::vector<Report_asset> report_assets();
// Whether this build has the viewer library, so that the chain pages have a 3D view.
bool report_has_viewer();
// Why the pages have no 3D view (without the viewer), on standard error.
extern const char msg_report_no_viewer[];
