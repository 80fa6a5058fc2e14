// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "chain_store_test_support.h"
#include "foundation/Chain_store/Chain_Residue_Set.h"

namespace {

using namespace chain_store_test;
using namespace std::string_literals;

class PrintProtocol : public Scratch_test {};
class SaveAsBinary : public Scratch_test {};
// The DeathTest suffix is the one gtest uses to run these suites before the others.
class SaveAsBinaryDeathTest : public Scratch_test {};

// Writes the bytes of value lowest first, whatever the host's byte order, so le32(5) gives the
// byte 5 then three zero bytes.
std::string le32(std::int32_t value) {
    std::string bytes;
    for (int shift = 0; shift < 32; shift += 8) {
        bytes += static_cast<char>((static_cast<std::uint32_t>(value) >> shift) & 0xFF);
    }
    return bytes;
}

// memcpy takes the double's bit pattern without an aliasing cast; its eight bytes are then written
// lowest first, as in le32.
std::string le_double(double value) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    std::string bytes;
    for (int shift = 0; shift < 64; shift += 8) {
        bytes += static_cast<char>((bits >> shift) & 0xFF);
    }
    return bytes;
}

// Writes text as x.pdb and builds the chain from it with the same numeric arguments every test
// here uses.
Chain_Residue_Set assemble(const std::string& text, char chain = 'A') {
    write_file("x.pdb", text);
    return Chain_Residue_Set("x.pdb", chain, 1.8, 0.5, 0.5);
}

// Each residue gets only its CA line, taken at offset 3 of its nine-value N, CA, C block, so no
// residue has a full backbone.
std::string ca_only_records(int count) {
    const auto coord = zigzag_backbone(count);
    std::string records;
    for (int i = 0; i < count; ++i) {
        records += atom_line("ATOM  ", " CA ", ' ', "ALA", 'A', std::to_string(i + 1),
                             coord.data() + 9 * i + 3);
    }
    return records;
}

// MET without records; LYS with coordinates but a CA-C-N angle of 150 degrees, so its only
// pair fails; ALA and GLY pass.
std::string four_residue_text() {
    return header_line() + seqres_lines('A', {"MET", "LYS", "ALA", "GLY"}) +
           backbone_records('A', {"LYS", "ALA", "GLY"}, numbers_from(2, 3),
                            zigzag_backbone(3, {}, {{C_vertex(0), 150.0}})) +
           "TER\n";
}

}  // namespace

// MET has no records, so its number is *** and both geometry columns are -; LYS has all three
// atoms (C) but fails the constraints (no G).
TEST_F(PrintProtocol, OneLinePerSeqresResidueAfterLegendAndHeader) {
    // The file is filled first so that the shorter result shows print_protocol truncates rather
    // than appends.
    write_file("1ABCA.protocol", std::string(5000, 'x'));  // replaced, not appended to
    const auto set = assemble(four_residue_text());
    set.print_protocol();
    EXPECT_EQ(read_file("1ABCA.protocol"),
              "//RN_S -    Resudue Name by SEQRES record of PDB file\n"
              "//RN_A -    Residue Name by set of ATOM fields of PDB file\n"
              "//RNUM -    Residie Number by set of ATOM fields of PDB file\n"
              "//GeAn -    main chain Geometry Analysis : \n"
              "//              C - Cartesian coordinates for N, CA, C atoms exist for the "
              "considered amino acid\n"
              "//              G - the coordinates satisfy the constraints on bond angles and "
              "bond lengths (see geometric_constrains)\n"
              "//RN_S RN_A   RNUM   GeAn   \n"
              "-------------------------------------------------------------\n"
              "MET    MET    ***    --\n"
              "LYS    LYS    2      C-\n"
              "ALA    ALA    3      CG\n"
              "GLY    GLY    4      CG\n");
    EXPECT_EQ(stdout_text(), "");
}

// Each case stops the build at a different step, and the protocol then holds only that step's
// message; with no file read, the name has neither identifier nor chain letter.
TEST_F(PrintProtocol, FirstFailedStatusIsTheWholeFile) {
    const std::string names_and_records =
        backbone_records('A', {"ALA", "GLY"}, numbers_from(1, 2), zigzag_backbone(2));
    const struct {
        const char* why;
        std::string text;  // empty: no file at all
        char chain;
        const char* file_name;
        const char* expected;
    } cases[] = {
        {"file not opened", "", 'A', ".protocol", " Can't find PDB file \n"},
        {"no SEQRES: runs not placed", header_line() + names_and_records, 'A', "1ABCA.protocol",
         " SEQRES record does not accord ATOM record \n"},
        {"CA only", header_line() + seqres_lines('A', {"ALA", "ALA"}) + ca_only_records(2), 'A',
         "1ABCA.protocol", " Not all backbone type atom (N,Ca,C) present in pdb file \n"},
        {"chain absent", header_line() + names_and_records, 'Z', "1ABCZ.protocol",
         " Setted by chain ID not found in PDB \n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // Removing x.pdb keeps the previous case's file from being read by a case that writes
        // none.
        std::filesystem::remove("x.pdb");
        if (!c.text.empty()) {
            write_file("x.pdb", c.text);
        }
        const Chain_Residue_Set set("x.pdb", c.chain, 1.8, 0.5, 0.5);
        set.print_protocol();
        EXPECT_EQ(read_file(c.file_name), c.expected);
    }
}

// A directory at the protocol's path makes creation fail; print_protocol logs it and returns,
// whereas save_as_binary ends the run.
TEST_F(PrintProtocol, UncreatableFileIsLoggedAndSkipped) {
    std::filesystem::create_directory("1ABCA.protocol");
    const auto set = assemble(four_residue_text());
    set.print_protocol();
    EXPECT_EQ(log_text(), "1ABCA.protocol can't create \n");
}

TEST_F(SaveAsBinary, SectionsFollowEachOtherResidueByResidue) {
    // MET 1000A and LYS 1001 joined; ALAX (cut to ALA) without records; GLY 7 and SER 8.
    const auto coord = zigzag_backbone(4, {{peptide_bond(1), 4.0}});
    const auto set = assemble(
        header_line() + seqres_lines('A', {"MET", "LYS", "ALAX", "GLY", "SER"}) +
        backbone_records('A', {"MET", "LYS", "GLY", "SER"}, {"1000A", "1001", "7", "8"}, coord));
    ASSERT_EQ(set.get_valid_residue_number(), 4);
    // A fresh log, so that only save_as_binary's line is compared below.
    open_log();
    set.save_as_binary();

    // Nine doubles per residue; a residue whose get_coord is null is expected as zeros.
    std::string coordinates;
    for (const Residue* residue : set.get_chain()) {
        for (int k = 0; k < 9; ++k) {
            coordinates += le_double(residue->get_coord() ? residue->get_coord()[k] : 0.0);
        }
    }
    // Five identifier bytes, the count, three letters per name (ALAX cut to ALA), five-byte
    // numbers padded with zero bytes and *** for the unplaced residue, one 32-bit index per
    // residue, two one-byte rows where the recordless residue holds 0, then the coordinates.
    const std::string expected = "1ABCA"s + le32(5) + "METLYSALAGLYSER" + "1000A" + "1001\0"s +
                                 "***\0\0"s + "7\0\0\0\0"s + "8\0\0\0\0"s + le32(0) + le32(1) +
                                 le32(2) + le32(3) + le32(4) + "\1\1\0\1\1"s + "\1\1\0\1\1"s +
                                 coordinates;
    const std::string written = read_file("1ABCA.bin");
    // Per residue 3 + 5 + 4 + 1 + 1 + 72 = 86 bytes after 9 header bytes (5 identifier, 4 count),
    // 439 in all.
    EXPECT_EQ(written.size(), 9u + 86u * 5u);
    EXPECT_EQ(written, expected);
    // Coordinates start at 79 = 9 + 14 * 5; skipping two residues' 72 bytes reaches the third, the
    // one without records, which is all zeros.
    EXPECT_EQ(written.substr(9 + 14 * 5 + 2 * 72, 72), std::string(72, '\0'));
    // The set holds coordinates as read back from the record text, hence as_written rather than
    // the raw coord value.
    EXPECT_EQ(written.substr(9 + 14 * 5, 8), le_double(as_written(coord[0])));
    EXPECT_EQ(log_text(), "OK  saved binary file1ABCA.bin\n");
}

// A header with no identifier word gives zero bytes padded to five and a file named by the chain
// alone; a longer identifier is cut to five bytes in the image while the file name keeps all of
// it.
TEST_F(SaveAsBinary, IdentifierIsCutOrPaddedToFiveBytes) {
    const struct {
        std::string first_line;
        const char* file_name;
        std::string expected;
    } cases[] = {
        {"HEADER\n", "A.bin", "A\0\0\0\0"s + le32(0)},  // no identifier word
        {header_line("LONGID"), "LONGIDA.bin", "LONGI"s + le32(0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file_name);
        const auto set = assemble(c.first_line + seqres_lines('A', {"ALA"}) + ca_only_records(1));
        // A CA-only residue leaves length 0, so the image is only the nine header bytes.
        ASSERT_EQ(set.get_length(), 0);
        set.save_as_binary();
        EXPECT_EQ(read_file(c.file_name), c.expected);
    }
}

TEST_F(SaveAsBinaryDeathTest, UncreatableFileEndsTheRunWithStatus1) {
    std::filesystem::create_directory("1ABCA.bin");
    const auto set = assemble(four_residue_text());
    // EXPECT_EXIT runs the call in a child process, so this test goes on to check the log.
    EXPECT_EXIT(set.save_as_binary(), testing::ExitedWithCode(1), "");
    EXPECT_EQ(log_text(), "ERROR -  can't create binary file1ABCA.bin\n");
}

TEST_F(SaveAsBinaryDeathTest, FullDiskEndsTheRunWithStatus1) {
    // Opening /dev/full succeeds but every write to it fails for lack of space.
    if (!std::filesystem::exists("/dev/full")) {
        GTEST_SKIP() << "no /dev/full on this system";
    }
    std::filesystem::create_symlink("/dev/full", "1ABCA.bin");
    const auto set = assemble(four_residue_text());
    EXPECT_EXIT(set.save_as_binary(), testing::ExitedWithCode(1), "");
    // Creation succeeds and the OK line is logged first, then the failed write is logged as an
    // error.
    EXPECT_EQ(log_text(),
              "OK  saved binary file1ABCA.bin\nERROR -  can't write binary file1ABCA.bin\n");
}
