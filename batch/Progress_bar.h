// SPDX-License-Identifier: MIT
// One-line progress display on a terminal: files done of the total, chains per second and the
// time left, redrawn at most a few times a second.
#pragma once

#include <chrono>
#include <ostream>
#include <string>

class Progress_bar {
  public:
    // Draws on out (standard error) only when enabled.
    Progress_bar(std::ostream& out, bool enabled, std::size_t total_files);

    // Records the progress; redraws when enough time has passed or when all files are done.
    void update(std::size_t files_done, long chains_done);
    // Clears the line so that other text can be written.
    void clear();
    // Leaves the last state on its own line.
    void finish();

    // The line shown, without the carriage return ("[####....] 12/40 files ...").
    static std::string format_line(std::size_t files_done, std::size_t total_files,
                                   long chains_done, double seconds);

  private:
    void draw();

    std::ostream& out_;
    bool enabled_;
    std::size_t total_files_;
    std::size_t files_done_ = 0;
    long chains_done_ = 0;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point last_draw_;
    bool drawn_ = false;
};
