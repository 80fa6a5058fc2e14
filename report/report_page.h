// SPDX-License-Identifier: MIT
// The HTML shell of the report's pages: a head naming the page and loading the report's
// style, the page's own elements (JSON for the page script), and a foot loading the viewer
// and the page script by relative paths (assets/...). The index and chain pages, the
// trajectory pages, the comparison page and the search pages are written in it.
#pragma once

#include <string>

#include "report/Report_chain.h"

// The head of a page titled title (escaped), up to and with the opening of its body.
std::string report_page_head(const std::string& title);
// The foot of a page: with viewer, the viewer library (in a build without it, a note that the
// page has no 3D view instead), then the page script and the end of the page.
std::string report_page_foot(bool viewer);
// A chain page without its end: head, title and the JSON elements. index_link: the index's
// file name, empty for none.
std::string chain_page_body(const Report_chain& chain, const std::string& index_link);
// The end of the chain page named stem.html: its stem (the pictures are named after it) and
// the foot with the viewer.
std::string chain_page_end(const std::string& stem);
// A chain page's complete HTML: body and end.
std::string chain_page_html(const Report_chain& chain, const std::string& stem,
                            const std::string& index_link);
// The index page titled title with the run's JSON (#mirvox-index); it needs no viewer.
std::string index_page_html(const std::string& title, const std::string& index_json);
// A page titled title drawn by the page script from one JSON element (id, json: script-safe,
// as json_string writes strings), with the viewer when viewer is true.
std::string json_page_html(const std::string& title, const char* id, const std::string& json,
                           bool viewer);
// page with the report's style, viewer and script inline instead of loaded from assets/, so that
// it shows without its folder (a notebook's frame, a saved page). In a build without the viewer
// the page keeps its note that it has no 3D view.
std::string standalone_page_html(const std::string& page);
// In place of the 3D view on a page written without the viewer library.
extern const char msg_report_no_viewer_page[];
