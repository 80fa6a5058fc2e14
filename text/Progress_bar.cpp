// SPDX-License-Identifier: MIT
#include "text/Progress_bar.h"

#include <cstdio>
#include <utility>

namespace {

constexpr int bar_width = 30;
constexpr auto redraw_interval = std::chrono::milliseconds(200);

// Rounds to whole seconds: 75.4 s gives 1m15s, and 3725 s gives 1h02m, because seconds are dropped
// at an hour or more.
std::string duration_text(double seconds) {
    const long total = static_cast<long>(seconds + 0.5);
    char text[32];
    if (total >= 3600) {
        std::snprintf(text, sizeof text, "%ldh%02ldm", total / 3600, total / 60 % 60);
    } else {
        std::snprintf(text, sizeof text, "%ldm%02lds", total / 60, total % 60);
    }
    return text;
}

}  // namespace

Progress_bar::Progress_bar(std::ostream& out, bool enabled, std::size_t total_files,
                           std::string unit, std::string rate_unit)
    : out_(out),
      enabled_(enabled),
      total_files_(total_files),
      unit_(std::move(unit)),
      rate_unit_(std::move(rate_unit)),
      start_(std::chrono::steady_clock::now()),
      last_draw_(start_) {}

std::string Progress_bar::format_line(std::size_t files_done, std::size_t total_files,
                                      long chains_done, double seconds, const std::string& unit,
                                      const std::string& rate_unit) {
    // A total of zero counts as a full bar. For example, 12 of 40 files gives a fraction of 0.3,
    // which fills 9 of the 30 cells.
    const double fraction =
        total_files == 0 ? 1.0 : static_cast<double>(files_done) / static_cast<double>(total_files);
    const int filled = static_cast<int>(fraction * bar_width);
    std::string line = "[" + std::string(static_cast<std::size_t>(filled), '#') +
                       std::string(static_cast<std::size_t>(bar_width - filled), '.') + "] ";
    line += std::to_string(files_done) + "/" + std::to_string(total_files) + " " + unit;
    char rate[64];
    std::snprintf(rate, sizeof rate, ", %.1f %s/s",
                  seconds > 0.0 ? static_cast<double>(chains_done) / seconds : 0.0,
                  rate_unit.c_str());
    line += rate;
    // The time left extrapolates the mean time per item: 20 s for 5 of 20 files gives 4 s each, so
    // 60 s are left. At the end the elapsed time is shown instead, and with nothing done neither
    // is shown.
    if (files_done > 0 && files_done < total_files) {
        const double left = seconds / static_cast<double>(files_done) *
                            static_cast<double>(total_files - files_done);
        line += ", " + duration_text(left) + " left";
    } else if (files_done == total_files) {
        line += ", done in " + duration_text(seconds);
    }
    return line;
}

void Progress_bar::update(std::size_t files_done, long chains_done) {
    files_done_ = files_done;
    chains_done_ = chains_done;
    const auto now = std::chrono::steady_clock::now();
    // Redraws at most every 200 ms, but always when the last file is reported, so the final state
    // is not lost to throttling.
    if (enabled_ && (now - last_draw_ >= redraw_interval || files_done == total_files_)) {
        last_draw_ = now;
        draw();
    }
}

void Progress_bar::draw() {
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    // The carriage return goes back to column 0, and the ANSI erase-to-end-of-line sequence
    // removes what a longer earlier line left after the new text.
    out_ << '\r' << format_line(files_done_, total_files_, chains_done_, seconds, unit_, rate_unit_)
         << "\x1b[K" << std::flush;
    drawn_ = true;
}

void Progress_bar::clear() {
    // drawn_ keeps clear from erasing a line that the bar never wrote.
    if (enabled_ && drawn_) {
        out_ << "\r\x1b[K" << std::flush;
        drawn_ = false;
    }
}

void Progress_bar::finish() {
    // Draws even if the last update was throttled, then ends the line so that later output starts
    // below the bar.
    if (enabled_) {
        draw();
        out_ << std::endl;
    }
}
