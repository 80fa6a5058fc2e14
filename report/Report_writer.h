// SPDX-License-Identifier: MIT
// The HTML report folder: DIR/index.html (the run at a glance), one page per chain with its
// data as JSON, the pictures of ensembles, and DIR/assets (the viewer library, its licence,
// the pages' script and style). The pages are drawn by assets/mirvox-report.js from the JSON
// embedded in them, so they open from disk without any network. The pages' JSON is made by
// report_json.h, their HTML shell by report_page.h, the assets come from report_assets.h.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "report/Report_chain.h"

// The run's counts for the index.
struct Report_counts {
    long files = 0;
    long ok = 0;
    long no_chain = 0;
    long failed = 0;
    long chains = 0;
    long skipped = 0;
};

// The index's file name in the report folder.
extern const char report_index_name[];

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
    // Adds an index row linking a page of the folder written before, by this writer or by
    // another one (a run that writes its pages in parts and its index at the end); length is
    // the chain's residues (0: none shown).
    void add_linked_row(const std::string& file, const std::string& chain, int models, long length,
                        const std::string& status, const std::string& message,
                        const std::string& page);
    // Writes index.html (the date is taken now, or from SOURCE_DATE_EPOCH when it is set to
    // seconds since 1970, for reports that must come out the same byte for byte); returns
    // get_failed().empty().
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
