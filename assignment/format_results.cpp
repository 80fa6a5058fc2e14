// SPDX-License-Identifier: MIT
#include "assignment/format_results.h"

#include "text/text_pieces.h"

// Column names of the per-residue table, in the order that append_residue_rows writes each row's
// twelve fields.
const char residue_table_header[] =
    "file\tmodel\tchain\tseq_index\tresidue\taa\trmsd_pb\trmsd\trmsda_pb\trmsda\tno_coord\t"
    "not_admissible\n";
const char summary_table_header[] =
    "file\tformat\tstatus\tchains_assigned\tchains_skipped\tmessage\n";

namespace {

// With 60 blocks a line, 130 blocks come out as lines of 60, 60 and 10 letters.
constexpr std::size_t fasta_line_width = 60;

// Only '*' (no block) is replaced, by no_block_letter; every other letter passes unchanged.
char fasta_letter(char block) { return block == '*' ? no_block_letter : block; }

}  // namespace

void append_fasta_record(std::string& out, const std::string& header, const std::string& blocks) {
    out += '>';
    out += header;
    out += '\n';
    // With an empty block string the loop never runs, so the record is the header line alone.
    for (std::size_t start = 0; start < blocks.size(); start += fasta_line_width) {
        for (std::size_t k = start; k < blocks.size() && k < start + fasta_line_width; ++k) {
            out += fasta_letter(blocks[k]);
        }
        out += '\n';
    }
}

// Works on a copy and maps each tab, '\n' and '\r' to one blank, so the length is kept and a value
// can never add a column or a row.
std::string table_field(const std::string& text) {
    std::string field = text;
    for (char& c : field) {
        if (c == '\t' || c == '\n' || c == '\r') {
            c = ' ';
        }
    }
    return field;
}

void append_fasta_records(std::string& out, const std::string& file,
                          const Chain_assignment& chain) {
    const std::string stem = table_field(file) + "|model=" + std::to_string(chain.model) +
                             "|chain=" + table_field(chain.chain) + "|method=";
    append_fasta_record(out, stem + "RMSD", chain.rmsd_line);
    append_fasta_record(out, stem + "RMSDA", chain.rmsda_line);
}

void append_residue_rows(std::string& out, const std::string& file, const Chain_assignment& chain) {
    // file model chain seq_index residue aa rmsd_pb rmsd rmsda_pb rmsda no_coord not_admissible
    const std::string lead = table_field(file) + '\t' + std::to_string(chain.model) + '\t' +
                             table_field(chain.chain) + '\t';
    // seq_index counts every residue of the chain from 1, whether it has coordinates or not.
    for (std::size_t i = 0; i < chain.residues.size(); ++i) {
        const Assigned_residue& r = chain.residues[i];
        out += lead;
        out += std::to_string(i + 1);
        out += '\t';
        // The residue number is written only for residues with coordinates; without them the
        // column stays empty.
        out += r.has_coord ? table_field(r.number) : std::string();
        out += '\t';
        out += r.aa;
        out += '\t';
        out += fasta_letter(r.rmsd_block);
        out += '\t';
        // Distances are left empty where the block is '*', and otherwise carry 3 decimals for RMSD
        // and 2 for RMSDA.
        out += r.rmsd_block != '*' ? fixed(r.rmsd, 3) : std::string();
        out += '\t';
        out += fasta_letter(r.rmsda_block);
        out += '\t';
        out += r.rmsda_block != '*' ? fixed(r.rmsda, 2) : std::string();
        out += '\t';
        // Both flags read inversely: '1' means the coordinates are missing or the residue is not
        // admissible.
        out += r.has_coord ? '0' : '1';
        out += '\t';
        out += r.is_admissible ? '0' : '1';
        out += '\n';
    }
}
