// SPDX-License-Identifier: MIT
// gemmi's mmCIF writer is compiled here (this unit holds its implementation), its numbers
// written by the C library's snprintf: Debian's gemmi leaves out the formatter it bundles.
#define GEMMI_WRITE_IMPLEMENTATION
#define USE_STD_SNPRINTF
#include "batch/annotate_structure.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <exception>
#include <gemmi/align.hpp>
#include <gemmi/pdb.hpp>
#include <gemmi/polyheur.hpp>
#include <gemmi/to_cif.hpp>
#include <gemmi/to_mmcif.hpp>
#include <map>
#include <sstream>
#include <string_view>
#include <tuple>
#include <utility>

#include "batch/colouring_scripts.h"

namespace {

constexpr char msg_not_ascii[] = "byte outside ASCII in line ";
constexpr char msg_not_read[] = "PDB records not read: ";
constexpr char msg_bad_number[] = "residue number (cols 23-26) not a number in line ";
constexpr char blank_chain_name[] = "_";
constexpr char no_value[] = "?";
constexpr char loop_prefix[] = "_mirvox_block.";

// Records handed to gemmi's PDB reader: the atoms, the models, the polymer ends and the
// sequences (for the names of residues without coordinates). Cols 1-6.
constexpr std::string_view records_read[] = {"ATOM  ", "HETATM", "MODEL ",
                                             "ENDMDL", "TER",    "SEQRES"};

// Polymers whose label_seq_id gemmi aligns to their sequence: the alignment takes time in the
// product of both lengths.
constexpr std::size_t longest_aligned = 5000;

// Residue numbers as gemmi's PDB reader is handed them. It hashes a residue by its number
// shifted left, which is undefined for a negative number and for a blank one (held as -999),
// so each number v (-999 to 9999) goes in as v + 1000 (from 10000 on in its hybrid-36
// columns, "A000" being 10000), a blank one as 0, and is put back after reading.
constexpr int number_offset = 1000;
constexpr int hybrid36_first = 10000;
constexpr long hybrid36_base = 466560;     // "A000" read in base 36
constexpr std::size_t number_column = 22;  // 0-based start of cols 23-26
constexpr std::size_t number_width = 4;

// Rewrites cols 23-26 of a coordinate record (line with its '\n'); false when they hold
// neither blanks nor a number.
bool encode_residue_number(std::string& line) {
    if (line.size() < number_column + number_width + 1) {
        return true;  // too short for gemmi, which refuses it
    }
    const std::string field = line.substr(number_column, number_width);
    const std::size_t first = field.find_first_not_of(' ');
    int encoded = 0;
    if (first != std::string::npos) {
        const std::size_t last = field.find_last_not_of(' ');
        const char* begin = field.data() + first;
        const char* end = field.data() + last + 1;
        int value = 0;
        const auto read = std::from_chars(begin, end, value);
        if (read.ec != std::errc() || read.ptr != end) {
            return false;
        }
        encoded = value + number_offset;
    }
    std::string columns;
    if (encoded < hybrid36_first) {
        columns = std::to_string(encoded);
        columns.insert(0, number_width - columns.size(), ' ');
    } else {
        constexpr char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
        long rest = encoded - hybrid36_first + hybrid36_base;
        columns.assign(number_width, '0');
        for (std::size_t k = number_width; k-- > 0; rest /= 36) {
            columns[k] = digits[rest % 36];
        }
    }
    line.replace(number_column, number_width, columns);
    return true;
}

void decode_residue_numbers(gemmi::Structure& structure) {
    for (gemmi::Model& model : structure.models) {
        for (gemmi::Chain& chain : model.chains) {
            for (gemmi::Residue& residue : chain.residues) {
                gemmi::SeqId::OptionalNum& number = residue.seqid.num;
                if (number.has_value()) {
                    number = number.value == 0
                                 ? gemmi::SeqId::OptionalNum()
                                 : gemmi::SeqId::OptionalNum(number.value - number_offset);
                }
            }
        }
    }
}

bool is_record_read(std::string_view line) {
    for (const std::string_view record : records_read) {
        if (line.substr(0, record.size()) == record) {
            return true;
        }
    }
    return false;
}

// label_seq_id of the polymers, numbered along their entity's sequence where gemmi can align
// them (as gemmi's own conversion numbers them).
void assign_sequence_numbers(gemmi::Structure& structure) {
    for (gemmi::Model& model : structure.models) {
        for (gemmi::Chain& chain : model.chains) {
            gemmi::ResidueSpan polymer = chain.get_polymer();
            if (!polymer || (polymer.front().label_seq && polymer.back().label_seq)) {
                continue;
            }
            const gemmi::Entity* entity = structure.get_entity_of(polymer);
            if (polymer.size() > longest_aligned ||
                (entity != nullptr && entity->full_sequence.size() > longest_aligned)) {
                continue;
            }
            gemmi::assign_label_seq_to_polymer(polymer, entity, false);
        }
    }
}

// value with the given decimals, as printf's "%.*f" writes it (the residue table's digits).
std::string fixed(double value, int decimals) {
    char text[400];  // room for the largest double written in full
    const auto written =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    return std::string(text, written.ptr);
}

bool is_block(char letter) { return letter >= 'A' && letter <= 'P'; }

// The chain's name as the tables show it.
std::string shown_name(const std::string& name) {
    return name.find_first_not_of(' ') == std::string::npos ? std::string(blank_chain_name) : name;
}

// Residue number and insertion code of a table's residue ("-5", "56A"); false when number is
// not one.
bool parse_number(const std::string& number, int& value, char& code) {
    const char* begin = number.data();
    const char* end = begin + number.size();
    const auto read = std::from_chars(begin, end, value);
    if (read.ec != std::errc() || read.ptr == begin) {
        return false;
    }
    if (read.ptr == end) {
        code = ' ';
        return true;
    }
    code = *read.ptr;
    return read.ptr + 1 == end;
}

// The names of a row's residue: author chain, label_asym_id, label_comp_id.
struct Row_labels {
    std::string auth_asym;
    std::string label_asym;
    std::string comp;
};

// The structure's residues by model name, shown chain name and residue number with insertion
// code; the first polymer residue of a number wins over any other.
class Residue_index {
  public:
    explicit Residue_index(const gemmi::Structure& structure) : structure_(structure) {
        int serial = 0;  // _atom_site.id as gemmi's writer numbers the atoms
        for (const gemmi::Model& model : structure.models) {
            for (const gemmi::Chain& chain : model.chains) {
                const std::string name = shown_name(chain.name);
                for (const gemmi::Residue& residue : chain.residues) {
                    if (residue.atoms.empty()) {
                        continue;
                    }
                    const bool polymer = residue.entity_type == gemmi::EntityType::Polymer;
                    Site site{&chain, &residue, serial + 1,
                              serial + static_cast<int>(residue.atoms.size())};
                    serial = site.last_serial;
                    if (!residue.seqid.num) {
                        continue;
                    }
                    const Key key{model.name, name, *residue.seqid.num, residue.seqid.icode};
                    auto found = sites_.find(key);
                    if (found == sites_.end() || (polymer && found->second.residue->entity_type !=
                                                                 gemmi::EntityType::Polymer)) {
                        sites_[key] = site;
                    }
                    Chain_key chain_key{model.name, name};
                    if (polymer && polymers_.count(chain_key) == 0) {
                        polymers_[chain_key] = site;
                    }
                }
            }
        }
    }

    // The residue of a row and its atoms' serial numbers; residue is null when not found.
    Residue_site find(const Block_row& row) const {
        int number = 0;
        char code = ' ';
        if (row.number.empty() || !parse_number(row.number, number, code)) {
            return Residue_site{};
        }
        const auto found = sites_.find(Key{std::to_string(row.model), row.chain, number, code});
        return found == sites_.end() ? Residue_site{} : found->second;
    }

    // auth_asym_id, label_asym_id and label_comp_id of a row: of its residue, or for a residue
    // without coordinates of the chain's polymer and its sequence at the row's position. The
    // author chain is the row's when the structure has no such chain.
    void label_of(const Block_row& row, const Residue_site& site, Row_labels& labels) const {
        if (site.residue != nullptr) {
            labels = {site.chain->name, site.residue->subchain, site.residue->name};
            return;
        }
        labels = {row.chain, "", ""};
        const auto found = polymers_.find(Chain_key{std::to_string(row.model), row.chain});
        if (found == polymers_.end()) {
            return;
        }
        const gemmi::Residue& first = *found->second.residue;
        labels.auth_asym = found->second.chain->name;
        labels.label_asym = first.subchain;
        const gemmi::Entity* entity =
            gemmi::find_entity_of_subchain(first.subchain, structure_.entities);
        if (entity == nullptr && !first.entity_id.empty()) {
            entity = structure_.get_entity(first.entity_id);
        }
        if (entity != nullptr && row.position < entity->full_sequence.size()) {
            labels.comp = gemmi::Entity::first_mon(entity->full_sequence[row.position]);
        }
    }

  private:
    using Key = std::tuple<std::string, std::string, int, char>;
    using Chain_key = std::pair<std::string, std::string>;
    using Site = Residue_site;
    const gemmi::Structure& structure_;
    std::map<Key, Site> sites_;
    std::map<Chain_key, Site> polymers_;  // the first polymer residue of each chain
};

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool is_name_character(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '-' || c == '_';
}

// Whether a value is one CIF 1.1 token as it stands: a quoted string that no inner quote
// ends early, a text field, or a bare word that starts with no character of the syntax.
bool is_one_token(const std::string& value) {
    if (value.empty()) {
        return false;
    }
    const char first = value.front();
    if (first == '\'' || first == '"') {
        if (value.size() < 2 || value.back() != first || value.find('\n') != std::string::npos) {
            return false;
        }
        for (std::size_t k = 1; k + 1 < value.size(); ++k) {
            if (value[k] == first && is_blank(value[k + 1])) {
                return false;
            }
        }
        return true;
    }
    if (first == ';') {
        return value.size() >= 3 && value.compare(value.size() - 2, 2, "\n;") == 0 &&
               value.find("\n;") == value.size() - 2;
    }
    if (first == '_' || first == '#' || first == '$' || first == '[' || first == ']') {
        return false;
    }
    for (const char c : value) {
        if (is_blank(c)) {
            return false;
        }
    }
    std::string word = value.substr(0, 7);
    for (char& c : word) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    for (const char* reserved : {"data_", "save_", "loop_", "global_", "stop_"}) {
        if (word.rfind(reserved, 0) == 0) {
            return false;
        }
    }
    return true;
}

// gemmi writes a few names as they are (label_asym_id in _struct_asym, residue names in
// _entity_poly_seq, the block name from the file name): values not one token are quoted,
// so no name of the input can break the file's syntax.
void quote_loose_values(gemmi::cif::Document& document, const std::string& stem) {
    for (gemmi::cif::Block& block : document.blocks) {
        if (block.name.empty() ||
            !std::all_of(block.name.begin(), block.name.end(), is_name_character)) {
            block.name = stem;
        }
        for (gemmi::cif::Item& item : block.items) {
            if (item.type == gemmi::cif::ItemType::Pair && !is_one_token(item.pair[1])) {
                item.pair[1] = gemmi::cif::quote(item.pair[1]);
            } else if (item.type == gemmi::cif::ItemType::Loop) {
                for (std::string& value : item.loop.values) {
                    if (!is_one_token(value)) {
                        value = gemmi::cif::quote(value);
                    }
                }
            }
        }
    }
}

std::string value_or_none(const std::string& value) {
    return value.empty() ? std::string(no_value) : gemmi::cif::quote(value);
}

// The loop _mirvox_block: one row per row of the residue table.
gemmi::cif::Loop block_loop(const std::vector<Block_row>& rows,
                            const std::vector<Row_labels>& labels, bool with_neq) {
    gemmi::cif::Loop loop;
    for (const char* item :
         {"model", "label_asym_id", "auth_asym_id", "auth_seq_id", "pdbx_PDB_ins_code",
          "label_comp_id", "rmsd_block", "rmsd", "rmsda_block", "rmsda"}) {
        loop.tags.push_back(loop_prefix + std::string(item));
    }
    if (with_neq) {
        loop.tags.push_back(loop_prefix + std::string("rmsd_neq"));
        loop.tags.push_back(loop_prefix + std::string("rmsda_neq"));
    }
    const auto neq = [](double value) {
        return std::isnan(value) ? std::string(no_value) : fixed(value, 3);
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Block_row& row = rows[i];
        std::vector<std::string>& v = loop.values;
        v.push_back(std::to_string(row.model));
        v.push_back(value_or_none(labels[i].label_asym));
        v.push_back(gemmi::cif::quote(labels[i].auth_asym));
        int number = 0;
        char code = ' ';
        const bool numbered = !row.number.empty() && parse_number(row.number, number, code);
        v.push_back(numbered ? std::to_string(number) : std::string(no_value));
        v.push_back(numbered && code != ' ' ? gemmi::cif::quote(std::string(1, code))
                                            : std::string(no_value));
        v.push_back(value_or_none(labels[i].comp));
        v.push_back(is_block(row.rmsd_block) ? std::string(1, row.rmsd_block) : no_value);
        v.push_back(is_block(row.rmsd_block) ? fixed(row.rmsd, 3) : no_value);
        v.push_back(is_block(row.rmsda_block) ? std::string(1, row.rmsda_block) : no_value);
        v.push_back(is_block(row.rmsda_block) ? fixed(row.rmsda, 2) : no_value);
        if (with_neq) {
            v.push_back(neq(row.rmsd_neq));
            v.push_back(neq(row.rmsda_neq));
        }
    }
    return loop;
}

}  // namespace

std::string read_pdb_structure(const std::string& text, const std::string& name,
                               gemmi::Structure& structure) {
    std::string kept;
    kept.reserve(text.size());
    std::size_t line_number = 0;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        end = end == std::string::npos ? text.size() : end + 1;
        const std::string_view line(text.data() + at, end - at);
        ++line_number;
        at = end;
        if (!is_record_read(line)) {
            continue;
        }
        for (const char c : line) {
            if (static_cast<unsigned char>(c) > 0x7f || c == '\0') {
                return msg_not_ascii + std::to_string(line_number);
            }
        }
        std::string record(line);
        if ((record.rfind("ATOM  ", 0) == 0 || record.rfind("HETATM", 0) == 0) &&
            !encode_residue_number(record)) {
            return msg_bad_number + std::to_string(line_number);
        }
        kept += record;
    }
    try {
        structure = gemmi::read_pdb_string(kept, name);
        decode_residue_numbers(structure);
        gemmi::setup_entities(structure);
        assign_sequence_numbers(structure);
    } catch (const std::exception& e) {
        return msg_not_read + std::string(e.what());
    }
    return "";
}

Annotation_texts annotate_structure(const gemmi::Structure& structure,
                                    const std::vector<Block_row>& rows, bool with_neq,
                                    const std::string& stem) {
    const Residue_index index(structure);
    std::vector<Residue_site> sites;
    std::vector<Row_labels> labels;
    sites.reserve(rows.size());
    labels.reserve(rows.size());
    for (const Block_row& row : rows) {
        sites.push_back(index.find(row));
        labels.emplace_back();
        index.label_of(row, sites.back(), labels.back());
    }

    // The atoms with their entities, sequences and models; no unit cell or symmetry (the
    // readers hand on none, and gemmi would write a placeholder cell of 1 Å).
    gemmi::MmcifOutputGroups groups(true);
    groups.group_pdb = true;
    groups.cell = false;
    groups.symmetry = false;
    gemmi::cif::Document document = gemmi::make_mmcif_document(structure, groups);
    if (document.blocks.empty()) {
        document.blocks.emplace_back(stem);
    }
    quote_loose_values(document, stem);
    gemmi::cif::Block& block = document.blocks.front();
    block.items.emplace_back(gemmi::cif::LoopArg{});
    block.items.back().loop = block_loop(rows, labels, with_neq);

    Annotation_texts texts;
    std::ostringstream mmcif;
    gemmi::cif::write_cif_to_stream(mmcif, document, gemmi::cif::Style::Simple);
    texts.mmcif = mmcif.str();
    const std::vector<Coloured_residue> coloured = coloured_residues(rows, sites);
    texts.chimerax = chimerax_script(stem, coloured);
    texts.pymol = pymol_script(stem, coloured);
    return texts;
}
