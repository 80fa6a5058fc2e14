// SPDX-License-Identifier: MIT
#include "reading/read_pdb_records.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "foundation/Chain_store/Pdb_line_source.h"
#include "foundation/Chain_store/pdb_records.h"

namespace {

constexpr char msg_no_records[] = "no ATOM or HETATM records: not a PDB or mmCIF structure";
constexpr char msg_chain_absent[] = "chain not in file: ";

constexpr char alt_loc_kept = 'A';  // conformation kept besides records without one
constexpr char blank_chain_name[] = "_";

// A model: the lines before the first MODEL record, then the lines of the model's block
// (offsets into the file's text).
struct Model_text {
    int number = 1;
    std::size_t header_end = 0;
    std::size_t begin = 0;
    std::size_t end = 0;
};

// Calls visit(line, offset) for every line of text[begin, end), the line without its '\n'.
template <typename Visit>
void for_each_line(std::string_view text, std::size_t begin, std::size_t end, Visit&& visit) {
    for (std::size_t at = begin; at < end;) {
        std::size_t next = text.find('\n', at);
        if (next == std::string_view::npos || next > end) {
            next = end;
        }
        visit(text.substr(at, next - at), at);
        at = next + 1;
    }
}

// The model's lines from offset start (a line start in one of its two pieces) on, read in
// place.
Pdb_line_source lines_of(std::string_view text, const Model_text& model, std::size_t start = 0) {
    const std::string_view block = text.substr(model.begin, model.end - model.begin);
    if (start <= model.header_end) {
        return Pdb_line_source::in_place({text.substr(start, model.header_end - start), block});
    }
    return Pdb_line_source::in_place({text.substr(start, model.end - start)});
}

char chain_column(std::string_view line) { return line.size() >= 22 ? line[21] : ' '; }

std::string chain_name(char chain_ID) {
    return chain_ID == ' ' ? std::string(blank_chain_name) : std::string(1, chain_ID);
}

bool has_record_name(std::string_view line, std::string_view name) {
    return line.substr(0, name.size()) == name;
}

// Models as MODEL ... ENDMDL blocks; a file without MODEL records is one model, number 1.
std::vector<Model_text> split_models(std::string_view text, bool all_models) {
    std::vector<Model_text> models;
    std::size_t header_end = text.size();
    bool in_model = false;
    bool done = false;
    Model_numbering numbering;
    for_each_line(text, 0, text.size(), [&](std::string_view line, std::size_t at) {
        if (done) {
            return;
        }
        const std::size_t next = at + line.size() + 1;  // the next line's start
        if (has_record_name(line, "MODEL ")) {
            if (!models.empty() && !all_models) {
                done = true;
                return;
            }
            if (models.empty()) {
                header_end = at;
            }
            Model_text model;
            model.number = numbering.next_of_record(line);
            model.header_end = header_end;
            model.begin = model.end = std::min(next, text.size());
            models.push_back(model);
            in_model = true;
        } else if (has_record_name(line, "ENDMDL")) {
            in_model = false;
        } else if (in_model) {
            models.back().end = std::min(next, text.size());
        }
    });
    if (models.empty()) {
        Model_text whole;
        whole.header_end = whole.begin = whole.end = text.size();
        models.push_back(whole);
    }
    return models;
}

// A chain of a model: its identifier (chain column, or segment identifier), whether it is a
// protein chain (one of its records is a CA atom) and the offset of its first coordinate
// record of conformation A or none.
struct Model_chain {
    char chain_ID = ' ';
    std::string segment;
    bool is_protein = false;
    std::size_t first_record = 0;
};

constexpr std::size_t no_offset = static_cast<std::size_t>(-1);

// The chains of coordinate records in order of first appearance, gathered line by line. The
// lines before the first MODEL record are gathered once per file, and each model goes on from
// a copy of that state. While every chain column is blank, the chains by segment identifier
// are gathered too.
struct Chain_scan {
    std::vector<Model_chain> chains;
    std::size_t first_blank = no_offset;  // first record of a blank chain column
    bool any_record = false;
    bool all_blank = true;     // every record's chain column is blank
    bool any_segment = false;  // a record has a segment identifier
    std::vector<Model_chain> segments;
    std::unordered_map<std::string, std::size_t> segment_index;

    void visit(std::string_view line, std::size_t line_start) {
        if (!is_atom_record(line)) {
            return;
        }
        any_record = true;
        const char chain_ID = chain_column(line);
        auto found = std::find_if(chains.begin(), chains.end(),
                                  [chain_ID](const auto& c) { return c.chain_ID == chain_ID; });
        if (found == chains.end()) {
            chains.push_back({chain_ID, std::string(), false, no_offset});
            found = chains.end() - 1;
        }
        if (found->first_record == no_offset && is_atom_record(line, chain_ID, alt_loc_kept)) {
            found->first_record = line_start;
            if (chain_ID == ' ' && first_blank == no_offset) {
                first_blank = line_start;
            }
        }
        const bool is_CA = pdb_atom_name(line) == "CA";
        if (is_CA) {
            found->is_protein = true;
        }
        all_blank = all_blank && chain_ID == ' ';
        if (!all_blank) {
            return;
        }
        const std::string segment(pdb_segment_id(line));  // cols 73-76
        any_segment = any_segment || !segment.empty();
        const auto index = segment_index.try_emplace(segment, segments.size());
        if (index.second) {
            segments.push_back({' ', segment, false, no_offset});
        }
        segments[index.first->second].is_protein |= is_CA;
    }
};

Chain_scan scan_lines(std::string_view text, std::size_t begin, std::size_t end, Chain_scan scan) {
    for_each_line(text, begin, end,
                  [&scan](std::string_view line, std::size_t at) { scan.visit(line, at); });
    return scan;
}

// The chains of the model's coordinate records (those before the first MODEL record, already
// in header, then the model's own). Reading a chain may start at its first record:
// get_ATOM_lines passes over every line before it, and a record with a blank chain column,
// which belongs to every chain, moves that start back. A chain without a record it keeps is
// left at no_offset: reading it would collect nothing. When every chain column is blank and a
// segment identifier is set, the chains are the segments.
std::vector<Model_chain> chains_of(std::string_view text, const Model_text& model,
                                   const Chain_scan& header, bool& any_record) {
    Chain_scan scan = scan_lines(text, model.begin, model.end, header);
    any_record = any_record || scan.any_record;
    if (scan.any_record && scan.all_blank && scan.any_segment) {
        return std::move(scan.segments);
    }
    for (Model_chain& chain : scan.chains) {
        chain.first_record = std::min(chain.first_record, scan.first_blank);
    }
    return std::move(scan.chains);
}

// The SEQRES records of the text, with one empty line standing for each stretch of other
// lines between them: SEQRES blocks read from it end where they end in the file, and a
// file of many chains is not read again for each.
std::string seqres_text_of(std::string_view text) {
    std::string seqres;
    bool gap = false;
    for_each_line(text, 0, text.size(), [&](std::string_view line, std::size_t) {
        if (is_seqres_record(line)) {
            if (gap && !seqres.empty()) {
                seqres += '\n';
            }
            seqres += line;
            seqres += '\n';
            gap = false;
        } else {
            gap = true;
        }
    });
    return seqres;
}

// Ordinals of the coordinate records (from 1), found by the offsets of their lines.
class Record_ordinals {
  public:
    Record_ordinals(std::string_view text, bool wanted) : text_(text) {
        if (wanted) {
            for_each_line(text, 0, text.size(), [this](std::string_view line, std::size_t at) {
                if (is_atom_record(line)) {
                    offsets_.push_back(at);
                }
            });
        }
    }
    bool is_wanted() const { return !offsets_.empty(); }
    int of(std::size_t offset) const {
        return static_cast<int>(std::lower_bound(offsets_.begin(), offsets_.end(), offset) -
                                offsets_.begin()) +
               1;
    }
    int of(const char* line_start) const {
        return of(static_cast<std::size_t>(line_start - text_.data()));
    }

  private:
    std::string_view text_;
    std::vector<std::size_t> offsets_;
};

// The chain's coordinate records as get_ATOM_lines collects them, less those the assembly
// passes over: only N, CA and C records are read by it. A chain without any keeps its first
// record, so that it still counts as a chain with records but no backbone. With ordinals
// wanted, the record of each line kept goes to ordinals.
std::vector<std::string> backbone_lines(Pdb_line_source& source, char chain_ID,
                                        const Record_ordinals& records,
                                        std::vector<int>& ordinals) {
    std::vector<std::string> lines;
    std::string first;
    int first_ordinal = 0;
    bool any = false;
    for_each_ATOM_line(source, chain_ID, alt_loc_kept, [&](const std::string& line) {
        const int ordinal = records.is_wanted() ? records.of(source.get_line_start()) : 0;
        if (is_main_chain_atom_name(pdb_atom_name(line))) {  // cols 14-17 (or 13-16)
            lines.push_back(line);
            ordinals.push_back(ordinal);
        } else if (!any) {
            first = line;
            first_ordinal = ordinal;
        }
        any = true;
    });
    if (lines.empty() && any) {
        lines.push_back(first);
        ordinals.push_back(first_ordinal);
    }
    if (!records.is_wanted()) {
        ordinals.clear();
    }
    return lines;
}

// The same for the records of one segment of a model whose chain columns are all blank: every
// record of the segment in the lines before the first MODEL record and in the model's block,
// conformation A or none (no TER ends a segment).
std::vector<std::string> segment_lines(std::string_view text, const Model_text& model,
                                       const std::string& segment, const Record_ordinals& records,
                                       std::vector<int>& ordinals) {
    std::vector<std::string> lines;
    std::string first;
    int first_ordinal = 0;
    bool any = false;
    const auto visit = [&](std::string_view line, std::size_t at) {
        if (!is_atom_record(line, ' ', alt_loc_kept) || pdb_segment_id(line) != segment) {
            return;
        }
        const int ordinal = records.is_wanted() ? records.of(at) : 0;
        if (is_main_chain_atom_name(pdb_atom_name(line))) {
            lines.emplace_back(line);
            ordinals.push_back(ordinal);
        } else if (!any) {
            first = line;
            first_ordinal = ordinal;
        }
        any = true;
    };
    for_each_line(text, 0, model.header_end, visit);
    for_each_line(text, model.begin, model.end, visit);
    if (lines.empty() && any) {
        lines.push_back(first);
        ordinals.push_back(first_ordinal);
    }
    if (!records.is_wanted()) {
        ordinals.clear();
    }
    return lines;
}

bool is_selected(const Record_selection& selection, const std::string& name) {
    return selection.chains.empty() || std::find(selection.chains.begin(), selection.chains.end(),
                                                 name) != selection.chains.end();
}

}  // namespace

void read_pdb_records(const std::string& text, const Record_selection& selection,
                      Structure_records& records) {
    const std::vector<Model_text> models = split_models(text, selection.all_models);
    // What every model shares is read once: the lines before the first MODEL record and the
    // SEQRES sequence of each chain.
    const Chain_scan header = scan_lines(text, 0, models.front().header_end, Chain_scan());
    const std::string seqres_text = seqres_text_of(text);
    const Record_ordinals ordinals(text, selection.whole_structure);
    std::map<char, std::vector<std::string>> sequences;
    const auto sequence_of = [&](char chain_ID) -> const std::vector<std::string>& {
        auto sequence = sequences.find(chain_ID);
        if (sequence == sequences.end()) {
            auto seqres_source = Pdb_line_source::in_place({seqres_text});
            sequence = sequences
                           .emplace(chain_ID, get_chain_sequence_by_SEQRES(
                                                  get_SEQRES_lines(seqres_source, chain_ID)))
                           .first;
        }
        return sequence->second;
    };
    bool any_record = false;
    std::vector<std::string> seen;  // chain names found in any model
    for (const Model_text& model : models) {
        const std::vector<Model_chain> chains = chains_of(text, model, header, any_record);
        const bool by_segment = std::any_of(
            chains.begin(), chains.end(), [](const Model_chain& c) { return !c.segment.empty(); });
        const auto proteins = std::count_if(chains.begin(), chains.end(),
                                            [](const Model_chain& c) { return c.is_protein; });
        for (const Model_chain& chain : chains) {
            const std::string name =
                by_segment && !chain.segment.empty() ? chain.segment : chain_name(chain.chain_ID);
            if (std::find(seen.begin(), seen.end(), name) == seen.end()) {
                seen.push_back(name);
            }
            if (!chain.is_protein || !is_selected(selection, name)) {
                continue;
            }
            Chain_records chain_records;
            chain_records.model = model.number;
            chain_records.chain = name;
            if (by_segment) {
                // The SEQRES records of the blank chain column name the sequence of a lone
                // protein segment; several segments are each read by their observed residues.
                if (proteins == 1) {
                    chain_records.seqres = sequence_of(' ');
                }
                chain_records.atom_lines =
                    segment_lines(text, model, chain.segment, ordinals, chain_records.atom_records);
            } else {
                chain_records.seqres = sequence_of(chain.chain_ID);
                if (chain.first_record != no_offset) {
                    auto atom_source = lines_of(text, model, chain.first_record);
                    chain_records.atom_lines = backbone_lines(atom_source, chain.chain_ID, ordinals,
                                                              chain_records.atom_records);
                }
            }
            records.chains.push_back(std::move(chain_records));
        }
    }
    if (!any_record) {
        records.error = msg_no_records;
        records.chains.clear();
        return;
    }
    for (const auto& wanted : selection.chains) {
        if (std::find(seen.begin(), seen.end(), wanted) == seen.end()) {
            records.notes.push_back(msg_chain_absent + wanted);
        }
    }
}
