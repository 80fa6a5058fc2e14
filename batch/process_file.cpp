// SPDX-License-Identifier: MIT
#include "batch/process_file.h"

#include <exception>
#include <new>

#include "assignment/assign_chain.h"
#include "assignment/format_results.h"
#include "reading/read_structure_records.h"
#include "report/report_chains.h"

namespace {

constexpr char msg_no_protein_chain[] = "no protein chain";
constexpr char msg_out_of_memory[] = "out of memory";
constexpr char msg_cannot_annotate[] = "cannot annotate ";
constexpr char status_ok[] = "ok";
constexpr char status_no_chain[] = "no_chain";
constexpr char status_failed[] = "failed";

// Joins messages with "; " and puts no separator before the first, so adding "a" and then "b" to
// an empty string gives "a; b".
void add_message(std::string& messages, const std::string& message) {
    if (!messages.empty()) {
        messages += "; ";
    }
    messages += message;
}

// The format column shows "-" when no format was set, as when the input error stops the file
// before it is read; the row has six tab-separated fields and ends with a newline.
std::string summary_row(const File_result& result, const std::string& format) {
    // file format status chains_assigned chains_skipped message
    return table_field(result.path) + '\t' + (format.empty() ? "-" : format) + '\t' +
           result.status + '\t' + std::to_string(result.chains_assigned) + '\t' +
           std::to_string(result.chains_skipped) + '\t' + table_field(result.message) + '\n';
}

// Fills result, format and messages in place. Every path sets the status: "failed" on an input or
// read error, otherwise "ok" or "no_chain" at the end.
void fill_result(const Input_file& input, const Record_selection& selection,
                 const Output_request& outputs, const std::string& annotation_stem,
                 File_result& result, std::string& format, std::string& messages) {
    // An error found before reading leaves format empty and both chain counts at zero.
    if (!input.error.empty()) {
        result.status = status_failed;
        messages = input.error;
        return;
    }
    // Reading may throw; process_file catches it and turns it into a "failed" result.
    Structure_records records = read_structure_records(input.path, selection);
    format = records.format;
    if (!records.error.empty()) {
        result.status = status_failed;
        messages = records.error;
        return;
    }
    // The models of a chain are counted together, so the file's assignments are kept until
    // its last chain when counts, pictures, report pages or annotations are asked for.
    const bool keep =
        outputs.counts || outputs.pictures || outputs.report || !annotation_stem.empty();
    std::vector<Chain_assignment> kept;
    for (Chain_records& chain_records : records.chains) {
        Chain_assignment chain = assign_chain(chain_records, outputs.report);
        if (chain.skip_reason.empty()) {
            // Residues without a single block (every backbone incomplete, or no five in a
            // row) describe nothing: the chain is skipped with the reason, not counted as done.
            chain.skip_reason = no_block_reason(chain);
        }
        // A skipped chain adds nothing to the FASTA or residue text and is never kept, so it stays
        // out of the counts, pictures, report and annotations.
        if (!chain.skip_reason.empty()) {
            ++result.chains_skipped;
            add_message(messages, "model " + std::to_string(chain.model) + " chain " + chain.chain +
                                      ": " + chain.skip_reason);
            if (outputs.report) {
                result.skipped_chains.emplace_back(
                    chain.chain, "model " + std::to_string(chain.model) + ": " + chain.skip_reason);
            }
            continue;
        }
        ++result.chains_assigned;
        // Only assigned chains add to the residue total.
        result.residues += static_cast<long>(chain.residues.size());
        append_fasta_records(result.fasta, input.path, chain);
        append_residue_rows(result.rows, input.path, chain);
        if (keep) {
            kept.push_back(std::move(chain));
        }
    }
    // Each chain's models are counted once for the counts table, the pictures, the report
    // and the annotations.
    const std::vector<Chain_counts> counted = count_chains(kept);
    // A null pointer is passed for each of the two outputs that was not asked for.
    if (outputs.counts || outputs.pictures) {
        append_ensemble_outputs(input.path, counted, outputs.counts ? &result.counts : nullptr,
                                outputs.pictures ? &result.pictures : nullptr);
    }
    if (outputs.report) {
        append_report_chains(input.path, kept, counted, result.report_chains);
    }
    // Annotation is tried only when at least one chain was assigned. A failure lands in
    // annotation_error and leaves the status "ok".
    if (!annotation_stem.empty() && result.chains_assigned > 0) {
        const std::string problem =
            annotate_chains(records.structure.get(), records.structure_error, kept, counted,
                            selection.all_models, annotation_stem, result.annotations);
        if (!problem.empty()) {
            result.annotation_error = msg_cannot_annotate + input.path + ": " + problem;
        }
    }
    // Notes from reading, such as chains named in the selection but not found, come after the skip
    // messages.
    for (const std::string& note : records.notes) {
        add_message(messages, note);
    }
    if (result.chains_assigned > 0) {
        result.status = status_ok;
    } else {
        result.status = status_no_chain;
        // With a chain selection the absent-chain notes already explain the empty result, so "no
        // protein chain" is added only when no selection was given.
        if (records.chains.empty() && selection.chains.empty()) {
            add_message(messages, msg_no_protein_chain);
        }
    }
}

}  // namespace

// Calls fill_result inside a try, so an exception from any step becomes a "failed" result and
// process_file itself does not throw.
File_result process_file(const Input_file& input, const Record_selection& selection,
                         const Output_request& outputs, const std::string& annotation_stem) {
    File_result result;
    result.path = input.path;
    std::string format;
    std::string messages;
    try {
        fill_result(input, selection, outputs, annotation_stem, result, format, messages);
    } catch (const std::bad_alloc&) {
        // Discards the partly filled text and counts so a failed file carries no half-built
        // output; format is not reset, so a failure after reading still shows the format.
        result = File_result();
        result.path = input.path;
        result.status = status_failed;
        messages = msg_out_of_memory;
    } catch (const std::exception& e) {
        result = File_result();
        result.path = input.path;
        result.status = status_failed;
        messages = e.what();
    }
    // Message and summary are set after the try, so every outcome gets both.
    result.message = messages;
    result.summary = summary_row(result, format);
    return result;
}
