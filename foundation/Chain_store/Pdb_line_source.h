// SPDX-License-Identifier: MIT
// Line-by-line reading of a PDB text, the one input layer under every PDB record reader.
// Lines split at '\n' only, as std::getline does: '\r' and NUL bytes stay in the line; a line
// keeps at most its first MiB. A gzip-compressed input (known by its first two bytes) is
// decompressed on the way.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Raw bytes of one input, read in order.
class Pdb_byte_source {
  public:
    virtual ~Pdb_byte_source() = default;
    // Copies up to size next bytes into buffer; returns how many, 0 at the end of the input
    // or after a failure.
    virtual std::size_t read(char* buffer, std::size_t size) = 0;
    // Why the input ended early or could not be opened; empty when all is well.
    const std::string& get_error() const { return error_; }

  protected:
    std::string error_;
};

// A file opened by name and read with std::fread; errors are the system's texts.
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

// The decompressed bytes of a gzip stream (one member or several, one after the other) read
// from another source. Zero bytes after the last member are ignored. Errors: "truncated gzip
// data", "corrupt gzip data" (with zlib's reason) and "trailing data after gzip member" (bytes
// after a member that neither start another member nor are all zeros).
class Pdb_gzip_byte_source : public Pdb_byte_source {
  public:
    // first_bytes: the start of the stream, already taken from compressed.
    Pdb_gzip_byte_source(std::unique_ptr<Pdb_byte_source> compressed, std::string first_bytes);
    ~Pdb_gzip_byte_source() override;
    Pdb_gzip_byte_source(const Pdb_gzip_byte_source&) = delete;
    Pdb_gzip_byte_source& operator=(const Pdb_gzip_byte_source&) = delete;

    std::size_t read(char* buffer, std::size_t size) override;

  private:
    // Makes input bytes available; false at the end of the compressed source.
    bool refill_input();
    // Makes at least count input bytes available (count <= 64 KiB); false when the
    // compressed source ends first.
    bool have_input(std::size_t count);
    // After a member's end: starts the next member, or returns false at the end of the
    // stream (error_ set when what follows is neither a member nor zero padding).
    bool start_next_member();

    struct Inflater;  // the zlib state, kept out of this header
    std::unique_ptr<Pdb_byte_source> compressed_;
    std::unique_ptr<Inflater> inflater_;
    std::vector<char> input_;
    bool in_member_ = true;  // a member has begun and not yet ended
    bool finished_ = false;
};

// True when the bytes start like a gzip stream (0x1f 0x8b).
bool is_gzip_magic(const char* bytes, std::size_t size);

// Yields the lines of a byte source through one reused chunk buffer, or of a text held in
// memory elsewhere, read in place.
class Pdb_line_source {
  public:
    // Opens the file; is_open() tells whether that worked (if not, there are no lines).
    explicit Pdb_line_source(const std::string& file_name);
    // Reads lines from any byte source (null: not open, no lines).
    explicit Pdb_line_source(std::unique_ptr<Pdb_byte_source> source);
    // A source over an in-memory text.
    static Pdb_line_source from_text(std::string text);
    // The lines of the pieces one after the other, read where they are (they must outlive the
    // source) and taken as text: never decompressed.
    static Pdb_line_source in_place(std::vector<std::string_view> pieces);

    bool is_open() const;
    // Puts the next line, without its '\n', into line; false (line emptied) at the end.
    bool get_line(std::string& line);
    // Appends every remaining line to text, each cut as get_line cuts it and ended by '\n':
    // the text the lines give, read a chunk at a time. Stops with false as soon as text would
    // grow beyond limit bytes (what was appended stays); true at the end of the input.
    bool append_lines(std::string& text, std::size_t limit);
    // Where the line get_line gave last starts in the text read in place (its pieces run on
    // in memory, so the whole line follows); null for any other source.
    const char* get_line_start() const { return line_start_; }
    // True once the first bytes read showed a gzip stream.
    bool is_gzip() const;
    // Why the input ended early (for example truncated gzip data); empty when all is well.
    std::string get_error() const;

  private:
    // Refills the buffer; false when the byte source is exhausted.
    bool fill_buffer();

    std::unique_ptr<Pdb_byte_source> source_;
    std::vector<char> buffer_;
    const char* data_ = nullptr;  // the current chunk: in buffer_, or in a piece read in place
    const char* line_start_ = nullptr;  // of the last line given, when read in place
    std::size_t begin_ = 0;             // first unread byte of the chunk
    std::size_t end_ = 0;               // one past the last valid byte of the chunk
    bool in_place_ = false;
    std::vector<std::string_view> pieces_;  // what is left of the text read in place
    bool exhausted_ = false;
    bool compression_checked_ = false;
    bool is_gzip_ = false;
};
