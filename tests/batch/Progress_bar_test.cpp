// SPDX-License-Identifier: MIT
#include "text/Progress_bar.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// Each expected line is a 30-cell bar, then done/total files and the rate, chains over seconds.
// Time left is elapsed per file times the files remaining: 3.0 s over 5 files is 0.6 s, times 15
// remaining, gives 0m09s. Nothing done gives no estimate, and a finished run shows its elapsed
// time.
TEST(ProgressBar, LineShowsFilesRateAndTimeLeft) {
    const struct {
        std::size_t done;
        std::size_t total;
        long chains;
        double seconds;
        const char* expected;
    } cases[] = {
        {0, 10, 0, 0.0, "[..............................] 0/10 files, 0.0 chains/s"},
        {5, 20, 30, 3.0, "[#######.......................] 5/20 files, 10.0 chains/s, 0m09s left"},
        {1, 2, 1, 3700.0, "[###############...............] 1/2 files, 0.0 chains/s, 1h01m left"},
        {4, 4, 8, 2.0, "[##############################] 4/4 files, 4.0 chains/s, done in 0m02s"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Progress_bar::format_line(c.done, c.total, c.chains, c.seconds), c.expected);
    }
    // Another tool's unit words.
    EXPECT_EQ(Progress_bar::format_line(2, 4, 2, 1.0, "queries", "queries"),
              "[###############...............] 2/4 queries, 2.0 queries/s, 0m01s left");
}

// With false as the second constructor argument, update, clear and finish all leave the stream
// empty.
TEST(ProgressBar, DisabledBarWritesNothing) {
    std::ostringstream out;
    Progress_bar bar(out, false, 3);
    bar.update(3, 5);
    bar.clear();
    bar.finish();
    EXPECT_EQ(out.str(), "");
}

}  // namespace
