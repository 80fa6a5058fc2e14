// SPDX-License-Identifier: MIT
#include "foundation/Sheduler.h"

#include <cstdlib>
#include <fstream>
#include <iostream>

#include "foundation/PutVaDouble.h"
#include "foundation/log_stream.h"
#include "foundation/taskset_get_option.h"

namespace {

constexpr char msg_file[] = "Sheduler: file ";                             // then the file name
constexpr char msg_not_found[] = " not found ";                            // trailing blank
constexpr char msg_cant_create_show[] = "Can't create option show file ";  // trailing blank

}  // namespace

Sheduler::Sheduler(const std::string& file) { init(file); }

void Sheduler::init(const std::string& file) {
    std::ifstream in(file);
    if (!in) {
        std::cout << msg_file << file << msg_not_found << std::endl;
        log_stream << msg_file << file << msg_not_found << std::endl;
        // The missing name goes both to the console and to the run log before the process ends
        // with status 1.
        exit(1);
    }
    // Pairs are added to the map already held, so a key read again takes the file's meaning.
    taskset_get_option(in, option_);
}

const std::string& Sheduler::option_meaning(const std::string& key) const {
    // A reference is returned, so the fallback must outlive the call; a local string would dangle.
    static const std::string unknown_string("UNKNOWN");
    const auto found = option_.find(key);
    return found != option_.end() ? found->second : unknown_string;
}

void Sheduler::add_key_meaning_record(const std::string& key, const std::string& meaning) {
    // operator[] creates the entry when it is absent and overwrites its meaning otherwise.
    option_[key] = meaning;
}

void Sheduler::display_sheduler_option_setted(const std::string& file) const {
    // trunc discards any earlier listing in the file.
    std::ofstream out(file, std::ios::out | std::ios::trunc);
    if (!out) {
        std::cout << msg_cant_create_show << std::endl;
        log_stream << msg_cant_create_show << std::endl;
        exit(1);
    }
    // key, meaning: left-justified, padded, never cut
    for (const auto& option : option_) {
        // The map is iterated in key order, so the listing is sorted by key.
        PutVa<std::string>(option.first, out, 25, 24, 'l');
        PutVa<std::string>(option.second, out, 35, 34, 'l');
        out << '\n';
    }
}
