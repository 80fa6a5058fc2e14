// SPDX-License-Identifier: MIT
#include "search/load_search_set.h"

#include <filesystem>
#include <system_error>

#include "alignment/Block_scoring.h"
#include "alignment/read_structure_chain.h"
#include "reading/list_input_files.h"
#include "search/Block_database.h"

namespace {

// Appended to the path when a file gives no chain and no chain gave a reason.
constexpr char msg_nothing[] = ": no input";

// Moves the chains in order, keeping the input order across files.
void append(Search_set& to, Search_set&& from) {
    for (Search_chain& chain : from.chains) {
        to.chains.push_back(std::move(chain));
    }
}

// A file named directly or found in a folder: a database or a structure file.
Search_set read_input_file(const std::string& path, std::string& error) {
    // The magic bytes decide, not the name; a damaged database's exception becomes error, so the
    // caller chooses between throwing and warning.
    if (is_block_database(path)) {
        try {
            return read_block_database(path);
        } catch (const Search_input_error& e) {
            error = e.what();
            return Search_set();
        }
    }
    return read_search_chains(path, error);
}

}  // namespace

Search_set read_search_chains(const std::string& path, std::string& error) {
    Search_set set;
    // The same scoring search_chains takes from default_block_scoring decides the rmsda_blocks
    // flag passed to the reader.
    const bool rmsda = default_block_scoring().rmsda_blocks;
    std::vector<Structure_chain> chains = read_structure_chains(path, rmsda, error);
    std::string first_error;
    for (Structure_chain& chain : chains) {
        if (!chain.error.empty()) {
            // A chain too short or without blocks is no search chain; the file fails only
            // when none of its chains is usable.
            if (first_error.empty()) {
                first_error = chain.error;
            }
            continue;
        }
        Search_chain search_chain;
        search_chain.path = path;
        search_chain.chain = chain.chain;
        search_chain.blocks = std::move(chain.residues.blocks);
        search_chain.letters = std::move(chain.letters);
        search_chain.ca.reserve(chain.residues.ca.size());
        for (const double value : chain.residues.ca) {
            // Narrowed to float, as the database stores coordinates.
            search_chain.ca.push_back(static_cast<float>(value));
        }
        set.chains.push_back(std::move(search_chain));
    }
    if (error.empty() && set.chains.empty()) {
        // A reading error comes first, then the first chain's reason, then path + msg_nothing.
        error = first_error.empty() ? path + msg_nothing : first_error;
    }
    if (!error.empty()) {
        // Any error empties the set, so the chains of a failing file never reach the search.
        set.chains.clear();
    }
    return set;
}

Search_set load_search_set(const std::vector<std::string>& paths,
                           std::vector<std::string>& warnings) {
    Search_set set;
    for (const std::string& path : paths) {
        std::error_code code;
        // With an error_code, a path that cannot be examined counts as not a folder, so its
        // failure throws instead of warning.
        const bool folder = std::filesystem::is_directory(path, code);
        const std::vector<Input_file> files = list_input_files({path});
        for (const Input_file& file : files) {
            std::string error = file.error.empty() ? std::string() : file.path + ": " + file.error;
            Search_set chains;
            if (error.empty()) {
                chains = read_input_file(file.path, error);
            }
            if (!error.empty()) {
                // A path given directly stops the load at its first failure.
                if (!folder) {
                    throw Search_input_error(error);
                }
                warnings.push_back(error);
                continue;
            }
            append(set, std::move(chains));
        }
    }
    return set;
}
