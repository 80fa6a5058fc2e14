// SPDX-License-Identifier: MIT
#include "reading/read_mmcif_records.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <gemmi/mmcif.hpp>
#include <gemmi/polyheur.hpp>
#include <iterator>
#include <limits>
#include <memory>
#include <utility>

#include "foundation/Chain_store/pdb_records.h"
#include "reading/parse_cif_document.h"
#include "text/text_pieces.h"

namespace {

constexpr char msg_no_blocks[] = "mmCIF file without a data block";
constexpr char msg_no_atoms[] = "mmCIF file without atoms (no _atom_site records)";
constexpr char msg_not_read[] = "mmCIF not read: ";
constexpr char msg_chain_absent[] = "chain not in file: ";
constexpr char msg_number_too_long[] =
    "residue number and insertion code do not fit PDB columns 23-27: ";
constexpr char msg_coordinate_too_long[] = "coordinate does not fit PDB columns 31-54";
constexpr char msg_integer_range[] = "integer out of range in ";
constexpr char msg_not_ascii[] = "byte outside ASCII in ";

// The tags handed to gemmi, in lower case: those it needs for the atoms, residues, chains and
// entities read here. Nothing else is interpreted (assemblies, whose operator ranges gemmi
// would expand, software, cell, secondary structure, ...).
constexpr const char* tags_read[] = {
    "_atom_site.id",
    "_atom_site.group_pdb",
    "_atom_site.type_symbol",
    "_atom_site.label_atom_id",
    "_atom_site.label_alt_id",
    "_atom_site.label_comp_id",
    "_atom_site.label_asym_id",
    "_atom_site.label_entity_id",
    "_atom_site.label_seq_id",
    "_atom_site.pdbx_pdb_ins_code",
    "_atom_site.cartn_x",
    "_atom_site.cartn_y",
    "_atom_site.cartn_z",
    "_atom_site.occupancy",
    "_atom_site.b_iso_or_equiv",
    "_atom_site.auth_seq_id",
    "_atom_site.auth_comp_id",
    "_atom_site.auth_asym_id",
    "_atom_site.auth_atom_id",
    "_atom_site.pdbx_pdb_model_num",
    "_entity.id",
    "_entity.type",
    "_entity_poly.entity_id",
    "_entity_poly.type",
    "_entity_poly_seq.entity_id",
    "_entity_poly_seq.num",
    "_entity_poly_seq.mon_id",
    "_struct_asym.id",
    "_struct_asym.entity_id",
};

// Of these, the ones read as an int, by gemmi or here (the model number), with the lowest value
// each may take. gemmi's conversion does not check the range, so each value is checked before
// it is handed on.
struct Integer_tag {
    const char* tag;
    long long lowest;
};
constexpr long long int_lowest = std::numeric_limits<int>::min();
constexpr Integer_tag integer_tags[] = {
    {"_atom_site.id", int_lowest},
    {"_atom_site.label_seq_id", int_lowest},
    {"_atom_site.auth_seq_id", int_lowest},
    {"_atom_site.pdbx_pdb_model_num", int_lowest},
    {"_entity_poly_seq.num", int_lowest + 1},  // gemmi takes 1 from it
};

// Characters of a bad value shown in a message.
constexpr std::size_t shown_value_length = 24;

bool is_tag_read(const std::string& tag) {
    const std::string lower = lower_case(tag);
    return std::any_of(std::begin(tags_read), std::end(tags_read),
                       [&lower](const char* listed) { return lower == listed; });
}

// The integer tag entry of tag; nullptr when tag holds no integer.
const Integer_tag* integer_tag(const std::string& tag) {
    const std::string lower = lower_case(tag);
    for (const Integer_tag& entry : integer_tags) {
        if (lower == entry.tag) {
            return &entry;
        }
    }
    return nullptr;
}

// Whether the digits an int conversion reads from value (after white space and a sign, up to the
// first other character, as gemmi reads them) give a number from lowest to the int's highest.
bool is_in_range(const std::string& value, long long lowest) {
    std::size_t at = value.find_first_not_of(" \t\n\v\f\r");
    if (at == std::string::npos) {
        return true;
    }
    const bool negative = value[at] == '-';
    if (value[at] == '-' || value[at] == '+') {
        ++at;
    }
    const long long limit = negative ? -lowest : std::numeric_limits<int>::max();
    long long number = 0;
    for (; at < value.size() && value[at] >= '0' && value[at] <= '9'; ++at) {
        number = number * 10 + (value[at] - '0');
        if (number > limit) {
            return false;
        }
    }
    return true;
}

// Whether value holds a byte outside 7-bit ASCII. gemmi's residue-name lookups shift such a
// byte as a negative char, and no name or number of the kept tags holds one.
bool has_byte_outside_ascii(const std::string& value) {
    return std::any_of(value.begin(), value.end(),
                       [](char c) { return static_cast<unsigned char>(c) > 0x7f; });
}

// The first value that gemmi must not interpret, as a message; empty when none: a byte outside
// ASCII in any value, or a value of an integer tag outside its range.
std::string value_problem(const gemmi::cif::Document& document) {
    const auto problem = [](const char* what, const std::string& tag, const std::string& value) {
        std::string shown = value.substr(0, shown_value_length);
        if (shown.size() < value.size()) {
            shown += "...";
        }
        return what + tag + ": " + shown;
    };
    for (const gemmi::cif::Block& block : document.blocks) {
        for (const gemmi::cif::Item& item : block.items) {
            if (item.type == gemmi::cif::ItemType::Pair) {
                if (has_byte_outside_ascii(item.pair[1])) {
                    return problem(msg_not_ascii, item.pair[0], item.pair[1]);
                }
                const Integer_tag* entry = integer_tag(item.pair[0]);
                if (entry != nullptr && !is_in_range(item.pair[1], entry->lowest)) {
                    return problem(msg_integer_range, item.pair[0], item.pair[1]);
                }
                continue;
            }
            if (item.type != gemmi::cif::ItemType::Loop) {
                continue;
            }
            const gemmi::cif::Loop& loop = item.loop;
            const std::size_t width = loop.tags.size();
            for (std::size_t k = 0; k < loop.values.size(); ++k) {
                if (has_byte_outside_ascii(loop.values[k])) {
                    return problem(msg_not_ascii, loop.tags[k % width], loop.values[k]);
                }
            }
            for (std::size_t column = 0; column < width; ++column) {
                const Integer_tag* entry = integer_tag(loop.tags[column]);
                if (entry == nullptr) {
                    continue;
                }
                for (std::size_t k = column; k < loop.values.size(); k += width) {
                    if (!is_in_range(loop.values[k], entry->lowest)) {
                        return problem(msg_integer_range, loop.tags[column], loop.values[k]);
                    }
                }
            }
        }
    }
    return "";
}

constexpr char alt_loc_kept = 'A';       // conformation kept besides atoms without one
constexpr char rendered_chain_ID = 'A';  // chain column of the rendered records of one chain
constexpr std::size_t residue_name_columns = 3;  // PDB cols 18-20
constexpr char blank_chain_name[] = "_";

// Residues of the polymer; where the file types no entity, every residue may belong to it.
bool is_polymer_residue(const gemmi::Residue& residue) {
    return residue.entity_type == gemmi::EntityType::Polymer ||
           residue.entity_type == gemmi::EntityType::Unknown;
}

// A protein residue has a CA atom (a calcium ion's name is "CA" in mmCIF too, but it is
// never part of a polymer).
bool has_CA_atom(const gemmi::Residue& residue) {
    return std::any_of(residue.atoms.begin(), residue.atoms.end(),
                       [](const gemmi::Atom& atom) { return atom.name == "CA"; });
}

// Residue number and insertion code as PDB columns 23-27 hold them (number right-justified in
// 23-26, code in 27); a number wider than four columns fills 23-27 when it has no code.
bool residue_number_columns(const gemmi::Residue& residue, std::string& columns) {
    const std::string number = residue.seqid.num.str();
    const char code = residue.seqid.icode == '\0' ? ' ' : residue.seqid.icode;
    if (number.size() <= 4) {
        columns = std::string(4 - number.size(), ' ') + number + code;
        return true;
    }
    if (number.size() == 5 && code == ' ') {
        columns = number;
        return true;
    }
    return false;
}

// One atom site as a PDB coordinate record (cols 1-6 record name, 13-16 atom name,
// 17 altLoc, 18-20 residue name, 22 chain, 23-27 number + code, 31-54 x, y, z).
bool render_atom(const gemmi::Residue& residue, const std::string& number_columns,
                 const gemmi::Atom& atom, std::string& line) {
    char coordinates[64];
    const int width = std::snprintf(coordinates, sizeof coordinates, "%8.3f%8.3f%8.3f", atom.pos.x,
                                    atom.pos.y, atom.pos.z);
    if (width != 24) {
        return false;
    }
    const std::string atom_columns =
        atom.name.size() >= 4 ? atom.name.substr(0, 4) : " " + atom.name;
    line = residue.het_flag == 'H' ? "HETATM" : "ATOM  ";
    line += "     ";  // cols 7-11: serial number, not read
    line += ' ';
    line += atom_columns;
    line.append(4 - std::min<std::size_t>(4, atom_columns.size()), ' ');
    line += atom.altloc == '\0' ? ' ' : atom.altloc;
    std::string name = residue.name.substr(0, residue_name_columns);
    name.insert(0, residue_name_columns - name.size(), ' ');
    line += name;
    line += ' ';
    line += rendered_chain_ID;
    line += number_columns;
    line += "   ";  // cols 28-30
    line += coordinates;
    return true;
}

// The chain's sequence from _entity_poly_seq of its polymer entity: the first monomer of
// each position (a point of microheterogeneity lists several), cut to PDB's three columns.
std::vector<std::string> entity_sequence(const gemmi::Structure& structure,
                                         const std::string& entity_id) {
    std::vector<std::string> sequence;
    const gemmi::Entity* entity = structure.get_entity(entity_id);
    if (entity == nullptr) {
        return sequence;
    }
    for (const std::string& monomers : entity->full_sequence) {
        sequence.push_back(gemmi::Entity::first_mon(monomers).substr(0, residue_name_columns));
    }
    return sequence;
}

// The chain's name in the outputs: a blank author chain identifier is shown as "_".
std::string shown_name(const std::string& name) {
    return name.find_first_not_of(' ') == std::string::npos ? std::string(blank_chain_name) : name;
}

bool is_selected(const Record_selection& selection, const std::string& name) {
    return selection.chains.empty() || std::find(selection.chains.begin(), selection.chains.end(),
                                                 name) != selection.chains.end();
}

// The records of one author chain of one model (its pieces in the model's order).
// With_records: each atom line's record is its atom's serial number.
Chain_records chain_records(const gemmi::Structure& structure, const gemmi::Model& model,
                            int model_number, const std::string& name, bool with_records) {
    Chain_records records;
    records.model = model_number;
    records.chain = shown_name(name);
    std::string entity_id;
    for (const gemmi::Chain& chain : model.chains) {
        if (chain.name != name) {
            continue;
        }
        for (const gemmi::Residue& residue : chain.residues) {
            if (!is_polymer_residue(residue)) {
                continue;
            }
            if (entity_id.empty() && has_CA_atom(residue)) {
                entity_id = residue.entity_id;
            }
            std::string number_columns;
            if (!residue_number_columns(residue, number_columns)) {
                records.problem = msg_number_too_long + residue.seqid.str();
                return records;
            }
            for (const gemmi::Atom& atom : residue.atoms) {
                std::string line;
                if (!render_atom(residue, number_columns, atom, line)) {
                    records.problem = msg_coordinate_too_long;
                    return records;
                }
                if (is_atom_line(line, rendered_chain_ID, alt_loc_kept)) {
                    records.atom_lines.push_back(std::move(line));
                    if (with_records) {
                        records.atom_records.push_back(atom.serial);
                    }
                }
            }
        }
    }
    if (!entity_id.empty()) {
        records.seqres = entity_sequence(structure, entity_id);
    }
    return records;
}

}  // namespace

void read_mmcif_records(const std::string& text, const std::string& source_name,
                        const Record_selection& selection, Structure_records& records) {
    gemmi::Structure structure;
    try {
        const gemmi::cif::Document document = parse_cif_document(text, source_name, is_tag_read);
        if (document.blocks.empty()) {
            records.error = msg_no_blocks;
            return;
        }
        const std::string range_problem = value_problem(document);
        if (!range_problem.empty()) {
            records.error = msg_not_read + range_problem;
            return;
        }
        structure = gemmi::make_structure(document);
        gemmi::add_entity_types(structure, false);
    } catch (const std::exception& e) {
        records.error = msg_not_read + std::string(e.what());
        return;
    }
    const bool has_atoms =
        std::any_of(structure.models.begin(), structure.models.end(), [](const gemmi::Model& m) {
            return std::any_of(m.chains.begin(), m.chains.end(), [](const gemmi::Chain& c) {
                return std::any_of(c.residues.begin(), c.residues.end(),
                                   [](const gemmi::Residue& r) { return !r.atoms.empty(); });
            });
        });
    if (!has_atoms) {
        records.error = msg_no_atoms;
        return;
    }

    // Models named by their numbers; with the whole structure, each atom's serial number is
    // its count, the record the chains' atom_records name.
    std::vector<int> model_numbers;
    Model_numbering numbering;
    int atom_count = 0;
    for (gemmi::Model& model : structure.models) {
        model_numbers.push_back(numbering.next(model.name));
        if (!selection.whole_structure) {
            continue;
        }
        model.name = std::to_string(model_numbers.back());
        for (gemmi::Chain& chain : model.chains) {
            for (gemmi::Residue& residue : chain.residues) {
                for (gemmi::Atom& atom : residue.atoms) {
                    atom.serial = ++atom_count;
                }
            }
        }
    }
    std::vector<std::string> seen;  // chain names found in any model read
    int ordinal = 0;
    for (const gemmi::Model& model : structure.models) {
        ++ordinal;
        if (ordinal > 1 && !selection.all_models) {
            break;
        }
        // Protein chains in the order of their first polymer residue with a CA atom.
        std::vector<std::string> names;
        for (const gemmi::Chain& chain : model.chains) {
            if (std::find(seen.begin(), seen.end(), shown_name(chain.name)) == seen.end()) {
                seen.push_back(shown_name(chain.name));
            }
            const bool is_protein = std::any_of(
                chain.residues.begin(), chain.residues.end(),
                [](const gemmi::Residue& r) { return is_polymer_residue(r) && has_CA_atom(r); });
            if (is_protein && std::find(names.begin(), names.end(), chain.name) == names.end()) {
                names.push_back(chain.name);
            }
        }
        for (const std::string& name : names) {
            if (is_selected(selection, shown_name(name))) {
                records.chains.push_back(chain_records(
                    structure, model, model_numbers[static_cast<std::size_t>(ordinal) - 1], name,
                    selection.whole_structure));
            }
        }
    }
    for (const auto& wanted : selection.chains) {
        if (std::find(seen.begin(), seen.end(), wanted) == seen.end()) {
            records.notes.push_back(msg_chain_absent + wanted);
        }
    }
    if (selection.whole_structure) {
        // the structure of the checked document, every atom of it
        records.structure = std::make_shared<gemmi::Structure>(std::move(structure));
    }
}
