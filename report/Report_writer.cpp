// SPDX-License-Identifier: MIT
#include "report/Report_writer.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <ctime>
#include <fstream>

#include "text/markup_text.h"
#include "text/text_pieces.h"

namespace {

constexpr const char* index_name = report_index_name;
constexpr char assets_dir[] = "assets";
constexpr char status_ok[] = "ok";

// The pages' shell: the JSON, the viewer and the page script by relative paths.
constexpr char page_head[] =
    "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
    "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>";
constexpr char page_style[] =
    "</title>\n<link rel=\"stylesheet\" href=\"assets/mirvox-report.css\">\n</head>\n<body>\n"
    "<noscript>This report is drawn by JavaScript: allow scripts for this file.</noscript>\n";
constexpr char viewer_script[] = "<script src=\"assets/3Dmol-min.js\"></script>\n";
// In place of the viewer in a build without it; the page script says so in the view's box too.
constexpr char no_viewer_start[] = "<p class=\"mv-muted\" id=\"mirvox-no-viewer\">";
constexpr char no_viewer_end[] = "</p>\n";
constexpr char page_script[] =
    "<script src=\"assets/mirvox-report.js\"></script>\n</body>\n</html>\n";

// Appends a coordinate rounded to 0.01 Å, without trailing zeros. The view needs no more
// than that, and whole hundredths are written faster than a general conversion.
void append_coordinate(std::string& out, double value) {
    if (!std::isfinite(value) || std::fabs(value) >= 1e12) {
        out += '0';
        return;
    }
    const long long hundredths = std::llround(value * 100.0);
    const unsigned long long magnitude =
        static_cast<unsigned long long>(hundredths < 0 ? -hundredths : hundredths);
    if (hundredths < 0) {
        out += '-';
    }
    out += std::to_string(magnitude / 100);
    const unsigned fraction = static_cast<unsigned>(magnitude % 100);
    if (fraction != 0) {
        out += '.';
        out += static_cast<char>('0' + fraction / 10);
        if (fraction % 10 != 0) {
            out += static_cast<char>('0' + fraction % 10);
        }
    }
}

std::string utc_date() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    gmtime_r(&now, &parts);
    char text[64];
    const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &parts);
    return std::string(text, length);
}

std::string base_name(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool make_directory(const std::string& path) {
    if (mkdir(path.c_str(), 0777) == 0) {
        return true;
    }
    struct stat info {};
    return errno == EEXIST && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The page up to its scripts: head, title, style and the JSON elements.
std::string page_start(const std::string& title, const std::string& json_elements) {
    std::string page;
    page.reserve(json_elements.size() + 1024);
    page += page_head;
    page += html_text(title);
    page += page_style;
    page += json_elements;
    return page;
}

// Share of the residues with a block (RMSD) that have the given ones, in percent, 1 decimal.
std::string share_json(const Report_chain& chain, const std::string& blocks, bool others) {
    long with_block = 0;
    long counted = 0;
    for (const Report_residue& r : chain.residues) {
        if (r.rmsd_block == 'Z') {
            continue;
        }
        ++with_block;
        const bool listed = blocks.find(r.rmsd_block) != std::string::npos;
        counted += listed != others ? 1 : 0;
    }
    return with_block == 0
               ? "null"
               : json_number(true,
                             100.0 * static_cast<double>(counted) / static_cast<double>(with_block),
                             1);
}

std::string row_json(const std::string& file, const std::string& chain, int models, long length,
                     const std::string& status, const std::string& message,
                     const std::string& shares, const std::string& page) {
    return "{\"file\":" + json_string(file) + ",\"chain\":" + json_string(chain) +
           ",\"models\":" + (models > 0 ? std::to_string(models) : "null") +
           ",\"length\":" + (length > 0 ? std::to_string(length) : "null") +
           ",\"status\":" + json_string(status) + ",\"message\":" + json_string(message) + "," +
           shares + ",\"page\":" + (page.empty() ? "null" : json_string(page)) + "}";
}

}  // namespace

const char report_index_name[] = "index.html";
const char msg_report_no_viewer_page[] =
    "This report has no 3D view: the program that wrote it was built without its viewer library "
    "(npm was missing).";
const char msg_report_no_viewer[] =
    "the report has no 3D view: this program was built without its viewer library (npm was "
    "missing)";

std::string chain_data_json(const Report_chain& chain) {
    std::string out;
    out.reserve(128 + chain.residues.size() * (chain.ensemble ? 128 : 96));
    out += "{\"file\":";
    out += json_string(chain.file);
    out += ",\"model\":";
    out += std::to_string(chain.model);
    out += ",\"chain\":";
    out += json_string(chain.chain);
    out += ",\"residues\":[";
    for (std::size_t i = 0; i < chain.residues.size(); ++i) {
        const Report_residue& r = chain.residues[i];
        out += i == 0 ? "\n{\"label\":" : ",\n{\"label\":";
        out += json_string(r.label);
        out += ",\"aa\":";
        out += json_string(std::string(1, r.aa));
        out += ",\"rmsd_block\":\"";
        out += r.rmsd_block;
        out += "\",\"rmsd\":";
        out += r.rmsd;
        out += ",\"rmsda_block\":\"";
        out += r.rmsda_block;
        out += "\",\"rmsda\":";
        out += r.rmsda;
        if (chain.ensemble) {
            out += ",\"rmsd_neq\":";
            out += r.rmsd_neq;
            out += ",\"rmsda_neq\":";
            out += r.rmsda_neq;
        }
        out += '}';
    }
    out += "]}";
    return out;
}

std::string backbone_json(const std::vector<double>& backbone, const std::vector<bool>& has_coord) {
    std::string out = "[";
    const std::size_t n = std::min(has_coord.size(), backbone.size() / 9);
    out.reserve(2 + 64 * n);
    for (std::size_t r = 0; r < n; ++r) {
        if (!has_coord[r]) {
            continue;
        }
        if (out.size() > 1) {
            out += ',';
        }
        out += std::to_string(r + 1);
        for (std::size_t k = 0; k < 9; ++k) {
            out += ',';
            append_coordinate(out, backbone[9 * r + k]);
        }
    }
    out += ']';
    return out;
}

std::string chain_page_body(const Report_chain& chain, const std::string& index_link) {
    const std::string title = base_name(chain.file) + " chain " + chain.chain;
    std::string page = "{\"title\":" + json_string(title) +
                       ",\"index\":" + (index_link.empty() ? "null" : json_string(index_link)) +
                       ",\"shown\":" + (chain.trajectory ? "\"frame\"" : "\"model\"") +
                       ",\"model_count\":" + std::to_string(chain.model_count) +
                       ",\"models_word\":" + (chain.trajectory ? "\"frames\"" : "\"models\"") +
                       ",\"structure_word\":" + (chain.trajectory ? "\"Structure\"" : "\"Model\"") +
                       ",\"structures\":[";
    for (std::size_t k = 0; k < chain.structures.size(); ++k) {
        page += k == 0 ? "{\"name\":" : ",{\"name\":";
        page += json_string(chain.structures[k].name);
        page += ",\"atoms\":";
        page += chain.structures[k].atoms;
        page += '}';
    }
    page += "],\"pictures\":[";
    for (std::size_t k = 0; k < chain.pictures.size(); ++k) {
        page += k == 0 ? "" : ",";
        page += "{\"name\":" + json_string(chain.pictures[k].name.substr(1)) +
                ",\"file\":" + json_string(chain.pictures[k].name) + "}";
    }
    page += ']';
    if (!chain.dynamics.empty()) {
        page += ",\"dynamics\":" + chain.dynamics;
    }
    page += '}';
    std::string elements = "<script type=\"application/json\" id=\"mirvox-data\">";
    elements += chain_data_json(chain);
    elements += "</script>\n<script type=\"application/json\" id=\"mirvox-page\">";
    elements += page;
    elements += "</script>\n";
    return page_start(title, elements);
}

std::string chain_page_end(const std::string& stem) {
    return "<script type=\"application/json\" id=\"mirvox-stem\">" + json_string(stem) +
           "</script>\n" +
           (report_has_viewer()
                ? std::string(viewer_script)
                : no_viewer_start + std::string(msg_report_no_viewer_page) + no_viewer_end) +
           page_script;
}

std::string chain_page_html(const Report_chain& chain, const std::string& stem,
                            const std::string& index_link) {
    return chain_page_body(chain, index_link) + chain_page_end(stem);
}

Report_writer::Report_writer(const std::string& dir, const std::string& title,
                             const std::string& command)
    : dir_(dir), title_(title), command_(command) {}

bool Report_writer::write_file(const std::string& name, const std::string& text,
                               const std::string& more) {
    const std::string path = dir_ + "/" + name;
    std::ofstream out(path, std::ios::out | std::ios::binary | std::ios::trunc);
    out << text << more;
    out.close();
    if (!out) {
        if (failed_.empty()) {
            failed_ = path;
        }
        return false;
    }
    return true;
}

bool Report_writer::open() {
    if (!make_directory(dir_)) {
        failed_ = dir_;
        return false;
    }
    if (!make_directory(dir_ + "/" + assets_dir)) {
        failed_ = dir_ + "/" + assets_dir;
        return false;
    }
    for (const Report_asset& asset : report_assets()) {
        if (!write_file(std::string(assets_dir) + "/" + asset.name, asset.text)) {
            return false;
        }
    }
    return true;
}

std::string Report_writer::unique_stem(const std::string& file, const std::string& chain) {
    return ::unique_stem(file_name_part(base_name(file)) + "." + file_name_part(chain), stems_);
}

void Report_writer::add_chain(const Report_chain& chain, const std::string& message) {
    const std::string stem = unique_stem(chain.file, chain.chain);
    const std::string page = stem + ".html";
    write_file(page, chain.body.empty() ? chain_page_body(chain, index_name) : chain.body,
               chain_page_end(stem));
    for (const Report_picture& picture : chain.pictures) {
        write_file(stem + picture.name, picture.text);
    }
    const std::string shares = "\"m\":" + share_json(chain, "M", false) +
                               ",\"d\":" + share_json(chain, "D", false) +
                               ",\"other\":" + share_json(chain, "MD", true);
    rows_ += rows_.empty() ? "\n" : ",\n";
    rows_ += row_json(chain.file, chain.chain, chain.model_count,
                      static_cast<long>(chain.residues.size()), status_ok, message, shares, page);
}

void Report_writer::add_row(const std::string& file, const std::string& chain, int models,
                            const std::string& status, const std::string& message) {
    rows_ += rows_.empty() ? "\n" : ",\n";
    rows_ += row_json(file, chain, models, 0, status, message,
                      "\"m\":null,\"d\":null,\"other\":null", std::string());
}

bool Report_writer::finish(const Report_counts& counts) {
    const std::string index =
        "{\"title\":" + json_string(title_) + ",\"command\":" + json_string(command_) +
        ",\"date\":" + json_string(utc_date()) +
        ",\"counts\":{\"files\":" + std::to_string(counts.files) +
        ",\"ok\":" + std::to_string(counts.ok) +
        ",\"no_chain\":" + std::to_string(counts.no_chain) +
        ",\"failed\":" + std::to_string(counts.failed) +
        ",\"chains\":" + std::to_string(counts.chains) +
        ",\"skipped\":" + std::to_string(counts.skipped) + "},\"rows\":[" + rows_ + "]}";
    // the index needs no viewer
    write_file(index_name,
               page_start(title_, "<script type=\"application/json\" id=\"mirvox-index\">" + index +
                                      "</script>\n") +
                   page_script);
    return failed_.empty();
}
