// SPDX-License-Identifier: MIT
#include "reading/read_structure_records.h"

#include <gtest/gtest.h>

#include <sstream>

#include "assignment/assign_chain.h"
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

// A plain PDB text, used below both directly and under a .cif name.
const char small_pdb[] =
    "HEADER    TEST\n"
    "ATOM      1  N   GLY A   5       1.000  -2.000   3.250  1.00 10.00           N\n"
    "ATOM      2  CA  GLY A   5       2.000   2.000   3.000  1.00 10.00           C\n";

// mmCIF atom sites come out as fixed-column PDB ATOM text. chain.chain is the author chain B, but
// the chain column shows label asym A. The residue number is auth_seq_id 5, and the water of
// entity 2 is left out.
TEST(ReadStructureRecords, MmcifChainsComeAsPdbRecords) {
    const fs::path dir = scratch_directory();
    write_file(dir / "small.cif", small_mmcif);
    const Structure_records records = read_structure_records((dir / "small.cif").string(), {});
    ASSERT_EQ(records.error, "");
    EXPECT_EQ(records.format, "mmcif");
    // The water's HETATM row does not make a second chain.
    ASSERT_EQ(records.chains.size(), 1u);
    const Chain_records& chain = records.chains[0];
    EXPECT_EQ(chain.chain, "B");  // the author chain identifier
    EXPECT_EQ(chain.model, 1);
    // num 3 lists both ALA and SER. Only the first monomer at a position is kept.
    EXPECT_EQ(chain.seqres, (std::vector<std::string>{"MET", "GLY", "ALA"}));
    // The serial, occupancy, B and element columns stay blank. Coordinates are written with three
    // decimals, so -999.5 becomes -999.500. Altloc A stays in column 17, and the insertion code A
    // follows the number.
    const std::vector<std::string> expected = {
        "ATOM         N   GLY A   5       1.000  -2.000   3.250",
        "ATOM         CA AGLY A   5       2.000   2.000   3.000",  // altloc B dropped
        "ATOM         C   ALA A   5A   -999.500   2.000   3.000",
    };
    EXPECT_EQ(chain.atom_lines, expected);
}

// Names are deliberately misleading here: gzip mmCIF under .pdb and PDB text under .cif. Only the
// content can give the right format.
TEST(ReadStructureRecords, FormatAndCompressionAreKnownByContent) {
    const fs::path dir = scratch_directory();
    write_file(dir / "cif_named.pdb", gzip(small_mmcif));
    write_file(dir / "pdb_named.cif", small_pdb);
    const Structure_records mmcif = read_structure_records((dir / "cif_named.pdb").string(), {});
    EXPECT_EQ(mmcif.format, "mmcif.gz");
    EXPECT_EQ(mmcif.chains.size(), 1u);
    const Structure_records pdb = read_structure_records((dir / "pdb_named.cif").string(), {});
    // The format names compression too, as in "mmcif.gz" above, and plain text gives "pdb".
    EXPECT_EQ(pdb.format, "pdb");
    ASSERT_EQ(pdb.chains.size(), 1u);
    EXPECT_EQ(pdb.chains[0].atom_lines.size(), 2u);
}

// Not every atom record of a chain is kept. Chain A keeps N, CA and C but not O or CB. Chain B
// keeps only its O record, neither the altloc-B CA nor OXT.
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
    // With only that O record, the chain is skipped for lacking backbone N.
    EXPECT_EQ(assign_chain(no_backbone).skip_reason, "no backbone N atom records (CA only?)");
}

// The chains of an mmCIF text written to dir / name.
Structure_records read_mmcif_text(const fs::path& dir, const std::string& name,
                                  const std::string& text) {
    write_file(dir / name, text);
    return read_structure_records((dir / name).string(), {});
}

// Compares model, chain, SEQRES, atom lines and problem of each chain in order. Format and error
// are not compared.
bool same_chains(const Structure_records& a, const Structure_records& b) {
    if (a.chains.size() != b.chains.size()) {
        return false;
    }
    for (std::size_t k = 0; k < a.chains.size(); ++k) {
        const Chain_records& x = a.chains[k];
        const Chain_records& y = b.chains[k];
        if (x.model != y.model || x.chain != y.chain || x.seqres != y.seqres ||
            x.atom_lines != y.atom_lines || x.problem != y.problem) {
            return false;
        }
    }
    return true;
}

// An mmCIF value that cannot be held as the integer it stands for fails the whole file. The error
// names the tag and the value, and no chain is returned. The same edits within range still read.
TEST(ReadStructureRecords, MmcifValuesGemmiCannotInterpretFailTheFile) {
    const fs::path dir = scratch_directory();
    const std::string pdb = read_file(fs::path(TEST_DATA_DIR) / "noseqres.pdb");
    const std::string sequence_loop =
        "loop_\n_entity_poly_seq.entity_id\n_entity_poly_seq.num\n_entity_poly_seq.mon_id\n";
    const struct {
        const char* name;
        Atom_site_column column;
        const char* residue;  // rows of this residue get value ("" for the first row only)
        const char* value;
        std::string appended;  // text after the atom sites
        const char* error;     // "" when the file reads
    } cases[] = {
        // wraps to 10, the number the residue already has
        {"release", site_auth_seq_id, "10", "4294967306", "",
         "mmCIF not read: integer out of range in _atom_site.auth_seq_id: 4294967306"},
        {"auth_big", site_auth_seq_id, "1", "99999999999", "",
         "mmCIF not read: integer out of range in _atom_site.auth_seq_id: 99999999999"},
        {"auth_low", site_auth_seq_id, "1", "-2147483649", "",
         "mmCIF not read: integer out of range in _atom_site.auth_seq_id: -2147483649"},
        {"auth_code", site_auth_seq_id, "1", "99999999999A", "",  // a number with its code
         "mmCIF not read: integer out of range in _atom_site.auth_seq_id: 99999999999A"},
        // gemmi skips a vertical tab before the digits; CIF does not separate values by it
        {"tab", site_auth_seq_id, "1", "\v99999999999", "",
         "mmCIF not read: integer out of range in _atom_site.auth_seq_id: \v99999999999"},
        {"label", site_label_seq_id, "2", "2147483648", "",
         "mmCIF not read: integer out of range in _atom_site.label_seq_id: 2147483648"},
        {"id", site_id, "", "99999999999", "",
         "mmCIF not read: integer out of range in _atom_site.id: 99999999999"},
        {"model", site_model_num, "", "99999999999", "",
         "mmCIF not read: integer out of range in _atom_site.pdbx_PDB_model_num: 99999999999"},
        {"poly_seq", site_id, "", "1", sequence_loop + "1 2147483648 MET\n",
         "mmCIF not read: integer out of range in _entity_poly_seq.num: 2147483648"},
        // gemmi takes one from the position, so the int's lowest value is out of range
        {"poly_seq_low", site_id, "", "1", sequence_loop + "1 -2147483648 MET\n",
         "mmCIF not read: integer out of range in _entity_poly_seq.num: -2147483648"},
        {"long", site_auth_seq_id, "1", "123456789012345678901234567890", "",
         "mmCIF not read: integer out of range in _atom_site.auth_seq_id: "
         "123456789012345678901234..."},
        // gemmi's residue-name lookups shift a byte outside ASCII as a negative char
        {"high_byte", site_label_comp_id, "", "\xacLY", "",
         "mmCIF not read: byte outside ASCII in _atom_site.label_comp_id: \xacLY"},
        // in range: read as before
        {"zeros", site_auth_seq_id, "1", "00000000000001", "", ""},
        {"label_max", site_label_seq_id, "2", "2147483647", "", ""},
        {"label_min", site_label_seq_id, "2", "-2147483648", "", ""},
    };
    // Each case rewrites one column of the noseqres fixture's atom rows, then appends its extra
    // text.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool first = true;
        const std::string text = mmcif_of(pdb, [&](std::vector<std::string>& row) {
            // An empty residue selects only the first row. Otherwise every row whose author number
            // equals residue is changed, and the compare runs before this row's edit.
            if (std::string(c.residue).empty() ? first : row[site_auth_seq_id] == c.residue) {
                row[c.column] = c.value;
            }
            first = false;
        });
        // Each case gets its own file name in the one scratch directory.
        const Structure_records records =
            read_mmcif_text(dir, std::string(c.name) + ".cif", text + c.appended);
        EXPECT_EQ(records.error, c.error);
        // An error leaves no chains. A file that reads gives the fixture's single chain.
        EXPECT_EQ(records.chains.size(), records.error.empty() ? 1u : 0u);
    }
}

// Out-of-range or non-numeric values in categories and columns the reader does not use must not
// fail the file. The chains must match the unedited baseline exactly.
TEST(ReadStructureRecords, MmcifCategoriesTheToolDoesNotReadAreNotInterpreted) {
    const fs::path dir = scratch_directory();
    const std::string pdb = read_file(fs::path(TEST_DATA_DIR) / "noseqres.pdb");
    const std::string base = mmcif_of(pdb);
    const Structure_records expected = read_mmcif_text(dir, "base.cif", base);
    ASSERT_EQ(expected.error, "");
    ASSERT_EQ(expected.chains.size(), 1u);
    // The tag goes into the _atom_site header through extra_tag, and every row gets the value
    // appended, so columns stay aligned.
    const auto with_column = [&pdb](const char* tag, const char* value) {
        return mmcif_of(
            pdb, [value](std::vector<std::string>& row) { row.push_back(value); }, tag);
    };
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"software", base + "_software.name x\n_software.pdbx_ordinal 99999999999\n"},
        {"software_word", base + "loop_\n_software.name\n_software.pdbx_ordinal\nx one\n"},
        {"charge", with_column("_atom_site.pdbx_formal_charge", "99999999999")},
        {"tls_group", with_column("_atom_site.pdbx_tls_group_id", "99999999999")},
        // an operator range that would be expanded to two thousand million operators
        {"assembly", base + "_pdbx_struct_assembly.id 1\n"
                            "_pdbx_struct_assembly.details author_defined_assembly\n"
                            "_pdbx_struct_assembly.method_details ?\n"
                            "_pdbx_struct_assembly.oligomeric_details 'huge'\n"
                            "_pdbx_struct_assembly.oligomeric_count 99999999999\n"
                            "_pdbx_struct_assembly_gen.assembly_id 1\n"
                            "_pdbx_struct_assembly_gen.oper_expression (1-2147483647)\n"
                            "_pdbx_struct_assembly_gen.asym_id_list A\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Structure_records records =
            read_mmcif_text(dir, std::string(c.name) + ".cif", c.text);
        EXPECT_EQ(records.error, "");
        // Same chains as the baseline, so the extra data changed nothing read.
        EXPECT_TRUE(same_chains(records, expected));
    }
}

// Records before the first MODEL, here SEQRES and the N atom, are given to every model. Chains
// come model by model, in file order.
TEST(ReadStructureRecords, PdbLinesBeforeTheFirstModelBelongToEveryModel) {
    const fs::path dir = scratch_directory();
    const std::string header =
        "SEQRES   1 A    2  GLY ALA\n"
        "SEQRES   1 B    1  SER\n"
        "ATOM      1  N   GLY A   5       1.000  -2.000   3.250  1.00 10.00           N\n";
    const std::string ca_a =
        "ATOM      2  CA  GLY A   5       2.000   2.000   3.000  1.00 10.00           C\n";
    const std::string ca_b =
        "ATOM      3  CA  SER B   1       2.000   2.000   3.000  1.00 10.00           C\n";
    // Model 1 has chain A only. Model 2 has A, then B after TER, which makes three chains.
    write_file(dir / "models.pdb", header + "MODEL        1\n" + ca_a + "ENDMDL\nMODEL        2\n" +
                                       ca_a + "TER\n" + ca_b + "ENDMDL\n");
    Record_selection all_models;
    all_models.all_models = true;
    const Structure_records records =
        read_structure_records((dir / "models.pdb").string(), all_models);
    ASSERT_EQ(records.error, "");
    ASSERT_EQ(records.chains.size(), 3u);
    // Index 2 of the header is its ATOM line, the N of GLY A 5.
    const std::vector<std::string> chain_a = {lines_of(header)[2], lines_of(ca_a)[0]};
    for (int k : {0, 1}) {
        EXPECT_EQ(records.chains[k].model, k + 1);
        EXPECT_EQ(records.chains[k].seqres, (std::vector<std::string>{"GLY", "ALA"}));
        EXPECT_EQ(records.chains[k].atom_lines, chain_a);
    }
    // B exists only in model 2, yet it takes its SEQRES from the text before the first model.
    EXPECT_EQ(records.chains[2].chain, "B");
    EXPECT_EQ(records.chains[2].seqres, std::vector<std::string>{"SER"});
    EXPECT_EQ(records.chains[2].atom_lines, lines_of(ca_b));
}

// Each unusable file gives a reason and no chains. A gzip member of empty text counts as empty,
// and half a member is reported as truncated.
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
    // All cases are written into one scratch directory under their own names.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(dir / c.name, c.bytes);
        const Structure_records records = read_structure_records((dir / c.name).string(), {});
        EXPECT_EQ(records.error, c.error);
        EXPECT_TRUE(records.chains.empty());
    }
    // A missing path gives the open error with the system's message.
    const Structure_records missing = read_structure_records((dir / "absent.pdb").string(), {});
    EXPECT_EQ(missing.error, "cannot open: No such file or directory");
}

}  // namespace
