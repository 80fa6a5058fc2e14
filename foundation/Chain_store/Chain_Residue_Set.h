// SPDX-License-Identifier: MIT
// One chain of a PDB file assembled against its SEQRES sequence: one Residue per SEQRES
// position (backbone N, CA, C where the records give a placed, complete backbone) and the
// status flags the run checks. Thresholds and tolerances in Å, angle tolerance in radians.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/Chain_store/Residue.h"

class Chain_Residue_Set {
  public:
    // Reads and assembles the chain (looked up in upper case); problems go to the flags and
    // messages on stdout and the log, never to an exit.
    Chain_Residue_Set(const std::string& pdb_file_name, char chain_ID, double C_N_threshold,
                      double distance_tolerance, double angle_tolerance);
    // Assembles a chain from records already read, by the same rules, reading no file and
    // writing no message. seqres: the chain's sequence; when empty, the sequence is that of the
    // observed residues (those with an N, CA or C record, in the order of their first record,
    // named by their last C record or else their first record) and every run is placed at its
    // own residues' positions. atom_lines: the chain's coordinate records in PDB columns.
    Chain_Residue_Set(const std::string& pdb_chain_ID, const std::vector<std::string>& seqres,
                      std::vector<std::string> atom_lines, double C_N_threshold,
                      double distance_tolerance, double angle_tolerance);
    ~Chain_Residue_Set();
    Chain_Residue_Set(const Chain_Residue_Set&) = delete;
    Chain_Residue_Set& operator=(const Chain_Residue_Set&) = delete;

    // Builds chain_ from the chain's coordinate lines: residues joined by C-N distance below
    // C_N_threshold into runs, runs placed on the SEQRES sequence, pairs geometry-checked.
    void fill_up_chain(std::vector<std::string> atom_lines, double C_N_threshold,
                       double distance_tolerance, double angle_tolerance);
    // Rebuilds chain_ from the coordinate lines by segments of consecutively numbered
    // residues laid along the SEQRES sequence, then checks bond lengths with remarks into
    // the geometry remarks; traces every step in the log. C_N_threshold is not used.
    void fill_up_chain_improved(std::vector<std::string>& atom_lines, double C_N_threshold,
                                double distance_tolerance, double angle_tolerance);

    // True when the C atom of residue lies closer than threshold to the N atom of next;
    // false when either has no coordinates.
    static bool is_valid_CN_neighbour_distance(const Residue* residue, const Residue* next,
                                               double threshold);

    // Writes pdb_chain_ID_ + ".protocol" in the working directory (a log line if it cannot).
    void print_protocol() const;
    // Writes pdb_chain_ID_ + ".bin" in the working directory. May end the process with
    // status 1 when the file cannot be created or written whole.
    void save_as_binary() const;
    // The bytes save_as_binary writes.
    std::string get_binary_image() const;

    bool is_accord_seqres_atom() const;
    // False when the PDB file could not be opened or read (a damaged gzip file anywhere).
    bool is_pdb_file() const;
    bool is_there_chain() const;
    bool is_standard_aminoacisds() const;
    bool is_backbone_atoms_found() const;
    std::string get_pdb_chain_ID() const;
    int get_length() const;
    // Residues whose is_there_coord flag is set.
    int get_valid_residue_number() const;
    // Residues that hold coordinates.
    int get_residue_number_by_coord() const;
    // The assembled chain, one residue per SEQRES position; owned by the set.
    const std::vector<Residue*>& get_chain() const;
    const std::vector<std::string>& get_tri_letter_sequence_by_seqres() const;
    // One remark text per residue after fill_up_chain_improved (empty otherwise).
    const std::vector<std::string>& get_geometry_remarks() const;
    // True when the sequence was taken from the observed residues (no SEQRES given).
    bool is_sequence_observed() const;

  private:
    std::vector<std::string> geometry_remarks_;
    std::string pdb_chain_ID_;
    std::vector<Residue*> chain_;
    std::vector<std::string> tri_letter_sequence_by_seqres_;
    bool accord_seqres_atom_ = true;
    bool pdb_file_ = true;
    bool there_chain_ = true;
    bool standard_aminoacisds_ = true;
    bool backbone_atoms_found_ = true;
    // Owns every residue that chain_ points to (a residue may sit at more than one position).
    std::vector<std::unique_ptr<Residue>> residues_;
    // False for a set assembled from records: fill_up_chain then writes no message.
    bool writes_messages_ = true;
    // Observed sequence only: residue number -> its position, where the run it starts is placed.
    std::map<std::string, int> observed_position_;
};

// The observed residues of a chain's coordinate lines, (number, name) each: every residue number
// with an N, CA or C record, in the order of its first such record, named like the assembly
// names a residue (by its last C record) or, without a C record, by its first record. The
// sequence of a chain given without one, the residue at position k being the k-th.
std::vector<std::pair<std::string, std::string>> observed_residues(
    const std::vector<std::string>& atom_lines);

// The bytes of a binary chain file for the residues of chain, one per position, under the
// identifier pdb_chain_ID (cut to five bytes); what Chain_Residue_Set::save_as_binary writes.
std::string binary_chain_image(const std::string& pdb_chain_ID, const std::vector<Residue*>& chain);

// Places run on the first position i >= start where every residue name equals sequence[i + l]
// exactly: sets each run[l]'s serial index to i + l, makes it placed[i + l] and start i + 1.
// False, nothing changed, when there is no such position.
bool find_substring(const std::vector<std::string>& sequence, const std::vector<Residue*>& run,
                    int& start, std::map<int, Residue*>& placed);

// First position i >= start where names[k] equals the name of residues[i + k] for every k,
// or -1 when there is none.
int find_coincidence_position(std::vector<std::string>& names, int start,
                              std::vector<Residue*>& residues);
// Gives every residue whose point_to_continues_set is a line index the residue number of
// that line and the first readable N, CA and C records of the lines of that number from it
// on (logging them), or no coordinates when one is missing; -1 means no coordinates.
void add_coord_data_to_chain(std::vector<std::string>& atom_lines, std::vector<Residue*>& residues);
