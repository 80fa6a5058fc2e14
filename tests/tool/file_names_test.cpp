// SPDX-License-Identifier: MIT
#include "tool/file_names.h"

#include <gtest/gtest.h>

TEST(NewExtensionFileName, CutsAtFirstDotAnywhere) {
    const struct {
        const char* input;
        const char* expected;
    } cases[] = {
        {"pdb8acn.ent", "pdb8acn.RMSD_assignment"},
        {"my.data/1abc.pdb", "my.RMSD_assignment"},  // a dot in the directory counts
        {"./1abc.pdb", ".RMSD_assignment"},          // the leading dot is the first one
        {"../1abc.pdb", ".RMSD_assignment"},
        {"1abc", "1abc.RMSD_assignment"},  // no dot: whole name kept
        {"1abc.pdb.gz", "1abc.RMSD_assignment"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(new_extension_file_name(c.input, "RMSD_assignment"), c.expected);
    }
}

TEST(GetExtensionFileName, TakesEverythingAfterFirstDot) {
    EXPECT_EQ(get_extension_file_name("Gly.own"), "own");
    EXPECT_EQ(get_extension_file_name("model.tar.gz"), "tar.gz");
    EXPECT_EQ(get_extension_file_name("noextension"), "noextension");
    EXPECT_EQ(get_extension_file_name("trailing."), "");
}
