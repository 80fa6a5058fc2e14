// SPDX-License-Identifier: MIT
#include "report/report_page.h"

#include <vector>

#include "report/report_assets.h"
#include "report/report_json.h"
#include "text/markup_text.h"
#include "text/text_pieces.h"

namespace {

// The pages' shell: the JSON, the viewer and the page script by relative paths.
constexpr char page_head[] =
    "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
    "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>";
// The stylesheet tag here matches style_link character for character; standalone_page_html relies
// on that to find it and replace it.
constexpr char page_style[] =
    "</title>\n<link rel=\"stylesheet\" href=\"assets/mirvox-report.css\">\n</head>\n<body>\n"
    "<noscript>This report is drawn by JavaScript: allow scripts for this file.</noscript>\n";
constexpr char style_link[] = "<link rel=\"stylesheet\" href=\"assets/mirvox-report.css\">";
constexpr char style_name[] = "mirvox-report.css";
constexpr char viewer_name[] = "3Dmol-min.js";
constexpr char script_name[] = "mirvox-report.js";
// Has the same form as the tag standalone_page_html searches for, so the viewer can be inlined.
constexpr char viewer_script[] = "<script src=\"assets/3Dmol-min.js\"></script>\n";
// In place of the viewer in a build without it; the page script says so in the view's box too.
constexpr char no_viewer_start[] = "<p class=\"mv-muted\" id=\"mirvox-no-viewer\">";
constexpr char no_viewer_end[] = "</p>\n";
// Likewise matches the script tag that standalone_page_html replaces.
constexpr char page_script[] =
    "<script src=\"assets/mirvox-report.js\"></script>\n</body>\n</html>\n";

// A JSON element the page script reads by its id; json is script-safe (json_string's).
void append_json_element(std::string& page, const char* id, const std::string& json) {
    page += "<script type=\"application/json\" id=\"";
    page += id;
    page += "\">";
    // The JSON is not escaped here; the caller must pass script-safe JSON.
    page += json;
    page += "</script>\n";
}

// text with every occurrence of from replaced by to.
std::string replaced(const std::string& text, const std::string& from, const std::string& to) {
    std::string out;
    std::size_t at = 0;
    for (std::size_t found = text.find(from); found != std::string::npos;
         found = text.find(from, at)) {
        out.append(text, at, found - at);
        out += to;
        at = found + from.size();
    }
    out.append(text, at, std::string::npos);
    return out;
}

// A script element holding text: "</" inside it would end the element, "<\/" means the same
// to JavaScript.
std::string inline_script(const std::string& text) {
    // Only "</" is rewritten, which is enough to keep the asset's text from closing the element
    // early.
    return "<script>" + replaced(text, "</", "<\\/") + "</script>";
}

}  // namespace

const char msg_report_no_viewer_page[] =
    "This report has no 3D view: the program that wrote it was built without its viewer library "
    "(npm was missing).";

std::string report_page_head(const std::string& title) {
    // The title is escaped as HTML text, since file and chain names go into it.
    return page_head + html_text(title) + page_style;
}

std::string report_page_foot(bool viewer) {
    std::string foot;
    // Pages without a 3D view get just the page script. Pages with one get either the viewer's tag
    // or, in a build without the viewer, the notice.
    if (viewer) {
        foot = report_has_viewer()
                   ? std::string(viewer_script)
                   : no_viewer_start + std::string(msg_report_no_viewer_page) + no_viewer_end;
    }
    return foot + page_script;
}

std::string chain_page_body(const Report_chain& chain, const std::string& index_link) {
    const std::string title = base_name(chain.file) + " chain " + chain.chain;
    const std::string data = chain_data_json(chain);
    std::string page = report_page_head(title);
    // The extra 1024 bytes are room for the page JSON appended next.
    page.reserve(page.size() + data.size() + 1024);
    append_json_element(page, "mirvox-data", data);
    append_json_element(page, "mirvox-page", chain_page_json(chain, title, index_link));
    return page;
}

// The end is kept apart from the body because only it needs the stem, which Report_writer gives
// out when it writes the page; the body can therefore be made earlier.
std::string chain_page_end(const std::string& stem) {
    std::string end;
    append_json_element(end, "mirvox-stem", json_string(stem));
    return end + report_page_foot(true);
}

std::string chain_page_html(const Report_chain& chain, const std::string& stem,
                            const std::string& index_link) {
    return chain_page_body(chain, index_link) + chain_page_end(stem);
}

std::string index_page_html(const std::string& title, const std::string& index_json) {
    // The index has no 3D view, so its foot carries the page script only.
    return json_page_html(title, "mirvox-index", index_json, false);
}

std::string json_page_html(const std::string& title, const char* id, const std::string& json,
                           bool viewer) {
    std::string page = report_page_head(title);
    page.reserve(page.size() + json.size() + 256);
    append_json_element(page, id, json);
    return page + report_page_foot(viewer);
}

std::string standalone_page_html(const std::string& page) {
    std::string out = page;
    const std::vector<Report_asset> assets = report_assets();
    for (const Report_asset& asset : assets) {
        // Only the stylesheet is inlined in this pass; its link lies inside the head that
        // page_style wrote.
        if (asset.name == std::string(style_name)) {
            out = replaced(out, style_link, "<style>" + asset.text + "</style>");
        }
    }
    // A build without the viewer has neither the viewer's tag nor the asset, so only the page
    // script is inlined.
    for (const char* name : {viewer_name, script_name}) {
        for (const Report_asset& asset : assets) {
            if (asset.name == std::string(name)) {
                out = replaced(out, "<script src=\"assets/" + std::string(name) + "\"></script>",
                               inline_script(asset.text));
            }
        }
    }
    return out;
}
