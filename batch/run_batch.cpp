// SPDX-License-Identifier: MIT
#include "batch/run_batch.h"

#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "annotation/annotation_files.h"
#include "assignment/format_results.h"
#include "batch/Batch_options.h"
#include "batch/process_file.h"
#include "batch/write_annotation_files.h"
#include "reading/list_input_files.h"
#include "report/Report_writer.h"
#include "report/report_assets.h"
#include "text/Progress_bar.h"

namespace {

constexpr char msg_prefix[] = "mirvox-batch: ";
constexpr char msg_cannot_read_list[] = "cannot read the list ";
constexpr char msg_cannot_create[] = "cannot create ";
constexpr char msg_cannot_write[] = "cannot write ";
constexpr char msg_no_files[] = "no structure files found";
constexpr char msg_report_title[] = "mirvox-batch report";
constexpr char status_skipped[] = "skipped";

constexpr int failure_status = 1;
constexpr int malloc_keep_bytes = 256 * 1024 * 1024;  // freed memory kept, blocks not mapped
constexpr int malloc_pad_bytes = 16 * 1024 * 1024;    // the heap grows in these steps
// Bounds the results held out of order. A large file holds up the writer while the other
// workers go on with small ones: with only a few places ahead they would soon wait for it.
// A place holds one file's text output, typically tens of kB.
constexpr std::size_t results_ahead_per_thread = 64;

// The output files, written in input order: the FASTA records, the residue and summary
// tables, and when asked for the counts table and the pictures (a file each).
class Batch_outputs {
  public:
    Batch_outputs(const std::string& prefix, const std::string& counts_prefix,
                  const std::string& svg_prefix)
        : names_{prefix + ".fasta", prefix + ".tsv", prefix + ".summary.tsv",
                 counts_prefix.empty() ? std::string() : counts_prefix + ".counts.tsv"},
          svg_prefix_(svg_prefix) {
        for (int i = 0; i < file_count; ++i) {
            if (!names_[i].empty()) {
                files_[i].open(names_[i], std::ios::out | std::ios::binary | std::ios::trunc);
            }
        }
        files_[1] << residue_table_header;
        files_[2] << summary_table_header;
        if (files_[3].is_open()) {
            files_[3] << counts_table_header();
        }
    }
    // The name of the first file not created, or empty.
    std::string not_created() const {
        for (int i = 0; i < file_count; ++i) {
            if (!names_[i].empty() && !files_[i].is_open()) {
                return names_[i];
            }
        }
        return std::string();
    }
    // Writes the file's part of every output; false (name of the picture in failed) when a
    // picture cannot be written.
    bool write(const File_result& result, std::string& failed) {
        files_[0] << result.fasta;
        files_[1] << result.rows;
        files_[2] << result.summary;
        if (files_[3].is_open()) {
            files_[3] << result.counts;
        }
        bool written = true;
        for (const Svg_picture& picture : result.pictures) {
            const std::string name = svg_prefix_ + picture.name;
            std::ofstream svg(name, std::ios::out | std::ios::binary | std::ios::trunc);
            svg << picture.text;
            svg.close();
            if (!svg && written) {
                failed = name;
                written = false;
            }
        }
        return written;
    }
    // The name of the first file not written whole, or empty.
    std::string close() {
        std::string failed;
        for (int i = 0; i < file_count; ++i) {
            if (names_[i].empty()) {
                continue;
            }
            files_[i].close();
            if (!files_[i] && failed.empty()) {
                failed = names_[i];
            }
        }
        return failed;
    }

  private:
    static constexpr int file_count = 4;
    std::string names_[file_count];
    std::ofstream files_[file_count];
    std::string svg_prefix_;
};

// Results finished by the workers, handed to the writer in input order. A worker does not
// start a file more than `ahead` places past the next one to write.
class Ordered_results {
  public:
    Ordered_results(std::size_t total, std::size_t ahead) : total_(total), ahead_(ahead) {}

    // The next file to process, or total when none is left.
    std::size_t claim() {
        std::unique_lock<std::mutex> lock(mutex_);
        space_.wait(lock, [this] { return next_claim_ < next_write_ + ahead_; });
        return next_claim_ < total_ ? next_claim_++ : total_;
    }
    void put(std::size_t index, File_result result) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ready_.emplace(index, std::move(result));
        }
        done_.notify_one();
    }
    // Waits for the next result in order (up to the timeout); false when not there yet.
    bool take_next(File_result& result, std::chrono::milliseconds timeout) {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!done_.wait_for(lock, timeout, [this] { return ready_.count(next_write_) != 0; })) {
            return false;
        }
        auto found = ready_.find(next_write_);
        result = std::move(found->second);
        ready_.erase(found);
        ++next_write_;
        lock.unlock();
        space_.notify_all();
        return true;
    }

  private:
    std::size_t total_;
    std::size_t ahead_;
    std::mutex mutex_;
    std::condition_variable space_;
    std::condition_variable done_;
    std::map<std::size_t, File_result> ready_;
    std::size_t next_claim_ = 0;
    std::size_t next_write_ = 0;
};

// The command line as the report's index shows it: the words joined by blanks, a word with a
// blank or quote in single quotes.
std::string command_line(int argc, char** argv) {
    std::string line;
    for (int i = 0; i < argc; ++i) {
        const std::string word = argv[i];
        if (i > 0) {
            line += ' ';
        }
        if (!word.empty() && word.find_first_of(" \t\n'\"\\$`;&|<>()*?") == std::string::npos) {
            line += word;
            continue;
        }
        line += '\'';
        for (const char c : word) {
            line += c == '\'' ? std::string("'\\''") : std::string(1, c);
        }
        line += '\'';
    }
    return line;
}

// The file's rows of the report: its chain pages and its skipped chains, or the file alone
// when it failed or found no chain.
void add_report_rows(Report_writer& report, const File_result& result) {
    for (const Report_chain& chain : result.report_chains) {
        report.add_chain(chain, result.message);
    }
    // A skipped chain of a file without any assigned chain carries the file's status.
    const std::string status = result.report_chains.empty() ? result.status : status_skipped;
    for (const auto& skipped : result.skipped_chains) {
        report.add_row(table_field(result.path), table_field(skipped.first), 0, status,
                       skipped.second);
    }
    if (result.report_chains.empty() && result.skipped_chains.empty()) {
        report.add_row(table_field(result.path), std::string(), 0, result.status, result.message);
    }
}

bool read_list(const std::string& list_file, std::vector<std::string>& paths) {
    if (list_file == "-") {
        const auto listed = read_path_list(std::cin);
        paths.insert(paths.end(), listed.begin(), listed.end());
        return true;
    }
    std::ifstream in(list_file);
    if (!in) {
        return false;
    }
    const auto listed = read_path_list(in);
    paths.insert(paths.end(), listed.begin(), listed.end());
    return true;
}

}  // namespace

int run_batch(int argc, char** argv) {
    // Freed memory stays with the process for the next file: a chain's records are many small
    // blocks, and giving them back to the system only to fault them in again costs more than
    // the assignment of a short chain.
    mallopt(M_TRIM_THRESHOLD, malloc_keep_bytes);
    mallopt(M_TOP_PAD, malloc_pad_bytes);
    mallopt(M_MMAP_THRESHOLD, malloc_keep_bytes);

    Batch_options options;
    const int parsed = parse_batch_options(argc, argv, options);
    if (parsed >= 0) {
        return parsed;
    }
    std::vector<std::string> paths = options.inputs;
    if (!options.list_file.empty() && !read_list(options.list_file, paths)) {
        std::cerr << msg_prefix << msg_cannot_read_list << options.list_file << std::endl;
        return usage_error_status;
    }
    const std::vector<Input_file> inputs = list_input_files(paths);
    if (options.print_inputs) {
        // The inputs exactly as a run names and orders them, for a workflow that shards them.
        for (const Input_file& input : inputs) {
            std::cout << input.path << '\n';
        }
        std::cout.flush();
        return std::cout ? 0 : failure_status;
    }

    Batch_outputs outputs(options.output_prefix, options.counts_prefix, options.svg_prefix);
    const std::string not_created = outputs.not_created();
    if (!not_created.empty()) {
        std::cerr << msg_prefix << msg_cannot_create << not_created << std::endl;
        return usage_error_status;
    }

    Report_writer report(options.report_dir, msg_report_title, command_line(argc, argv));
    if (!options.report_dir.empty() && !report.open()) {
        std::cerr << msg_prefix << msg_cannot_create << report.get_failed() << std::endl;
        return usage_error_status;
    }
    if (!options.report_dir.empty() && !report_has_viewer()) {
        std::cerr << msg_prefix << msg_report_no_viewer << std::endl;
    }

    const bool annotate = !options.annotate_dir.empty();
    if (annotate) {
        std::error_code error;
        std::filesystem::create_directories(options.annotate_dir, error);
        if (!std::filesystem::is_directory(options.annotate_dir, error)) {
            std::cerr << msg_prefix << msg_cannot_create << options.annotate_dir << std::endl;
            return usage_error_status;
        }
    }
    const std::vector<std::string> stems =
        annotate ? annotation_stems(inputs) : std::vector<std::string>();

    Record_selection selection;
    selection.chains = options.chains;
    selection.all_models = options.all_models;
    selection.whole_structure = annotate;
    Output_request requested;
    requested.counts = !options.counts_prefix.empty();
    requested.pictures = !options.svg_prefix.empty();
    requested.report = !options.report_dir.empty();

    const std::size_t total = inputs.size();
    const std::size_t thread_count = std::max<std::size_t>(1, options.threads);
    Ordered_results results(total, thread_count * results_ahead_per_thread);
    std::vector<std::thread> workers;
    for (std::size_t t = 0; t < thread_count && t < total; ++t) {
        workers.emplace_back([&] {
            for (std::size_t i = results.claim(); i < total; i = results.claim()) {
                File_result result =
                    process_file(inputs[i], selection, requested, annotate ? stems[i] : "");
                write_annotation_files(options.annotate_dir, result);
                results.put(i, std::move(result));
            }
        });
    }

    Progress_bar progress(std::cerr, !options.quiet && isatty(STDERR_FILENO) != 0, total);
    std::size_t written = 0;
    long chains = 0;
    long skipped = 0;
    std::size_t failed = 0;
    std::size_t without_chain = 0;
    std::string picture_not_written;
    bool annotation_missing = false;
    while (written < total) {
        File_result result;
        if (results.take_next(result, std::chrono::milliseconds(200))) {
            std::string picture;
            if (!outputs.write(result, picture) && picture_not_written.empty()) {
                picture_not_written = picture;
            }
            if (requested.report) {
                add_report_rows(report, result);
            }
            ++written;
            chains += result.chains_assigned;
            skipped += result.chains_skipped;
            if (result.status == "failed") {
                ++failed;
            } else if (result.status != "ok") {
                ++without_chain;
            }
            if (result.status != "ok" && !options.quiet) {
                progress.clear();
                std::cerr << msg_prefix << result.path << ": " << result.status << ": "
                          << result.message << std::endl;
            }
            if (!result.annotation_error.empty()) {
                progress.clear();
                std::cerr << msg_prefix << result.annotation_error << std::endl;
                annotation_missing = true;
            }
        }
        progress.update(written, chains);
    }
    for (auto& worker : workers) {
        worker.join();
    }
    if (total > 0) {
        progress.finish();
    }

    int status = failed + without_chain == 0 && !annotation_missing ? 0 : failure_status;
    std::string not_written = outputs.close();
    if (not_written.empty()) {
        not_written = picture_not_written;
    }
    if (requested.report) {
        Report_counts counts;
        counts.files = static_cast<long>(total);
        counts.ok = static_cast<long>(total - failed - without_chain);
        counts.no_chain = static_cast<long>(without_chain);
        counts.failed = static_cast<long>(failed);
        counts.chains = chains;
        counts.skipped = skipped;
        if (!report.finish(counts) && not_written.empty()) {
            not_written = report.get_failed();
        }
    }
    if (!not_written.empty()) {
        std::cerr << msg_prefix << msg_cannot_write << not_written << std::endl;
        status = failure_status;
    }
    if (total == 0) {
        std::cerr << msg_prefix << msg_no_files << std::endl;
        status = failure_status;
    }
    // files (ok, without chain, failed), chains assigned, chains skipped
    std::cout << total << " files: " << total - failed - without_chain << " ok, " << without_chain
              << " without chain, " << failed << " failed; " << chains << " chains assigned, "
              << skipped << " skipped" << std::endl;
    return status;
}
