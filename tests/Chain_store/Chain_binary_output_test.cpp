// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "binary_chain_test_support.h"
#include "chain_store_test_support.h"
#include "foundation/Chain_store/Chain_binary.h"
#include "foundation/Chain_store/Pdb_line_source.h"
#include "foundation/Chain_store/pdb_records.h"

namespace {

using namespace chain_store_test;
using namespace binary_chain_test;
using Names = std::vector<std::string>;

// Each test writes its input files and reads back output through the helpers Scratch_test
// provides: write_file, read_file, open_log, log_text and stdout_text.
class ChainBinaryOutput : public Scratch_test {};

// Ten admissible residues: block M's five residues, twice.
std::vector<Binary_residue> ten_residues() {
    std::vector<Binary_residue> residues;
    for (int i = 0; i < 10; ++i) {
        std::vector<double> coordinates(9);
        for (int c = 0; c < 9; ++c) {
            // Residue i takes the nine values at offset 9 * (i % 5) of block M and adds (i / 5) *
            // 7.0 to each. So residues 5 to 9 repeat residues 0 to 4, shifted by 7.0 on every
            // axis. For example, residue 7 reads offsets 18 to 26 and adds 7.0.
            coordinates[c] = claster_motif_coordinates_[12][9 * (i % 5) + c] + (i / 5) * 7.0;
        }
        // Each residue gets number i + 1 as text and serial index i, with the coordinates flag and
        // the admissibility flag both set, so all ten can be written.
        residues.push_back({"ALA", std::to_string(i + 1), i, 1, 1, coordinates});
    }
    return residues;
}

}  // namespace

TEST_F(ChainBinaryOutput, ProtocolListsNamesNumbersAndFlags) {
    // The three residues cover three flag patterns. The fourth field drives the C column and the
    // fifth the G column, and a cleared flag shows as '-'.
    write_file("PROTA.bin", binary_image("PROTA", {
                                                      {"ALA", "12", 0, 1, 1, {}},
                                                      {"GLY", "***", 1, 0, 0, {}},
                                                      {"MSE", "1000A", 2, 1, 0, {}},
                                                  }));
    Chain_binary chain("PROTA");
    // A protocol line is the name, two blanks, the name again, two blanks, the residue number
    // left-aligned in five columns, a blank, then the two flag letters. "1000A" fills its width
    // exactly.
    chain.print_protocol();
    EXPECT_EQ(read_file("PROTA.binprot"),
              "ALA  ALA  12    CG\n"
              "GLY  GLY  ***   --\n"
              "MSE  MSE  1000A C-\n");

    Chain_binary missing("NONEA");  // no binary file: no residues, an empty protocol
    missing.print_protocol();
    // Even a chain with no residues creates its protocol file, so both its existence and its
    // emptiness are checked.
    EXPECT_TRUE(std::filesystem::exists("NONEA.binprot"));
    EXPECT_EQ(read_file("NONEA.binprot"), "");

    std::filesystem::create_directory("BLOKA.binprot");  // a directory where the file should go
    write_file("BLOKA.bin", binary_image("BLOKA", {{"ALA", "1", 0, 1, 1, {}}}));
    Chain_binary blocked("BLOKA");
    // The log is opened before the call so the creation failure is captured. print_protocol only
    // reports it and returns, whereas save_pdb_fragment ends the process in the last test.
    open_log();
    blocked.print_protocol();
    EXPECT_EQ(log_text(), "BLOKA.binprot can't create \n");
}

TEST_F(ChainBinaryOutput, FragmentLinesPutEveryFieldInItsColumns) {
    // Each coordinate field is eight wide with three decimals. -12.3456 gives -12.345 and 5.5555
    // gives 5.555, while 12345.678 would need nine characters and keeps only 12345.67.
    const std::vector<double> coord = {
        1.0,   -12.3456,  123.4,   // N: cut, not rounded
        0.0,   0.0,       -0.004,  // CA
        -99.9, 12345.678, 5.5555,  // C: a value longer than its field loses its tail
        2.0,   3.0,       4.0,    2.0, 3.0, 4.0, 2.0, 3.0, 4.0};
    Names names = {"ALA", "GLY"};
    Names numbers = {"5", "***"};
    Chain_binary chain("NONEA");
    // Two residues use all 18 values, nine per residue in N, CA, C order, x, y and z each. The
    // atom serials continue across residues, 1 to 6.
    chain.save_pdb_fragment(coord.data(), 2, "plain.pdb", names, numbers);
    // Right adjustment, switched on by the first field, stays on for the 'l' fields too.
    EXPECT_EQ(read_file("plain.pdb"),
              "ATOM    1    N   ALA     5       1.000 -12.345 123.400\n"
              "ATOM    2    CA  ALA     5       0.000   0.000  -0.004\n"
              "ATOM    3    C   ALA     5     -99.90012345.67   5.555\n"
              "ATOM    4    N   GLY   ***       2.000   3.000   4.000\n"
              "ATOM    5    CA  GLY   ***       2.000   3.000   4.000\n"
              "ATOM    6    C   GLY   ***       2.000   3.000   4.000\n");

    // With a count of 1 only the first residue is written, and the optional letter fills the chain
    // column that is otherwise blank.
    chain.save_pdb_fragment(coord.data(), 1, "lettered.pdb", names, numbers, 'B');
    EXPECT_EQ(read_file("lettered.pdb"),
              "ATOM    1    N   ALA B   5       1.000 -12.345 123.400\n"
              "ATOM    2    CA  ALA B   5       0.000   0.000  -0.004\n"
              "ATOM    3    C   ALA B   5     -99.90012345.67   5.555\n");

    // With this overload a zero count still creates the file, empty. The overload taking a first
    // residue refuses a zero count and creates nothing.
    chain.save_pdb_fragment(coord.data(), 0, "empty.pdb", names, numbers);
    EXPECT_EQ(read_file("empty.pdb"), "");
}

TEST_F(ChainBinaryOutput, FragmentOfRealChainReadsBackWithItsCoordinates) {
    // Residues 10 to 29 of the example chain are written from the chain's own names, numbers and
    // coordinates.
    const std::string ID = save_example_chain();
    Chain_binary chain(ID);
    const int first = 10;
    const int count = 20;
    chain.save_pdb_fragment(first, count, "fragment.pdb");

    // Read back through the tool's own PDB reading: the blank chain column belongs to any chain.
    Pdb_line_source source("fragment.pdb");
    // Three ATOM lines per residue are expected, so 60 for twenty residues.
    const std::vector<std::string> lines = get_ATOM_lines(source, 'A', 'A');
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(3 * count));
    const Names names = chain.get_residue_names();
    const Names numbers = chain.get_in_chain_residue_number();
    const double* coord = chain.get_coord_set();
    const char* atom_names[3] = {"N", "CA", "C"};
    for (int line = 0; line < 3 * count; ++line) {
        SCOPED_TRACE(line);
        const int residue = first + line / 3;
        const std::string& text = lines[static_cast<std::size_t>(line)];
        // Columns are counted from 1 with both ends included: 14-17 hold the atom name, 18-20 the
        // residue name and 23-27 the residue number.
        EXPECT_EQ(pdb_word(text, 14, 17), atom_names[line % 3]);
        EXPECT_EQ(pdb_word(text, 18, 20), names[static_cast<std::size_t>(residue)]);
        EXPECT_EQ(pdb_word(text, 23, 27), numbers[static_cast<std::size_t>(residue)]);
        double xyz[3];
        ASSERT_TRUE(read_pdb_coordinates(text, xyz));
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(xyz[c], coord[9 * first + 3 * line + c], 0.001);
        }
    }
}

TEST_F(ChainBinaryOutput, FragmentOutsideTheChainOrOverInadmissibleResidueIsRefused) {
    std::vector<Binary_residue> residues = ten_residues();
    // Residue 6 loses its admissible flag, so any run that covers it must be refused.
    residues[6].admissible = 0;
    write_file("TENA.bin", binary_image("TENA", residues));
    Chain_binary chain("TENA");
    const struct {
        int first;
        int count;
        const char* reason;
    } cases[] = {
        {-1, 3, "outside the chain"},                   // before the first residue
        {8, 3, "outside the chain"},                    // one past the last residue
        {2, 0, "outside the chain"},                    // no residue at all
        {3, -2, "outside the chain"},                   // a negative count
        {4, 3, "a residue lacks admissible geometry"},  // residue 6 in the run
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        open_log();
        const std::string file = "refused" + std::to_string(c.first) + ".pdb";
        // Only stdout written after this point is compared, measured from the size recorded here.
        // The same message must reach the log, and no file may appear. Each case has a different
        // first residue, so the file names never collide.
        const std::size_t before = stdout_text().size();
        chain.save_pdb_fragment(c.first, c.count, file);
        const std::string expected = "ERROR -  PDB fragment not saved to " + file + ": " +
                                     c.reason + " (first residue " + std::to_string(c.first) +
                                     ", count " + std::to_string(c.count) + ")\n";
        EXPECT_EQ(stdout_text().substr(before), expected);
        EXPECT_EQ(log_text(), expected);
        EXPECT_FALSE(std::filesystem::exists(file));
    }
    // Residues 7 to 9 end exactly at the last of ten. That gives nine ATOM lines of 54 characters
    // plus '\n' each.
    chain.save_pdb_fragment(7, 3, "last.pdb");  // ends at the last residue: written
    EXPECT_EQ(read_file("last.pdb").size(), 9u * 55u);
}

TEST_F(ChainBinaryOutput, UncreatableFragmentFileEndsWithStatusOne) {
    // A directory named taken blocks the output file. EXPECT_EXIT runs the call in a child process
    // that must end with status 1, and its message is then searched for in the log text.
    std::filesystem::create_directory("taken");
    std::vector<double> coord(9, 1.0);
    Names names = {"ALA"};
    Names numbers = {"1"};
    Chain_binary chain("NONEA");
    EXPECT_EXIT(chain.save_pdb_fragment(coord.data(), 1, "taken", names, numbers),
                testing::ExitedWithCode(1), "");
    EXPECT_NE(log_text().find(" can't create file taken\n"), std::string::npos);
}
