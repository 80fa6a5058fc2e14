// SPDX-License-Identifier: MIT
#include "foundation/Chain_store/Pdb_line_source.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <utility>

namespace {

constexpr std::size_t chunk_size = 64 * 1024;  // bytes per read of the byte source
// Bytes kept of one line. PDB records are 80 columns; the rest of a longer line is dropped so
// that a damaged file without line ends (or a device) cannot exhaust the memory.
constexpr std::size_t longest_line = 1024 * 1024;

constexpr char msg_truncated_gzip[] = "truncated gzip data";
constexpr char msg_corrupt_gzip[] = "corrupt gzip data";
constexpr char msg_out_of_memory[] = "out of memory for gzip data";
constexpr char msg_trailing_data[] = "trailing data after gzip member";

constexpr int gzip_window_bits = 16 + MAX_WBITS;  // gzip wrapper only, largest window

}  // namespace

namespace {

// The first '\n' of [first, last), or last.
const char* find_newline(const char* first, const char* last) {
    const void* found = std::memchr(first, '\n', static_cast<std::size_t>(last - first));
    return found != nullptr ? static_cast<const char*>(found) : last;
}

}  // namespace

bool is_gzip_magic(const char* bytes, std::size_t size) {
    return size >= 2 && static_cast<unsigned char>(bytes[0]) == 0x1f &&
           static_cast<unsigned char>(bytes[1]) == 0x8b;
}

Pdb_file_byte_source::Pdb_file_byte_source(const std::string& file_name)
    : file_(std::fopen(file_name.c_str(), "rb")) {
    if (file_ == nullptr) {
        error_ = std::strerror(errno);
    }
}

Pdb_file_byte_source::~Pdb_file_byte_source() {
    if (file_ != nullptr) {
        std::fclose(file_);
    }
}

bool Pdb_file_byte_source::is_open() const { return file_ != nullptr; }

std::size_t Pdb_file_byte_source::read(char* buffer, std::size_t size) {
    if (file_ == nullptr) {
        return 0;
    }
    const std::size_t count = std::fread(buffer, 1, size, file_);
    if (count < size && std::ferror(file_) != 0 && error_.empty()) {
        error_ = std::strerror(errno);  // a directory, for example
    }
    return count;
}

Pdb_text_byte_source::Pdb_text_byte_source(std::string text) : text_(std::move(text)) {}

std::size_t Pdb_text_byte_source::read(char* buffer, std::size_t size) {
    const std::size_t count = std::min(size, text_.size() - position_);
    std::copy_n(text_.data() + position_, count, buffer);
    position_ += count;
    return count;
}

struct Pdb_gzip_byte_source::Inflater {
    z_stream stream{};
    bool initialised = false;
};

Pdb_gzip_byte_source::Pdb_gzip_byte_source(std::unique_ptr<Pdb_byte_source> compressed,
                                           std::string first_bytes)
    : compressed_(std::move(compressed)),
      inflater_(std::make_unique<Inflater>()),
      input_(first_bytes.begin(), first_bytes.end()) {
    z_stream& z = inflater_->stream;
    if (inflateInit2(&z, gzip_window_bits) != Z_OK) {
        error_ = msg_out_of_memory;
        finished_ = true;
        return;
    }
    inflater_->initialised = true;
    z.next_in = reinterpret_cast<Bytef*>(input_.data());
    z.avail_in = static_cast<uInt>(input_.size());
}

Pdb_gzip_byte_source::~Pdb_gzip_byte_source() {
    if (inflater_->initialised) {
        inflateEnd(&inflater_->stream);
    }
}

bool Pdb_gzip_byte_source::refill_input() {
    z_stream& z = inflater_->stream;
    if (z.avail_in > 0) {
        return true;
    }
    if (compressed_ == nullptr) {
        return false;
    }
    input_.resize(chunk_size);
    const std::size_t count = compressed_->read(input_.data(), input_.size());
    if (count == 0) {
        if (!compressed_->get_error().empty()) {
            error_ = compressed_->get_error();
        }
        return false;
    }
    z.next_in = reinterpret_cast<Bytef*>(input_.data());
    z.avail_in = static_cast<uInt>(count);
    return true;
}

bool Pdb_gzip_byte_source::have_input(std::size_t count) {
    z_stream& z = inflater_->stream;
    if (z.avail_in >= count) {
        return true;
    }
    // next_in points into input_: what is left moves to its front, the rest is read after it.
    std::size_t have = z.avail_in;
    if (have > 0) {
        std::memmove(input_.data(), z.next_in, have);
    }
    input_.resize(std::max(input_.size(), chunk_size));
    while (have < count && compressed_ != nullptr) {
        const std::size_t more = compressed_->read(input_.data() + have, input_.size() - have);
        if (more == 0) {
            if (!compressed_->get_error().empty()) {
                error_ = compressed_->get_error();
            }
            break;
        }
        have += more;
    }
    z.next_in = reinterpret_cast<Bytef*>(input_.data());
    z.avail_in = static_cast<uInt>(have);
    return have >= count;
}

bool Pdb_gzip_byte_source::start_next_member() {
    z_stream& z = inflater_->stream;
    if (!have_input(1)) {
        return false;  // the input ends with the member: all is well
    }
    if (*z.next_in == 0) {
        // Zeros up to the end are padding (tapes and transfers add them); anything after
        // them is not.
        do {
            const auto* first = reinterpret_cast<const unsigned char*>(z.next_in);
            if (std::any_of(first, first + z.avail_in, [](unsigned char b) { return b != 0; })) {
                error_ = msg_trailing_data;
                return false;
            }
            z.avail_in = 0;
        } while (have_input(1));
        return false;
    }
    const bool is_member =
        have_input(2) && is_gzip_magic(reinterpret_cast<const char*>(z.next_in), z.avail_in);
    if (!is_member) {
        if (error_.empty()) {
            error_ = msg_trailing_data;
        }
        return false;
    }
    inflateReset(&z);
    in_member_ = true;
    return true;
}

std::size_t Pdb_gzip_byte_source::read(char* buffer, std::size_t size) {
    if (finished_ || size == 0) {
        return 0;
    }
    z_stream& z = inflater_->stream;
    const std::size_t wanted = std::min<std::size_t>(size, UINT_MAX);
    z.next_out = reinterpret_cast<Bytef*>(buffer);
    z.avail_out = static_cast<uInt>(wanted);
    while (z.avail_out > 0) {
        if (!in_member_ && !start_next_member()) {
            finished_ = true;
            break;
        }
        if (!refill_input()) {
            if (error_.empty()) {
                error_ = msg_truncated_gzip;
            }
            finished_ = true;
            break;
        }
        const int status = inflate(&z, Z_NO_FLUSH);
        if (status == Z_STREAM_END) {
            in_member_ = false;
        } else if (status != Z_OK && status != Z_BUF_ERROR) {
            error_ = msg_corrupt_gzip;
            if (z.msg != nullptr) {
                error_ += std::string(": ") + z.msg;
            }
            finished_ = true;
            break;
        }
    }
    return wanted - z.avail_out;
}

Pdb_line_source::Pdb_line_source(const std::string& file_name) {
    auto file = std::make_unique<Pdb_file_byte_source>(file_name);
    if (file->is_open()) {
        source_ = std::move(file);
    }
}

Pdb_line_source::Pdb_line_source(std::unique_ptr<Pdb_byte_source> source)
    : source_(std::move(source)) {}

Pdb_line_source Pdb_line_source::from_text(std::string text) {
    return Pdb_line_source(std::make_unique<Pdb_text_byte_source>(std::move(text)));
}

Pdb_line_source Pdb_line_source::in_place(std::vector<std::string_view> pieces) {
    Pdb_line_source source(std::unique_ptr<Pdb_byte_source>{});
    source.in_place_ = true;
    source.compression_checked_ = true;
    std::reverse(pieces.begin(), pieces.end());  // taken from the back
    source.pieces_ = std::move(pieces);
    return source;
}

bool Pdb_line_source::is_open() const { return source_ != nullptr || in_place_; }

bool Pdb_line_source::is_gzip() const { return is_gzip_; }

std::string Pdb_line_source::get_error() const {
    return source_ != nullptr ? source_->get_error() : std::string();
}

bool Pdb_line_source::fill_buffer() {
    if (in_place_) {
        // Chunks of at most chunk_size bytes, as a byte source gives them.
        while (!pieces_.empty() && pieces_.back().empty()) {
            pieces_.pop_back();
        }
        if (pieces_.empty()) {
            exhausted_ = true;
            return false;
        }
        std::string_view& piece = pieces_.back();
        data_ = piece.data();
        begin_ = 0;
        end_ = std::min(piece.size(), chunk_size);
        piece.remove_prefix(end_);
        return true;
    }
    if (source_ == nullptr || exhausted_) {
        return false;
    }
    if (buffer_.empty()) {
        buffer_.resize(chunk_size);
    }
    data_ = buffer_.data();
    begin_ = 0;
    end_ = source_->read(buffer_.data(), buffer_.size());
    if (!compression_checked_) {
        // The first two bytes decide; a source may hand them out one at a time.
        compression_checked_ = true;
        std::size_t more = end_;
        while (end_ < 2 && more > 0) {
            more = source_->read(buffer_.data() + end_, buffer_.size() - end_);
            end_ += more;
        }
        if (is_gzip_magic(buffer_.data(), end_)) {
            is_gzip_ = true;
            source_ = std::make_unique<Pdb_gzip_byte_source>(std::move(source_),
                                                             std::string(buffer_.data(), end_));
            end_ = source_->read(buffer_.data(), buffer_.size());
        }
    }
    if (end_ == 0) {
        exhausted_ = true;
        return false;
    }
    return true;
}

bool Pdb_line_source::get_line(std::string& line) {
    line.clear();
    bool got_any = false;  // a byte or the '\n' was taken: there is a line to give
    for (;;) {
        if (begin_ == end_ && !fill_buffer()) {
            return got_any;
        }
        const char* first = data_ + begin_;
        const char* last = data_ + end_;
        if (!got_any) {
            line_start_ = in_place_ ? first : nullptr;
        }
        const char* newline = find_newline(first, last);
        const std::size_t length = static_cast<std::size_t>(newline - first);
        line.append(first, std::min(length, longest_line - line.size()));
        got_any = true;
        if (newline != last) {
            begin_ += static_cast<std::size_t>(newline - first) + 1;
            return true;
        }
        begin_ = end_;
    }
}

bool Pdb_line_source::append_lines(std::string& text, std::size_t limit) {
    // Only the line running on from an earlier chunk can grow past longest_line: every line
    // that starts inside a chunk and ends in it is shorter than the chunk.
    static_assert(chunk_size <= longest_line, "a line inside one chunk is never cut");
    std::size_t line_length = 0;  // bytes of the current, unfinished line kept so far
    bool in_line = false;         // the current line has begun and not yet ended
    const auto append = [&](const char* first, std::size_t count, bool open_line) {
        // An open line's end counts against the limit as soon as part of the line is there.
        if (text.size() + count + (open_line ? 1 : 0) > limit) {
            return false;
        }
        text.append(first, count);
        return true;
    };
    for (;;) {
        if (begin_ == end_ && !fill_buffer()) {
            return !in_line || append("\n", 1, false);  // the last line had no line end
        }
        const char* first = data_ + begin_;
        const char* last = data_ + end_;
        const char* newline = find_newline(first, last);
        if (newline == last) {  // the current line goes on into the next chunk
            const std::size_t kept =
                std::min(static_cast<std::size_t>(last - first), longest_line - line_length);
            if (!append(first, kept, true)) {
                return false;
            }
            line_length += kept;
            in_line = true;
            begin_ = end_;
            continue;
        }
        // The current line ends here (cut as get_line cuts it); the whole lines after it and
        // the start of the next one are taken as they are.
        const std::size_t kept =
            std::min(static_cast<std::size_t>(newline - first), longest_line - line_length);
        if (!append(first, kept, true)) {
            return false;
        }
        text += '\n';
        const char* rest = newline + 1;
        const char* last_newline = last - 1;
        while (*last_newline != '\n') {
            --last_newline;
        }
        const auto tail = static_cast<std::size_t>(last - (last_newline + 1));
        if (!append(rest, static_cast<std::size_t>(last - rest), tail > 0)) {
            return false;
        }
        line_length = tail;
        in_line = tail > 0;
        begin_ = end_;
    }
}
