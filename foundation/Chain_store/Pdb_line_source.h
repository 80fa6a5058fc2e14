// SPDX-License-Identifier: MIT
// Line-by-line reading of a PDB text, the one input layer under every PDB record reader.
// Lines split at '\n' only, as std::getline does: '\r' and NUL bytes stay in the line; a line
// keeps at most its first MiB.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

// Raw bytes of one input, read in order. A decompressing input is one more subclass.
class Pdb_byte_source {
  public:
    virtual ~Pdb_byte_source() = default;
    // Copies up to size next bytes into buffer; returns how many, 0 at the end of the input.
    virtual std::size_t read(char* buffer, std::size_t size) = 0;
};

// A file opened by name and read with std::fread.
class Pdb_file_byte_source : public Pdb_byte_source {
  public:
    explicit Pdb_file_byte_source(const std::string& file_name);
    ~Pdb_file_byte_source() override;
    Pdb_file_byte_source(const Pdb_file_byte_source&) = delete;
    Pdb_file_byte_source& operator=(const Pdb_file_byte_source&) = delete;

    bool is_open() const;
    std::size_t read(char* buffer, std::size_t size) override;

  private:
    std::FILE* file_ = nullptr;
};

// A text held in memory.
class Pdb_text_byte_source : public Pdb_byte_source {
  public:
    explicit Pdb_text_byte_source(std::string text);
    std::size_t read(char* buffer, std::size_t size) override;

  private:
    std::string text_;
    std::size_t position_ = 0;
};

// Yields the lines of a byte source through one reused chunk buffer.
class Pdb_line_source {
  public:
    // Opens the file; is_open() tells whether that worked (if not, there are no lines).
    explicit Pdb_line_source(const std::string& file_name);
    // Reads lines from any byte source (null: not open, no lines).
    explicit Pdb_line_source(std::unique_ptr<Pdb_byte_source> source);
    // A source over an in-memory text.
    static Pdb_line_source from_text(std::string text);

    bool is_open() const;
    // Puts the next line, without its '\n', into line; false (line emptied) at the end.
    bool get_line(std::string& line);

  private:
    // Refills the buffer; false when the byte source is exhausted.
    bool fill_buffer();

    std::unique_ptr<Pdb_byte_source> source_;
    std::vector<char> buffer_;
    std::size_t begin_ = 0;  // first unread byte in buffer_
    std::size_t end_ = 0;    // one past the last valid byte in buffer_
    bool exhausted_ = false;
};
