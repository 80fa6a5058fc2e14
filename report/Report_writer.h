// SPDX-License-Identifier: MIT
// The HTML report folder: DIR/index.html (the run at a glance), one page per chain with its
// data as JSON, the pictures of ensembles, and DIR/assets (the viewer library, its licence,
// the pages' script and style). The pages are drawn by assets/mirvox-report.js from the JSON
// embedded in them, so they open from disk without any network.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "ensemble/ensemble_outputs.h"

// One residue of a chain page. Numbers are JSON numbers written with the tables' digits
// (RMSD 3 decimals in Å, RMSDA 2 in degrees, Neq 3), or "null" where there is none.
struct Report_residue {
    std::string label;  // residue number with insertion code; empty without coordinates
    char aa = 'X';
    char rmsd_block = 'Z';  // A..P, Z where there is none
    std::string rmsd = "null";
    char rmsda_block = 'Z';
    std::string rmsda = "null";
    std::string rmsd_neq = "null";  // written for ensembles only
    std::string rmsda_neq = "null";
};

// A structure the 3D view can show: its backbone as the JSON array backbone_json gives.
struct Report_structure {
    std::string name;   // as the view's selector shows it
    std::string atoms;  // JSON array
};

// A picture written beside the page; name is the part after the page's stem.
// A picture of a chain page, named ".RMSD.map.svg" and the like.
using Report_picture = Svg_picture;

// Everything one chain page shows.
struct Report_chain {
    std::string file;   // as the FASTA records name it
    std::string chain;  // author chain name
    int model = 1;      // the model (or frame) whose blocks are shown
    int model_count = 1;
    bool ensemble = false;  // the residues carry Neq
    bool trajectory = false;
    std::vector<Report_residue> residues;
    std::vector<Report_structure> structures;
    std::vector<Report_picture> pictures;
    // Blocks over time (Neq per window and change points, per method) as the JSON the page's
    // script draws as a heatmap; empty for none.
    std::string dynamics;
    // The page without its end (chain_page_body), when made beforehand: a worker thread
    // makes it while the writer writes the pages in order.
    std::string body;
};

// The run's counts for the index.
struct Report_counts {
    long files = 0;
    long ok = 0;
    long no_chain = 0;
    long failed = 0;
    long chains = 0;
    long skipped = 0;
};

// The JSON of #mirvox-data: file, model, chain and one entry per residue.
std::string chain_data_json(const Report_chain& chain);
// The backbone of a chain for the 3D view, compact: a JSON array with, per residue that has
// coordinates, its 1-based place in the page's residues, then N, CA and C, each x, y, z in Å
// to 0.01 (backbone: 9 doubles per residue in that order). The page's script makes a
// structure of it, with O placed in the peptide plane; every residue, however many.
std::string backbone_json(const std::vector<double>& backbone, const std::vector<bool>& has_coord);
// A chain page without its end: head, title and the JSON elements. index_link: the index's
// file name, empty for none.
std::string chain_page_body(const Report_chain& chain, const std::string& index_link);
// The end of the chain page named stem.html: its stem (the pictures are named after it) and
// the scripts; without the viewer library, a note that the page has no 3D view instead of it.
std::string chain_page_end(const std::string& stem);
// A chain page's complete HTML: body and end.
std::string chain_page_html(const Report_chain& chain, const std::string& stem,
                            const std::string& index_link);
// The index's file name in the report folder.
extern const char report_index_name[];
// The report's asset files: name under DIR/assets and bytes.
struct Report_asset {
    const char* name;
    std::string text;
};
// Without the viewer library (a build without npm) there are only the page script and style.
std::vector<Report_asset> report_assets();
// Whether this build has the viewer library, so that the chain pages have a 3D view.
bool report_has_viewer();
// Why the pages have no 3D view (without the viewer): on the page and on standard error.
extern const char msg_report_no_viewer_page[];
extern const char msg_report_no_viewer[];

// Writes a report folder page by page. Nothing throws: the first path that cannot be written
// is kept (get_failed).
class Report_writer {
  public:
    // dir: the folder; title: the index's heading; command: the command line shown.
    Report_writer(const std::string& dir, const std::string& title, const std::string& command);
    // Creates the folder and its assets; false when the folder cannot be made or written.
    bool open();
    // Writes the chain's page and pictures and adds its row to the index, with status "ok"
    // and message (the file's remarks).
    void add_chain(const Report_chain& chain, const std::string& message);
    // Adds an index row without a page: a file that failed or has no chain, or a skipped chain.
    void add_row(const std::string& file, const std::string& chain, int models,
                 const std::string& status, const std::string& message);
    // Writes index.html (the date is taken now); returns get_failed().empty().
    bool finish(const Report_counts& counts);
    // The first path not written, or empty.
    const std::string& get_failed() const { return failed_; }

  private:
    std::string unique_stem(const std::string& file, const std::string& chain);
    bool write_file(const std::string& name, const std::string& text,
                    const std::string& more = std::string());

    std::string dir_;
    std::string title_;
    std::string command_;
    std::set<std::string> stems_;
    std::string rows_;  // JSON objects of the index rows, comma-separated
    std::string failed_;
};
