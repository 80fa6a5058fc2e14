// SPDX-License-Identifier: MIT
// Fuzz target: one file through the batch's reader, chain assignment and annotation, as
// mirvox-batch --annotate handles each input: PDB records, mmCIF, either one gzip-compressed
// (known by content).
// The batch never ends the process on a bad file; every outcome is a summary status.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <vector>

#include "batch/process_file.h"
#include "fuzz/scratch_files.h"
#include "reading/parse_cif_document.h"

namespace {

constexpr char input_name[] = "input";

// True when data is one or more whole gzip members followed by nothing but zero bytes: what a
// gzip input must be for the reader to take it whole.
bool is_whole_gzip(const std::uint8_t* data, std::size_t size) {
    std::size_t at = 0;
    std::vector<unsigned char> sink(1 << 16);
    while (at + 1 < size && data[at] == 0x1f && data[at + 1] == 0x8b) {
        z_stream z{};
        if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) {
            return false;
        }
        z.next_in = const_cast<Bytef*>(data + at);
        z.avail_in = static_cast<uInt>(size - at);
        int status = Z_OK;
        while (status == Z_OK) {
            z.next_out = sink.data();
            z.avail_out = static_cast<uInt>(sink.size());
            status = inflate(&z, Z_NO_FLUSH);
        }
        at = size - z.avail_in;
        inflateEnd(&z);
        if (status != Z_STREAM_END) {
            return false;
        }
    }
    for (; at < size; ++at) {
        if (data[at] != 0) {
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string path = scratch_path(input_name);
    write_file(path, data, size);
    Record_selection selection;
    selection.all_models = true;
    // The whole structure read by gemmi and annotated too, as with --annotate: every
    // assigned file gets its three texts or the reason it has none.
    selection.whole_structure = true;
    const File_result result = process_file(Input_file{path, ""}, selection, {}, input_name);
    if (result.status == "ok" && result.annotation_error.empty() &&
        result.annotations.size() != 3) {
        std::cerr << "assigned file without its annotation texts" << std::endl;
        std::abort();
    }
    // Whatever names the input holds, the annotated mmCIF is one valid CIF text.
    for (const Annotation_file& file : result.annotations) {
        if (file.name.size() > 4 && file.name.compare(file.name.size() - 4, 4, ".cif") == 0) {
            try {
                parse_cif_document(file.text, file.name);
            } catch (const std::exception& e) {
                std::cerr << "annotated mmCIF not valid: " << e.what() << std::endl;
                std::abort();
            }
        }
    }
    // A damaged gzip stream must fail the file, never pass as the part that could be read.
    if (result.status != "failed" && size >= 2 && data[0] == 0x1f && data[1] == 0x8b &&
        !is_whole_gzip(data, size)) {
        std::cerr << "gzip input with damaged or trailing data read as " << result.status
                  << std::endl;
        std::abort();
    }
    return 0;
}
