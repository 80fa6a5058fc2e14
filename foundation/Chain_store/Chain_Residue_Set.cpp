// SPDX-License-Identifier: MIT
#include "foundation/Chain_store/Chain_Residue_Set.h"

#include <algorithm>
#include <cassert>
#include <cctype>
#include <iostream>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "foundation/Chain_store/Chain_sequence.h"
#include "foundation/Chain_store/Pdb_line_source.h"
#include "foundation/Chain_store/aminoacid_codes.h"
#include "foundation/Chain_store/analyse_backbone_geometry.h"
#include "foundation/Chain_store/pdb_records.h"
#include "foundation/PutVaDouble.h"
#include "foundation/log_stream.h"

namespace {

constexpr char msg_strange_aminoacids[] = "stange amino acids found in sequence:";
constexpr char msg_not_in_bank[] = " not found in local PDB bank";  // after the file name
constexpr char msg_cant_be_read[] = " can't be read: ";  // between the file name and the reason
constexpr char msg_no_backbone[] =
    "Not found all types backbone atoms: N,Ca,C. May be CA only present";
constexpr char msg_defect_in[] = "Defect in ";
constexpr char msg_defect_end[] = ": ";
constexpr char msg_cant_find_sublisting[] = " can't find sublsting:  ";  // two trailing blanks
constexpr char msg_size[] = "SIZE: !!! ";
constexpr char msg_in_seqres[] = " in SEQRES sequence :  ";  // two trailing blanks

constexpr char alt_loc_kept = 'A';     // conformation kept besides records without one
constexpr int identifier_column = 60;  // the file's identifier word starts at or after it
constexpr int max_mismatches = 5;      // find_substring stops comparing a position here

// The backbone records of one residue number: N, CA and C, each the last one read.
enum Backbone_slot { slot_N = 0, slot_CA = 1, slot_C = 2 };
struct Backbone_records {
    std::string number;        // residue number with insertion code, as text
    std::string residue_name;  // of the last C record
    double coord[9] = {};      // N, CA, C: x, y, z (Å) of the last record of each
    bool found[3] = {false, false, false};
    Residue* built_last = nullptr;  // the residue built last for this number
    bool is_complete() const { return found[slot_N] && found[slot_CA] && found[slot_C]; }
};

// Slot of a main-chain atom name ("N", "CA" or "C").
int backbone_slot(std::string_view atom_name) {
    return atom_name == "N" ? slot_N : atom_name == "CA" ? slot_CA : slot_C;
}

char to_upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

// Identifier word of the first line followed by the chain character, with '/' and NUL
// made '_' so that the files named after it stay plain names in the working directory.
std::string make_pdb_chain_ID(const std::string& first_line, char upper_chain_ID) {
    std::string ID = pdb_word(first_line, identifier_column, pdb_line_end) + upper_chain_ID;
    std::replace(ID.begin(), ID.end(), '/', '_');
    std::replace(ID.begin(), ID.end(), '\0', '_');
    return ID;
}

// The log lines after a run that fits nowhere in the SEQRES sequence.
void log_unplaced_run(const std::vector<Residue*>& run, const std::vector<std::string>& sequence) {
    log_stream << msg_cant_find_sublisting;
    for (const Residue* residue : run) {
        log_stream << residue->get_residue_name() << ' ';
    }
    log_stream << std::endl;
    log_stream << msg_cant_find_sublisting;
    for (const Residue* residue : run) {
        PutVa(residue->get_in_chain_residue_number(), log_stream, 4, 3, 'l');
    }
    log_stream << std::endl;
    log_stream << msg_size << sequence.size() << std::endl;
    log_stream << msg_in_seqres;
    for (const auto& name : sequence) {
        log_stream << name << ' ';
    }
    log_stream << std::endl;
    log_stream << msg_in_seqres;
    for (std::size_t j = 0; j < sequence.size(); ++j) {
        PutVa(static_cast<int>(j), log_stream, 4, 3, 'l');
    }
    log_stream << std::endl;
}

}  // namespace

Chain_Residue_Set::Chain_Residue_Set(const std::string& pdb_file_name, char chain_ID,
                                     double C_N_threshold, double distance_tolerance,
                                     double angle_tolerance) {
    tri_letter_sequence_by_seqres_ =
        Chain_sequence(pdb_file_name, chain_ID).get_tri_letter_sequence();

    standard_aminoacisds_ =
        is_standard_tri_letter_aminoacid_sequence(tri_letter_sequence_by_seqres_);
    if (!standard_aminoacisds_) {
        log_stream << msg_strange_aminoacids;
        for (const auto& name : tri_letter_sequence_by_seqres_) {
            log_stream << name << ' ';
        }
        log_stream << std::endl;
    }

    Pdb_line_source source(pdb_file_name);
    if (!source.is_open()) {
        std::cout << pdb_file_name << msg_not_in_bank << std::endl;
        log_stream << pdb_file_name << msg_not_in_bank << std::endl;
        pdb_file_ = false;
        return;
    }
    std::string first_line;
    source.get_line(first_line);
    const char upper_chain_ID = to_upper(chain_ID);
    pdb_chain_ID_ = make_pdb_chain_ID(first_line, upper_chain_ID);

    // The lookup uses the upper-cased character itself, NUL included; only the name is mended.
    std::vector<std::string> atom_lines = get_ATOM_lines(source, upper_chain_ID, alt_loc_kept);
    if (source.is_gzip()) {
        // Damage anywhere in a compressed file fails the whole file, also past the chain.
        std::string rest;
        while (source.get_line(rest)) {
        }
    }
    // Only damaged compressed data is refused here; a plain input that cannot be read (a
    // directory, say) keeps the long-standing outcome of a chain that is not found.
    if (source.is_gzip() && !source.get_error().empty()) {
        std::cout << pdb_file_name << msg_cant_be_read << source.get_error() << std::endl;
        log_stream << pdb_file_name << msg_cant_be_read << source.get_error() << std::endl;
        pdb_file_ = false;
        return;
    }
    if (atom_lines.empty()) {
        there_chain_ = false;
        return;
    }
    fill_up_chain(std::move(atom_lines), C_N_threshold, distance_tolerance, angle_tolerance);
}

Chain_Residue_Set::~Chain_Residue_Set() = default;

void Chain_Residue_Set::fill_up_chain(std::vector<std::string> atom_lines, double C_N_threshold,
                                      double distance_tolerance, double angle_tolerance) {
    // Backbone atoms by residue number and atom name ("52A" and CA: the record that text key
    // "52A CA" names); a later record replaces an earlier one. Numbers are words, so number
    // and name together name one slot exactly as the joined text would.
    std::vector<Backbone_records> backbone;  // one per residue number, in order of first record
    std::unordered_map<std::string, std::size_t> index_by_number;
    backbone.reserve(atom_lines.size() / 3 + 1);
    index_by_number.reserve(atom_lines.size() / 3 + 1);
    std::vector<std::size_t> N_records;  // the residue of every N record, in file order
    for (const auto& line : atom_lines) {
        const std::string_view atom_name = pdb_atom_name(line);  // cols 14-17 (or 13-16)
        if (!is_main_chain_atom_name(atom_name)) {
            continue;
        }
        double xyz[3];
        if (!read_pdb_coordinates(line, xyz)) {
            continue;  // unreadable coordinates: the record is dropped as if absent
        }
        const std::string_view residue_name = pdb_word_view(line, 18, 20);  // cols 18-20
        const std::string_view number = pdb_word_view(line, 23, 27);  // cols 23-27, with icode
        const auto [entry, is_new] =
            index_by_number.try_emplace(std::string(number), backbone.size());
        if (is_new) {
            backbone.emplace_back();
            backbone.back().number = entry->first;
        }
        Backbone_records& residue = backbone[entry->second];
        const int slot = backbone_slot(atom_name);
        std::copy(xyz, xyz + 3, residue.coord + 3 * slot);
        residue.found[slot] = true;
        if (slot == slot_C) {
            residue.residue_name = residue_name;  // a residue is named by its C record
        } else if (slot == slot_N) {
            N_records.push_back(entry->second);
        }
    }
    if (N_records.empty()) {
        backbone_atoms_found_ = false;
        if (writes_messages_) {
            log_stream << msg_no_backbone << std::endl;
        }
        return;
    }

    // Residues with a complete backbone, in N-record order. A repeated N record repeats its
    // number in the list, and the residue built last stands for every copy of that number.
    std::vector<std::unique_ptr<Residue>> built;
    std::vector<std::size_t> complete_records;
    for (const std::size_t index : N_records) {
        Backbone_records& residue = backbone[index];
        if (!residue.is_complete()) {
            continue;
        }
        built.push_back(
            std::make_unique<Residue>(residue.number, residue.residue_name, residue.coord));
        residue.built_last = built.back().get();
        complete_records.push_back(index);
    }
    std::vector<Residue*> complete;
    complete.reserve(complete_records.size());
    for (const std::size_t index : complete_records) {
        complete.push_back(backbone[index].built_last);
    }

    // Runs: maximal stretches (two residues or more) linked by the C-N distance.
    std::vector<std::vector<Residue*>> runs;
    std::vector<Residue*> run;
    for (std::size_t k = 0; k + 1 < complete.size(); ++k) {
        if (is_valid_CN_neighbour_distance(complete[k], complete[k + 1], C_N_threshold)) {
            run.push_back(complete[k]);
        } else {
            if (!run.empty()) {
                run.push_back(complete[k]);
                runs.push_back(std::move(run));
            }
            run.clear();
        }
    }
    if (!run.empty()) {
        run.push_back(complete.back());
        runs.push_back(std::move(run));
    }

    // Every run at its first exact occurrence in the whole sequence; a later run takes the
    // positions an earlier one had.
    std::map<int, Residue*> placed;
    for (const auto& candidate : runs) {
        int start = 0;
        const auto observed =
            observed_position_.find(candidate.front()->get_in_chain_residue_number());
        if (observed != observed_position_.end()) {
            start = observed->second;  // an observed sequence holds the run at its own place
        }
        if (find_substring(tri_letter_sequence_by_seqres_, candidate, start, placed)) {
            continue;
        }
        accord_seqres_atom_ = false;
        if (writes_messages_) {
            std::cout << msg_defect_in << pdb_chain_ID_ << msg_defect_end << std::endl;
            log_stream << msg_defect_in << pdb_chain_ID_ << msg_defect_end << std::endl;
            log_unplaced_run(candidate, tri_letter_sequence_by_seqres_);
        }
    }

    std::unordered_set<const Residue*> in_chain;
    for (std::size_t j = 0; j < tri_letter_sequence_by_seqres_.size(); ++j) {
        const auto found = placed.find(static_cast<int>(j));
        if (found != placed.end()) {
            chain_.push_back(found->second);
            in_chain.insert(found->second);
        } else {
            residues_.push_back(
                std::make_unique<Residue>(static_cast<int>(j), tri_letter_sequence_by_seqres_[j]));
            chain_.push_back(residues_.back().get());
        }
    }
    // Residues that reached no position are released with `built` at the end of this call.
    for (auto& residue : built) {
        if (in_chain.count(residue.get()) != 0) {
            residues_.push_back(std::move(residue));
        }
    }

    for (std::size_t j = 0; j + 1 < chain_.size(); ++j) {
        analyse_backbone_geometry(chain_[j], chain_[j + 1], distance_tolerance, angle_tolerance);
    }
}

bool Chain_Residue_Set::is_accord_seqres_atom() const { return accord_seqres_atom_; }

bool Chain_Residue_Set::is_pdb_file() const { return pdb_file_; }

bool Chain_Residue_Set::is_there_chain() const { return there_chain_; }

bool Chain_Residue_Set::is_standard_aminoacisds() const { return standard_aminoacisds_; }

bool Chain_Residue_Set::is_backbone_atoms_found() const { return backbone_atoms_found_; }

std::string Chain_Residue_Set::get_pdb_chain_ID() const { return pdb_chain_ID_; }

int Chain_Residue_Set::get_length() const { return static_cast<int>(chain_.size()); }

int Chain_Residue_Set::get_valid_residue_number() const {
    return static_cast<int>(std::count_if(
        chain_.begin(), chain_.end(), [](const Residue* r) { return r->get_is_there_coord(); }));
}

int Chain_Residue_Set::get_residue_number_by_coord() const {
    return static_cast<int>(std::count_if(
        chain_.begin(), chain_.end(), [](const Residue* r) { return r->get_coord() != nullptr; }));
}

const std::vector<Residue*>& Chain_Residue_Set::get_chain() const { return chain_; }

const std::vector<std::string>& Chain_Residue_Set::get_tri_letter_sequence_by_seqres() const {
    return tri_letter_sequence_by_seqres_;
}

bool Chain_Residue_Set::is_sequence_observed() const { return !observed_position_.empty(); }

bool find_substring(const std::vector<std::string>& sequence, const std::vector<Residue*>& run,
                    int& start, std::map<int, Residue*>& placed) {
    assert(start >= 0 && "foundation/Chain_store/Chain_Residue_Set.cpp: find_substring");
    const int n = static_cast<int>(sequence.size());
    const int m = static_cast<int>(run.size());
    for (int i = start; i <= n - m; ++i) {
        int matches = 0;
        int mismatches = 0;
        for (int l = 0; l < m && mismatches < max_mismatches; ++l) {
            if (run[static_cast<std::size_t>(l)]->get_residue_name() ==
                sequence[static_cast<std::size_t>(i + l)]) {
                ++matches;
            } else {
                ++mismatches;
            }
        }
        if (matches != m) {
            continue;
        }
        for (int l = 0; l < m; ++l) {
            run[static_cast<std::size_t>(l)]->set_serial_index(i + l);
            placed[i + l] = run[static_cast<std::size_t>(l)];
        }
        start = i + 1;
        return true;
    }
    return false;
}
