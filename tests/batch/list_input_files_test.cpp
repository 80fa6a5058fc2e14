// SPDX-License-Identifier: MIT
#include "reading/list_input_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sstream>

#include "batch_test_support.h"

namespace {

using namespace batch_test;

// A structure extension (.pdb, .ent, .cif, .mmcif, .brk, any case) may be followed only by a final
// .gz. Anything after the .gz, or an archive extension, rejects the name.
TEST(IsStructureFileName, ByExtensionWithOrWithoutGzip) {
    const struct {
        const char* name;
        bool expected;
    } cases[] = {
        {"1abc.pdb", true},         {"pdb1abc.ent.gz", true}, {"1ABC.CIF.GZ", true},  // any case
        {"model.mmcif", true},      {"old.brk", true},        {"1abc.cif.gz.bak", false},
        {"README.md", false},       {"notes.txt.gz", false},  {"pdb", false},  // no dot
        {"1abc.pdb.tar.gz", false},  // an archive is not one structure
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(is_structure_file_name(c.name), c.expected);
    }
}

// Arguments keep their given order. A directory contributes its structure-named files from all
// subdirectories, sorted by path, so aa comes before ab, and ab before b.PDB. Files named directly
// are kept even with a non-structure name.
TEST(ListInputFiles, DirectoriesAreSearchedInSortedOrderAndGivenFilesKept) {
    const fs::path dir = scratch_directory();
    // ab is created before aa, so sorting and not creation order decides.
    fs::create_directories(dir / "mirror" / "ab");
    fs::create_directories(dir / "mirror" / "aa");
    for (const char* name : {"mirror/ab/2abc.cif.gz", "mirror/aa/pdb1zzz.ent.gz", "mirror/z.pdb",
                             "mirror/b.PDB", "mirror/README", "given.txt"}) {
        write_file(dir / name, "x");
    }
    // If followed, pdb1zzz.ent.gz would be listed a second time under link_to_aa.
    fs::create_symlink(dir / "mirror" / "aa", dir / "mirror" / "link_to_aa");  // not followed
    // A dangling link with a structure name is listed with its open error rather than dropped.
    fs::create_symlink(dir / "nowhere.pdb", dir / "mirror" / "dangling.pdb");
    // A FIFO with a structure name is listed with an error instead of being opened.
    ASSERT_EQ(mkfifo((dir / "mirror" / "fifo.pdb").c_str(), 0644), 0);

    const auto files = list_input_files(
        {(dir / "given.txt").string(), (dir / "mirror").string(), (dir / "absent.pdb").string()});
    std::vector<std::string> listed;
    for (const auto& file : files) {
        // Each failure is folded into its path as " ! error", so one vector comparison checks
        // paths, order and errors together.
        listed.push_back(fs::path(file.path).lexically_relative(dir).string() +
                         (file.error.empty() ? "" : " ! " + file.error));
    }
    const std::vector<std::string> expected = {
        "given.txt",  // named directly: taken whatever its name
        "mirror/aa/pdb1zzz.ent.gz",
        "mirror/ab/2abc.cif.gz",
        "mirror/b.PDB",
        "mirror/dangling.pdb ! cannot open: No such file or directory",
        "mirror/fifo.pdb ! not a regular file",
        "mirror/z.pdb",
        "absent.pdb ! cannot open: No such file or directory",
    };
    EXPECT_EQ(listed, expected);
}

// An unreadable subdirectory becomes a single entry carrying the error. Its siblings are still
// listed, sorted after it.
TEST(ListInputFiles, UnreadableDirectoryIsOneFailedEntry) {
    // Root bypasses permission bits, so the directory would be read.
    if (geteuid() == 0) {
        GTEST_SKIP() << "permissions do not stop root";
    }
    const fs::path dir = scratch_directory();
    fs::create_directories(dir / "closed");
    write_file(dir / "open.pdb", "x");
    fs::permissions(dir / "closed", fs::perms::none);
    const auto files = list_input_files({dir.string()});
    // Permissions are restored before any ASSERT can return early, so the scratch directory stays
    // removable.
    fs::permissions(dir / "closed", fs::perms::owner_all);
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].path, (dir / "closed").string());
    EXPECT_EQ(files[0].error, "cannot read directory: Permission denied");
    EXPECT_EQ(files[1].error, "");
}

TEST(ReadPathList, OnePathPerLine) {
    // A CR before the newline is stripped and empty lines are skipped. Inner spaces are kept, and
    // a last line without a newline is still taken.
    std::istringstream in("a.pdb\r\n\nb dir/c.cif\nlast");
    EXPECT_EQ(read_path_list(in), (std::vector<std::string>{"a.pdb", "b dir/c.cif", "last"}));
}

}  // namespace
