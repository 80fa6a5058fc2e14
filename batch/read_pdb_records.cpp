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

// The lines of a text held elsewhere, read in place.
class Text_view_byte_source : public Pdb_byte_source {
  public:
    explicit Text_view_byte_source(const std::string& text) : text_(text) {}
    std::size_t read(char* buffer, std::size_t size) override {
        const std::size_t count = std::min(size, text_.size() - position_);
        std::copy_n(text_.data() + position_, count, buffer);
        position_ += count;
        return count;
    }

  private:
    const std::string& text_;
    std::size_t position_ = 0;
};

Pdb_line_source view_of(const std::string& text) {
    return Pdb_line_source(std::make_unique<Text_view_byte_source>(text));
}

bool has_record_name(const std::string& line, const char* name) {
    return pdb_field(line, 1, 6) == name;  // cols 1-6: record name
}

char chain_column(const std::string& line) { return line.size() >= 22 ? line[21] : ' '; }

std::string chain_name(char chain_ID) {
    return chain_ID == ' ' ? std::string(blank_chain_name) : std::string(1, chain_ID);
}

struct Model_text {
    int number = 1;
    std::string text;  // the lines before the first MODEL record, then the model's lines
};

// Models as MODEL ... ENDMDL blocks; a file without MODEL records is one model, number 1.
std::vector<Model_text> split_models(const std::vector<std::string>& lines, bool all_models) {
    std::string header;
    std::vector<Model_text> models;
    bool in_model = false;
    for (const auto& line : lines) {
        if (has_record_name(line, "MODEL ")) {
            if (!models.empty() && !all_models) {
                break;
            }
            Model_text model;
            // cols 11-14: model serial number; the ordinal when it does not read as one
            const std::string serial = pdb_word(line, 7, pdb_line_end);
            char* end = nullptr;
            const long number = std::strtol(serial.c_str(), &end, 10);
            model.number =
                (end != serial.c_str() && *end == '\0' && number > 0 && number < 1000000000)
                    ? static_cast<int>(number)
                    : static_cast<int>(models.size()) + 1;
            model.text = header;
            models.push_back(std::move(model));
            in_model = true;
            continue;
        }
        if (has_record_name(line, "ENDMDL")) {
            in_model = false;
            continue;
        }
        if (in_model) {
            models.back().text += line;
            models.back().text += '\n';
        } else if (models.empty()) {
            header += line;
            header += '\n';
        }
    }
    if (models.empty()) {
        Model_text whole;
        whole.text = std::move(header);
        models.push_back(std::move(whole));
    }
    return models;
}

// Chain identifiers of the model's coordinate records in order of first appearance, and
// whether each is a protein chain: one of its records is a CA atom.
std::vector<std::pair<char, bool>> chains_of(const std::string& model_text, bool& any_record) {
    std::vector<std::pair<char, bool>> chains;
    auto source = view_of(model_text);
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

void read_pdb_records(const std::vector<std::string>& lines, const Record_selection& selection,
                      Structure_records& records) {
    std::string whole_text;
    for (const auto& line : lines) {
        whole_text += line;
        whole_text += '\n';
    }
    const std::vector<Model_text> models = split_models(lines, selection.all_models);
    bool any_record = false;
    std::vector<std::string> seen;  // chain names found in any model
    for (const Model_text& model : models) {
        for (const auto& chain : chains_of(model.text, any_record)) {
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
            auto seqres_source = view_of(whole_text);
            chain_records.seqres =
                get_chain_sequence_by_SEQRES(get_SEQRES_lines(seqres_source, chain.first));
            auto atom_source = view_of(model.text);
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
