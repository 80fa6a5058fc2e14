// SPDX-License-Identifier: MIT
#include "batch/write_annotation_files.h"

#include <fstream>

namespace {

constexpr char msg_cannot_write[] = "cannot write ";

}  // namespace

void write_annotation_files(const std::string& directory, File_result& result) {
    for (const Annotation_file& file : result.annotations) {
        const std::string path = directory + "/" + file.name;
        // Each file is truncated, and a failure does not stop the loop; only the first failing
        // path is kept in annotation_error.
        std::ofstream out(path, std::ios::out | std::ios::binary | std::ios::trunc);
        out << file.text;
        // The stream is closed before the check so that a failed final flush shows in its state.
        out.close();
        if (!out && result.annotation_error.empty()) {
            result.annotation_error = msg_cannot_write + path;
        }
    }
    // Drops the texts once written, so the result queued for the writer no longer holds them.
    result.annotations.clear();
}
