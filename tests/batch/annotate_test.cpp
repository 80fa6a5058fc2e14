// SPDX-License-Identifier: MIT
// mirvox-batch --annotate: the annotated mmCIF read back (by gemmi's document model and
// structure, and by the gemmi program) holds the input's atoms and a loop equal to the residue
// table; the colouring scripts name every assigned residue once in its block's colour; file
// names from hostile and clashing inputs; folders and files that cannot be written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <gemmi/mmcif.hpp>
#include <gemmi/pdb.hpp>
#include <map>
#include <regex>
#include <set>

#include "annotation/annotation_files.h"
#include "batch_test_support.h"
#include "ensemble/block_palette.h"
#include "reading/parse_cif_document.h"

namespace {

using namespace batch_test;

const fs::path shared_pdb = fs::path(SHARED_DIR) / "pdb";

// The colours of the blocks A..P and of no block ("?" in the loop), as the pictures' legend
// shows them.
const std::map<std::string, std::string> block_colours = [] {
    std::map<std::string, std::string> colours = {{"?", block_palette.no_block}};
    for (int b = 0; b < 16; ++b) {
        colours[std::string(1, static_cast<char>('A' + b))] = block_palette.blocks[b];
    }
    return colours;
}();

const char* const block_items[] = {
    "model",         "label_asym_id", "auth_asym_id", "auth_seq_id", "pdbx_PDB_ins_code",
    "label_comp_id", "rmsd_block",    "rmsd",         "rmsda_block", "rmsda",
    "rmsd_neq",      "rmsda_neq"};

// A value as read from the document: quotes taken off.
std::string unquoted(const std::string& value) { return gemmi::cif::as_string(value); }

struct Annotated_file {
    gemmi::cif::Document document;
    std::vector<std::vector<std::string>> rows;  // _mirvox_block, values as written
    gemmi::Structure structure;
    // Per residue ("chain number+code") the _atom_site.id of its atoms.
    std::map<std::string, std::set<int>> serials;
    std::map<int, std::string> residue_of_serial;
};

Annotated_file read_annotated(const fs::path& path) {
    Annotated_file file;
    file.document = parse_cif_document(read_file(path), path.string());
    EXPECT_EQ(file.document.blocks.size(), 1u) << path;
    gemmi::cif::Block& block = file.document.blocks.at(0);
    gemmi::cif::Table table = block.find_mmcif_category("_mirvox_block.");
    EXPECT_TRUE(table.ok()) << path;
    for (int r = 0; r < static_cast<int>(table.length()); ++r) {
        std::vector<std::string> row;
        for (std::size_t c = 0; c < table.width(); ++c) {
            row.push_back(table[r][c]);
        }
        file.rows.push_back(row);
    }
    gemmi::cif::Table sites =
        block.find("_atom_site.", {"id", "auth_asym_id", "auth_seq_id", "pdbx_PDB_ins_code"});
    for (int r = 0; r < static_cast<int>(sites.length()); ++r) {
        const int id = std::stoi(sites[r][0]);
        const std::string code = sites[r][3] == "?" ? "" : unquoted(sites[r][3]);
        const std::string key = unquoted(sites[r][1]) + " " + sites[r][2] + code;
        file.serials[key].insert(id);
        file.residue_of_serial[id] = key;
    }
    file.structure = gemmi::make_structure(file.document);
    return file;
}

// The table rows of file in PREFIX.tsv.
std::vector<std::vector<std::string>> table_rows(const std::string& table,
                                                 const std::string& file) {
    std::vector<std::vector<std::string>> rows;
    for (const std::string& line : lines_of(table)) {
        const auto fields = fields_of(line);
        if (fields[0] == file) {
            rows.push_back(fields);
        }
    }
    return rows;
}

// Neq of the counts table by chain, method and position.
std::map<std::string, std::string> neq_by_position(const std::string& counts) {
    std::map<std::string, std::string> neq;
    for (const std::string& line : lines_of(counts)) {
        const auto f = fields_of(line);
        neq[f[1] + "|" + f[2] + "|" + f[3]] = f.back() == "NA" ? "?" : f.back();
    }
    return neq;
}

// The loop equals the table row for row: model, chain, residue number and insertion code,
// both blocks ('?' for Z) and distances ('?' for none) with the same digits, and Neq as the
// counts table gives it. Every residue with coordinates is found in the structure.
void expect_loop_equals_table(const Annotated_file& file,
                              const std::vector<std::vector<std::string>>& table,
                              const std::map<std::string, std::string>* neq) {
    ASSERT_EQ(file.rows.size(), table.size());
    const std::size_t width = neq != nullptr ? 12 : 10;
    for (std::size_t i = 0; i < table.size(); ++i) {
        const auto& t = table[i];
        const auto& row = file.rows[i];
        SCOPED_TRACE("row " + std::to_string(i + 1) + ": " + t[2] + " " + t[4]);
        ASSERT_EQ(row.size(), width);
        const auto none_as = [](const std::string& value, const char* none) {
            return value == none ? std::string("?") : value;
        };
        EXPECT_EQ(row[0], t[1]);
        // a blank author chain is "_" in the table
        const std::string chain = unquoted(row[2]);
        EXPECT_EQ(chain.find_first_not_of(' ') == std::string::npos ? "_" : chain, t[2]);
        const std::string number = row[3] == "?" ? "" : row[3] + (row[4] == "?" ? "" : row[4]);
        EXPECT_EQ(number, t[4]);
        if (!t[4].empty()) {
            EXPECT_NE(row[1], "?");
            EXPECT_NE(row[5], "?");
        }
        EXPECT_EQ(row[6], none_as(t[6], "Z"));
        EXPECT_EQ(row[7], none_as(t[7], ""));
        EXPECT_EQ(row[8], none_as(t[8], "Z"));
        EXPECT_EQ(row[9], none_as(t[9], ""));
        if (neq != nullptr) {
            EXPECT_EQ(row[10], neq->at(t[2] + "|RMSD|" + t[3]));
            EXPECT_EQ(row[11], neq->at(t[2] + "|RMSDA|" + t[3]));
        }
    }
}

// Atoms of a structure in order: model, chain, residue, name, alternate location, position.
struct Atom_site {
    std::string model, chain, residue, name;
    char altloc;
    gemmi::Position pos;
};

std::vector<Atom_site> atom_sites(const gemmi::Structure& structure) {
    std::vector<Atom_site> sites;
    for (const gemmi::Model& model : structure.models) {
        for (const gemmi::Chain& chain : model.chains) {
            for (const gemmi::Residue& residue : chain.residues) {
                for (const gemmi::Atom& atom : residue.atoms) {
                    sites.push_back({model.name, chain.name, residue.seqid.str() + residue.name,
                                     atom.name, atom.altloc, atom.pos});
                }
            }
        }
    }
    return sites;
}

void expect_same_atoms(const gemmi::Structure& input, const gemmi::Structure& written) {
    const auto expected = atom_sites(input);
    const auto got = atom_sites(written);
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE("atom " + std::to_string(i + 1));
        EXPECT_EQ(got[i].model, expected[i].model);
        EXPECT_EQ(got[i].chain, expected[i].chain);
        EXPECT_EQ(got[i].residue, expected[i].residue);
        EXPECT_EQ(got[i].name, expected[i].name);
        EXPECT_EQ(got[i].altloc, expected[i].altloc);
        EXPECT_LT(got[i].pos.dist(expected[i].pos), 1e-6);
        if (testing::Test::HasFailure()) {
            return;
        }
    }
}

// What the scripts must colour: per chain, the residues of its first model in the loop that
// have coordinates, keyed "chain number+code", and the colour of their RMSD block.
std::map<std::string, std::string> expected_colours(const Annotated_file& file) {
    std::map<std::string, std::string> first_model;
    std::map<std::string, std::string> colours;
    for (const auto& row : file.rows) {
        const std::string chain = unquoted(row[2]);
        first_model.emplace(chain, row[0]);
        if (first_model[chain] == row[0] && row[3] != "?") {
            colours[chain + " " + row[3] + (row[4] == "?" ? "" : unquoted(row[4]))] =
                block_colours.at(row[6]);
        }
    }
    return colours;
}

// The residue ("chain number+code") of the atoms with _atom_site.id first..last; empty when
// they are not exactly the atoms of one residue.
std::string residue_of_serials(const Annotated_file& file, int first, int last) {
    const auto found = file.residue_of_serial.find(first);
    if (found == file.residue_of_serial.end()) {
        return "";
    }
    const std::set<int>& serials = file.serials.at(found->second);
    const bool exact = *serials.begin() == first && *serials.rbegin() == last &&
                       static_cast<int>(serials.size()) == last - first + 1;
    return exact ? found->second : "";
}

// The colour each residue gets from a ChimeraX script, and the file it opens; a residue
// named twice is recorded as "twice".
std::map<std::string, std::string> chimerax_colours(const Annotated_file& file,
                                                    const std::string& script,
                                                    std::string& opened) {
    std::map<std::string, std::string> colours;
    const std::regex by_name(R"(color /([A-Za-z0-9]+):(\d+[A-Za-z]?) (#[0-9a-f]{6}))");
    const std::regex by_serial(
        R"(color @@serial_number>=(\d+)&@@serial_number<=(\d+) (#[0-9a-f]{6}))");
    for (const std::string& line : lines_of(script)) {
        std::smatch m;
        std::string key;
        std::string colour;
        if (line.empty() || line[0] == '#') {
            continue;
        } else if (line.rfind("open ", 0) == 0) {
            opened = line.substr(5);
            continue;
        } else if (std::regex_match(line, m, by_name)) {
            key = m[1].str() + " " + m[2].str();
            colour = m[3];
        } else if (std::regex_match(line, m, by_serial)) {
            key = residue_of_serials(file, std::stoi(m[1]), std::stoi(m[2]));
            colour = m[3];
        }
        EXPECT_NE(key, "") << "not a residue's colour: " << line;
        colours[key] = colours.count(key) != 0 ? "twice" : colour;
    }
    return colours;
}

// The same for a PyMOL script: set_color defines the names, color applies them.
std::map<std::string, std::string> pymol_colours(const Annotated_file& file,
                                                 const std::string& script, std::string& opened) {
    std::map<std::string, std::string> defined;
    std::map<std::string, std::string> colours;
    const std::regex set_colour(R"(set_color (\w+), \[([0-9.]+), ([0-9.]+), ([0-9.]+)\])");
    const std::regex by_name(
        R"re(color (\w+), \w+ and chain "([A-Za-z0-9]+)" and resi \\?(-?\d+[A-Za-z]?))re");
    const std::regex by_serial(R"(color (\w+), \w+ and id (\d+)-(\d+))");
    for (const std::string& line : lines_of(script)) {
        std::smatch m;
        std::string key;
        std::string name;
        if (line.empty() || line[0] == '#') {
            continue;
        } else if (line.rfind("load ", 0) == 0) {
            opened = line.substr(5, line.find(',') - 5);
            continue;
        } else if (std::regex_match(line, m, set_colour)) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "#%02x%02x%02x",
                          static_cast<int>(std::lround(std::stod(m[2]) * 255)),
                          static_cast<int>(std::lround(std::stod(m[3]) * 255)),
                          static_cast<int>(std::lround(std::stod(m[4]) * 255)));
            defined[m[1]] = hex;
            continue;
        } else if (std::regex_match(line, m, by_name)) {
            key = m[2].str() + " " + m[3].str();
            name = m[1];
        } else if (std::regex_match(line, m, by_serial)) {
            key = residue_of_serials(file, std::stoi(m[2]), std::stoi(m[3]));
            name = m[1];
        }
        EXPECT_NE(key, "") << "not a residue's colour: " << line;
        EXPECT_EQ(defined.count(name), 1u) << line;
        colours[key] = colours.count(key) != 0 ? "twice" : defined[name];
    }
    return colours;
}

void expect_scripts_colour_every_residue_once(const fs::path& folder, const std::string& stem,
                                              const Annotated_file& file) {
    const auto expected = expected_colours(file);
    EXPECT_FALSE(expected.empty());
    std::string opened;
    EXPECT_EQ(chimerax_colours(file, read_file(folder / (stem + ".cxc")), opened), expected);
    EXPECT_EQ(opened, stem + ".cif");
    opened.clear();
    EXPECT_EQ(pymol_colours(file, read_file(folder / (stem + ".pml")), opened), expected);
    EXPECT_EQ(opened, stem + ".cif");
}

TEST(Annotate, LoopEqualsTheTableAtomsTheInputAndScriptsColourEachResidueOnce) {
    if (!fs::is_directory(shared_pdb)) {
        GTEST_SKIP() << "shared PDB files not present";
    }
    const fs::path dir = scratch_directory();
    fs::create_directories(dir / "in");
    // insertion codes and missing residues, MSE inside the chain, alternate locations
    // interleaved and a cap, no SEQRES and a blank chain, seven chains, a CA-only file (no
    // chain: no annotation), a gzip file
    for (const char* name :
         {"1orc.pdb", "1a8o.pdb", "3al1.pdb", "il2.pdb", "1tii.pdb", "1lzh.pdb"}) {
        fs::copy_file(shared_pdb / name, dir / "in" / name);
    }
    write_file(dir / "in" / "1ubi.pdb.gz", gzip(read_file(shared_pdb / "1ubi.pdb")));
    const bool converted =
        !std::string(GEMMI_PROGRAM).empty() &&
        run_program(GEMMI_PROGRAM, {"convert", (shared_pdb / "1ay7.pdb").string(), "in/1ay7.cif"},
                    dir)
                .status == 0;
    const Run_result run = run_batch({"-q", "-o", "out", "--annotate", "ann", "in"}, dir);
    EXPECT_EQ(run.status, 1) << run.err;  // the CA-only file has no chain
    EXPECT_EQ(run.err, "");
    const Run_result plain = run_batch({"-q", "-o", "plain", "in"}, dir);
    EXPECT_EQ(read_file(dir / "out.tsv"), read_file(dir / "plain.tsv"));
    EXPECT_EQ(read_file(dir / "out.fasta"), read_file(dir / "plain.fasta"));
    EXPECT_EQ(read_file(dir / "out.summary.tsv"), read_file(dir / "plain.summary.tsv"));

    std::set<std::string> written;
    for (const auto& entry : fs::directory_iterator(dir / "ann")) {
        written.insert(entry.path().filename().string());
    }
    std::set<std::string> expected_files;
    for (const char* stem : {"1orc", "1a8o", "3al1", "il2", "1tii", "1ubi"}) {
        for (const char* extension : {".cif", ".cxc", ".pml"}) {
            expected_files.insert(stem + std::string(extension));
        }
    }
    if (converted) {
        expected_files.insert({"1ay7.cif", "1ay7.cxc", "1ay7.pml"});
    }
    EXPECT_EQ(written, expected_files);

    const std::string table = read_file(dir / "out.tsv");
    for (const char* stem : {"1orc", "1a8o", "3al1", "il2", "1tii", "1ubi", "1ay7"}) {
        const std::string input = stem == std::string("1ubi") ? "in/1ubi.pdb.gz"
                                  : stem == std::string("1ay7")
                                      ? "in/1ay7.cif"
                                      : "in/" + std::string(stem) + ".pdb";
        if (!fs::exists(dir / input)) {
            continue;
        }
        SCOPED_TRACE(input);
        const Annotated_file file = read_annotated(dir / "ann" / (stem + std::string(".cif")));
        expect_loop_equals_table(file, table_rows(table, input), nullptr);
        gemmi::Structure original;
        if (stem == std::string("1ay7")) {
            original = gemmi::make_structure(parse_cif_document(read_file(dir / input), input));
        } else {
            original = gemmi::read_pdb_file((shared_pdb / (std::string(stem) + ".pdb")).string());
        }
        expect_same_atoms(original, file.structure);
        expect_scripts_colour_every_residue_once(dir / "ann", stem, file);
    }

    // gemmi's own reader takes the loop as written.
    if (!std::string(GEMMI_PROGRAM).empty()) {
        std::vector<std::string> args = {"grep", "-b", "-w", "-d", "\t", "_mirvox_block.model"};
        for (int k = 1; k < 10; ++k) {
            args.push_back("-a");
            args.push_back(std::string("_mirvox_block.") + block_items[k]);
        }
        args.push_back("ann/1orc.cif");
        const Run_result grep = run_program(GEMMI_PROGRAM, args, dir);
        EXPECT_EQ(grep.status, 0) << grep.err;
        const Annotated_file file = read_annotated(dir / "ann" / "1orc.cif");
        std::vector<std::string> expected;
        for (const auto& row : file.rows) {
            std::string line;
            for (std::size_t k = 0; k < row.size(); ++k) {
                line += (k > 0 ? "\t" : "") + row[k];
            }
            expected.push_back(line);
        }
        EXPECT_EQ(lines_of(grep.out), expected);
    }
}

TEST(Annotate, EnsembleRowsCarryTheNeqOfTheCountsTable) {
    if (!fs::is_directory(shared_pdb)) {
        GTEST_SKIP() << "shared PDB files not present";
    }
    const fs::path dir = scratch_directory();
    // 2lfu: three models with residues missing against SEQRES; 1lcd: DNA chains before the
    // protein; 2n0n_m1: one model, non-standard residues and an insertion code
    const std::vector<std::string> names = {"2lfu", "1lcd", "2n0n_m1"};
    std::vector<std::string> args = {"-q",       "--all-models", "-o",         "out",
                                     "--counts", "out",          "--annotate", "ann"};
    for (const std::string& name : names) {
        args.push_back((shared_pdb / (name + ".pdb")).string());
    }
    const Run_result run = run_batch(args, dir);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string table = read_file(dir / "out.tsv");
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const std::string input = (shared_pdb / (name + ".pdb")).string();
        std::string counts;
        for (const std::string& line : lines_of(read_file(dir / "out.counts.tsv"))) {
            if (line.rfind(input + "\t", 0) == 0) {
                counts += line + "\n";
            }
        }
        const auto neq = neq_by_position(counts);
        const Annotated_file file = read_annotated(dir / "ann" / (name + ".cif"));
        expect_loop_equals_table(file, table_rows(table, input), &neq);
        expect_same_atoms(gemmi::read_pdb_file(input), file.structure);
        expect_scripts_colour_every_residue_once(dir / "ann", name, file);
    }
}

TEST(AnnotationStems, CleanClashingAndHostileNames) {
    const struct {
        const char* path;
        const char* stem;
    } cases[] = {
        {"data/1abc.pdb.gz", "1abc"},
        {"other/1ABC.cif", "1ABC-2"},   // clashes in another case
        {"1abc-2.ent", "1abc-2-2"},     // a name another stem took
        {"x/1abc.mmcif.GZ", "1abc-3"},  // every extension in any case
        {"a<b>&\"c'.pdb", "a_b___c_"},  // markup and quotes
        {"..pdb", "_."},                // no parent directory
        {"-rf.pdb", "_-rf"},            // never an option
        {"notes", "notes"},             // no extension: name kept
        {"model.xyz.gz", "model.xyz"},  // an unknown extension stays
        {"dir/.pdb", "_"},              // nothing left
        {"ein\xc3\xa4.pdb", "ein__"},   // bytes outside ASCII
        {"a b;c|d.pdb", "a_b_c_d"},     // a command's separators
    };
    std::vector<Input_file> inputs;
    for (const auto& c : cases) {
        inputs.push_back({c.path, ""});
    }
    const std::vector<std::string> stems = annotation_stems(inputs);
    ASSERT_EQ(stems.size(), std::size(cases));
    for (std::size_t i = 0; i < stems.size(); ++i) {
        SCOPED_TRACE(cases[i].path);
        EXPECT_EQ(stems[i], cases[i].stem);
    }
}

TEST(Annotate, ClashingAndHostileNamesGetTheirOwnFiles) {
    if (!fs::is_directory(shared_pdb)) {
        GTEST_SKIP() << "shared PDB files not present";
    }
    const fs::path dir = scratch_directory();
    const std::string ubiquitin = read_file(shared_pdb / "1ubi.pdb");
    fs::create_directories(dir / "a");
    fs::create_directories(dir / "b");
    write_file(dir / "a" / "x.pdb", ubiquitin);
    write_file(dir / "b" / "x.pdb.gz", gzip(read_file(shared_pdb / "1a8o.pdb")));
    write_file(dir / "a<b>&\"c'.pdb", ubiquitin);
    const Run_result run = run_batch(
        {"-q", "-o", "out", "--annotate", "ann", "a/x.pdb", "b/x.pdb.gz", "a<b>&\"c'.pdb"}, dir);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string table = read_file(dir / "out.tsv");
    const struct {
        const char* input;
        const char* stem;
    } cases[] = {{"a/x.pdb", "x"}, {"b/x.pdb.gz", "x-2"}, {"a<b>&\"c'.pdb", "a_b___c_"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        const Annotated_file file = read_annotated(dir / "ann" / (c.stem + std::string(".cif")));
        expect_loop_equals_table(file, table_rows(table, c.input), nullptr);
        expect_scripts_colour_every_residue_once(dir / "ann", c.stem, file);
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "ann"), fs::directory_iterator()), 9);
}

// Chain names and residue numbers that neither viewer's selection language takes as written
// are named by their atoms' serial numbers; plain ones by name.
TEST(Annotate, ScriptsNameResiduesOfOddChainsByTheirAtoms) {
    if (!fs::is_directory(shared_pdb)) {
        GTEST_SKIP() << "shared PDB files not present";
    }
    const fs::path dir = scratch_directory();
    const std::string ubiquitin = read_file(shared_pdb / "1ubi.pdb");
    const struct {
        const char* name;
        const char* chain;      // written as auth_asym_id
        int shift;              // added to the residue numbers
        bool chimerax_by_name;  // each script names the residues, else their atoms
        bool pymol_by_name;
    } cases[] = {
        {"plain", "AB1", 0, true, true},
        {"negative", "A", -40, false, true},  // ChimeraX reads ":-5" as a range
        {"quote", "x\"y'", 0, false, false},
        {"spaced", "'a b'", 0, false, false},
        {"separator", "A;color", 0, false, false},
        {"underscore", "'_'", 0, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string cif = mmcif_of(ubiquitin, [&](std::vector<std::string>& row) {
            row[site_auth_asym_id] = c.chain;
            row[site_auth_seq_id] = std::to_string(std::stoi(row[site_auth_seq_id]) + c.shift);
        });
        const fs::path folder = dir / c.name;
        fs::create_directories(folder);
        write_file(folder / "in.cif", cif);
        const Run_result run =
            run_batch({"-q", "-o", "out", "--annotate", "ann", "in.cif"}, folder);
        ASSERT_EQ(run.status, 0) << run.err;
        const Annotated_file file = read_annotated(folder / "ann" / "in.cif");
        expect_loop_equals_table(file, table_rows(read_file(folder / "out.tsv"), "in.cif"),
                                 nullptr);
        expect_scripts_colour_every_residue_once(folder / "ann", "in", file);
        const std::string chimerax = read_file(folder / "ann" / "in.cxc");
        EXPECT_EQ(chimerax.find("@@serial_number") == std::string::npos, c.chimerax_by_name);
        const std::string pymol = read_file(folder / "ann" / "in.pml");
        EXPECT_EQ(pymol.find(" and id ") == std::string::npos, c.pymol_by_name);
    }
}

TEST(Annotate, FilesNotWrittenFailTheRun) {
    if (!fs::is_directory(shared_pdb)) {
        GTEST_SKIP() << "shared PDB files not present";
    }
    const fs::path dir = scratch_directory();
    fs::copy_file(shared_pdb / "1ubi.pdb", dir / "1ubi.pdb");
    fs::copy_file(shared_pdb / "1a8o.pdb", dir / "1a8o.pdb");
    write_file(dir / "taken", "a file, not a folder");

    const Run_result not_a_folder =
        run_batch({"-q", "-o", "out", "--annotate", "taken", "1ubi.pdb"}, dir);
    EXPECT_EQ(not_a_folder.status, 2);
    EXPECT_EQ(not_a_folder.err, "mirvox-batch: cannot create taken\n");

    // a folder where 1ubi.cif should go: that file fails, the other outputs are complete
    fs::create_directories(dir / "ann" / "1ubi.cif");
    const Run_result blocked =
        run_batch({"-q", "-o", "out", "--annotate", "ann", "1ubi.pdb", "1a8o.pdb"}, dir);
    EXPECT_EQ(blocked.status, 1);
    EXPECT_EQ(blocked.err, "mirvox-batch: cannot write ann/1ubi.cif\n");
    EXPECT_TRUE(fs::exists(dir / "ann" / "1ubi.pml"));
    EXPECT_TRUE(fs::exists(dir / "ann" / "1a8o.cif"));
    EXPECT_EQ(lines_of(read_file(dir / "out.summary.tsv")).size(), 3u);

    // a folder made with its parents
    const Run_result nested =
        run_batch({"-q", "-o", "out", "--annotate", "new/deep", "1ubi.pdb"}, dir);
    EXPECT_EQ(nested.status, 0) << nested.err;
    EXPECT_TRUE(fs::exists(dir / "new" / "deep" / "1ubi.cif"));
}

}  // namespace
