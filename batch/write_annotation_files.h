// SPDX-License-Identifier: MIT
// The annotated structures of one input written into the annotation folder (--annotate DIR).
#pragma once

#include <string>

#include "batch/process_file.h"

// Writes the result's annotation files into directory and drops their text; a file not written
// becomes the result's annotation_error.
void write_annotation_files(const std::string& directory, File_result& result);
