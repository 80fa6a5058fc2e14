// SPDX-License-Identifier: MIT
#include "reading/read_pdb_structure.h"

#include <algorithm>
#include <charconv>
#include <exception>
#include <gemmi/align.hpp>
#include <gemmi/pdb.hpp>
#include <gemmi/polyheur.hpp>
#include <map>
#include <set>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "foundation/Chain_store/pdb_records.h"
#include "foundation/Chain_store/residue_names.h"
#include "reading/Structure_records.h"

namespace {
constexpr char msg_not_ascii[] = "byte outside ASCII in line ";
constexpr char msg_not_read[] = "PDB records not read: ";
constexpr char msg_bad_number[] = "residue number (cols 23-26) not a number in line ";
constexpr char msg_too_many_models[] = "more than 9999 models";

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
// columns), a blank one as 0, and is put back after reading.
constexpr int number_offset = 1000;
constexpr std::size_t number_column = 22;  // 0-based start of cols 23-26
constexpr std::size_t number_width = 4;

// value in width columns as the format writes it: right-justified decimal below 10^width, from
// there on in hybrid-36 ("A000" being 10000 in four columns, "A0000" 100000 in five).
std::string hybrid36_columns(long value, std::size_t width) {
    long decimal_end = 1;     // 10^width: the first value written in hybrid-36
    long letters_start = 10;  // "A" followed by width - 1 zeros, read in base 36
    for (std::size_t k = 0; k < width; ++k) {
        decimal_end *= 10;
        letters_start *= k == 0 ? 1 : 36;
    }
    std::string columns;
    if (value < decimal_end) {
        columns = std::to_string(value);
        columns.insert(0, width - columns.size(), ' ');
        return columns;
    }
    constexpr char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    long rest = value - decimal_end + letters_start;
    columns.assign(width, '0');
    for (std::size_t k = width; k-- > 0; rest /= 36) {
        columns[k] = digits[rest % 36];
    }
    return columns;
}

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
    line.replace(number_column, number_width, hybrid36_columns(encoded, number_width));
    return true;
}

// Each coordinate record goes in with the count of its record as serial number (cols 7-11),
// in hybrid-36 from 100000 on, the way the batch's reader identifies the records it hands on.
constexpr std::size_t serial_column = 6;  // 0-based start of cols 7-11
constexpr std::size_t serial_width = 5;

void encode_serial(std::string& line, int record) {
    if (line.size() < serial_column + serial_width + 1) {
        return;  // too short for gemmi, which refuses it
    }
    line.replace(serial_column, serial_width, hybrid36_columns(record, serial_width));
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
