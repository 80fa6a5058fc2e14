// SPDX-License-Identifier: MIT
// Files as simulation programs and old archives write them, each made from one standard file:
// the batch assigns the same residues with the same letters and blocks as in the standard
// file, under the chains and models the file names, and every row of the annotation sits on
// the residue it was assigned from (read back with gemmi).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <gemmi/mmcif.hpp>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "batch_test_support.h"
#include "reading/parse_cif_document.h"

namespace {

using namespace batch_test;

const fs::path shared_pdb = fs::path(SHARED_DIR) / "pdb";
constexpr double shift = 40.0;  // Å along x: a second copy of the protein

// The ATOM records of a file in the usual columns, without anything else.
std::vector<std::string> standard_records(const std::string& text) {
    std::vector<std::string> lines;
    for (const std::string& line : lines_of(text)) {
        if (line.rfind("ATOM  ", 0) == 0) {
            std::string padded = line;
            padded.resize(80, ' ');
            lines.push_back(padded.substr(0, 72));  // no segment, element or charge
        }
    }
    return lines;
}

std::string atom_name(const std::string& line) { return gemmi::trim_str(line.substr(12, 4)); }

// cols 13-16 with the name written from col 13, as CHARMM writes it
std::string left_justified(std::string line) {
    std::string name = atom_name(line);
    name.resize(4, ' ');
    return line.replace(12, 4, name);
}

std::string with_chain(std::string line, char chain) {
    line[21] = chain;
    return line;
}

std::string with_segment(std::string line, const std::string& segment) {
    line.resize(72, ' ');
    return line + segment;
}

std::string with_residue_name(std::string line, const char* from, const char* to) {
    return line.substr(17, 3) == from ? line.replace(17, 3, to) : line;
}

std::string shifted(std::string line) {
    char x[32];
    std::snprintf(x, sizeof x, "%8.3f", std::stod(line.substr(30, 8)) + shift);
    return line.replace(30, 8, x);
}

std::string text_of(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\n";
    }
    return text + "END\n";
}

std::vector<std::string> mapped(const std::vector<std::string>& lines,
                                const std::function<std::string(const std::string&)>& change) {
    std::vector<std::string> result;
    for (const std::string& line : lines) {
        result.push_back(change(line));
    }
    return result;
}

std::vector<std::string> joined(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// One chain the variant must give: its model and name, and whether its atoms are the copy
// shifted along x.
struct Expected_chain {
    std::string model;
    std::string chain;
    bool is_shifted;
};

// TSV rows of a file: residue number, letter, both blocks and distances, keyed by model and
// chain.
std::map<std::pair<std::string, std::string>, std::vector<std::string>> rows_by_chain(
    const std::string& table) {
    std::map<std::pair<std::string, std::string>, std::vector<std::string>> rows;
    for (const std::string& line : lines_of(table)) {
        const std::vector<std::string> f = fields_of(line);
        if (f.size() < 12 || f[0] == "file") {
            continue;
        }
        rows[{f[1], f[2]}].push_back(f[3] + " " + f[4] + " " + f[5] + " " + f[6] + " " + f[7] +
                                     " " + f[8] + " " + f[9]);
    }
    return rows;
}

// CA position of each residue number of the standard records.
std::map<std::string, gemmi::Position> CA_positions(const std::vector<std::string>& lines) {
    std::map<std::string, gemmi::Position> positions;
    for (const std::string& line : lines) {
        if (atom_name(line) == "CA") {
            positions[gemmi::trim_str(line.substr(22, 5))] =
                gemmi::Position(std::stod(line.substr(30, 8)), std::stod(line.substr(38, 8)),
                                std::stod(line.substr(46, 8)));
        }
    }
    return positions;
}

TEST(SimulationFiles, VariantsAssignTheStandardResiduesAndAnnotateThem) {
    if (!fs::is_directory(shared_pdb)) {
        GTEST_SKIP() << "shared PDB files not present";
    }
    const std::vector<std::string> standard = standard_records(read_file(shared_pdb / "1ubi.pdb"));
    const auto to_A = [](const std::string& l) { return with_chain(l, 'A'); };
    const auto blank_chain = [](const std::string& l) { return with_chain(l, ' '); };
    const auto charmm = [](const std::string& segment) {
        return [segment](const std::string& l) {
            return with_segment(with_residue_name(left_justified(with_chain(l, ' ')), "HIS", "HSD"),
                                segment);
        };
    };
    const std::string calcium =
        "HETATM 9999 CA    CA A 101      60.000  60.000  60.000  1.00  0.00          CA";
    int line_number = 0;
    const struct {
        const char* name;
        std::vector<std::string> lines;
        std::vector<Expected_chain> chains;
    } cases[] = {
        {"left-justified names", mapped(standard, left_justified), {{"1", "A", false}}},
        // calcium written from col 13, as the format writes it, inside the protein's chain
        {"calcium ion", joined(mapped(standard, left_justified), {calcium}), {{"1", "A", false}}},
        {"segment names a blank chain", mapped(standard, charmm("PROA")), {{"1", "PROA", false}}},
        // the same residue numbers in both segments, as a GRO topology numbers two chains
        {"two segments",
         joined(mapped(standard, charmm("PROA")),
                mapped(mapped(standard, shifted), charmm("PROB"))),
         {{"1", "PROA", false}, {"1", "PROB", true}}},
        // two chains numbered alike in one blank chain column: the batch reads one chain, the
        // later records standing for each number, and annotates those records' residues
        {"one blank chain numbered twice",
         joined(mapped(standard, blank_chain), mapped(mapped(standard, shifted), blank_chain)),
         {{"1", "_", true}}},
        // CHARMM ends each segment with a TER record
        {"two segments with TER records",
         joined(joined(mapped(standard, charmm("PROA")), {"TER"}),
                joined(mapped(mapped(standard, shifted), charmm("PROB")), {"TER"})),
         {{"1", "PROA", false}, {"1", "PROB", true}}},
        {"AMBER histidine",
         mapped(standard, [](const std::string& l) { return with_residue_name(l, "HIS", "HIE"); }),
         {{"1", "A", false}}},
        // the number right after the record name, not in cols 11-14
        {"short MODEL record",
         joined(joined({"MODEL 1"}, standard), {"ENDMDL"}),
         {{"1", "A", false}}},
        // zero is no model number: the models are 1 and 2
        {"MODEL 0 then MODEL 1",
         joined(joined(joined({"MODEL        0"}, standard), {"ENDMDL", "MODEL        1"}),
                joined(mapped(standard, shifted), {"ENDMDL"})),
         {{"1", "A", false}, {"2", "A", true}}},
        // entry code and line number in cols 73-80, where element and charge stand now
        {"legacy line numbers",
         mapped(standard,
                [&](const std::string& l) {
                    char number[12];
                    std::snprintf(number, sizeof number, "%4d", ++line_number % 10000);
                    return with_segment(l, std::string("1UBI") + number);
                }),
         {{"1", "A", false}}},
    };
    const fs::path dir = scratch_directory();
    write_file(dir / "standard.pdb", text_of(mapped(standard, to_A)));
    const Run_result standard_run = run_batch({"-q", "-o", "standard", "standard.pdb"}, dir);
    ASSERT_EQ(standard_run.status, 0) << standard_run.err;
    const auto standard_rows = rows_by_chain(read_file(dir / "standard.tsv")).at({"1", "A"});
    const auto CA_of = CA_positions(standard);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = dir / std::to_string(&c - cases);
        fs::create_directories(folder);
        write_file(folder / "in.pdb", text_of(c.lines));
        const Run_result run =
            run_batch({"-q", "-o", "out", "--all-models", "--annotate", "ann", "in.pdb"}, folder);
        ASSERT_EQ(run.status, 0) << run.err;

        // The standard's residues, letters and blocks under each chain the file names.
        const auto rows = rows_by_chain(read_file(folder / "out.tsv"));
        ASSERT_EQ(rows.size(), c.chains.size());
        for (const Expected_chain& chain : c.chains) {
            SCOPED_TRACE(chain.model + " " + chain.chain);
            ASSERT_EQ(rows.count({chain.model, chain.chain}), 1u);
            EXPECT_EQ(rows.at({chain.model, chain.chain}), standard_rows);
        }

        // Each loop row's residue, found in the written file's atoms by model, label_asym_id
        // and number, is the one assigned: its CA where the variant put that residue's CA.
        // (label_asym_id tells apart the residues of one author chain numbered twice, which
        // gemmi's structure reader would merge.)
        const std::string cif = read_file(folder / "ann" / "in.cif");
        const gemmi::cif::Document document = parse_cif_document(cif, "in.cif");
        gemmi::cif::Block& block = const_cast<gemmi::cif::Block&>(document.blocks.at(0));
        std::map<std::vector<std::string>, std::vector<gemmi::Position>> CAs_written;
        for (const auto atom :
             block.find("_atom_site.",
                        {"pdbx_PDB_model_num", "label_asym_id", "auth_seq_id", "label_atom_id",
                         "Cartn_x", "Cartn_y", "Cartn_z", "type_symbol", "label_comp_id"})) {
            if (gemmi::cif::as_string(atom[3]) == "CA" && atom[8] != "CA") {
                EXPECT_EQ(atom[7], "C");  // an alpha carbon, whatever the name's columns
                CAs_written[{atom[0], gemmi::cif::as_string(atom[1]), atom[2]}].emplace_back(
                    std::stod(atom[4]), std::stod(atom[5]), std::stod(atom[6]));
            }
        }
        // the entity type of each label_asym_id
        std::map<std::string, std::string> entity_type;
        for (const auto entity : block.find("_entity.", {"id", "type"})) {
            entity_type[entity.str(0)] = entity.str(1);
        }
        std::map<std::string, std::string> type_of_asym;
        for (const auto asym : block.find("_struct_asym.", {"id", "entity_id"})) {
            type_of_asym[asym.str(0)] = entity_type[asym.str(1)];
        }
        gemmi::cif::Table loop =
            block.find("_mirvox_block.", {"model", "label_asym_id", "auth_asym_id", "auth_seq_id"});
        ASSERT_EQ(loop.length(), c.chains.size() * standard_rows.size());
        for (std::size_t r = 0; r < loop.length(); ++r) {
            const auto row = loop[static_cast<int>(r)];
            const Expected_chain& chain = c.chains[r / standard_rows.size()];
            SCOPED_TRACE("loop row " + std::to_string(r + 1));
            EXPECT_EQ(row[0], chain.model);
            EXPECT_EQ(gemmi::cif::as_string(row[2]), chain.chain == "_" ? "" : chain.chain);
            // a protein's residues, typed as a polymer (a blank chain's entity is not named)
            EXPECT_EQ(type_of_asym[gemmi::cif::as_string(row[1])],
                      chain.chain == "_" ? "" : "polymer");
            const auto found = CAs_written.find({row[0], gemmi::cif::as_string(row[1]), row[3]});
            ASSERT_NE(found, CAs_written.end());
            ASSERT_EQ(found->second.size(), 1u);
            gemmi::Position expected = CA_of.at(row[3]);
            expected.x += chain.is_shifted ? shift : 0.0;
            EXPECT_LT(found->second.front().dist(expected), 1e-3);
        }
        // every residue assigned is coloured once
        const std::string chimerax = read_file(folder / "ann" / "in.cxc");
        std::size_t colours = 0;
        for (std::size_t at = chimerax.find("\ncolor "); at != std::string::npos;
             at = chimerax.find("\ncolor ", at + 1)) {
            ++colours;
        }
        std::size_t first_model_rows = 0;
        for (const Expected_chain& chain : c.chains) {
            first_model_rows += chain.model == "1" ? standard_rows.size() : 0;
        }
        EXPECT_EQ(colours, first_model_rows);
    }
}

// A protein as CHARMM writes it, hydrogens included: names from col 13 (N, HN, CA, HA, HB1,
// HD11), HT1-HT3 at the N-terminus, OT1/OT2 at the C-terminus, HSD and HSE, glycines' HA1/HA2,
// prolines, a segment and a blank chain; its twin holds the same atoms in the format's
// columns. The batch assigns every residue with N, CA and C of both alike, the annotation
// puts each row on its residue, and MIRVOX, given SEQRES, writes the same files for both.
TEST(SimulationFiles, CharmmFileWithHydrogensReadsAsTheStandardOne) {
    const fs::path data = fs::path(TEST_DATA_DIR) / "charmm";
    const std::string charmm = read_file(data / "il2_charmm.pdb");
    const std::string standard = read_file(data / "il2_standard.pdb");
    const fs::path dir = scratch_directory();
    write_file(dir / "standard.pdb", standard);
    write_file(dir / "charmm.pdb", charmm);
    const Run_result standard_run = run_batch({"-q", "-o", "standard", "standard.pdb"}, dir);
    ASSERT_EQ(standard_run.status, 0) << standard_run.err;
    const Run_result charmm_run =
        run_batch({"-q", "-o", "charmm", "--annotate", "ann", "charmm.pdb"}, dir);
    ASSERT_EQ(charmm_run.status, 0) << charmm_run.err;
    EXPECT_NE(read_file(dir / "charmm.summary.tsv").find("\tok\t1\t0\t"), std::string::npos);

    const auto standard_rows = rows_by_chain(read_file(dir / "standard.tsv"));
    const auto charmm_rows = rows_by_chain(read_file(dir / "charmm.tsv"));
    ASSERT_EQ(charmm_rows.size(), 1u);
    ASSERT_EQ(charmm_rows.count({"1", "IL2"}), 1u);
    const std::vector<std::string>& rows = charmm_rows.at({"1", "IL2"});
    EXPECT_EQ(rows, standard_rows.at({"1", "A"}));
    // 126 residues in two pieces (4-78 and 83-133): all but two at each end of each piece
    // have both blocks.
    ASSERT_EQ(rows.size(), 126u);
    // a row's words: seq_index residue aa rmsd_pb rmsd rmsda_pb rmsda
    const auto word = [](const std::string& row, int k) {
        std::istringstream in(row);
        std::string w;
        for (int i = 0; i <= k; ++i) {
            in >> w;
        }
        return w;
    };
    int with_blocks = 0;
    for (const std::string& row : rows) {
        with_blocks += word(row, 3) != "Z" && word(row, 5) != "Z" ? 1 : 0;
    }
    EXPECT_EQ(with_blocks, 126 - 8);

    // Each annotation row on the residue of its number: the written CA is the standard's CA.
    std::vector<std::string> standard_lines;
    for (const std::string& line : lines_of(standard)) {
        if (line.rfind("ATOM  ", 0) == 0) {
            standard_lines.push_back(line);
        }
    }
    const auto CA_of = CA_positions(standard_lines);
    const gemmi::cif::Document document =
        parse_cif_document(read_file(dir / "ann" / "charmm.cif"), "charmm.cif");
    gemmi::cif::Block& block = const_cast<gemmi::cif::Block&>(document.blocks.at(0));
    std::map<std::string, gemmi::Position> CAs_written;
    for (const auto atom : block.find("_atom_site.", {"auth_seq_id", "label_atom_id", "Cartn_x",
                                                      "Cartn_y", "Cartn_z", "type_symbol"})) {
        const std::string name = gemmi::cif::as_string(atom[1]);
        if (name == "CA") {
            EXPECT_EQ(atom[5], "C");
            CAs_written[atom[0]] =
                gemmi::Position(std::stod(atom[2]), std::stod(atom[3]), std::stod(atom[4]));
        }
        EXPECT_NE(atom[5], "Hg") << name;  // HG of serine is hydrogen, not mercury
    }
    gemmi::cif::Table loop = block.find("_mirvox_block.", {"auth_seq_id", "rmsd_block"});
    ASSERT_EQ(loop.length(), rows.size());
    for (std::size_t r = 0; r < loop.length(); ++r) {
        const auto row = loop[static_cast<int>(r)];
        SCOPED_TRACE("loop row " + std::to_string(r + 1));
        ASSERT_EQ(CAs_written.count(row[0]), 1u);
        EXPECT_LT(CAs_written.at(row[0]).dist(CA_of.at(row[0])), 1e-3);
        if (word(rows[r], 3) != "Z") {
            EXPECT_EQ(gemmi::cif::as_string(row[1]), word(rows[r], 3));
        }
    }

    // MIRVOX on the chain with a HEADER and SEQRES records before either file's records: the
    // same standard output, reports, binary chain and log.
    const std::string header = lines_of(standard).at(0) + "\n";
    const std::string seqres = read_file(data / "il2_seqres.pdb");
    const struct {
        const char* folder;
        std::string text;
    } layouts[] = {{"mirvox_standard", header + seqres + standard.substr(header.size())},
                   {"mirvox_charmm", header + seqres + charmm}};
    std::vector<std::map<std::string, std::string>> outputs;
    for (const auto& layout : layouts) {
        const fs::path folder = dir / layout.folder;
        fs::create_directories(folder);
        write_file(folder / "il2.pdb", layout.text);
        const Run_result run = run_program(MIRVOX_EXE, {"il2.pdb", "A"}, folder);
        ASSERT_EQ(run.status, 0) << run.err;
        std::map<std::string, std::string> files{{"stdout", run.out}};
        for (const auto& entry : fs::directory_iterator(folder)) {
            if (entry.path().filename() != "il2.pdb") {
                files[entry.path().filename().string()] = read_file(entry.path());
            }
        }
        // 133 residues in SEQRES, 126 with coordinates: all but two at each end of the two
        // pieces have blocks
        const std::vector<std::string> lines = lines_of(files["IL2CA.RMSD_short.txt"]);
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(std::count(lines[1].begin(), lines[1].end(), '*'), 133 - 118);
        EXPECT_EQ(std::count(lines[2].begin(), lines[2].end(), '*'), 133 - 118);
        outputs.push_back(files);
    }
    ASSERT_EQ(outputs[0].count("IL2CA.RMSD_short.txt"), 1u);
    EXPECT_EQ(outputs[1], outputs[0]);
}

}  // namespace
