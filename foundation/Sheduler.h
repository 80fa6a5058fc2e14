// SPDX-License-Identifier: MIT
// Options of rarely changed parameters: key/value pairs read from an option file, asked for
// by key, added from code and listed in a display file.
#pragma once

#include <map>
#include <string>

class Sheduler {
  public:
    // Reads the option file (init). May end the process with status 1 when it is missing.
    explicit Sheduler(const std::string& file);

    // Adds the pairs of the option file, replacing the meanings of keys already held. May end
    // the process with status 1 when the file cannot be opened.
    void init(const std::string& file);
    // The meaning of key, or "UNKNOWN" when it has none; valid while the entry is unchanged.
    const std::string& option_meaning(const std::string& key) const;
    // Inserts the pair or replaces the meaning of key.
    void add_key_meaning_record(const std::string& key, const std::string& meaning);
    // Writes one line per pair in key order (key in 25 columns, meaning in 35) to file. May end
    // the process with status 1 when the file cannot be created.
    void display_sheduler_option_setted(const std::string& file) const;

  private:
    std::map<std::string, std::string> option_;
};
