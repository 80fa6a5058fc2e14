// SPDX-License-Identifier: MIT
// One-line progress display on a terminal: items done of the total (files, queries: the unit
// word), items of the rate per second and the time left, redrawn at most a few times a second.
#pragma once

#include <chrono>
#include <ostream>
#include <string>

class Progress_bar {
  public:
    // Draws on out (standard error) only when enabled.
    // unit names what is counted ("files"), rate_unit what the rate counts ("chains").
    Progress_bar(std::ostream& out, bool enabled, std::size_t total_files,
                 std::string unit = "files", std::string rate_unit = "chains");

    // Records the progress; redraws when enough time has passed or when all files are done.
    void update(std::size_t files_done, long chains_done);
    // Clears the line so that other text can be written.
    void clear();
    // Leaves the last state on its own line.
    void finish();

    // The line shown, without the carriage return ("[####....] 12/40 files ...").
    static std::string format_line(std::size_t files_done, std::size_t total_files,
                                   long chains_done, double seconds,
                                   const std::string& unit = "files",
                                   const std::string& rate_unit = "chains");

  private:
    void draw();

    std::ostream& out_;
    bool enabled_;
    std::size_t total_files_;
    std::string unit_;
    std::string rate_unit_;
    std::size_t files_done_ = 0;
    long chains_done_ = 0;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point last_draw_;
    bool drawn_ = false;
};
