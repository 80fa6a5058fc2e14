// SPDX-License-Identifier: MIT
#include "report/Report_writer.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fstream>

#include "report/report_assets.h"
#include "report/report_page.h"
#include "text/markup_text.h"
#include "text/text_pieces.h"

namespace {

// The pointer to report_index_name's array lets the pages link back to the index by the same name
// that finish writes it under.
constexpr const char* index_name = report_index_name;
constexpr char assets_dir[] = "assets";
constexpr char status_ok[] = "ok";

// Uses SOURCE_DATE_EPOCH only when the whole value parses as a non-negative decimal; "12abc" stops
// strtoll at 'a', and "-5" fails the sign test, so both fall back to the clock.
std::string utc_date() {
    std::time_t now = std::time(nullptr);
    const char* fixed = std::getenv("SOURCE_DATE_EPOCH");
    if (fixed != nullptr && *fixed != '\0') {
        char* end = nullptr;
        const long long seconds = std::strtoll(fixed, &end, 10);
        if (*end == '\0' && seconds >= 0) {
            now = static_cast<std::time_t>(seconds);
        }
    }
    // gmtime_r gives UTC whatever the local zone, so two runs with the same epoch write the same
    // text.
    std::tm parts{};
    gmtime_r(&now, &parts);
    char text[64];
    const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &parts);
    return std::string(text, length);
}

// An existing folder counts as made; an existing file of that name does not, since stat must
// report a directory.
bool make_directory(const std::string& path) {
    if (mkdir(path.c_str(), 0777) == 0) {
        return true;
    }
    struct stat info {};
    return errno == EEXIST && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Share of the residues with a block (RMSD) that have the given ones, in percent, 1 decimal.
std::string share_json(const Report_chain& chain, const std::string& blocks, bool others) {
    // Residues with block 'Z' are left out of both counts. With 10 blocked residues, 3 of them M,
    // "M" gives 30.0; passing others=true counts the residues not listed instead.
    long with_block = 0;
    long counted = 0;
    for (const Report_residue& r : chain.residues) {
        if (r.rmsd_block == 'Z') {
            continue;
        }
        ++with_block;
        const bool listed = blocks.find(r.rmsd_block) != std::string::npos;
        counted += listed != others ? 1 : 0;
    }
    // With no blocked residue the share is null rather than a division by zero.
    return with_block == 0
               ? "null"
               : json_number(true,
                             100.0 * static_cast<double>(counted) / static_cast<double>(with_block),
                             1);
}

std::string row_json(const std::string& file, const std::string& chain, int models, long length,
                     const std::string& status, const std::string& message,
                     const std::string& shares, const std::string& page) {
    // models and length of zero or less, and an empty page, become JSON null; shares is spliced in
    // as ready-made members.
    return "{\"file\":" + json_string(file) + ",\"chain\":" + json_string(chain) +
           ",\"models\":" + (models > 0 ? std::to_string(models) : "null") +
           ",\"length\":" + (length > 0 ? std::to_string(length) : "null") +
           ",\"status\":" + json_string(status) + ",\"message\":" + json_string(message) + "," +
           shares + ",\"page\":" + (page.empty() ? "null" : json_string(page)) + "}";
}

}  // namespace

const char report_index_name[] = "index.html";

Report_writer::Report_writer(const std::string& dir, const std::string& title,
                             const std::string& command)
    : dir_(dir), title_(title), command_(command) {}

// more is written after text so a page's body and end need not be joined into one string first.
bool Report_writer::write_file(const std::string& name, const std::string& text,
                               const std::string& more) {
    const std::string path = dir_ + "/" + name;
    std::ofstream out(path, std::ios::out | std::ios::binary | std::ios::trunc);
    out << text << more;
    out.close();
    // The stream state is checked after close so that a failed final flush also counts as a
    // failure. Only the first failing path is kept, and later failures just return false.
    if (!out) {
        if (failed_.empty()) {
            failed_ = path;
        }
        return false;
    }
    return true;
}

bool Report_writer::open() {
    // These set failed_ directly because no write has been attempted yet.
    if (!make_directory(dir_)) {
        failed_ = dir_;
        return false;
    }
    if (!make_directory(dir_ + "/" + assets_dir)) {
        failed_ = dir_ + "/" + assets_dir;
        return false;
    }
    for (const Report_asset& asset : report_assets()) {
        if (!write_file(std::string(assets_dir) + "/" + asset.name, asset.text)) {
            return false;
        }
    }
    return true;
}

std::string Report_writer::unique_stem(const std::string& file, const std::string& chain) {
    // The leading :: calls the free function rather than this member, handing it stems_, which
    // this writer keeps across all its pages.
    return ::unique_stem(file_name_part(base_name(file)) + "." + file_name_part(chain), stems_);
}

void Report_writer::add_chain(const Report_chain& chain, const std::string& message) {
    const std::string stem = unique_stem(chain.file, chain.chain);
    const std::string page = stem + ".html";
    // A page made beforehand on another thread is used as it is; only its end, which needs the
    // stem, is made here.
    write_file(page,
               chain.page_without_end.empty() ? chain_page_body(chain, index_name)
                                              : chain.page_without_end,
               chain_page_end(stem));
    // Each picture's name is a suffix such as ".RMSD.map.svg", appended to the page's stem.
    for (const Report_picture& picture : chain.pictures) {
        write_file(stem + picture.name, picture.text);
    }
    // other is the share of blocked residues that are neither M nor D.
    const std::string shares = "\"m\":" + share_json(chain, "M", false) +
                               ",\"d\":" + share_json(chain, "D", false) +
                               ",\"other\":" + share_json(chain, "MD", true);
    // The first row gets no comma, so rows_ is a valid list of array elements once finish wraps it
    // in brackets.
    rows_ += rows_.empty() ? "\n" : ",\n";
    rows_ += row_json(chain.file, chain.chain, chain.model_count,
                      static_cast<long>(chain.residues.size()), status_ok, message, shares, page);
}

void Report_writer::add_row(const std::string& file, const std::string& chain, int models,
                            const std::string& status, const std::string& message) {
    rows_ += rows_.empty() ? "\n" : ",\n";
    // A length of 0 and an empty page make length and page null; the shares are null too.
    rows_ += row_json(file, chain, models, 0, status, message,
                      "\"m\":null,\"d\":null,\"other\":null", std::string());
}

void Report_writer::add_linked_row(const std::string& file, const std::string& chain, int models,
                                   long length, const std::string& status,
                                   const std::string& message, const std::string& page) {
    rows_ += rows_.empty() ? "\n" : ",\n";
    rows_ += row_json(file, chain, models, length, status, message,
                      "\"m\":null,\"d\":null,\"other\":null", page);
}

bool Report_writer::finish(const Report_counts& counts) {
    const std::string index =
        "{\"title\":" + json_string(title_) + ",\"command\":" + json_string(command_) +
        ",\"date\":" + json_string(utc_date()) +
        ",\"counts\":{\"files\":" + std::to_string(counts.files) +
        ",\"ok\":" + std::to_string(counts.ok) +
        ",\"no_chain\":" + std::to_string(counts.no_chain) +
        ",\"failed\":" + std::to_string(counts.failed) +
        ",\"chains\":" + std::to_string(counts.chains) +
        ",\"skipped\":" + std::to_string(counts.skipped) + "},\"rows\":[" + rows_ + "]}";
    // The write's result is not checked here because failed_ already records any failure,
    // including ones from open and the pages.
    write_file(index_name, index_page_html(title_, index));
    return failed_.empty();
}
