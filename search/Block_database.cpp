// SPDX-License-Identifier: MIT
#include "search/Block_database.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "text/write_through_temporary.h"

namespace {

// The magic is written and compared without the literal's terminating null: magic_size counts only
// its 8 letters, and is_block_database reads exactly that many bytes.
constexpr char magic[] = "MIRVOXBD";
constexpr std::size_t magic_size = sizeof(magic) - 1;
// The end marker closes the file after the checksum; a file whose last end_marker_size bytes
// differ from it is reported as truncated.
constexpr char end_marker[] = "MIRVOXEND";
constexpr std::size_t end_marker_size = sizeof(end_marker) - 1;
constexpr char temporary_suffix[] = ".mirvox-search-part";

// Each message is appended to the file's name, so every error reads as one line that starts with
// the file.
constexpr char msg_cannot_read[] = ": cannot read the block database";
constexpr char msg_cannot_write[] = ": cannot write the block database";
constexpr char msg_not_database[] = ": not a block database";
constexpr char msg_version[] = ": block database of format version ";
constexpr char msg_version_here[] = ", this program reads version ";
constexpr char msg_truncated[] = ": block database truncated or damaged";
constexpr char msg_checksum[] = ": block database damaged (checksum mismatch)";

// Writes value as 4 bytes, least significant first, so the layout does not depend on the host's
// byte order; e.g. 258 becomes 02 01 00 00.
void put_u32(std::string& out, std::uint32_t value) {
    for (int k = 0; k < 4; ++k) {
        out += static_cast<char>((value >> (8 * k)) & 0xffu);
    }
}

// The same little-endian order over 8 bytes, used for the chain count.
void put_u64(std::string& out, std::uint64_t value) {
    for (int k = 0; k < 8; ++k) {
        out += static_cast<char>((value >> (8 * k)) & 0xffu);
    }
}

// The uint32 length lets Reader::text check that the bytes are there before it copies them.
void put_text(std::string& out, const std::string& text) {
    put_u32(out, static_cast<std::uint32_t>(text.size()));
    out += text;
}

// zlib's crc32 takes a uInt length, so the bytes are fed in pieces of at most 2^30; the running
// crc carries over between pieces, so the result is that of one pass over all size bytes.
std::uint32_t crc_of(const char* data, std::size_t size) {
    uLong crc = crc32(0L, Z_NULL, 0);
    while (size > 0) {
        const uInt piece = static_cast<uInt>(std::min<std::size_t>(size, 1u << 30));
        crc = crc32(crc, reinterpret_cast<const Bytef*>(data), piece);
        data += piece;
        size -= piece;
    }
    return static_cast<std::uint32_t>(crc);
}

// Reads the database's fields, every size checked against the bytes left.
class Reader {
  public:
    // end bounds every read: parse_block_database passes body_end, so no field can run into the
    // checksum and the end marker.
    Reader(const std::string& bytes, std::size_t end, const std::string& name)
        : bytes_(bytes), end_(end), name_(name) {}

    std::uint64_t u64() { return little_endian(8); }
    std::uint32_t u32() { return static_cast<std::uint32_t>(little_endian(4)); }

    // A damaged length larger than the bytes left throws in need before substr runs, so no read
    // goes past end.
    std::string text() {
        const std::uint32_t size = u32();
        need(size);
        std::string value = bytes_.substr(at_, size);
        at_ += size;
        return value;
    }

    // memcpy takes the 4 stored bytes as the float's bits, the inverse of the memcpy in
    // block_database_bytes.
    float f32() {
        const std::uint32_t raw = u32();
        float value = 0.0F;
        std::memcpy(&value, &raw, sizeof value);
        return value;
    }

    // The count checks in parse_block_database divide this to bound a count before anything is
    // allocated.
    std::size_t left() const { return end_ - at_; }
    [[noreturn]] void fail() const { throw Search_input_error(name_ + msg_truncated); }

  private:
    // Compares with end_ - at_ rather than at_ + size, so a huge size cannot overflow the sum; at_
    // stays at or below end_ because each advance follows this check.
    void need(std::size_t size) const {
        if (size > end_ - at_) {
            fail();
        }
    }
    std::uint64_t little_endian(int size) {
        need(static_cast<std::size_t>(size));
        std::uint64_t value = 0;
        for (int k = 0; k < size; ++k) {
            value |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes_[at_ + k]))
                     << (8 * k);
        }
        at_ += static_cast<std::size_t>(size);
        return value;
    }

    const std::string& bytes_;
    std::size_t end_;
    const std::string& name_;
    // Reading starts after the magic, which the caller has checked before any Reader is made.
    std::size_t at_ = magic_size;
};

// Blocks are stored as the letters A to P or Z; any other byte marks the database damaged. An
// empty string passes.
bool valid_blocks(const std::string& blocks) {
    for (const char letter : blocks) {
        if (!((letter >= 'A' && letter <= 'P') || letter == 'Z')) {
            return false;
        }
    }
    return true;
}

}  // namespace

// Fields follow the header's layout; each coordinate is written as its raw float bits in one
// uint32.
std::string block_database_bytes(const Search_set& set) {
    std::string out(magic, magic_size);
    put_u32(out, block_database_version);
    put_u64(out, set.chains.size());
    for (const Search_chain& chain : set.chains) {
        put_text(out, chain.path);
        put_text(out, chain.chain);
        put_text(out, chain.blocks);
        put_text(out, chain.letters);
        for (const float value : chain.ca) {
            std::uint32_t raw = 0;
            std::memcpy(&raw, &value, sizeof raw);
            put_u32(out, raw);
        }
    }
    // crc_of runs over out as built so far, which is every byte before the checksum, the range the
    // reader checks.
    put_u32(out, crc_of(out.data(), out.size()));
    out.append(end_marker, end_marker_size);
    return out;
}

Search_set parse_block_database(const std::string& bytes, const std::string& name) {
    if (bytes.size() < magic_size || bytes.compare(0, magic_size, magic) != 0) {
        throw Search_input_error(name + msg_not_database);
    }
    // The version first, so that a file of another layout says so rather than "damaged".
    if (bytes.size() < magic_size + 4) {
        // The magic matched but the file ends inside the version field.
        throw Search_input_error(name + msg_truncated);
    }
    {
        // Bounded by the whole file and read before the checksum is checked, so a file of another
        // version reports its version even though the later checks would fail on it.
        Reader version_reader(bytes, bytes.size(), name);
        const std::uint32_t version = version_reader.u32();
        if (version != block_database_version) {
            throw Search_input_error(name + msg_version + std::to_string(version) +
                                     msg_version_here + std::to_string(block_database_version));
        }
    }
    // trailer is the 4-byte checksum plus the 9-byte marker; the smallest file, an empty set, is 8
    // + 4 + 8 + 13 = 33 bytes.
    const std::size_t trailer = 4 + end_marker_size;
    if (bytes.size() < magic_size + 4 + 8 + trailer ||
        bytes.compare(bytes.size() - end_marker_size, end_marker_size, end_marker) != 0) {
        throw Search_input_error(name + msg_truncated);
    }
    const std::size_t body_end = bytes.size() - trailer;
    {
        // The stored checksum, at body_end.
        std::uint32_t stored = 0;
        // Read by hand because Reader stops at body_end; least significant byte first, as put_u32
        // wrote it.
        for (int k = 0; k < 4; ++k) {
            stored |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[body_end + k]))
                      << (8 * k);
        }
        // The checksum covers bytes [0, body_end), the same bytes block_database_bytes passed to
        // crc_of.
        if (stored != crc_of(bytes.data(), body_end)) {
            throw Search_input_error(name + msg_checksum);
        }
    }
    Reader reader(bytes, body_end, name);
    // Read only to move the reader on to the count.
    reader.u32();  // the version, checked above
    const std::uint64_t count = reader.u64();
    // Each chain takes at least its four lengths: a count beyond that is damage, found before
    // any allocation.
    if (count > reader.left() / 16) {
        // E.g. with 100 bytes left, at most 6 chains fit, so a count of 7 fails here before
        // reserve.
        reader.fail();
    }
    Search_set set;
    set.chains.reserve(static_cast<std::size_t>(count));
    for (std::uint64_t k = 0; k < count; ++k) {
        Search_chain chain;
        chain.path = reader.text();
        chain.chain = reader.text();
        chain.blocks = reader.text();
        chain.letters = reader.text();
        // The coordinates take 12 bytes a residue, so residues > left / 12 cannot fit; this is
        // checked before the resize allocates.
        const std::size_t residues = chain.blocks.size();
        if (chain.letters.size() != residues || !valid_blocks(chain.blocks) ||
            residues > reader.left() / 12) {
            reader.fail();
        }
        chain.ca.resize(3 * residues);
        for (float& value : chain.ca) {
            value = reader.f32();
        }
        set.chains.push_back(std::move(chain));
    }
    // Bytes left between the last chain and the checksum mean the count or a length is wrong.
    if (reader.left() != 0) {
        reader.fail();
    }
    return set;
}

// A file that cannot be opened or is shorter than the magic returns false rather than throwing.
bool is_block_database(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    char head[magic_size] = {};
    in.read(head, static_cast<std::streamsize>(magic_size));
    return in.gcount() == static_cast<std::streamsize>(magic_size) &&
           std::memcmp(head, magic, magic_size) == 0;
}

void write_block_database(const std::string& path, const Search_set& set) {
    // The bytes are built in memory in full before anything is written.
    const std::string bytes = block_database_bytes(set);
    if (!write_through_temporary(path, bytes, temporary_suffix)) {
        throw Search_input_error(path + msg_cannot_write);
    }
}

Search_set read_block_database(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw Search_input_error(path + msg_cannot_read);
    }
    // Reads the whole file; only badbit is checked, since reaching the end of the file is not an
    // error.
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) {
        throw Search_input_error(path + msg_cannot_read);
    }
    // path serves as the name in every parse error.
    return parse_block_database(bytes, path);
}
