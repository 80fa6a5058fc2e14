// SPDX-License-Identifier: MIT
#include "foundation/Chain_store/pdb_records.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "chain_store_test_support.h"

namespace {

using Lines = std::vector<std::string>;

// A coordinate record from its chain column (col 22), alternate location (col 17) and a tag
// in the atom name field that tells the records apart.
std::string record(const char* name, char chain, char alt_loc = ' ', const char* tag = " CA ") {
    std::string line = std::string(name) + "    1 " + tag + alt_loc + "ALA " + chain +
                       "   1       1.000   2.000   3.000  1.00  0.00           C";
    return line;
}

Lines collect_atoms(const Lines& lines, char chain, char alt_loc = 'A') {
    std::string text;
    for (const auto& line : lines) {
        text += line + "\n";
    }
    auto source = Pdb_line_source::from_text(text);
    return get_ATOM_lines(source, chain, alt_loc);
}

Lines collect_seqres(const std::string& text, char chain) {
    auto source = Pdb_line_source::from_text(text);
    return get_SEQRES_lines(source, chain);
}

}  // namespace

TEST(PdbRecords, FieldAndWordReadsAreSafeOnShortLines) {
    EXPECT_EQ(pdb_field("ABCDEF", 2, 4), "BCD");
    EXPECT_EQ(pdb_field("ABCDEF", 5, 10), "EF");  // what the line holds
    EXPECT_EQ(pdb_field("ABCDEF", 7, 9), "");
    EXPECT_EQ(pdb_field("ABCDEF", 40, 45), "");
    EXPECT_EQ(pdb_field("ABCDEF", 3, pdb_line_end), "CDEF");
    EXPECT_EQ(pdb_field("", 1, 6), "");

    EXPECT_EQ(pdb_word("ATOM      1  CA  ALA", 14, 17), "CA");
    EXPECT_EQ(pdb_word("ATOM      1  N  AALA", 14, 17), "N");  // altLoc column is in the range
    EXPECT_EQ(pdb_word("HETATM 1234 CA    CA", 14, 17), "A");  // calcium written from col 13
    EXPECT_EQ(pdb_word("ATOM      1  C  ", 14, 17), "C");
    EXPECT_EQ(pdb_word("ATOM", 14, 17), "");
    EXPECT_EQ(pdb_word("x\t1ABC\rrest", 1, pdb_line_end), "x");
    EXPECT_EQ(pdb_word("   \t1ABC\rrest", 1, pdb_line_end), "1ABC");  // CR ends a word
    EXPECT_FALSE(is_main_chain_atom(pdb_word("HETATM 1234 CA    CA", 14, 17)));
}

TEST(PdbRecords, RecordNamesCompareAsSixCharacters) {
    const struct {
        const char* line;
        bool atom, ter, seqres;
    } cases[] = {
        {"ATOM  ", true, false, false},
        {"HETATM    7", true, false, false},
        {"ATOM", false, false, false},  // shorter than six characters
        {"ATOMS     1", false, false, false},
        {"atom      1", false, false, false},
        {"ANISOU    1", false, false, false},
        {"TER   ", false, true, false},
        {"TER", false, false, false},  // a bare TER is not a TER record
        {"TER    1234      ALA A  12", false, true, false},
        {"TERM  ", false, false, false},
        {"SEQRES   1 A", false, false, true},
        {"SEQRE", false, false, false},
        {"", false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(is_atom_line(c.line), c.atom);
        EXPECT_EQ(is_TER_line(c.line), c.ter);
        EXPECT_EQ(is_seqres_line(c.line), c.seqres);
    }
    for (const char* name : {"N", "CA", "C"}) {
        EXPECT_TRUE(is_main_chain_atom(name));
    }
    for (const char* name : {"ca", "CB", "O", "", "N1", "C "}) {
        EXPECT_FALSE(is_main_chain_atom(name));
    }
}

TEST(PdbRecords, CoordinateRecordOfChainAndConformation) {
    const struct {
        std::string line;
        char chain;
        bool expected;
    } cases[] = {
        {record("HETATM", 'A'), 'A', true},        // no alternate location
        {record("HETATM", 'A', 'A'), 'A', true},   // conformation A
        {record("HETATM", 'A', 'B'), 'A', false},  // conformation B
        {record("ATOM  ", 'B'), 'A', false},       // another chain
        {record("ATOM  ", ' '), 'A', true},        // a blank chain column fits every chain
        {record("ATOM  ", ' '), 'Q', true},
        {record("ATOM  ", ' '), '\0', true},
        {record("ANISOU", 'A'), 'A', false},
        {record("ATOM  ", 'a'), 'A', false},    // chain letters are compared as given
        {"ATOM      1  CA  ALA", 'A', false},   // too short to hold column 22
        {"ATOM      1  CA  ALA  ", 'A', true},  // column 22 blank
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(is_atom_line(c.line, c.chain, 'A'), c.expected);
    }
}

TEST(PdbRecords, SeqresRecordOfChain) {
    const struct {
        const char* line;
        char chain;
        bool expected;
    } cases[] = {
        {"SEQRES   1 A   20  ALA", 'A', true},
        {"SEQRES   1 B   20  ALA", 'A', false},
        {"SEQRES   1     20  ALA", 'A', true},   // a blank chain column counts for A ...
        {"SEQRES   1     20  ALA", 'B', false},  // ... and for no other chain
        {"SEQRES   1     20  ALA", ' ', true},   // (a blank request still matches a blank)
        {"SEQRES   1 ", 'A', false},             // too short to hold column 12
        {"SEQRES   1 a   20  ALA", 'A', false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(is_seqres_line(c.line, c.chain), c.expected);
    }
}

TEST(PdbRecords, AtomLinesStopAtTerOrAnotherChainAfterTheFirstKeptLine) {
    const std::string a1 = record("ATOM  ", 'A', ' ', " N  ");
    const std::string a2 = record("ATOM  ", 'A', ' ', " CA ");
    const std::string b1 = record("ATOM  ", 'B', ' ', " N  ");
    const std::string b2 = record("ATOM  ", 'B', ' ', " CA ");
    const std::string water = record("HETATM", ' ', ' ', " O  ");
    const std::string ter_a = "TER       3      ALA A   1";
    const std::string ter_b = "TER       6      ALA B   1";
    const std::string anisou_b = "ANISOU    4  N   ALA B   1     1052   1052   1052";

    const struct {
        const char* why;
        Lines lines;
        char chain;
        Lines expected;
    } cases[] = {
        {"TER closes the chain", {"MODEL 1", a1, a2, ter_a, b1, ter_b}, 'A', {a1, a2}},
        {"without TER the first record of B stops", {a1, a2, b1, b2}, 'A', {a1, a2}},
        {"A and its TER are passed over before B", {a1, ter_a, b1, b2, ter_b, a2}, 'B', {b1, b2}},
        {"any record of another chain stops", {a1, anisou_b, a2}, 'A', {a1}},
        {"bare TER, END and short lines do not stop",
         {a1, "TER", "END", "ATOM", a2},
         'A',
         {a1, a2}},
        {"blank chain records are kept inside the chain",
         {a1, water, a2, ter_a},
         'A',
         {a1, water, a2}},
        {"lines before the first kept one never stop", {b1, ter_b, "END", a1}, 'A', {a1}},
        {"first model only when TER closes it",
         {"MODEL        1", a1, ter_a, "ENDMDL", "MODEL        2", a2, ter_a},
         'A',
         {a1}},
        {"conformation B dropped", {a1, record("ATOM  ", 'A', 'B'), a2}, 'A', {a1, a2}},
        {"no record of the chain", {a1, a2}, 'C', {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(collect_atoms(c.lines, c.chain), c.expected);
    }
    EXPECT_EQ(collect_atoms({a1, "TER   ", a2}, 'A'), Lines{a1});  // six-character TER
}

TEST(PdbRecords, SeqresLinesAreTheFirstBlockOfTheChain) {
    const std::string a1 = "SEQRES   1 A    3  ALA GLY SER";
    const std::string a2 = "SEQRES   2 A    3  CYS";
    const std::string b1 = "SEQRES   1 B    1  TRP";
    const std::string a3 = "SEQRES   3 A    3  MET";
    const std::string blank = "SEQRES   1      2  HIS ASP";
    const std::string text = "HEADER\n" + a1 + "\n" + a2 + "\n" + b1 + "\n" + a3 + "\n";

    EXPECT_EQ(collect_seqres(text, 'A'), (Lines{a1, a2}));
    EXPECT_EQ(collect_seqres(text, 'B'), (Lines{b1}));
    EXPECT_EQ(collect_seqres(blank + "\n", 'A'), (Lines{blank}));
    EXPECT_EQ(collect_seqres(blank + "\n", 'B'), Lines{});

    auto source = Pdb_line_source::from_text(text);
    EXPECT_EQ(get_SEQRES_lines(source), (Lines{a1, a2, b1, a3}));  // any chain
}

TEST(PdbRecords, SequenceTakesEveryWordOfColumns19To70) {
    EXPECT_EQ(get_chain_sequence_by_SEQRES({
                  "SEQRES   1 A   13  ALA GLY SER",  // the count is not compared
                  "SEQRES   2 A",                    // shorter than 19 characters
                  "SEQRES   3 A   13  MSE  DA\tTRP\r",
                  "SEQRES   4 A   13  VAL VAL VAL VAL VAL VAL VAL VAL VAL VAL VAL VAL VAL HIS",
              }),
              (Lines{"ALA", "GLY", "SER", "MSE", "DA", "TRP", "VAL", "VAL", "VAL", "VAL", "VAL",
                     "VAL", "VAL", "VAL", "VAL", "VAL", "VAL", "VAL", "VAL"}));
}

TEST(PdbRecords, CoordinatesReadAsThreeNumbersOrNotAtAll) {
    const std::string prefix = "ATOM      1  CA  ALA A   1    ";  // columns 1-30
    const struct {
        std::string columns_31_on;
        bool readable;
        double x, y, z;
    } cases[] = {
        {"  11.104   6.134  -6.504  1.00  0.00", true, 11.104, 6.134, -6.504},
        {" -21.123 -50.189-100.667  1.00  0.00", true, -21.123, -50.189, -100.667},  // touching
        {"-121.123-150.189-100.667  1.00  0.00", true, -121.123, -150.189, -100.667},
        {"  11.104   6.134     abc  1.00  0.00", false, 0, 0, 0},
        {"  11.104   6.134                    ", false, 0, 0, 0},
        {"  11.104   6.134  -6.504", true, 11.104, 6.134, -6.504},  // ends right after z
        {"  11.104   6.134  -6.50", false, 0, 0, 0},                // ends inside z
        {"", false, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.columns_31_on);
        double xyz[3] = {7.0, 7.0, 7.0};
        ASSERT_EQ(read_pdb_coordinates(prefix + c.columns_31_on, xyz), c.readable);
        if (c.readable) {
            EXPECT_EQ(xyz[0], c.x);
            EXPECT_EQ(xyz[1], c.y);
            EXPECT_EQ(xyz[2], c.z);
        } else {
            EXPECT_EQ(xyz[0], 7.0);  // untouched
            EXPECT_EQ(xyz[1], 7.0);
            EXPECT_EQ(xyz[2], 7.0);
        }
    }
}

// The coordinate reader must take exactly what `>> double` takes from the column range:
// compared with a string stream on random texts made of the characters that matter.
TEST(PdbRecords, CoordinatesReadExactlyAsAStreamReadsThem) {
    const std::string prefix = "ATOM      1  CA  ALA A   1   ";  // columns 1-29
    const std::string alphabet = "0123456789000...--++eeEE   \t\rx";
    std::mt19937 random(20261216);
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::uniform_int_distribution<int> length(25, 40);
    for (int trial = 0; trial < 20000; ++trial) {
        std::string tail;
        const int n = length(random);
        for (int i = 0; i < n; ++i) {
            tail += alphabet[pick(random)];
        }
        // Every third text is a well-formed triple with random spacing, so that both the
        // readable and the unreadable side are exercised.
        // Out-of-range and edge texts first.
        const char* const edges[] = {" 1e-320 1e-400  -6.504  1.00",
                                     "  1e400   6.134  -6.504",
                                     "+1.5e+2 -0.0e-0 .5e1 1.00",
                                     "1.e2 0x1p3 1 2 3 4 5",
                                     "00012.000 -000.0 +0 1 2 3",
                                     "1e 2 3 4 5 6 7 8 9",
                                     "1.5.3 -.5 - 7-8 9.  1.00 x",
                                     "12. -3.-4. 5E1 6 7  1.00 x",
                                     "0000000000000000000000000000000000000001.5 2 3"};
        if (trial < static_cast<int>(std::size(edges))) {
            tail = edges[trial];
        } else if (trial % 3 == 0) {
            char buffer[64];
            std::snprintf(buffer, sizeof buffer, "%8.3f%8.3f%8.3f  1.00",
                          static_cast<double>(trial % 2000) - 999.5, trial * 0.37 - 3000.0,
                          -static_cast<double>(trial % 777) * 0.125);
            tail = buffer;
        }
        const std::string line = prefix + tail;
        SCOPED_TRACE(line);
        std::istringstream stream(line.substr(29, 26));
        double expected[3] = {0.0, 0.0, 0.0};
        const bool stream_reads =
            static_cast<bool>(stream >> expected[0] >> expected[1] >> expected[2]);
        double xyz[3] = {7.0, 7.0, 7.0};
        ASSERT_EQ(read_pdb_coordinates(line, xyz), stream_reads);
        if (stream_reads) {
            ASSERT_EQ(xyz[0], expected[0]);
            ASSERT_EQ(xyz[1], expected[1]);
            ASSERT_EQ(xyz[2], expected[2]);
        }
    }
}

// Atom names written from col 13, as simulation programs write them, are read in amino-acid
// residues only: a calcium ion's "CA  " stays calcium, and the hydrogens CHARMM writes from
// col 13 ("HN  ", "HA  ") are no backbone atoms. A name from col 14 reads as the format has it.
TEST(PdbRecords, AtomNamesAtAnyJustificationInAminoAcids) {
    const struct {
        const char* line;
        const char* name;
    } cases[] = {
        {"ATOM      1  CA  ALA A   1", "CA"},  // the format's columns
        {"ATOM      1 CA   ALA A   1", "CA"},  // left-justified (CHARMM)
        {"ATOM      1 N    HSD A   1", "N"},   // a simulation program's residue name
        {"ATOM      1 C   AMSE A   1", "C"},   // a modified residue, alternate location A
        {"HETATM    1 CA    CA A 101", "A"},   // calcium ion: not an alpha carbon
        {"HETATM    1 C    LIG A 101", ""},    // no amino acid: the format's columns only
        {"ATOM      1 CB   ALA A   1", "CB"},  // a side-chain atom
        {"ATOM      1  N  AALA A   1", "N"},   // altLoc column in the range, as before
        {"ATOM      2 HN   ALA     1", "HN"},  // CHARMM's amide hydrogen, not the nitrogen
        {"ATOM      2 HN   HSD     1", "HN"},
        {"ATOM      2 HT1  MET     1", "HT1"},
        {"ATOM      4 HA   GLY     1", "HA"},
        {"ATOM      4 HA1  GLY     1", "HA1"},
        {"ATOM      9 OT1  LEU    76", "OT1"},
        {"ATOM      2 HCA  ALA     1", "HCA"},   // any name from col 13 is read whole
        {"ATOM      2 HN  BALA     1", "HN"},    // with an alternate location
        {"ATOM     13 HD21 ASN A   1", "HD21"},  // the format's four-letter names
        {"ATOM      1   CAAALA A   1", "CA"},    // right-justified with altLoc, as before
        {"ATOM      1  CA  ALA A   1      11.104   6.134  -6.504  1.00  0.00      PROA", "CA"},
        {"HETATM    1 NA    NA     1", "A"},  // sodium ion: the format's columns
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(std::string(pdb_atom_name(c.line)), c.name);
    }
}

// Cols 77-80 holding a line number mark the layout before 1996: cols 73-76 hold the entry's
// code, not a segment.
TEST(PdbRecords, LegacyLineNumbersAreNoSegment) {
    const std::string record = "ATOM      1  N   PRO A   1      13.120  39.003   5.159  1.00 55.41";
    const struct {
        const char* end;  // cols 67 on
        bool legacy;
        const char* segment;
    } cases[] = {
        {"      1HPV 186", true, ""},
        {"      PROA  N", false, "PROA"},
        {"      PROA  N1+", false, "PROA"},  // a charge is no line number
        {"", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.end);
        const std::string line = record + c.end;
        EXPECT_EQ(has_legacy_line_number(line), c.legacy);
        EXPECT_EQ(std::string(pdb_segment_id(line)), c.segment);
    }
}
