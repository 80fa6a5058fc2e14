// SPDX-License-Identifier: MIT
#include "foundation/fill_up_PB_parameters.h"

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <vector>

#include "foundation/log_stream.h"

namespace {

constexpr char msg_no_file[] = "ERROR -  can't find file containing Protein Blocks data:";
// The messages below are followed by the file name.
constexpr char msg_bad_fragment_count[] =
    "ERROR -  no sane number of fragments on line 2 of Protein Blocks data file:";
constexpr char msg_bad_residue_count[] =
    "ERROR -  no sane number of residues per fragment on line 3 of Protein Blocks data file:";
constexpr char msg_early_end[] =
    "ERROR -  Protein Blocks data file ends before its last coordinate:";
constexpr char msg_not_a_number[] =
    "ERROR -  text where a coordinate belongs in Protein Blocks data file:";

// Largest number of doubles a file may announce: far beyond any block library, and small
// enough that every count and offset stays an int.
constexpr long long max_coordinates = 100000000;

[[noreturn]] void fail(const char* message, const std::string& file_name) {
    log_stream << message << file_name << std::endl;
    std::cout << message << file_name << std::endl;
    exit(-1);
}

// The first word of the next line as an integer, or 0 when the line is missing or its first
// word is not an integer written whole ("1e308" and "16.5" are not; every sane count is
// positive). Words after it are free text.
long long first_integer(std::istream& in) {
    std::string line;
    if (!std::getline(in, line)) {
        return 0;
    }
    std::istringstream words(line);
    std::string word;
    if (!(words >> word)) {
        return 0;
    }
    long long value = 0;
    const char* last = word.data() + word.size();
    const auto [end, error] = std::from_chars(word.data(), last, value);
    if (error != std::errc() || end != last) {
        return 0;
    }
    return value;
}

}  // namespace

double** fill_up_PB_parameters(const std::string& file_name, int& residues_per_fragment,
                               int& number_of_fragments) {
    std::ifstream in(file_name);
    if (!in) {
        fail(msg_no_file, file_name);
    }
    std::string title;
    std::getline(in, title);  // line 1: a title, not read

    const long long fragments = first_integer(in);
    if (fragments < 1 || fragments > max_coordinates) {
        fail(msg_bad_fragment_count, file_name);
    }
    // A torsion comparison needs two residues at least: the psi of one and the phi of the next.
    const long long residues = first_integer(in);
    if (residues < 2 || residues > max_coordinates || fragments * 9 * residues > max_coordinates) {
        fail(msg_bad_residue_count, file_name);
    }
    number_of_fragments = static_cast<int>(fragments);
    residues_per_fragment = static_cast<int>(residues);

    // Every number is read before anything is handed out, so the memory taken grows only with
    // what the file really holds, whatever it announces.
    const std::size_t per_fragment = 9 * static_cast<std::size_t>(residues);
    const std::size_t total = per_fragment * static_cast<std::size_t>(fragments);
    std::vector<double> values;
    values.reserve(total < 65536 ? total : 65536);
    while (values.size() < total) {
        double value;
        if (!(in >> value)) {
            fail(in.eof() ? msg_early_end : msg_not_a_number, file_name);
        }
        values.push_back(value);
    }

    double** fragment_set = new double*[static_cast<std::size_t>(fragments)];
    for (std::size_t f = 0; f < static_cast<std::size_t>(fragments); ++f) {
        fragment_set[f] = new double[per_fragment];
        for (std::size_t c = 0; c < per_fragment; ++c) {
            fragment_set[f][c] = values[f * per_fragment + c];
        }
    }
    return fragment_set;
}
