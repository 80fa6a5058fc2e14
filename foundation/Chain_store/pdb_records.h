// SPDX-License-Identifier: MIT
// Classification and collection of PDB records of one chain. Columns are 1-based and
// inclusive, as in the PDB format; record names compare as exactly six characters.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/Chain_store/Pdb_line_source.h"

// Column number meaning "to the end of the line" for pdb_field and pdb_word.
constexpr int pdb_line_end = 1 << 30;

// Columns first..last of line; the part of the range that the line holds (maybe empty).
std::string pdb_field(const std::string& line, int first, int last);
// First word (run of non-whitespace, as read by >> into a string) of columns first..last.
std::string pdb_word(const std::string& line, int first, int last);
// The same word as a view into line, for readers that only look at it.
std::string_view pdb_word_view(std::string_view line, int first, int last);
// Reads x, y, z (Å) from columns 30-55 as three numbers into xyz; false, xyz unchanged, when
// the line does not hold the whole range or the range does not read as three numbers.
bool read_pdb_coordinates(const std::string& line, double* xyz);

// The atom name of a coordinate record as the chain assembly reads it. In an amino-acid
// residue (cols 18-20) whose name starts in col 13 (col 13 not blank), the word of cols 13-16:
// simulation programs write names from col 13, so "HN  " is the amide hydrogen, not N.
// Otherwise the word of cols 14-17, where the format writes a backbone name whatever the
// alternate location, or, in an amino-acid residue whose name there is none of N, CA and C,
// the word of cols 13-16 when that is one. "CA  " of a calcium ion stays calcium: its residue
// is no amino acid.
std::string_view pdb_atom_name(std::string_view line);
// True when cols 77-80 hold a line number (digits and blanks, a digit at least), as files in
// the PDB's layout before 1996 do, with the entry's code in cols 73-76: then neither the
// segment, element nor charge columns hold what the current format puts there.
bool has_legacy_line_number(std::string_view line);
// The segment identifier, the word of cols 73-76; empty for a line with a legacy line number.
std::string_view pdb_segment_id(std::string_view line);

// Record name "ATOM  " or "HETATM".
bool is_atom_line(const std::string& line);
// A coordinate record of chain_ID (or with a blank chain column) whose alternate location
// is blank or alt_loc.
bool is_atom_line(const std::string& line, char chain_ID, int alt_loc);
// The same tests on a line held elsewhere (a view of a text in memory).
bool is_atom_record(std::string_view line);
bool is_atom_record(std::string_view line, char chain_ID, int alt_loc);
bool is_seqres_record(std::string_view line);
// Record name "TER   ".
bool is_TER_line(const std::string& line);
// The atom name word is exactly "N", "CA" or "C".
bool is_main_chain_atom(const std::string& atom_name);
bool is_main_chain_atom_name(std::string_view atom_name);
// Record name "SEQRES".
bool is_seqres_line(const std::string& line);
// A SEQRES record of chain_ID; a blank chain column counts for chain 'A' only.
bool is_seqres_line(const std::string& line, char chain_ID);

// Coordinate records of the chain from the source's current line on, up to the first TER
// record or record of another chain after the first kept line (that line is consumed).
std::vector<std::string> get_ATOM_lines(Pdb_line_source& source, char chain_ID, char alt_loc);
// Hands each line get_ATOM_lines collects to take, in order, instead of keeping them.
void for_each_ATOM_line(Pdb_line_source& source, char chain_ID, char alt_loc,
                        const std::function<void(const std::string&)>& take);
// The first block of consecutive SEQRES records, whatever their chain.
std::vector<std::string> get_SEQRES_lines(Pdb_line_source& source);
// The first block of consecutive SEQRES records of the chain.
std::vector<std::string> get_SEQRES_lines(Pdb_line_source& source, char chain_ID);
// Residue names of the SEQRES lines (every word of columns 19-70), in order.
std::vector<std::string> get_chain_sequence_by_SEQRES(const std::vector<std::string>& lines);
