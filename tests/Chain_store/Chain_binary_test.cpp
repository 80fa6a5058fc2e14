// SPDX-License-Identifier: MIT
#include "foundation/Chain_store/Chain_binary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "binary_chain_test_support.h"
#include "foundation/calc_RMSDA.h"
#include "foundation/get_PB_index_set.h"
#include "foundation/get_nearest_claster_index.h"
#include "foundation/log_stream.h"
#include "tests/test_files.h"
#include "tool/claster_motif_coordinates.h"

namespace fs = std::filesystem;
using namespace binary_chain_test;

namespace {

// Works in a scratch directory of its own: the chain reads "<id>.bin" from the working directory.
class ChainBinaryTest : public testing::Test {
  protected:
    // Each test gets its own scratch directory as the working directory. TearDown restores the
    // previous one so later tests resolve paths as before.
    void SetUp() override {
        dir_ = test_files::scratch_directory();
        previous_ = fs::current_path();
        fs::current_path(dir_);
    }
    void TearDown() override { fs::current_path(previous_); }

    static void write(const std::string& name, const std::string& bytes) {
        test_files::write_file(name, bytes);
    }

    fs::path dir_;
    fs::path previous_;
};

TEST_F(ChainBinaryTest, ReadsFieldsAtTheirOffsetsAndIgnoresAShortTail) {
    // An image holds a 9-byte head and then 86 bytes per residue. The fourth field is the
    // coordinates flag byte and the fifth the admissibility flag byte.
    std::vector<Binary_residue> residues = {
        {"ALA", "1000A", 0, 1, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"MSE", "12", 1, 7, 0, {}},  // a damaged flag byte 7 still reads as true
        {"GLY", "***", 2, 0, 0, {}},
    };
    std::string bytes = binary_image("1ABCA", residues);
    // Three residues make 9 + 258 = 267 bytes. 85 more give 352, which is still 3 whole residues
    // by size, so the stored count agrees.
    bytes += std::string(85, 'x');  // fewer than a residue's bytes past the last are ignored
    write("1ABCA.bin", bytes);

    Chain_binary chain("1ABCA");
    ASSERT_EQ(chain.get_number_of_residues(), 3);
    EXPECT_EQ(chain.get_residue_names(), (std::vector<std::string>{"ALA", "MSE", "GLY"}));
    // Each residue name maps to one letter, and MSE comes out as X.
    EXPECT_EQ(chain.get_sequence(), "AXG");
    EXPECT_EQ(chain.get_in_chain_residue_number(),
              (std::vector<std::string>{"1000A", "12", "***"}));
    EXPECT_EQ(chain.get_serial_index()[2], 2);
    EXPECT_TRUE(chain.get_is_there_coord()[1]);
    EXPECT_FALSE(chain.get_is_geometry_admissible()[1]);
    // Index 8 is the last coordinate of the first residue. Two calls return the same pointer, not
    // a new buffer each time.
    EXPECT_EQ(chain.get_coord_set()[8], 9.0);
    EXPECT_EQ(chain.get_coord_set(), chain.get_coord_set());
    EXPECT_EQ(chain.get_image_problem(), "");
}

TEST_F(ChainBinaryTest, ImageWhoseCountAndSizeDisagreeIsRefused) {
    // The count by size, (size - 9) / 86 rounded down, must equal the stored count. 221 bytes give
    // 2 against 3, 353 bytes give 4 against 3, and a negative stored count matches no size.
    const std::string image = binary_image("1ABCA", helix_residues(3));
    std::string negative = image;
    negative[8] = '\xff';  // the stored count's sign byte
    const struct {
        const char* why;
        std::string bytes;
        const char* problem;
    } cases[] = {
        {"cut inside the last residue", image.substr(0, 9 + 86 * 2 + 40),
         "its residue count disagrees with its size"},
        {"a whole residue more than stored", image + std::string(86, '\0'),
         "its residue count disagrees with its size"},
        {"a negative stored count", negative, "its residue count disagrees with its size"},
        {"no room for the count", "1AB", "shorter than its 9-byte head"},
        {"empty", "", "shorter than its 9-byte head"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // The second argument supplies the image bytes directly, with an empty id. A refused image
        // leaves an empty chain that keeps the reason, and binary_chain_image_problem must give
        // the same reason for the same bytes.
        Chain_binary held("", c.bytes);
        EXPECT_EQ(held.get_image_problem(), c.problem);
        EXPECT_EQ(held.get_number_of_residues(), 0);
        EXPECT_TRUE(held.get_torsion_angles().empty());
        EXPECT_EQ(binary_chain_image_problem(c.bytes), c.problem);
    }
    EXPECT_EQ(binary_chain_image_problem(image), "");
}

using ChainBinaryDeathTest = ChainBinaryTest;

TEST_F(ChainBinaryDeathTest, FileWhoseCountAndSizeDisagreeEndsWithStatus255) {
    // The first 955 of the 1041 bytes of a 12-residue chain read as 11 residues by size.
    write("CUTA.bin", binary_image("CUTA", helix_residues(12)).substr(0, 955));
    // The log is opened before EXPECT_EXIT so the child process, which exits with 255 instead of
    // returning, writes its message to a file the parent then reads.
    log_stream.open("log", std::ios::out | std::ios::trunc);
    EXPECT_EXIT(Chain_binary("CUTA"), testing::ExitedWithCode(255), "");
    log_stream.close();
    EXPECT_EQ(test_files::read_file("log"),
              "ERROR -  bad binary fileCUTA.bin: its residue count disagrees with its size\n");
}

TEST_F(ChainBinaryTest, MissingFileGivesEmptyChainAfterMessage) {
    testing::internal::CaptureStdout();
    // A missing file is reported on stdout and leaves a chain with no residues; the process
    // continues.
    Chain_binary chain("NONE");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "ERROR -  can't find binary fileNONE.bin\n");
    EXPECT_EQ(chain.get_number_of_residues(), 0);
    EXPECT_EQ(chain.get_sequence(), "");
    std::vector<std::vector<double>> table = {{1.0, 2.0}};
    // A null reference pointer is accepted because an empty chain has no window to fit, and the
    // old table content is still cleared.
    chain.positioning_chain_by_clasters_set(nullptr, 5, 16, table);
    EXPECT_TRUE(table.empty());
}

TEST_F(ChainBinaryTest, ExtractFragmentChecksBoundsAndAdmissibility) {
    std::vector<Binary_residue> residues = helix_residues(10);
    write("TENA.bin", binary_image("TENA", residues));
    Chain_binary chain("TENA");
    std::vector<double> window(45, -7.0);
    // Residues 5 to 9 fit within ten, and the copy starts at coordinate 9 * 5 = 45.
    EXPECT_TRUE(chain.extract_fragment(5, 5, window.data()));
    EXPECT_EQ(window[0], chain.get_coord_set()[45]);
    // The run 6 to 10 goes one residue past the end, and -1 starts before the chain.
    EXPECT_FALSE(chain.extract_fragment(6, 5, window.data()));
    EXPECT_FALSE(chain.extract_fragment(-1, 5, window.data()));

    residues[7].admissible = 0;
    write("GAPA.bin", binary_image("GAPA", residues));
    Chain_binary gap("GAPA");
    std::vector<double> untouched(45, -7.0);
    // With residue 7 inadmissible, the run 5 to 9 is refused before anything is copied, so the
    // buffer keeps its -7.0 fill.
    EXPECT_FALSE(gap.extract_fragment(5, 5, untouched.data()));
    EXPECT_EQ(untouched, std::vector<double>(45, -7.0));
}

TEST_F(ChainBinaryTest, CenterOfMassAveragesAdmissibleNitrogens) {
    // Only the nitrogens, the first three values of each residue, of admissible residues count.
    // (0,0,0) and (2,4,6) average to (1,2,3), and residue 3 at 100 is left out.
    std::vector<Binary_residue> residues = {
        {"ALA", "1", 0, 1, 1, {0, 0, 0, 9, 9, 9, 9, 9, 9}},
        {"ALA", "2", 1, 1, 1, {2, 4, 6, -9, -9, -9, 5, 5, 5}},
        {"ALA", "3", 2, 1, 0, {100, 100, 100, 0, 0, 0, 0, 0, 0}},
    };
    write("COMA.bin", binary_image("COMA", residues));
    Chain_binary chain("COMA");
    std::vector<double> centre;
    chain.center_of_mass(centre);
    EXPECT_EQ(centre, (std::vector<double>{1.0, 2.0, 3.0}));
    // Three residues give six torsion values.
    EXPECT_EQ(chain.get_torsion_angles().size(), 6u);
}

TEST_F(ChainBinaryTest, PositioningMarksWindowsOverUnusableResidues) {
    // A chain whose residues are the five residues of block M, twice over with a gap between.
    std::vector<Binary_residue> residues = helix_residues(5);
    write("MONE.bin", binary_image("MONE", residues));
    Chain_binary one("MONE");
    Fragments fragments;
    std::vector<std::vector<double>> rmsd;
    one.positioning_chain_by_clasters_set(fragments.pointers, 5, 16, rmsd);
    ASSERT_EQ(rmsd.size(), 1u);  // exactly k residues: one window
    EXPECT_EQ(get_PB_index_set(rmsd), std::vector<int>{12});
    EXPECT_LT(rmsd[0][12], 1e-5);  // coordinates rounded to float
    std::vector<std::vector<double>> rmsda;
    one.positioning_chain_by_clasters_set_by_RMSDA(fragments.pointers, 5, 16, rmsda);
    // RMSDA rows use -9999.0 as their unmeasured marker, so that marker is passed to
    // get_PB_index_set.
    EXPECT_EQ(get_PB_index_set(rmsda, -9999.0), std::vector<int>{12});
    EXPECT_LT(rmsda[0][12], 1e-4);  // the references moved with float rounding

    std::vector<Binary_residue> four = helix_residues(4);
    write("FOUR.bin", binary_image("FOUR", four));
    Chain_binary short_chain("FOUR");
    rmsd = {{3.0}};  // earlier content does not survive
    short_chain.positioning_chain_by_clasters_set(fragments.pointers, 5, 16, rmsd);
    EXPECT_TRUE(rmsd.empty());

    std::vector<Binary_residue> nine = helix_residues(9);
    nine[4].has_coordinates = 0;  // admissible but without coordinates: still not measured
    write("NINE.bin", binary_image("NINE", nine));
    Chain_binary gap("NINE");
    // Every window of the nine residues, starting at 0 to 4, includes residue 4. So all five rows
    // are unmeasured in every cell: -1.0 for RMSD and -9999.0 for RMSDA.
    gap.positioning_chain_by_clasters_set(fragments.pointers, 5, 16, rmsd);
    // The one-row RMSDA table from the earlier chain is replaced by five rows.
    gap.positioning_chain_by_clasters_set_by_RMSDA(fragments.pointers, 5, 16, rmsda);
    ASSERT_EQ(rmsd.size(), 5u);
    for (int l = 0; l < 5; ++l) {
        SCOPED_TRACE(l);
        EXPECT_EQ(rmsd[l], std::vector<double>(16, -1.0));
        EXPECT_EQ(rmsda[l], std::vector<double>(16, -9999.0));
    }
    EXPECT_EQ(get_PB_index_set(rmsd), std::vector<int>(5, -1));
}

TEST_F(ChainBinaryTest, FailedSuperpositionLeavesWholeWindowUnmeasured) {
    // Five admissible residues whose atoms all lie on one line: every superposition fails.
    std::vector<Binary_residue> residues;
    for (int i = 0; i < 5; ++i) {
        std::vector<double> coordinates;
        for (int a = 0; a < 3; ++a) {
            // Atoms sit 1.4 apart along the x axis, fifteen points on one line. The superposition
            // refuses them with a message on stdout.
            const double x = 1.4 * (3 * i + a);
            coordinates.insert(coordinates.end(), {x, 0.0, 0.0});
        }
        residues.push_back({"GLY", std::to_string(i + 1), i, 1, 1, coordinates});
    }
    write("LINE.bin", binary_image("LINE", residues));
    Chain_binary chain("LINE");
    Fragments fragments;
    std::vector<std::vector<double>> rmsd;
    testing::internal::CaptureStdout();
    chain.positioning_chain_by_clasters_set(fragments.pointers, 5, 16, rmsd);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Colinear molecules are not currently allowed."), std::string::npos);
    // The failed window is kept as a row of -1.0, not dropped.
    ASSERT_EQ(rmsd.size(), 1u);
    EXPECT_EQ(rmsd[0], std::vector<double>(16, -1.0));
    EXPECT_EQ(get_PB_index_set(rmsd), std::vector<int>{-1});
}

TEST_F(ChainBinaryTest, NonFiniteCoordinatesLeaveTheWindowUnmeasured) {
    std::vector<Binary_residue> residues = helix_residues(5);
    residues[2].coordinates[4] = std::nan("");  // a damaged file: flags set, coordinate NaN
    write("NANA.bin", binary_image("NANA", residues));
    Chain_binary chain("NANA");
    Fragments fragments;
    // A copy of the reference store taken before positioning shows afterwards that an unmeasured
    // window leaves the references unmoved.
    const std::vector<double> before = fragments.store;
    std::vector<std::vector<double>> rmsd;
    chain.positioning_chain_by_clasters_set(fragments.pointers, 5, 16, rmsd);
    ASSERT_EQ(rmsd.size(), 1u);
    EXPECT_EQ(rmsd[0], std::vector<double>(16, -1.0));
    EXPECT_EQ(get_PB_index_set(rmsd), std::vector<int>{-1});
    std::vector<std::vector<double>> rmsda;
    chain.positioning_chain_by_clasters_set_by_RMSDA(fragments.pointers, 5, 16, rmsda);
    EXPECT_EQ(rmsda[0], std::vector<double>(16, -9999.0));
    EXPECT_EQ(fragments.store, before);  // the references were not touched
}

TEST_F(ChainBinaryTest, RmsdaCellsEqualCalcRmsdaOnEachMeasuredWindow) {
    // Irregular coordinates, so that every window has torsions of its own; stretches of
    // measured windows broken by a residue without coordinates and by a NaN.
    std::vector<Binary_residue> residues = helix_residues(24);
    for (int i = 0; i < 24; ++i) {
        for (int c = 0; c < 9; ++c) {
            residues[i].coordinates[c] += 0.3 * std::sin(7.0 * i + 3.0 * c);
        }
    }
    residues[9].has_coordinates = 0;
    residues[16].coordinates[5] = std::nan("");
    write("IRRE.bin", binary_image("IRRE", residues));
    Chain_binary chain("IRRE");
    Fragments fragments;
    std::vector<std::vector<double>> rmsda;
    chain.positioning_chain_by_clasters_set_by_RMSDA(fragments.pointers, 5, 16, rmsda);
    ASSERT_EQ(rmsda.size(), 20u);
    int measured = 0;
    for (int l = 0; l < 20; ++l) {
        SCOPED_TRACE(l);
        // Window l covers residues l to l + 4. It is measured only if it avoids residue 9 (l from
        // 5 to 9) and residue 16 (l from 12 to 16).
        const bool expect_measured = (l + 4 < 9 || l > 9) && (l + 4 < 16 || l > 16);
        if (!expect_measured) {
            EXPECT_EQ(rmsda[l], std::vector<double>(16, -9999.0));
            continue;
        }
        ++measured;
        std::vector<double> window(45);
        // Each measured window is extracted again and compared exactly with calc_RMSDA against
        // every reference of the same Fragments used for positioning.
        ASSERT_TRUE(chain.extract_fragment(l, 5, window.data()));
        for (int j = 0; j < 16; ++j) {
            EXPECT_EQ(rmsda[l][j], calc_RMSDA(window.data(), fragments.pointers[j], 5));
        }
    }
    EXPECT_EQ(measured, 10);  // windows 0-4, 10-11 and 17-19
}

TEST(GetNearestClasterIndex, LowestIndexWinsTies) {
    // Cells 3 and 7 tie at 1.0, and the lower index, 3, wins.
    std::vector<double> row(16, 5.0);
    row[3] = 1.0;
    row[7] = 1.0;
    EXPECT_EQ(get_nearest_claster_index(row), 3);
    double smallest = -1.0;
    EXPECT_EQ(get_nearest_claster_index(std::vector<double>{2.5, 0.5, 0.5}, smallest), 1);
    EXPECT_EQ(smallest, 0.5);
    // An empty row gives -1 and leaves smallest at its earlier 0.5.
    EXPECT_EQ(get_nearest_claster_index(std::vector<double>{}, smallest), -1);
    EXPECT_EQ(smallest, 0.5);
    // Sorting {3, 1, 2} ascending puts index 1 first and index 0 last.
    const auto sorted = get_sorted_indexed_dist_store({3.0, 1.0, 2.0});
    ASSERT_EQ(sorted.size(), 3u);
    EXPECT_EQ(sorted[0].index(), 1);
    EXPECT_EQ(sorted[2].index(), 0);
}

TEST(GetPBIndexSet, OnlyTheFirstCellMarksAnUnmeasuredRow) {
    std::vector<std::vector<double>> table = {
        {-1.0, 0.2, 0.1},
        {0.3, -1.0, 0.4},  // a marker value elsewhere competes as a distance
        {},
    };
    // The -1.0 in row 1 sits in cell 1, so it is the smallest distance and wins. The empty row
    // gives -1.
    EXPECT_EQ(get_PB_index_set(table), (std::vector<int>{-1, 1, -1}));
    std::vector<std::vector<double>> angles = {{-9999.0, 1.0}, {20.0, 10.0}};
    // With -9999.0 as the marker, the first row is unmeasured, and the second row's nearest is
    // cell 1 (10.0).
    EXPECT_EQ(get_PB_index_set(angles, -9999.0), (std::vector<int>{-1, 1}));
}

}  // namespace
