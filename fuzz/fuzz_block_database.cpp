// SPDX-License-Identifier: MIT
// Fuzz target: a block database file's bytes read by parse_block_database. Any bytes are
// either refused with a Search_input_error or accepted; an accepted database is written again
// byte for byte (the format has one image of each set of chains).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string>

#include "search/Block_database.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    Search_set set;
    try {
        set = parse_block_database(bytes, "fuzz");
    } catch (const Search_input_error&) {
        return 0;
    }
    if (block_database_bytes(set) != bytes) {
        std::cerr << "block database accepted but not written back the same" << std::endl;
        std::abort();
    }
    return 0;
}
