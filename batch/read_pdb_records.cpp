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
                          std::size_t second_end)
        : text_(text), first_end_(first_end), second_begin_(second_begin), end_(second_end) {}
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
    std::size_t position_ = 0;
};

// A model: the lines before the first MODEL record, then the lines of the model's block
// (offsets into the file's text).
struct Model_text {
    int number = 1;
    std::size_t header_end = 0;
    std::size_t begin = 0;
    std::size_t end = 0;
};

Pdb_line_source lines_of(const std::string& text, const Model_text& model) {
    return Pdb_line_source(
        std::make_unique<Text_view_byte_source>(text, model.header_end, model.begin, model.end));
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

// Chain identifiers of the model's coordinate records in order of first appearance, and
// whether each is a protein chain: one of its records is a CA atom.
std::vector<std::pair<char, bool>> chains_of(Pdb_line_source source, bool& any_record) {
    std::vector<std::pair<char, bool>> chains;
    for (std::string line; source.get_line(line);) {
        if (!is_atom_line(line)) {
            continue;
        }
        any_record = true;
        const char chain_ID = chain_column(line);
        auto found = std::find_if(chains.begin(), chains.end(),
                                  [chain_ID](const auto& c) { return c.first == chain_ID; });
        if (found == chains.end()) {
            chains.emplace_back(chain_ID, false);
            found = chains.end() - 1;
        }
        if (pdb_word(line, 14, 17) == "CA") {  // cols 14-17: atom name + altLoc
            found->second = true;
        }
    }
    return chains;
}

bool is_selected(const Record_selection& selection, const std::string& name) {
    return selection.chains.empty() || std::find(selection.chains.begin(), selection.chains.end(),
                                                 name) != selection.chains.end();
}

}  // namespace

void read_pdb_records(const std::string& text, const Record_selection& selection,
                      Structure_records& records) {
    const std::vector<Model_text> models = split_models(text, selection.all_models);
    bool any_record = false;
    std::vector<std::string> seen;  // chain names found in any model
    for (const Model_text& model : models) {
        for (const auto& chain : chains_of(lines_of(text, model), any_record)) {
            const std::string name = chain_name(chain.first);
            if (std::find(seen.begin(), seen.end(), name) == seen.end()) {
                seen.push_back(name);
            }
            if (!chain.second || !is_selected(selection, name)) {
                continue;
            }
            Chain_records chain_records;
            chain_records.model = model.number;
            chain_records.chain = name;
            auto seqres_source = lines_of(text);
            chain_records.seqres =
                get_chain_sequence_by_SEQRES(get_SEQRES_lines(seqres_source, chain.first));
            auto atom_source = lines_of(text, model);
            chain_records.atom_lines = get_ATOM_lines(atom_source, chain.first, alt_loc_kept);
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
