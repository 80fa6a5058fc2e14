// SPDX-License-Identifier: MIT
#include "foundation/Chain_store/Pdb_line_source.h"

#include <algorithm>
#include <utility>

namespace {

constexpr std::size_t chunk_size = 64 * 1024;  // bytes per read of the byte source
// Bytes kept of one line. PDB records are 80 columns; the rest of a longer line is dropped so
// that a damaged file without line ends (or a device) cannot exhaust the memory.
constexpr std::size_t longest_line = 1024 * 1024;

}  // namespace

Pdb_file_byte_source::Pdb_file_byte_source(const std::string& file_name)
    : file_(std::fopen(file_name.c_str(), "rb")) {}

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
    return std::fread(buffer, 1, size, file_);
}

Pdb_text_byte_source::Pdb_text_byte_source(std::string text) : text_(std::move(text)) {}

std::size_t Pdb_text_byte_source::read(char* buffer, std::size_t size) {
    const std::size_t count = std::min(size, text_.size() - position_);
    std::copy_n(text_.data() + position_, count, buffer);
    position_ += count;
    return count;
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

bool Pdb_line_source::is_open() const { return source_ != nullptr; }

bool Pdb_line_source::fill_buffer() {
    if (source_ == nullptr || exhausted_) {
        return false;
    }
    if (buffer_.empty()) {
        buffer_.resize(chunk_size);
    }
    begin_ = 0;
    end_ = source_->read(buffer_.data(), buffer_.size());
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
        const char* first = buffer_.data() + begin_;
        const char* last = buffer_.data() + end_;
        const char* newline = std::find(first, last, '\n');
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
