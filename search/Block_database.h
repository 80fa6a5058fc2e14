// SPDX-License-Identifier: MIT
// The block database file: a search set stored so that it is read again without assigning
// the structures' blocks. Layout (little-endian): the magic "MIRVOXBD", a format version
// (uint32), the chain count (uint64), then per chain its path, chain identifier, blocks and
// letters (each a uint32 length and the bytes; blocks and letters one byte per residue) and
// its CA coordinates (3 float32 per residue); last, the zlib CRC-32 of every byte before it
// (uint32) and the end marker "MIRVOXEND".
#pragma once

#include <string>

#include "search/Search_input_error.h"
#include "search/search_types.h"

// The format version this build writes and reads.
constexpr unsigned block_database_version = 1;

// True when the file starts with the database's magic bytes (whatever its version).
bool is_block_database(const std::string& path);

// Writes set to path through a temporary name beside it, renamed when complete. Throws
// Search_input_error when the file cannot be written (no partial file is left).
void write_block_database(const std::string& path, const Search_set& set);

// Reads the database at path. Throws Search_input_error (one line naming the file) for a
// file that cannot be read, of another version, truncated or damaged.
Search_set read_block_database(const std::string& path);

// The database's bytes and their reading (the file functions' core; any bytes are safe to
// read: a malformed input throws Search_input_error with name in its message).
std::string block_database_bytes(const Search_set& set);
Search_set parse_block_database(const std::string& bytes, const std::string& name);
