// SPDX-License-Identifier: MIT
#include "annotation/colouring_scripts.h"

#include <cstdlib>
#include <map>
#include <set>

#include "ensemble/svg_pictures.h"

namespace {

constexpr char blocks[] = "ABCDEFGHIJKLMNOP";
constexpr char no_block_name[] = "none";
constexpr char pymol_colour_prefix[] = "pb_";

// The scripts' first lines; the grey of no block goes between the two parts.
constexpr char chimerax_header[] =
    "# ChimeraX: the residues of the assigned chains coloured by their Protein Block (RMSD\n"
    "# method), grey (";
constexpr char pymol_header[] =
    "# PyMOL: the residues of the assigned chains coloured by their Protein Block (RMSD\n"
    "# method), pb_none (";
constexpr char header_end[] = ") where a residue has no block. Run from this folder.\n";

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A chain name both programs take as written: letters and digits only. Any other name (a
// blank one, quotes, separators, operators of the selection languages) is not written into a
// command; its residues are named by the serial numbers of their atoms instead.
bool is_plain_chain(const std::string& chain) {
    if (chain.empty()) {
        return false;
    }
    for (const char c : chain) {
        if (!is_letter(c) && !is_digit(c)) {
            return false;
        }
    }
    return true;
}

// An insertion code written after the number: a letter (a digit would change the number).
bool is_plain_code(char code) { return code == ' ' || is_letter(code); }

std::string number_text(const Coloured_residue& residue) {
    std::string text = std::to_string(residue.number);
    if (residue.code != ' ') {
        text += residue.code;
    }
    return text;
}

char block_letter(char block) { return block >= 'A' && block <= 'P' ? block : '\0'; }

// An object name of PyMOL: the stem with anything but letters, digits and '_' as '_'.
std::string pymol_object(const std::string& stem) {
    std::string name;
    for (const char c : stem) {
        name += is_letter(c) || is_digit(c) || c == '_' ? c : '_';
    }
    return name.empty() ? "_" : name;
}

// "#rrggbb" as PyMOL's three fractions, 3 decimals each.
std::string pymol_rgb(const char* hex) {
    std::string text = "[";
    for (int k = 0; k < 3; ++k) {
        const std::string pair(hex + 1 + 2 * k, 2);
        const long value = std::strtol(pair.c_str(), nullptr, 16);
        const long thousandths = (value * 1000 + 127) / 255;  // rounded to 3 decimals
        const std::string digits = std::to_string(1000 + thousandths).substr(1);
        text += (k > 0 ? ", " : "") + std::to_string(thousandths / 1000) + "." + digits;
    }
    return text + "]";
}

}  // namespace

std::vector<Coloured_residue> coloured_residues(const std::vector<Block_row>& rows,
                                                const std::vector<Residue_site>& sites) {
    std::map<std::string, int> model_of_chain;  // the first model each chain has rows in
    std::set<const gemmi::Residue*> named;
    std::vector<Coloured_residue> residues;
    for (std::size_t i = 0; i < rows.size() && i < sites.size(); ++i) {
        const Block_row& row = rows[i];
        const int model = model_of_chain.emplace(row.chain, row.model).first->second;
        const Residue_site& site = sites[i];
        if (model != row.model || site.residue == nullptr || !named.insert(site.residue).second) {
            continue;
        }
        Coloured_residue residue;
        residue.chain = site.chain->name;
        const gemmi::SeqId::OptionalNum& number = site.residue->seqid.num;
        residue.by_atoms = site.shared_label || !number.has_value();
        residue.number = number.has_value() ? number.value : 0;
        residue.code = site.residue->seqid.icode;
        residue.first_serial = site.first_serial;
        residue.last_serial = site.last_serial;
        residue.block = row.rmsd_block;
        residues.push_back(residue);
    }
    return residues;
}

std::string chimerax_script(const std::string& stem,
                            const std::vector<Coloured_residue>& residues) {
    std::string text = chimerax_header + std::string(block_colour('\0')) + header_end;
    text += "open " + stem + ".cif\n";
    for (const Coloured_residue& residue : residues) {
        text += "color ";
        // /chain:number with the insertion code after it; a negative number would read as a
        // range, so it is named by its atoms too.
        if (is_plain_chain(residue.chain) && residue.number >= 0 && is_plain_code(residue.code) &&
            !residue.by_atoms) {
            text += "/" + residue.chain + ":" + number_text(residue);
        } else {
            text += "@@serial_number>=" + std::to_string(residue.first_serial) +
                    "&@@serial_number<=" + std::to_string(residue.last_serial);
        }
        text += ' ';
        text += block_colour(block_letter(residue.block));
        text += '\n';
    }
    return text;
}

std::string pymol_script(const std::string& stem, const std::vector<Coloured_residue>& residues) {
    const std::string object = pymol_object(stem);
    std::string text = pymol_header + std::string(block_colour('\0')) + header_end;
    text += "load " + stem + ".cif, " + object + "\n";
    for (const char block : blocks) {
        if (block != '\0') {
            text += "set_color " + std::string(pymol_colour_prefix) + block + ", " +
                    pymol_rgb(block_colour(block)) + "\n";
        }
    }
    text += "set_color " + std::string(pymol_colour_prefix) + no_block_name + ", " +
            pymol_rgb(block_colour('\0')) + "\n";
    for (const Coloured_residue& residue : residues) {
        const char letter = block_letter(residue.block);
        text += "color " + std::string(pymol_colour_prefix) +
                (letter != '\0' ? std::string(1, letter) : std::string(no_block_name)) + ", " +
                object;
        if (is_plain_chain(residue.chain) && is_plain_code(residue.code) && !residue.by_atoms) {
            // a negative number is escaped: a bare '-' is a range
            text += " and chain \"" + residue.chain + "\" and resi " +
                    (residue.number < 0 ? "\\" : "") + number_text(residue);
        } else {
            text += " and id " + std::to_string(residue.first_serial) + "-" +
                    std::to_string(residue.last_serial);
        }
        text += '\n';
    }
    return text;
}
