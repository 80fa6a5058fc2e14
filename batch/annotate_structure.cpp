// SPDX-License-Identifier: MIT
// gemmi's mmCIF writer is compiled here (this unit holds its implementation), its numbers
// written by the C library's snprintf: Debian's gemmi leaves out the formatter it bundles.
#define GEMMI_WRITE_IMPLEMENTATION
#define USE_STD_SNPRINTF
#include "batch/annotate_structure.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <exception>
#include <gemmi/align.hpp>
#include <gemmi/pdb.hpp>
#include <gemmi/polyheur.hpp>
#include <gemmi/to_cif.hpp>
#include <gemmi/to_mmcif.hpp>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "batch/Structure_records.h"
#include "batch/colouring_scripts.h"
#include "batch/text_pieces.h"
#include "foundation/Chain_store/pdb_records.h"
#include "foundation/Chain_store/residue_names.h"

namespace {

constexpr char msg_not_ascii[] = "byte outside ASCII in line ";
constexpr char msg_not_read[] = "PDB records not read: ";
constexpr char msg_bad_number[] = "residue number (cols 23-26) not a number in line ";
constexpr char msg_too_many_models[] = "more than 9999 models";
constexpr char msg_no_residue_found[] = "no assigned residue found among the atoms read";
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

// Each coordinate record goes in with the count of its record as serial number (cols 7-11),
// in hybrid-36 from 100000 on ("A0000" being 100000), the way the batch's reader identifies
// the records it hands on.
constexpr std::size_t serial_column = 6;  // 0-based start of cols 7-11
constexpr std::size_t serial_width = 5;
constexpr int hybrid36_first_serial = 100000;
constexpr long hybrid36_serial_base = 16796160;  // "A0000" read in base 36

void encode_serial(std::string& line, int record) {
    if (line.size() < serial_column + serial_width + 1) {
        return;  // too short for gemmi, which refuses it
    }
    std::string columns;
    if (record < hybrid36_first_serial) {
        columns = std::to_string(record);
        columns.insert(0, serial_width - columns.size(), ' ');
    } else {
        constexpr char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
        long rest = record - hybrid36_first_serial + hybrid36_serial_base;
        columns.assign(serial_width, '0');
        for (std::size_t k = serial_width; k-- > 0; rest /= 36) {
            columns[k] = digits[rest % 36];
        }
    }
    line.replace(serial_column, serial_width, columns);
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Blanks what gemmi would misread of cols 73-80 (line with its '\n'): all of them when they
// hold a legacy entry code and line number, cols 79-80 when they hold no charge it reads.
void blank_misread_columns(std::string& line) {
    const std::size_t length = line.size() - (line.empty() || line.back() != '\n' ? 0 : 1);
    const std::string_view content(line.data(), length);
    const auto blank = [&](std::size_t first, std::size_t end) {
        for (std::size_t k = first; k < end && k < length; ++k) {
            line[k] = ' ';
        }
    };
    if (has_legacy_line_number(content)) {
        blank(72, 80);  // cols 73-80
        return;
    }
    // cols 79-80: a digit and a sign in either order, or blanks
    char digit = length > 78 ? line[78] : ' ';
    char sign = length > 79 ? line[79] : ' ';
    if (is_digit(sign)) {
        std::swap(digit, sign);
    }
    if (is_digit(digit) && sign != '+' && sign != '-' && sign != ' ') {
        blank(78, 80);
    }
}

// In an amino-acid residue, an atom name of up to three characters written from col 13 (as
// CHARMM writes "CA  ", "CD1 ", "HN  ") names an atom of the element of its first letter;
// gemmi, when cols 77-78 are blank, takes cols 13-14 as a two-letter element (calcium,
// cadmium, neon, ...). Such a record (line with its '\n') gets that element in cols 77-78. A
// name from "SE" (selenium, written from col 13 by the format) keeps gemmi's reading.
void write_element_of_left_justified_name(std::string& line) {
    const std::size_t length = line.size() - (line.empty() || line.back() != '\n' ? 0 : 1);
    constexpr std::size_t element_column = 76;  // 0-based start of cols 77-78
    if (length < 20) {
        return;  // too short for gemmi, which refuses it
    }
    const bool blank_element = pdb_word_view(std::string_view(line.data(), length), 77, 78).empty();
    const char first = line[12];
    if (!blank_element || first < 'A' || first > 'Z' || line[15] != ' ' ||
        line.compare(12, 2, "SE") == 0 || !is_amino_acid_name(pdb_word_view(line, 18, 20))) {
        return;
    }
    std::string content = line.substr(0, length);
    content.resize(std::max<std::size_t>(content.size(), element_column + 2), ' ');
    content[element_column] = ' ';
    content[element_column + 1] = first;
    line = content + line.substr(length);
}

// In a model whose chain names are all blank and whose residues have segment identifiers, a
// chain per run of residues of one segment, named by it: the chains the batch reads. The
// entity types gemmi's reader gave at TER records held for the blank chain as a whole (all
// residues after the first TER as ligands), so each segment's are found again as for a chain
// without TER records.
void name_chains_by_segment(gemmi::Structure& structure) {
    for (gemmi::Model& model : structure.models) {
        bool all_blank = true;
        bool any_segment = false;
        for (const gemmi::Chain& chain : model.chains) {
            all_blank = all_blank && chain.name.find_first_not_of(' ') == std::string::npos;
            for (const gemmi::Residue& residue : chain.residues) {
                any_segment = any_segment || !residue.segment.empty();
            }
        }
        if (!all_blank || !any_segment) {
            continue;
        }
        std::vector<gemmi::Chain> chains;
        for (gemmi::Chain& chain : model.chains) {
            bool first = true;
            for (gemmi::Residue& residue : chain.residues) {
                if (first || chains.back().name != residue.segment) {
                    chains.emplace_back(residue.segment);
                    first = false;
                }
                residue.entity_type = gemmi::EntityType::Unknown;
                residue.subchain.clear();
                chains.back().residues.push_back(std::move(residue));
            }
        }
        model.chains = std::move(chains);
    }
}

// A chain whose residues were read again in record order: the parts it is split into (none
// when no residue of it took records that other residues' records stand between).
//
// gemmi's PDB reader puts every record of a residue number, insertion code, name and segment
// met earlier in the same chain into the residue first read with them: a topology without
// chain identifiers that numbers two chains alike (GROMACS, MDAnalysis's chain X) comes out as
// one residue for the two. As the format implies, a residue's records are consecutive: a run
// of records of one number, insertion code and segment holds one residue per name in it
// (alternate residues at one number), and a chain is split before each run whose number was
// met earlier in its part, so that no two residues of a part share number and name.
std::vector<gemmi::Chain> parts_in_record_order(const gemmi::Chain& chain) {
    struct Placed {
        int serial;  // the atom's record (the serial numbers are the records' counts)
        std::size_t residue;
        std::size_t atom;
    };
    std::vector<Placed> order;
    for (std::size_t r = 0; r < chain.residues.size(); ++r) {
        for (std::size_t a = 0; a < chain.residues[r].atoms.size(); ++a) {
            order.push_back({chain.residues[r].atoms[a].serial, r, a});
        }
    }
    std::stable_sort(order.begin(), order.end(),
                     [](const Placed& a, const Placed& b) { return a.serial < b.serial; });

    const auto run_of = [&](std::size_t residue) {
        const gemmi::Residue& r = chain.residues[residue];
        return std::make_tuple(r.seqid.num.has_value(), r.seqid.num.value, r.seqid.icode,
                               r.segment);
    };
    using Run = decltype(run_of(0));
    const auto starts_run = [&](std::size_t k) {
        return k == 0 || run_of(order[k].residue) != run_of(order[k - 1].residue);
    };
    // Whether a residue has records in more than one run (within a run, the records of
    // alternate residues may interleave).
    constexpr std::size_t no_run = static_cast<std::size_t>(-1);
    std::vector<std::size_t> last_run(chain.residues.size(), no_run);
    std::size_t run = 0;
    bool merged = false;
    for (std::size_t k = 0; k < order.size() && !merged; ++k) {
        run += starts_run(k) ? 1 : 0;
        std::size_t& last = last_run[order[k].residue];
        merged = last != no_run && last != run;
        last = run;
    }
    if (!merged) {
        return {};
    }

    std::vector<gemmi::Chain> parts(1, gemmi::Chain(chain.name));
    std::set<Run> runs_in_part;
    std::map<std::size_t, std::size_t> residue_in_run;  // read residue -> part's residue
    for (std::size_t k = 0; k < order.size(); ++k) {
        const std::size_t from = order[k].residue;
        if (starts_run(k)) {
            if (!runs_in_part.insert(run_of(from)).second) {
                parts.emplace_back(chain.name);
                runs_in_part = {run_of(from)};
            }
            residue_in_run.clear();
        }
        gemmi::Chain& part = parts.back();
        const auto placed = residue_in_run.try_emplace(from, part.residues.size());
        if (placed.second) {
            // read again: the entity type the reader gave the merged residue is no longer
            // known to hold, so it is found again as for a chain without TER records
            gemmi::Residue residue = chain.residues[from];
            residue.atoms.clear();
            residue.entity_type = gemmi::EntityType::Unknown;
            residue.subchain.clear();
            part.residues.push_back(std::move(residue));
        }
        part.residues[placed.first->second].atoms.push_back(
            chain.residues[from].atoms[order[k].atom]);
    }
    return parts;
}

// The chains of each model with every chain whose records gemmi merged split as
// parts_in_record_order splits it. Returns, per model, the indices of the parts after the
// first of each chain split.
std::vector<std::vector<std::size_t>> split_merged_chains(gemmi::Structure& structure) {
    std::vector<std::vector<std::size_t>> later_parts(structure.models.size());
    for (std::size_t m = 0; m < structure.models.size(); ++m) {
        gemmi::Model& model = structure.models[m];
        std::vector<std::vector<gemmi::Chain>> parts_of_chain;
        bool any_split = false;
        for (const gemmi::Chain& chain : model.chains) {
            parts_of_chain.push_back(parts_in_record_order(chain));
            any_split = any_split || !parts_of_chain.back().empty();
        }
        if (!any_split) {
            continue;
        }
        std::vector<gemmi::Chain> chains;
        for (std::size_t c = 0; c < model.chains.size(); ++c) {
            std::vector<gemmi::Chain>& parts = parts_of_chain[c];
            if (parts.empty()) {
                chains.push_back(std::move(model.chains[c]));
                continue;
            }
            for (std::size_t p = 0; p < parts.size(); ++p) {
                if (p > 0) {
                    later_parts[m].push_back(chains.size());
                }
                chains.push_back(std::move(parts[p]));
            }
        }
        model.chains = std::move(chains);
    }
    return later_parts;
}

// gemmi names the subchains of a chain by its name alone, so a part split off a chain is
// named like the part before it. Each of its subchains takes the name with ".2" (".3", ...)
// after it, the first such name no other subchain of the model has, and joins its entity.
void rename_later_parts(gemmi::Structure& structure,
                        const std::vector<std::vector<std::size_t>>& later_parts) {
    for (std::size_t m = 0; m < structure.models.size(); ++m) {
        if (later_parts[m].empty()) {
            continue;
        }
        gemmi::Model& model = structure.models[m];
        std::set<std::string> taken;
        for (const gemmi::Chain& chain : model.chains) {
            for (const gemmi::Residue& residue : chain.residues) {
                taken.insert(residue.subchain);
            }
        }
        for (const std::size_t index : later_parts[m]) {
            gemmi::Chain& part = model.chains[index];
            std::map<std::string, std::string> renamed;
            for (gemmi::Residue& residue : part.residues) {
                auto found = renamed.find(residue.subchain);
                if (found == renamed.end()) {
                    std::string name;
                    for (int k = 2; name.empty() || taken.count(name) != 0; ++k) {
                        name = residue.subchain + "." + std::to_string(k);
                    }
                    taken.insert(name);
                    for (gemmi::Entity& entity : structure.entities) {
                        if (std::find(entity.subchains.begin(), entity.subchains.end(),
                                      residue.subchain) != entity.subchains.end()) {
                            entity.subchains.push_back(name);
                        }
                    }
                    found = renamed.emplace(residue.subchain, name).first;
                }
                residue.subchain = found->second;
            }
        }
    }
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

// The structure's residues by the serial numbers of their atoms (the records they were read
// from), and the first polymer residue of each chain by model name and shown chain name.
class Residue_index {
  public:
    explicit Residue_index(const gemmi::Structure& structure) : structure_(structure) {
        int serial = 0;  // _atom_site.id as gemmi's writer numbers the atoms
        // residues per model, author chain, number and insertion code
        std::map<std::tuple<std::string, std::string, int, char>, int> labels;
        std::vector<std::tuple<std::string, std::string, int, char>> label_of_site;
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
                    for (const gemmi::Atom& atom : residue.atoms) {
                        site_of_record_.emplace(atom.serial, sites_.size());
                    }
                    const auto label =
                        std::make_tuple(model.name, name,
                                        residue.seqid.num.has_value() ? residue.seqid.num.value : 0,
                                        residue.seqid.num.has_value() ? residue.seqid.icode : '\0');
                    ++labels[label];
                    label_of_site.push_back(label);
                    sites_.push_back(site);
                    Chain_key chain_key{model.name, name};
                    if (polymer && polymers_.count(chain_key) == 0) {
                        polymers_[chain_key] = site;
                    }
                }
            }
        }
        for (std::size_t k = 0; k < sites_.size(); ++k) {
            sites_[k].shared_label = labels[label_of_site[k]] > 1;
        }
    }

    // The residue of a row and its atoms' serial numbers; residue is null when not found.
    Residue_site find(const Block_row& row) const {
        if (row.record == 0) {
            return Residue_site{};
        }
        const auto found = site_of_record_.find(row.record);
        return found == site_of_record_.end() ? Residue_site{} : sites_[found->second];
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
    using Chain_key = std::pair<std::string, std::string>;
    using Site = Residue_site;
    const gemmi::Structure& structure_;
    std::vector<Site> sites_;
    std::unordered_map<int, std::size_t> site_of_record_;  // atom serial -> its residue's site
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
    const std::string word = lower_case(value.substr(0, 7));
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
    int record = 0;                  // coordinate records so far
    std::vector<int> model_numbers;  // of the MODEL records, in order
    Model_numbering numbering;
    constexpr std::size_t most_models = 9999;  // ordinals gemmi reads from cols 11-14
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        end = end == std::string::npos ? text.size() : end + 1;
        const std::string_view line(text.data() + at, end - at);
        const bool is_coordinate_record = is_atom_record(line);
        record += is_coordinate_record ? 1 : 0;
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
        std::string kept_line(line);
        if (kept_line.rfind("MODEL ", 0) == 0) {
            // gemmi numbers the model by its ordinal, renamed after reading
            model_numbers.push_back(numbering.next_of_record(line));
            if (model_numbers.size() > most_models) {
                return msg_too_many_models;
            }
            std::string ordinal = std::to_string(model_numbers.size());
            kept_line = "MODEL     " + std::string(4 - ordinal.size(), ' ') + ordinal + "\n";
        } else if (is_coordinate_record) {
            if (!encode_residue_number(kept_line)) {
                return msg_bad_number + std::to_string(line_number);
            }
            encode_serial(kept_line, record);
            blank_misread_columns(kept_line);
            write_element_of_left_justified_name(kept_line);
        }
        kept += kept_line;
    }
    try {
        structure = gemmi::read_pdb_string(kept, name);
        for (std::size_t k = 0; k < model_numbers.size(); ++k) {
            if (gemmi::Model* model = structure.find_model(std::to_string(k + 1))) {
                model->name = "#" + std::to_string(model_numbers[k]);
            }
        }
        for (gemmi::Model& model : structure.models) {
            if (!model.name.empty() && model.name.front() == '#') {
                model.name.erase(0, 1);
            }
        }
        decode_residue_numbers(structure);
        name_chains_by_segment(structure);
        const auto later_parts = split_merged_chains(structure);
        gemmi::setup_entities(structure);
        rename_later_parts(structure, later_parts);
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
    std::vector<Block_row> named_rows = rows;
    bool any_record = false;
    bool any_found = false;
    for (Block_row& row : named_rows) {
        sites.push_back(index.find(row));
        const Residue_site& site = sites.back();
        any_record = any_record || row.record != 0;
        any_found = any_found || site.residue != nullptr;
        if (site.residue != nullptr && row.chain.empty()) {
            row.chain = shown_name(site.chain->name);
        }
        if (site.residue != nullptr && row.number.empty() && site.residue->seqid.num) {
            row.number = std::to_string(*site.residue->seqid.num);
            if (site.residue->seqid.icode != ' ') {
                row.number += site.residue->seqid.icode;
            }
        }
        labels.emplace_back();
        index.label_of(row, site, labels.back());
    }
    if (any_record && !any_found) {
        throw std::runtime_error(msg_no_residue_found);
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
    block.items.back().loop = block_loop(named_rows, labels, with_neq);

    Annotation_texts texts;
    std::ostringstream mmcif;
    gemmi::cif::write_cif_to_stream(mmcif, document, gemmi::cif::Style::Simple);
    texts.mmcif = mmcif.str();
    const std::vector<Coloured_residue> coloured = coloured_residues(named_rows, sites);
    texts.chimerax = chimerax_script(stem, coloured);
    texts.pymol = pymol_script(stem, coloured);
    return texts;
}
