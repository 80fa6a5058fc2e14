// SPDX-License-Identifier: MIT
#include "batch/read_structure_records.h"

#include <gtest/gtest.h>

#include <sstream>

#include "batch/assign_chain.h"
#include "batch_test_support.h"

namespace {

using namespace batch_test;

// A small mmCIF file: author chain B (label A) of entity 1, with a point of microheterogeneity
// in _entity_poly_seq, alternate locations, an insertion code and a water.
const char small_mmcif[] = R"(data_TEST
loop_
_entity.id
_entity.type
1 polymer
2 water
loop_
_entity_poly_seq.entity_id
_entity_poly_seq.num
_entity_poly_seq.mon_id
1 1 MET
1 2 GLY
1 3 ALA
1 3 SER
loop_
_atom_site.group_PDB
_atom_site.id
_atom_site.type_symbol
_atom_site.label_atom_id
_atom_site.label_alt_id
_atom_site.label_comp_id
_atom_site.label_asym_id
_atom_site.label_entity_id
_atom_site.label_seq_id
_atom_site.pdbx_PDB_ins_code
_atom_site.Cartn_x
_atom_site.Cartn_y
_atom_site.Cartn_z
_atom_site.occupancy
_atom_site.B_iso_or_equiv
_atom_site.auth_seq_id
_atom_site.auth_asym_id
_atom_site.pdbx_PDB_model_num
ATOM 1 N N . GLY A 1 2 ? 1.0 -2.0 3.25 1 10 5 B 1
ATOM 2 C CA A GLY A 1 2 ? 2.0 2.0 3.0 0.5 10 5 B 1
ATOM 3 C CA B GLY A 1 2 ? 2.5 2.0 3.0 0.5 10 5 B 1
ATOM 4 C C . ALA A 1 3 A -999.5 2.0 3.0 1 10 5 B 1
HETATM 5 O O . HOH C 2 . ? 9 9 9 1 10 100 B 1
)";

const char small_pdb[] =
    "HEADER    TEST\n"
    "ATOM      1  N   GLY A   5       1.000  -2.000   3.250  1.00 10.00           N\n"
    "ATOM      2  CA  GLY A   5       2.000   2.000   3.000  1.00 10.00           C\n";

TEST(ReadStructureRecords, MmcifChainsComeAsPdbRecords) {
    const fs::path dir = scratch_directory();
    write_file(dir / "small.cif", small_mmcif);
    const Structure_records records = read_structure_records((dir / "small.cif").string(), {});
    ASSERT_EQ(records.error, "");
    EXPECT_EQ(records.format, "mmcif");
    ASSERT_EQ(records.chains.size(), 1u);
    const Chain_records& chain = records.chains[0];
    EXPECT_EQ(chain.chain, "B");  // the author chain identifier
    EXPECT_EQ(chain.model, 1);
    EXPECT_EQ(chain.seqres, (std::vector<std::string>{"MET", "GLY", "ALA"}));
    const std::vector<std::string> expected = {
        "ATOM         N   GLY A   5       1.000  -2.000   3.250",
        "ATOM         CA AGLY A   5       2.000   2.000   3.000",  // altloc B dropped
        "ATOM         C   ALA A   5A   -999.500   2.000   3.000",
    };
    EXPECT_EQ(chain.atom_lines, expected);
}

TEST(ReadStructureRecords, FormatAndCompressionAreKnownByContent) {
    const fs::path dir = scratch_directory();
    write_file(dir / "cif_named.pdb", gzip(small_mmcif));
    write_file(dir / "pdb_named.cif", small_pdb);
    const Structure_records mmcif = read_structure_records((dir / "cif_named.pdb").string(), {});
    EXPECT_EQ(mmcif.format, "mmcif.gz");
    EXPECT_EQ(mmcif.chains.size(), 1u);
    const Structure_records pdb = read_structure_records((dir / "pdb_named.cif").string(), {});
    EXPECT_EQ(pdb.format, "pdb");
    ASSERT_EQ(pdb.chains.size(), 1u);
    EXPECT_EQ(pdb.chains[0].atom_lines.size(), 2u);
}

TEST(ReadStructureRecords, PdbChainsKeepTheRecordsTheAssemblyReads) {
    const fs::path dir = scratch_directory();
    const std::string text =
        "HEADER    TEST\n"
        "ATOM      1  N   GLY A   5       1.000  -2.000   3.250  1.00 10.00           N\n"
        "ATOM      2  CA  GLY A   5       2.000   2.000   3.000  1.00 10.00           C\n"
        "ATOM      3  C   GLY A   5       3.000   2.000   3.000  1.00 10.00           C\n"
        "ATOM      4  O   GLY A   5       4.000   2.000   3.000  1.00 10.00           O\n"
        "ATOM      5  CB  ALA A   6       4.000   2.000   3.000  1.00 10.00           C\n"
        "TER\n"
        // chain B: its only CA is of conformation B, so no backbone record is collected
        "ATOM      6  O   GLY B   1       4.000   2.000   3.000  1.00 10.00           O\n"
        "ATOM      7  CA BGLY B   1       4.000   2.000   3.000  1.00 10.00           C\n"
        "ATOM      8  OXT GLY B   1       4.000   2.000   3.000  1.00 10.00           O\n";
    write_file(dir / "backbone.pdb", text);
    const Structure_records records = read_structure_records((dir / "backbone.pdb").string(), {});
    ASSERT_EQ(records.chains.size(), 2u);
    const auto lines = [&text](int first, int count) {
        std::vector<std::string> kept;
        std::istringstream in(text);
        std::string line;
        for (int n = 0; std::getline(in, line); ++n) {
            if (n >= first && n < first + count) {
                kept.push_back(line);
            }
        }
        return kept;
    };
    EXPECT_EQ(records.chains[0].atom_lines, lines(1, 3));
    EXPECT_EQ(records.chains[1].atom_lines, lines(7, 1));
    // Both chains are skipped or assigned as their whole record lists would have them.
    Chain_records no_backbone = records.chains[1];
    EXPECT_EQ(assign_chain(no_backbone).skip_reason, "no backbone N atom records (CA only?)");
}

TEST(ReadStructureRecords, BadFilesGiveAReason) {
    const fs::path dir = scratch_directory();
    const std::string member = gzip(small_pdb);
    const struct {
        const char* name;
        std::string bytes;
        const char* error;
    } cases[] = {
        {"empty.pdb", "", "empty file"},
        {"empty.pdb.gz", gzip(""), "empty file"},
        {"truncated.pdb.gz", member.substr(0, member.size() / 2),
         "cannot read: truncated gzip data"},
        {"text.pdb", "Dear colleague,\nplease find attached\n",
         "no ATOM or HETATM records: not a PDB or mmCIF structure"},
        {"no_atoms.cif", "data_X\n_entry.id X\n",
         "mmCIF file without atoms (no _atom_site records)"},
        {"broken.cif", "data_X\nloop_\n_atom_site.id\n_atom_site.x\n1\n",
         "mmCIF not read: CIF syntax error, line 6: loop values do not fill its rows"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(dir / c.name, c.bytes);
        const Structure_records records = read_structure_records((dir / c.name).string(), {});
        EXPECT_EQ(records.error, c.error);
        EXPECT_TRUE(records.chains.empty());
    }
    const Structure_records missing = read_structure_records((dir / "absent.pdb").string(), {});
    EXPECT_EQ(missing.error, "cannot open: No such file or directory");
}

}  // namespace
