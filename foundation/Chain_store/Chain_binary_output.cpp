// SPDX-License-Identifier: MIT
// The loaded chain listed as a protocol, and runs of it written as PDB ATOM lines.
#include <cassert>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "foundation/Chain_store/Chain_binary.h"
#include "foundation/PutVaDouble.h"
#include "foundation/log_stream.h"

namespace {

constexpr char protocol_extension[] = ".binprot";

constexpr char msg_cant_create[] = " can't create ";            // after the file name
constexpr char msg_cant_create_file[] = " can't create file ";  // before the file name
// A refused fragment: the file name, a reason, then its first residue and count.
constexpr char msg_fragment_refused[] = "ERROR -  PDB fragment not saved to ";
constexpr char msg_fragment_outside[] = ": outside the chain";
constexpr char msg_fragment_not_admissible[] = ": a residue lacks admissible geometry";
constexpr char msg_fragment_first[] = " (first residue ";
constexpr char msg_fragment_count[] = ", count ";
constexpr char msg_fragment_end[] = ")";

constexpr int coord_per_residue = 9;  // N, CA, C, each x, y, z
constexpr const char* atom_names[3] = {" N ", " CA", " C "};

// The three ATOM lines of every residue. The first field asks for right adjustment, which
// stays on the new stream: every later field is right-justified, the ones asked for with 'l'
// included, which puts the atom names into columns 13-16.
void write_fragment(std::ostream& out, const double* coord, int count,
                    const std::vector<std::string>& names, const std::vector<std::string>& numbers,
                    const std::string& chain_columns) {
    int serial = 1;
    for (int k = 0; k < count; ++k) {
        for (int atom = 0; atom < 3; ++atom) {
            const double* xyz = coord + coord_per_residue * k + 3 * atom;
            PutVa<const char*>("ATOM  ", out, 6, 6, 'r');          // cols 1-6
            PutVa<int>(serial++, out, 3, 3, 'r');                  // cols 7-9
            out << " ";                                            // col 10
            PutVa<std::string>(atom_names[atom], out, 5, 5, 'l');  // cols 11-15
            out << "  ";                                           // cols 16-17
            PutVa<std::string>(names[k], out, 3, 3, 'l');          // cols 18-20
            out << chain_columns;                                  // cols 21-22
            PutVa<std::string>(numbers[k], out, 4, 4, 'r');        // cols 23-26
            PutVa<const char*>("    ", out, 3, 3, 'l');            // cols 27-30
            PutVaDouble(xyz[0], out, 8, 3, 'r');                   // cols 31-38
            PutVaDouble(xyz[1], out, 8, 3, 'r');                   // cols 39-46
            PutVaDouble(xyz[2], out, 8, 3, 'r');                   // cols 47-54
            out << '\n';
        }
    }
}

// Opens file_name for writing; ends the process with status 1 when it cannot be created.
void open_fragment_file(std::ofstream& out, const std::string& file_name) {
    out.open(file_name, std::ios::out | std::ios::trunc);
    if (!out) {
        std::cout << msg_cant_create_file << file_name << std::endl;
        log_stream << msg_cant_create_file << file_name << std::endl;
        exit(1);
    }
}

void save_fragment(const double* coord, int count, const std::string& file_name,
                   const std::vector<std::string>& names, const std::vector<std::string>& numbers,
                   const std::string& chain_columns) {
    const std::size_t needed = count > 0 ? static_cast<std::size_t>(count) : 0;
    // The caller's duty: an entry per residue, and coordinates when there is a residue.
    assert(names.size() >= needed && numbers.size() >= needed && (needed == 0 || coord) &&
           "foundation/Chain_store/Chain_binary_output.cpp: save_pdb_fragment");
    std::ofstream out;
    open_fragment_file(out, file_name);
    write_fragment(out, coord, count, names, numbers, chain_columns);
}

void refuse_fragment(const char* reason, const std::string& file_name, int first, int count) {
    std::cout << msg_fragment_refused << file_name << reason << msg_fragment_first << first
              << msg_fragment_count << count << msg_fragment_end << std::endl;
    log_stream << msg_fragment_refused << file_name << reason << msg_fragment_first << first
               << msg_fragment_count << count << msg_fragment_end << std::endl;
}

}  // namespace

void Chain_binary::print_protocol() {
    const std::string file_name = pdb_chain_ID_ + protocol_extension;
    std::ofstream out(file_name, std::ios::out | std::ios::trunc);
    if (!out) {
        log_stream << file_name << msg_cant_create << std::endl;
        return;
    }
    const std::vector<std::string> names = get_residue_names();
    const std::vector<std::string> numbers = get_in_chain_residue_number();
    const bool* with_coordinates = get_is_there_coord();
    const bool* admissible = get_is_geometry_admissible();
    // The file holds one name per residue: both name columns show it.
    for (int i = 0; i < get_number_of_residues(); ++i) {
        PutVa<std::string>(names[i], out, 5, 4, 'l');
        PutVa<std::string>(names[i], out, 5, 4, 'l');
        PutVa<std::string>(numbers[i], out, 6, 5, 'l');
        out << (with_coordinates[i] ? "C" : "-");
        out << (admissible[i] ? "G" : "-");
        out << '\n';
    }
}

void Chain_binary::save_pdb_fragment(int first, int count, const std::string& file_name) {
    // Only a run that extract_fragment copies whole is written: any other would leave the
    // buffer unfilled and the file with lines of undefined content.
    if (first < 0 || count < 1 || first > get_number_of_residues() - count) {
        refuse_fragment(msg_fragment_outside, file_name, first, count);
        return;
    }
    std::vector<double> coord(coord_per_residue * static_cast<std::size_t>(count));
    if (!extract_fragment(first, count, coord.data())) {
        refuse_fragment(msg_fragment_not_admissible, file_name, first, count);
        return;
    }
    const std::vector<std::string> all_names = get_residue_names();
    const std::vector<std::string> all_numbers = get_in_chain_residue_number();
    const std::vector<std::string> names(all_names.begin() + first,
                                         all_names.begin() + first + count);
    const std::vector<std::string> numbers(all_numbers.begin() + first,
                                           all_numbers.begin() + first + count);
    save_fragment(coord.data(), count, file_name, names, numbers, "  ");
}

void Chain_binary::save_pdb_fragment(const double* coord, int count, const std::string& file_name,
                                     std::vector<std::string>& names,
                                     std::vector<std::string>& numbers) {
    save_fragment(coord, count, file_name, names, numbers, "  ");
}

void Chain_binary::save_pdb_fragment(const double* coord, int count, const std::string& file_name,
                                     std::vector<std::string>& names,
                                     std::vector<std::string>& numbers, char chain_letter) {
    save_fragment(coord, count, file_name, names, numbers, std::string(" ") + chain_letter);
}
