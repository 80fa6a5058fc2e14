// SPDX-License-Identifier: MIT
// Shared helpers of the chain input tests: a scratch working directory with the log and
// standard output captured, and builders of synthetic PDB text with a known backbone.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/log_stream.h"
#include "tests/test_files.h"

namespace chain_store_test {

using test_files::read_file;
using test_files::write_file;

// Runs each test in its own empty directory under SCRATCH_ROOT, with "log" as the log and
// standard output captured.
class Scratch_test : public testing::Test {
  protected:
    void SetUp() override {
        directory_ = test_files::scratch_directory();
        previous_directory_ = std::filesystem::current_path();
        std::filesystem::current_path(directory_);
        open_log();
        previous_cout_ = std::cout.rdbuf(captured_cout_.rdbuf());
    }

    void TearDown() override {
        std::cout.rdbuf(previous_cout_);
        log_stream.close();
        log_stream.clear();
        std::filesystem::current_path(previous_directory_);
    }

    // (Re)starts "log" in the current directory with fresh format state.
    void open_log() {
        log_stream.close();
        log_stream.clear();
        log_stream.open("log", std::ios::out | std::ios::trunc);
        log_stream.flags(std::ios_base::dec | std::ios_base::skipws);
        log_stream.precision(6);
    }

    std::string log_text() {
        log_stream.flush();
        return read_file("log");
    }

    std::string stdout_text() const { return captured_cout_.str(); }

    std::filesystem::path directory_;

  private:
    std::filesystem::path previous_directory_;
    std::ostringstream captured_cout_;
    std::streambuf* previous_cout_ = nullptr;
};

// Standard backbone of the builders: bond lengths (Å) N-CA, CA-C, C-N and bond angles
// (degrees) at N, CA, C.
constexpr double bond_N_CA = 1.453;
constexpr double bond_CA_C = 1.53;
constexpr double bond_C_N = 1.325;
constexpr double angle_at_N = 122.0;
constexpr double angle_at_CA = 111.0;
constexpr double angle_at_C = 116.0;

// Index of the C(i)-N(i+1) bond, and of the C(i) vertex, in atom order N, CA, C, N, ...
constexpr int peptide_bond(int i) { return 3 * i + 2; }
constexpr int C_vertex(int i) { return 3 * i + 2; }

// Planar all-trans backbone of `residues` residues (9 doubles each: N, CA, C). Bond b joins
// atoms b and b+1; vertex v is the angle at atom v. Overrides replace single values.
inline std::vector<double> zigzag_backbone(int residues,
                                           const std::map<int, double>& bond_lengths = {},
                                           const std::map<int, double>& vertex_angles = {}) {
    const double pi = std::acos(-1.0);
    const double standard_bond[3] = {bond_N_CA, bond_CA_C, bond_C_N};
    const double standard_angle[3] = {angle_at_N, angle_at_CA, angle_at_C};
    const int atoms = 3 * residues;
    std::vector<double> coord(static_cast<std::size_t>(9 * residues), 0.0);
    double direction = 0.0;
    for (int b = 0; b + 1 < atoms; ++b) {
        if (b > 0) {
            const auto angle = vertex_angles.find(b);
            const double degrees =
                angle != vertex_angles.end() ? angle->second : standard_angle[b % 3];
            const double turn = pi - degrees * pi / 180.0;
            direction += (b % 2 == 0) ? turn : -turn;
        }
        const auto length = bond_lengths.find(b);
        const double l = length != bond_lengths.end() ? length->second : standard_bond[b % 3];
        const std::size_t from = static_cast<std::size_t>(3 * b);
        coord[from + 3] = coord[from] + l * std::cos(direction);
        coord[from + 4] = coord[from + 1] + l * std::sin(direction);
        coord[from + 5] = 0.0;
    }
    return coord;
}

// First line whose identifier word ("1ABC") starts at column 63.
inline std::string header_line(const std::string& identifier = "1ABC") {
    std::string line = "HEADER    SYNTHETIC TEST CHAIN";
    line.resize(50, ' ');
    return line + "01-JAN-00   " + identifier + "\n";
}

// SEQRES records of the chain, 13 names per line from column 20.
inline std::string seqres_lines(char chain, const std::vector<std::string>& names) {
    std::string text;
    for (std::size_t first = 0, serial = 1; first < names.size(); first += 13, ++serial) {
        std::ostringstream line;
        line << "SEQRES" << std::setw(4) << serial << ' ' << chain << ' ' << std::setw(4)
             << names.size() << ' ';
        for (std::size_t k = first; k < names.size() && k < first + 13; ++k) {
            line << ' ' << std::setw(3) << names[k];
        }
        text += line.str() + "\n";
    }
    return text;
}

// One coordinate record; number is the sequence number with an optional insertion code.
inline std::string atom_line(const std::string& record, const std::string& atom_field, char alt_loc,
                             const std::string& residue_name, char chain, const std::string& number,
                             const double* xyz) {
    std::string sequence_number = number;
    char insertion_code = ' ';
    if (!number.empty() && std::isalpha(static_cast<unsigned char>(number.back()))) {
        insertion_code = number.back();
        sequence_number.pop_back();
    }
    std::ostringstream line;
    line << record << std::setw(5) << 1 << ' ' << atom_field << alt_loc << std::setw(3)
         << residue_name << ' ' << chain << std::setw(4) << sequence_number << insertion_code
         << "   " << std::fixed << std::setprecision(3) << std::setw(8) << xyz[0] << std::setw(8)
         << xyz[1] << std::setw(8) << xyz[2] << "  1.00  0.00           C\n";
    return line.str();
}

// N, CA and C records of each residue; coord holds 9 values per residue.
inline std::string backbone_records(char chain, const std::vector<std::string>& names,
                                    const std::vector<std::string>& numbers,
                                    const std::vector<double>& coord,
                                    const std::string& record = "ATOM  ") {
    static const char* const fields[3] = {" N  ", " CA ", " C  "};
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        for (std::size_t atom = 0; atom < 3; ++atom) {
            text += atom_line(record, fields[atom], ' ', names[i], chain, numbers[i],
                              coord.data() + 9 * i + 3 * atom);
        }
    }
    return text;
}

// "1", "2", ... count numbers from first.
inline std::vector<std::string> numbers_from(int first, int count) {
    std::vector<std::string> numbers;
    for (int k = 0; k < count; ++k) {
        numbers.push_back(std::to_string(first + k));
    }
    return numbers;
}

// The 20 standard names in a fixed order.
inline std::vector<std::string> twenty_names() {
    return {"MET", "LYS", "ALA", "GLY", "SER", "THR", "VAL", "LEU", "ILE", "PRO",
            "PHE", "TYR", "TRP", "HIS", "ASN", "GLN", "ASP", "GLU", "CYS", "ARG"};
}

// Coordinates as written to a record (three decimals), for comparison with what was read.
inline double as_written(double value) { return std::round(value * 1000.0) / 1000.0; }

}  // namespace chain_store_test
