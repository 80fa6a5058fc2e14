// SPDX-License-Identifier: MIT
#include "batch/read_pdb_records.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "foundation/Chain_store/Pdb_line_source.h"
#include "foundation/Chain_store/pdb_records.h"

namespace {

constexpr char msg_no_records[] = "no ATOM or HETATM records: not a PDB or mmCIF structure";
constexpr char msg_chain_absent[] = "chain not in file: ";

constexpr char alt_loc_kept = 'A';  // conformation kept besides records without one
constexpr char blank_chain_name[] = "_";

// A piece of a text held elsewhere followed by a second piece, read in place.
class Text_view_byte_source : public Pdb_byte_source {
  public:
    Text_view_byte_source(const std::string& text, std::size_t first_end, std::size_t second_begin,
                          std::size_t second_end, std::size_t start = 0)
        : text_(text),
          first_end_(first_end),
          second_begin_(second_begin),
          end_(second_end),
          position_(start) {}
    std::size_t read(char* buffer, std::size_t size) override {
        if (position_ == first_end_) {
            position_ = second_begin_;
        }
        const std::size_t piece_end = position_ < first_end_ ? first_end_ : end_;
        const std::size_t count = std::min(size, piece_end - position_);
        std::copy_n(text_.data() + position_, count, buffer);
        position_ += count;
        return count;
    }

  private:
    const std::string& text_;
    std::size_t first_end_;
    std::size_t second_begin_;
    std::size_t end_;
    std::size_t position_;
};

// A model: the lines before the first MODEL record, then the lines of the model's block
// (offsets into the file's text).
struct Model_text {
    int number = 1;
    std::size_t header_end = 0;
    std::size_t begin = 0;
    std::size_t end = 0;
};

// The model's lines from offset start (a line start in one of its two pieces) on.
Pdb_line_source lines_of(const std::string& text, const Model_text& model, std::size_t start = 0) {
    return Pdb_line_source(std::make_unique<Text_view_byte_source>(text, model.header_end,
                                                                   model.begin, model.end, start));
}

Pdb_line_source lines_of(const std::string& text) {
    return Pdb_line_source(
        std::make_unique<Text_view_byte_source>(text, text.size(), text.size(), text.size()));
}

char chain_column(const std::string& line) { return line.size() >= 22 ? line[21] : ' '; }

std::string chain_name(char chain_ID) {
    return chain_ID == ' ' ? std::string(blank_chain_name) : std::string(1, chain_ID);
}

// Models as MODEL ... ENDMDL blocks; a file without MODEL records is one model, number 1.
std::vector<Model_text> split_models(const std::string& text, bool all_models) {
    std::vector<Model_text> models;
    std::size_t header_end = text.size();
    bool in_model = false;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t next = text.find('\n', at);
        next = next == std::string::npos ? text.size() : next + 1;
        const std::string record = text.substr(at, std::min<std::size_t>(6, next - at));
        if (record == "MODEL ") {
            if (!models.empty() && !all_models) {
                break;
            }
            if (models.empty()) {
                header_end = at;
            }
            Model_text model;
            // cols 11-14: model serial number; the ordinal when it does not read as one
            const std::string serial = pdb_word(text.substr(at, next - at), 7, pdb_line_end);
            char* end = nullptr;
            const long number = std::strtol(serial.c_str(), &end, 10);
            model.number =
                (end != serial.c_str() && *end == '\0' && number > 0 && number < 1000000000)
                    ? static_cast<int>(number)
                    : static_cast<int>(models.size()) + 1;
            model.header_end = header_end;
            model.begin = model.end = next;
            models.push_back(model);
            in_model = true;
        } else if (record == "ENDMDL") {
            in_model = false;
        } else if (in_model) {
            models.back().end = next;
        }
        at = next;
    }
    if (models.empty()) {
        Model_text whole;
        whole.header_end = whole.begin = whole.end = text.size();
        models.push_back(whole);
    }
    return models;
}

// A chain of a model: its identifier, whether it is a protein chain (one of its records is a
// CA atom) and the offset of its first coordinate record of conformation A or none.
struct Model_chain {
    char chain_ID = ' ';
    bool is_protein = false;
    std::size_t first_record = 0;
};

constexpr std::size_t no_offset = static_cast<std::size_t>(-1);

// The chains of the model's coordinate records in order of first appearance. Reading a chain
// may start at its first record: get_ATOM_lines passes over every line before it, and a
// record with a blank chain column, which belongs to every chain, moves that start back.
std::vector<Model_chain> chains_of(const std::string& text, const Model_text& model,
                                   bool& any_record) {
    std::vector<Model_chain> chains;
    std::size_t first_blank = no_offset;  // first record of a blank chain column
    const std::pair<std::size_t, std::size_t> pieces[] = {{0, model.header_end},
                                                          {model.begin, model.end}};
    std::string line;
    for (const auto& piece : pieces) {
        for (std::size_t at = piece.first; at < piece.second;) {
            std::size_t next = text.find('\n', at);
            next = next == std::string::npos || next >= piece.second ? piece.second : next;
            line.assign(text, at, next - at);
            const std::size_t line_start = at;
            at = next + 1;
            if (!is_atom_line(line)) {
                continue;
            }
            any_record = true;
            const char chain_ID = chain_column(line);
            auto found = std::find_if(chains.begin(), chains.end(),
                                      [chain_ID](const auto& c) { return c.chain_ID == chain_ID; });
            if (found == chains.end()) {
                chains.push_back({chain_ID, false, no_offset});
                found = chains.end() - 1;
            }
            if (found->first_record == no_offset && is_atom_line(line, chain_ID, alt_loc_kept)) {
                found->first_record = line_start;
                if (chain_ID == ' ' && first_blank == no_offset) {
                    first_blank = line_start;
                }
            }
            if (pdb_word(line, 14, 17) == "CA") {  // cols 14-17: atom name + altLoc
                found->is_protein = true;
            }
        }
    }
    for (Model_chain& chain : chains) {
        chain.first_record = std::min(chain.first_record, first_blank);
        if (chain.first_record == no_offset) {
            chain.first_record = 0;  // no record of conformation A: read it all, as it is
        }
    }
    return chains;
}

// The SEQRES records of the text, with one empty line standing for each stretch of other
// lines between them: SEQRES blocks read from it end where they end in the file, and a
// file of many chains is not read again for each.
std::string seqres_text_of(const std::string& text) {
    std::string seqres;
    bool gap = false;
    auto source = lines_of(text);
    for (std::string line; source.get_line(line);) {
        if (is_seqres_line(line)) {
            if (gap && !seqres.empty()) {
                seqres += '\n';
            }
            seqres += line;
            seqres += '\n';
            gap = false;
        } else {
            gap = true;
        }
    }
    return seqres;
}

bool is_selected(const Record_selection& selection, const std::string& name) {
    return selection.chains.empty() || std::find(selection.chains.begin(), selection.chains.end(),
                                                 name) != selection.chains.end();
}

}  // namespace

void read_pdb_records(const std::string& text, const Record_selection& selection,
                      Structure_records& records) {
    const std::vector<Model_text> models = split_models(text, selection.all_models);
    const std::string seqres_text = seqres_text_of(text);
    bool any_record = false;
    std::vector<std::string> seen;  // chain names found in any model
    for (const Model_text& model : models) {
        for (const Model_chain& chain : chains_of(text, model, any_record)) {
            const std::string name = chain_name(chain.chain_ID);
            if (std::find(seen.begin(), seen.end(), name) == seen.end()) {
                seen.push_back(name);
            }
            if (!chain.is_protein || !is_selected(selection, name)) {
                continue;
            }
            Chain_records chain_records;
            chain_records.model = model.number;
            chain_records.chain = name;
            auto seqres_source = lines_of(seqres_text);
            chain_records.seqres =
                get_chain_sequence_by_SEQRES(get_SEQRES_lines(seqres_source, chain.chain_ID));
            auto atom_source = lines_of(text, model, chain.first_record);
            chain_records.atom_lines = get_ATOM_lines(atom_source, chain.chain_ID, alt_loc_kept);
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
