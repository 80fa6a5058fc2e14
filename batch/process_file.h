// SPDX-License-Identifier: MIT
// One input file of the batch from reading to its output text: never throws, never prints.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "annotation/annotation_files.h"
#include "ensemble/ensemble_outputs.h"
#include "reading/Structure_records.h"
#include "reading/list_input_files.h"
#include "report/Report_writer.h"

// The outcome of one file: its summary row and its FASTA and table text.
struct File_result {
    std::string path;
    std::string status;  // "ok" (a chain assigned), "no_chain" or "failed"
    int chains_assigned = 0;
    int chains_skipped = 0;
    long residues = 0;                  // residues of the assigned chains
    std::string message;                // why the file failed, chains skipped, chains not found
    std::string fasta;                  // records for PREFIX.fasta
    std::string rows;                   // rows for PREFIX.tsv
    std::string summary;                // the row for PREFIX.summary.tsv
    std::string counts;                 // rows for the counts table (when asked for)
    std::vector<Svg_picture> pictures;  // when asked for
    std::vector<Annotation_file> annotations;  // with an annotation stem, when status is "ok"
    std::string annotation_error;  // why the annotation is missing (a message line), or empty
    // For the HTML report (when asked for): the chain pages, and the chains skipped with the
    // reason ("model M: reason").
    std::vector<Report_chain> report_chains;
    std::vector<std::pair<std::string, std::string>> skipped_chains;
};

// Which outputs beyond the FASTA records and the tables a file's result carries.
struct Output_request {
    bool counts = false;    // rows of the counts table, over each chain's models
    bool pictures = false;  // the map and logo of each chain and method
    bool report = false;    // the chain pages of the HTML report, and the chains skipped
};

// Reads the file, assigns every selected chain of every model read and formats the result: the
// FASTA records, the residue rows and the summary row always; the counts rows, pictures and
// report pages that outputs asks for, each chain's models counted once for all of them; and,
// with an annotation stem (and selection.whole_structure), the annotation files of an assigned
// file. A file that cannot be read, or a failure on the way (out of memory included), gives
// the status "failed" with the reason as its message.
File_result process_file(const Input_file& input, const Record_selection& selection,
                         const Output_request& outputs = Output_request(),
                         const std::string& annotation_stem = std::string());
