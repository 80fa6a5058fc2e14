// SPDX-License-Identifier: MIT
#include "tool/rmsd_assignment.h"

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <vector>

#include "foundation/Chain_store/Chain_Residue_Set.h"
#include "foundation/Chain_store/Chain_binary.h"
#include "foundation/RMSD_detailed_results.h"
#include "foundation/RMSD_short_results.h"
#include "tool/claster_motif_coordinates.h"
#include "tool/file_names.h"
#include "tool/globals.h"

namespace {

// These texts go verbatim to standard output, the log and the assignment file, blanks included, so
// editing one changes every output that carries it.
constexpr char msg_cant_create[] = "ERROR: outputfilename    can't create ";  // trailing blank
constexpr char msg_output_file[] = "Output file ";
constexpr char msg_was_created[] = " was created";
constexpr char msg_chain_absent_log[] = "Wrong PDB file or chain  ";  // two trailing blanks
constexpr char msg_chain_absent[] = "Wrong PDB file or chain. Chain ' ";
constexpr char msg_not_fount[] = " not fount";
constexpr char msg_quote_not_fount[] = "'   not fount";
constexpr char msg_pdb_not_found[] = "PDB file or chain not found";
constexpr char msg_marked_by_ID[] = "Wrong PDB file or chain marked by ID ";
constexpr char msg_not_fount_glued[] = "not fount";  // kept: no blank after the chain letter
constexpr char msg_seqres_contradiction[] = "Sequence by SEQRES contradict given by ATOM pull";
constexpr char msg_wrong_aminoacids[] = "Wrong aminoacids found  ";  // two trailing blanks
constexpr char msg_non_standard[] = "Wrong or non-standard aminoacids found  ";

constexpr int fragment_length = 5;   // residues per Protein Block
constexpr int fragment_number = 16;  // Protein Blocks A..P
// Coordinates per block: 5 residues x 3 backbone atoms x 3 axes = 45, the leading part of each
// 144-double row of claster_motif_coordinates_.
constexpr int fragment_size = 9 * fragment_length;

}  // namespace

void rmsd_assignment(const std::string& pdb_file_name, char chain_ID, std::string& short_mode) {
    // Only the exact text "Y" turns short mode on; main passes "Y" for -s and "No" otherwise.
    const bool is_short = short_mode == "Y";

    // Cut at the first '.', so "pdb8acn.ent" gives "pdb8acn.RMSD_assignment".
    const std::string assignment_name = new_extension_file_name(pdb_file_name, "RMSD_assignment");
    std::ofstream assignment(assignment_name, std::ios::out | std::ios::binary | std::ios::trunc);
    // Created before any input check, so each failed check below can write its message into this
    // file; failing to create it ends the run with status 1.
    if (!assignment) {
        log_stream << msg_cant_create << assignment_name << std::endl;
        std::cout << msg_cant_create << assignment_name << std::endl;
        exit(1);
    }
    log_stream << std::endl;
    log_stream << msg_output_file << assignment_name << msg_was_created << std::endl;

    auto residue_set = std::make_unique<Chain_Residue_Set>(
        pdb_file_name, chain_ID, Treshold_C_N_Distance, distance_epsilon, angle_epsilon);

    // The checks run in this order and each failure ends with status 255; non-standard amino acids
    // only warn, and the run goes on.
    if (!residue_set->is_there_chain()) {
        log_stream << msg_chain_absent_log << chain_ID << msg_not_fount << std::endl;
        assignment << msg_chain_absent << chain_ID << msg_quote_not_fount << std::endl;
        std::cout << msg_chain_absent << chain_ID << msg_quote_not_fount << std::endl;
        exit(255);
    }
    if (!residue_set->is_pdb_file()) {
        std::cout << msg_pdb_not_found << std::endl;
        log_stream << msg_pdb_not_found << std::endl;
        assignment << msg_marked_by_ID << chain_ID << msg_not_fount_glued << std::endl;
        std::cout << msg_marked_by_ID << chain_ID << msg_not_fount_glued << std::endl;
        exit(255);
    }
    if (!residue_set->is_accord_seqres_atom()) {
        std::cout << msg_seqres_contradiction << std::endl;
        assignment << msg_seqres_contradiction << std::endl;
        log_stream << msg_seqres_contradiction << std::endl;
        std::cout << msg_seqres_contradiction << std::endl;
        exit(255);
    }
    if (!residue_set->is_standard_aminoacisds()) {
        log_stream << msg_wrong_aminoacids << std::endl;
        assignment << msg_wrong_aminoacids << std::endl;
        std::cout << msg_non_standard << std::endl;
    }

    // Runs before Chain_binary is built, as everything after it reads only the binary chain file.
    residue_set->save_as_binary();
    if (!is_short) {
        residue_set->print_protocol();
    }

    // From here on only the binary chain file is analysed.
    auto chain = std::make_unique<Chain_binary>(residue_set->get_pdb_chain_ID());

    // One block of 16 x 45 = 720 doubles; fragments[i] points at offset i * 45, so block C (i = 2)
    // starts at 90. The pointers stay valid while fragment_store lives, to the end of this
    // function.
    std::vector<double> fragment_store(fragment_number * fragment_size);
    double* fragments[fragment_number];
    for (int i = 0; i < fragment_number; ++i) {
        fragments[i] = fragment_store.data() + i * fragment_size;
        for (int j = 0; j < fragment_size; ++j) {
            fragments[i][j] = claster_motif_coordinates_[i][j];
        }
    }

    if (!is_short) {
        // The extended report is written only in full mode, the short one always, each with the
        // file suffix given here.
        RMSD_detailed_results(chain.get(), fragments, fragment_length, fragment_number,
                              ".RMSD_extended.txt");
    }
    RMSD_short_results(chain.get(), fragments, fragment_length, fragment_number, ".RMSD_short.txt");

    // Same order automatic destruction would use, done explicitly so both objects are gone before
    // the assignment file is closed.
    chain.reset();
    residue_set.reset();
    assignment.close();
}
