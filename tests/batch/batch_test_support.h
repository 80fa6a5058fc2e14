// SPDX-License-Identifier: MIT
// Shared helpers of the batch tests: running a program in a directory, reading and writing
// files, gzip compression, PDB records rendered as mmCIF and reading the FASTA output back.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/test_files.h"

namespace batch_test {

namespace fs = std::filesystem;

using test_files::gzip;
using test_files::read_file;
using test_files::run_program;
using test_files::Run_result;
using test_files::scratch_directory;
using test_files::write_file;

inline Run_result run_batch(const std::vector<std::string>& args, const fs::path& directory,
                            const std::string& stdin_path = "") {
    return run_program(MIRVOX_BATCH_EXE, args, directory, stdin_path);
}

// FASTA records: header (without '>') -> sequence lines joined, in file order.
inline std::vector<std::pair<std::string, std::string>> read_fasta(const std::string& text) {
    std::vector<std::pair<std::string, std::string>> records;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line[0] == '>') {
            records.emplace_back(line.substr(1), "");
        } else if (!records.empty()) {
            records.back().second += line;
        }
    }
    return records;
}

// The lines of a text.
inline std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Tab-separated fields of a line.
inline std::vector<std::string> fields_of(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab - start));
        if (tab == std::string::npos) {
            return fields;
        }
        start = tab + 1;
    }
}

// Columns of the _atom_site rows mmcif_of writes, in order.
enum Atom_site_column {
    site_group,
    site_id,
    site_type_symbol,
    site_label_atom_id,
    site_label_alt_id,
    site_label_comp_id,
    site_label_asym_id,
    site_label_entity_id,
    site_label_seq_id,
    site_ins_code,
    site_x,
    site_y,
    site_z,
    site_occupancy,
    site_b_iso,
    site_auth_seq_id,
    site_auth_asym_id,
    site_model_num,
};

// The coordinate records of a PDB text as an mmCIF text: entity 1 (a polymer) holds every
// residue, label and author numbers are the PDB residue numbers, model 1. edit may change a
// row's fields (indexed by Atom_site_column) or append the value of extra_tag.
inline std::string mmcif_of(const std::string& pdb,
                            const std::function<void(std::vector<std::string>&)>& edit = {},
                            const std::string& extra_tag = "") {
    const auto column = [](const std::string& line, std::size_t first, std::size_t last) {
        std::string field = line.size() >= first ? line.substr(first - 1, last - first + 1) : "";
        field.erase(0, field.find_first_not_of(' '));
        field.erase(field.find_last_not_of(' ') + 1);
        return field;
    };
    std::string text =
        "data_TEST\n_entity.id 1\n_entity.type polymer\nloop_\n_atom_site.group_PDB\n"
        "_atom_site.id\n_atom_site.type_symbol\n_atom_site.label_atom_id\n"
        "_atom_site.label_alt_id\n_atom_site.label_comp_id\n_atom_site.label_asym_id\n"
        "_atom_site.label_entity_id\n_atom_site.label_seq_id\n_atom_site.pdbx_PDB_ins_code\n"
        "_atom_site.Cartn_x\n_atom_site.Cartn_y\n_atom_site.Cartn_z\n_atom_site.occupancy\n"
        "_atom_site.B_iso_or_equiv\n_atom_site.auth_seq_id\n_atom_site.auth_asym_id\n"
        "_atom_site.pdbx_PDB_model_num\n";
    if (!extra_tag.empty()) {
        text += extra_tag + '\n';
    }
    for (const std::string& line : lines_of(pdb)) {
        if (line.rfind("ATOM  ", 0) != 0 && line.rfind("HETATM", 0) != 0) {
            continue;
        }
        const std::string alt = column(line, 17, 17);
        const std::string code = column(line, 27, 27);
        std::vector<std::string> row = {column(line, 1, 6),      column(line, 7, 11),
                                        column(line, 77, 78),    column(line, 13, 16),
                                        alt.empty() ? "." : alt, column(line, 18, 20),
                                        column(line, 22, 22),    "1",
                                        column(line, 23, 26),    code.empty() ? "?" : code,
                                        column(line, 31, 38),    column(line, 39, 46),
                                        column(line, 47, 54),    column(line, 55, 60),
                                        column(line, 61, 66),    column(line, 23, 26),
                                        column(line, 22, 22),    "1"};
        if (edit) {
            edit(row);
        }
        for (std::size_t k = 0; k < row.size(); ++k) {
            text += (k == 0 ? "" : " ") + row[k];
        }
        text += '\n';
    }
    return text;
}

}  // namespace batch_test
