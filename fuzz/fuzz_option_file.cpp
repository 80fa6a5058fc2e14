// SPDX-License-Identifier: MIT
// Fuzz target: an option file read by Sheduler (key/value lines), asked for keys and listed
// in its display file.
#include <cstddef>
#include <cstdint>

#include "foundation/Sheduler.h"
#include "fuzz/scratch_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string path = scratch_path("options");
    static const std::string shown = scratch_path("options.shown");
    write_file(path, data, size);
    Sheduler sheduler(path);
    static_cast<void>(sheduler.option_meaning("key"));
    static_cast<void>(sheduler.option_meaning(""));
    sheduler.add_key_meaning_record("key", "meaning");
    sheduler.display_sheduler_option_setted(shown);
    return 0;
}
