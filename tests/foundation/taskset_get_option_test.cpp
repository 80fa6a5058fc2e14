// SPDX-License-Identifier: MIT
#include "foundation/taskset_get_option.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tests/Chain_store/chain_store_test_support.h"

namespace {

using namespace chain_store_test;
using Options = std::map<std::string, std::string>;

class TasksetGetOption : public Scratch_test {};

}  // namespace

// Pairs from the stream are merged into the map. A line starting with '#' is skipped, a key with
// no value maps to empty text, a key read again is overwritten ("alpha" 1 becomes 2), and keys
// absent from the file ("kept") stay.
TEST_F(TasksetGetOption, AddsPairsToWhatTheMapHolds) {
    write_file("options", "alpha 2\n#beta 5\nbeta\n");
    std::ifstream in("options");
    Options options = {{"alpha", "1"}, {"kept", "yes"}};
    taskset_get_option(in, options);
    EXPECT_EQ(options, (Options{{"alpha", "2"}, {"beta", ""}, {"kept", "yes"}}));
}
