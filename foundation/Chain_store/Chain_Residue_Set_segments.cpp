// SPDX-License-Identifier: MIT
// Segment-wise assembly: the coordinate records cut into segments of consecutively numbered
// residues, each laid on the SEQRES sequence after the previous one.
#include <cassert>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Chain_store/Chain_Residue_Set.h"
#include "foundation/Chain_store/analyse_backbone_geometry.h"
#include "foundation/Chain_store/pdb_records.h"
#include "foundation/PutVaDouble.h"
#include "foundation/log_stream.h"

namespace {

constexpr char msg_check_sets[] = "Check heck continues_sets & and point_to_continues_sets:";
constexpr char msg_no_coincidence[] = "Error - cant find coincedence for subset ";
constexpr char msg_coincidence[] = "coincidence for chain ";
constexpr char msg_index_in_set[] = "index in set ";
constexpr char msg_by_fragment[] = "By fragment ";
constexpr char msg_by_chain[] = " By chain   ";  // three trailing blanks

constexpr int no_previous_number = -99999;

// One run of consecutively numbered residues: names and the index of each one's first line.
struct Segment {
    std::vector<std::string> names;
    std::vector<int> line_indices;
};

// The leading integer of a residue number word: optional sign, then the digits up to the
// first other character; 0 when there are none (so 52 and 52A give 52).
int leading_integer(const std::string& word) {
    std::size_t position = 0;
    bool negative = false;
    if (position < word.size() && (word[position] == '+' || word[position] == '-')) {
        negative = word[position] == '-';
        ++position;
    }
    int value = 0;
    // A word of columns 23-27 holds at most five characters: no overflow.
    for (; position < word.size() && word[position] >= '0' && word[position] <= '9'; ++position) {
        value = value * 10 + (word[position] - '0');
    }
    return negative ? -value : value;
}

// Every residue is represented by its first record; a segment ends where the numbering jumps.
std::vector<Segment> cut_segments(const std::vector<std::string>& atom_lines) {
    std::vector<Segment> segments;
    Segment current;
    int previous = no_previous_number;
    for (std::size_t p = 0; p < atom_lines.size(); ++p) {
        const int number = leading_integer(pdb_word(atom_lines[p], 23, 27));  // cols 23-27
        if (number == previous) {
            continue;
        }
        if (number != previous + 1 && !current.names.empty()) {
            segments.push_back(current);
            current = Segment();
        }
        current.names.push_back(pdb_word(atom_lines[p], 18, 20));  // cols 18-20: residue name
        current.line_indices.push_back(static_cast<int>(p));
        previous = number;
    }
    if (!current.names.empty()) {
        segments.push_back(current);
    }
    return segments;
}

void log_names(const std::vector<std::string>& names) {
    for (const auto& name : names) {
        PutVa<std::string>(name, log_stream, 6, 1, 'l');
    }
}

void log_indices(const std::vector<int>& indices) {
    for (const int index : indices) {
        PutVa<int>(index, log_stream, 6, 1, 'l');
    }
}

}  // namespace

void Chain_Residue_Set::fill_up_chain_improved(std::vector<std::string>& atom_lines,
                                               double /*C_N_threshold*/, double distance_tolerance,
                                               double angle_tolerance) {
    // The chain is rebuilt from scratch: a set made by the constructor already holds one.
    chain_.clear();
    residues_.clear();
    geometry_remarks_.clear();
    for (std::size_t i = 0; i < tri_letter_sequence_by_seqres_.size(); ++i) {
        residues_.push_back(
            std::make_unique<Residue>(static_cast<int>(i), tri_letter_sequence_by_seqres_[i]));
        chain_.push_back(residues_.back().get());
    }

    std::vector<Segment> segments = cut_segments(atom_lines);
    log_stream << msg_check_sets << std::endl;
    for (const Segment& segment : segments) {
        log_names(segment.names);
        log_stream << std::endl;
        log_indices(segment.line_indices);
        log_stream << std::endl;
    }

    // Segments in SEQRES order: each search starts where the last placed segment ended.
    int placing = 0;
    for (std::size_t m = 0; m < segments.size(); ++m) {
        Segment& segment = segments[m];
        const int c = find_coincidence_position(segment.names, placing, chain_);
        if (c == -1) {
            log_stream << pdb_chain_ID_ << msg_no_coincidence << m << std::endl;
            continue;
        }
        log_stream << msg_coincidence << m << std::endl;
        log_stream << msg_index_in_set;
        log_indices(segment.line_indices);
        log_stream << std::endl;
        log_stream << msg_by_fragment;
        log_names(segment.names);
        log_stream << std::endl;
        log_stream << msg_by_chain;  // the first name shares its line, every further one not
        for (std::size_t k = 0; k < segment.names.size(); ++k) {
            PutVa<std::string>(chain_[c + k]->get_residue_name(), log_stream, 6, 1, 'l');
            log_stream << std::endl;
        }
        for (std::size_t k = 0; k < segment.names.size(); ++k) {
            chain_[c + k]->set_point_to_continues_set(segment.line_indices[k]);
        }
        placing = c + static_cast<int>(segment.names.size());
    }

    add_coord_data_to_chain(atom_lines, chain_);
    check_geometry_admissible(chain_, distance_tolerance, angle_tolerance, geometry_remarks_);
}

const std::vector<std::string>& Chain_Residue_Set::get_geometry_remarks() const {
    return geometry_remarks_;
}

int find_coincidence_position(std::vector<std::string>& names, int start,
                              std::vector<Residue*>& residues) {
    assert(start >= 0 &&
           "foundation/Chain_store/Chain_Residue_Set_segments.cpp: "
           "find_coincidence_position");
    const int n = static_cast<int>(residues.size());
    const int m = static_cast<int>(names.size());
    for (int i = start; i <= n - m; ++i) {
        int matches = 0;
        for (int k = 0; k < m; ++k) {
            if (names[k] == residues[i + k]->get_residue_name()) {
                ++matches;
            }
        }
        if (matches == m) {
            return i;
        }
    }
    return -1;
}

void add_coord_data_to_chain(std::vector<std::string>& atom_lines,
                             std::vector<Residue*>& residues) {
    constexpr int N = 0;
    constexpr int CA = 1;
    constexpr int C = 2;
    for (std::size_t i = 0; i < residues.size(); ++i) {
        Residue* residue = residues[i];
        const int p = residue->get_point_to_continues_set();
        if (p == -1) {
            residue->set_is_there_coord(false);
            continue;
        }
        assert(p >= 0 && static_cast<std::size_t>(p) < atom_lines.size() &&
               "foundation/Chain_store/Chain_Residue_Set_segments.cpp: add_coord_data_to_chain");
        const std::string number = pdb_word(atom_lines[p], 23, 27);  // cols 23-27
        residue->set_in_chain_residue_number(number);

        // The first record of each backbone atom among the lines of this very number; a record
        // whose coordinates do not read as three numbers counts as absent.
        double coord[9];
        bool found[3] = {false, false, false};
        for (std::size_t q = static_cast<std::size_t>(p);
             q < atom_lines.size() && pdb_word(atom_lines[q], 23, 27) == number; ++q) {
            const std::string atom_name(pdb_atom_name(atom_lines[q]));  // cols 14-17 (or 13-16)
            const int atom = atom_name == "N"    ? N
                             : atom_name == "CA" ? CA
                             : atom_name == "C"  ? C
                                                 : -1;
            if (atom == -1 || found[atom]) {
                continue;
            }
            if (read_pdb_coordinates(atom_lines[q], coord + 3 * atom)) {  // cols 30-55
                found[atom] = true;
            }
        }
        if (!(found[N] && found[CA] && found[C])) {
            residue->set_is_there_coord(false);
            continue;
        }
        residue->full_up_coordinates(coord);
        residue->set_is_there_coord(true);
        log_stream << i << ' ' << number << ' ' << residue->get_residue_name();
        for (const double value : coord) {
            PutVaDouble(value, log_stream, 8, 3, 'l');
        }
        log_stream << std::endl;
    }
}
