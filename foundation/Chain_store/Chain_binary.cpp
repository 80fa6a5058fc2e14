// SPDX-License-Identifier: MIT
#include "foundation/Chain_store/Chain_binary.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <utility>

#include "foundation/Chain_store/aminoacid_codes.h"
#include "foundation/fill_up_fragment_torsion_angles.h"
#include "foundation/log_stream.h"

namespace {

// Reads back a binary chain image of a 9-byte head and sections of 86 bytes per residue, either
// from the file named by the chain ID plus .bin or from a string. set_file_image checks the size
// against the stored count and drops the cached arrays; each get_ method then decodes its section
// on first call and keeps the result until the next image is set. A rejected image is emptied and
// its residue count set to 0, so the per-residue lists come back empty; a malformed file read by
// suck_in_file instead ends the program.
constexpr char msg_cant_find_binary[] = "ERROR -  can't find binary file";
constexpr char msg_bad_binary[] = "ERROR -  bad binary file";  // + file name, ": ", problem
constexpr char msg_problem_separator[] = ": ";
constexpr char msg_no_head[] = "shorter than its 9-byte head";
constexpr char msg_count_disagrees[] = "its residue count disagrees with its size";

// Layout of the binary chain file: a 9-byte head (5-byte identifier, 32-bit count), then
// per section one field per residue.
constexpr std::size_t head_size = 9;
// 3 name + 5 number + 4 serial + 1 + 1 flag + 72 coordinate bytes.
constexpr std::size_t residue_size = 86;
constexpr std::size_t name_size = 3;
constexpr std::size_t number_size = 5;

std::size_t names_offset() { return head_size; }
// Each section starts after the earlier sections of all n residues: for n = 2, numbers at 15,
// serials at 25, coordinate flags at 33, admissibility flags at 35, coordinates at 37.
std::size_t numbers_offset(std::size_t n) { return head_size + 3 * n; }
std::size_t serial_offset(std::size_t n) { return head_size + 8 * n; }
std::size_t coord_flag_offset(std::size_t n) { return head_size + 12 * n; }
std::size_t geometry_flag_offset(std::size_t n) { return head_size + 13 * n; }
std::size_t coordinates_offset(std::size_t n) { return head_size + 14 * n; }

// Text of a fixed-width NUL-padded field: up to its first NUL or the end of the field.
std::string field_text(const unsigned char* field, std::size_t width) {
    std::size_t length = 0;
    // A name shorter than its field stops at the first padding NUL; a full field has no NUL and is
    // taken whole.
    while (length < width && field[length] != 0) {
        ++length;
    }
    return std::string(reinterpret_cast<const char*>(field), length);
}

std::int32_t little_endian_int32(const unsigned char* bytes) {
    const std::uint32_t value =
        static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
        static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
    std::int32_t result;
    // memcpy reinterprets the unsigned value as two's complement, so bytes FF FF FF FF read back
    // as -1.
    std::memcpy(&result, &value, sizeof result);
    return result;
}

double little_endian_double(const unsigned char* bytes) {
    std::uint64_t bits = 0;
    // Starting with the highest byte and shifting left puts byte 0 in the lowest bits, the order
    // put_double writes.
    for (int b = 7; b >= 0; --b) {
        bits = bits << 8 | bytes[b];
    }
    double result;
    std::memcpy(&result, &bits, sizeof result);
    return result;
}

// The n one-byte flags of the section at offset. A damaged file may hold any byte value:
// only 0 means false, so no other value ever reaches a bool.
std::unique_ptr<bool[]> flag_section(const std::vector<unsigned char>& image, std::size_t offset,
                                     std::size_t n) {
    // The value-initialised array starts all false; the loop then maps any nonzero byte to true.
    std::unique_ptr<bool[]> flags(new bool[n]());
    for (std::size_t i = 0; i < n; ++i) {
        flags[i] = image[offset + i] != 0;
    }
    return flags;
}

// Largest residue count read: 9·n coordinates stay countable in an int.
constexpr std::size_t largest_count = INT_MAX / 9;

// Why size bytes starting with head are no binary chain file, or null. The stored count must
// be the count the size gives: 9 + 86·n bytes, and fewer than 86 more after the last residue.
const char* image_problem(const unsigned char* head, std::size_t size) {
    if (size < head_size) {
        return msg_no_head;
    }
    const std::int32_t stored = little_endian_int32(head + 5);
    // Example: 181 bytes give (181 - 9) / 86 = 2 residues, and so do 190 bytes, whose 9 extra
    // bytes are less than one residue; a stored count of 3 or a negative one is rejected.
    const std::size_t by_size = (size - head_size) / residue_size;
    // The cap keeps products such as 9·n within int.
    if (stored < 0 || static_cast<std::size_t>(stored) != by_size || by_size > largest_count) {
        return msg_count_disagrees;
    }
    return nullptr;
}

}  // namespace

std::string binary_chain_image_problem(const std::string& image) {
    const char* problem =
        image_problem(reinterpret_cast<const unsigned char*>(image.data()), image.size());
    // An empty string means the image is acceptable.
    return problem != nullptr ? problem : "";
}

Chain_binary::Chain_binary(const std::string& pdb_chain_ID) : pdb_chain_ID_(pdb_chain_ID) {
    suck_in_file();
}

Chain_binary::Chain_binary(const std::string& pdb_chain_ID, const std::string& file_image)
    : pdb_chain_ID_(pdb_chain_ID) {
    // The string's bytes are copied into an unsigned buffer, so no file is opened.
    set_file_image(std::vector<unsigned char>(file_image.begin(), file_image.end()));
}

Chain_binary::~Chain_binary() = default;

void Chain_binary::suck_in_file() {
    const std::string file_name = pdb_chain_ID_ + ".bin";
    std::ifstream in(file_name, std::ios::in | std::ios::binary);
    // A missing file is reported and the function returns without setting any image.
    if (!in) {
        log_stream << msg_cant_find_binary << file_name << std::endl;
        std::cout << msg_cant_find_binary << file_name << std::endl;
        return;
    }
    set_file_image(std::vector<unsigned char>(std::istreambuf_iterator<char>(in),
                                              std::istreambuf_iterator<char>()));
    if (!image_problem_.empty()) {
        log_stream << msg_bad_binary << file_name << msg_problem_separator << image_problem_
                   << std::endl;
        std::cout << msg_bad_binary << file_name << msg_problem_separator << image_problem_
                  << std::endl;
        // A file that is present but malformed ends the program with status -1.
        exit(-1);
    }
}

std::string Chain_binary::get_image_problem() const { return image_problem_; }

void Chain_binary::set_file_image(std::vector<unsigned char> image) {
    file_image_ = std::move(image);
    // Cached arrays from an earlier image are dropped so the lazy getters decode the new one.
    serial_index_.reset();
    is_there_coord_.reset();
    is_geometry_admissible_.reset();
    coord_set_.reset();

    // Sections are found from the count only when the stored count and the size agree, so
    // none is ever looked for beyond the data. Bytes past the last whole residue are ignored.
    const std::size_t size = file_image_.size();
    const char* problem = image_problem(file_image_.data(), size);
    if (problem != nullptr) {
        image_problem_ = problem;
        file_image_.clear();
        number_of_residues_ = 0;
        return;
    }
    image_problem_.clear();
    // The same count image_problem accepted, so it is non-negative and at most largest_count.
    number_of_residues_ = static_cast<int>((size - head_size) / residue_size);
}

std::string Chain_binary::get_pdb_chain_ID() const { return pdb_chain_ID_; }

int Chain_binary::get_number_of_residues() { return number_of_residues_; }

std::vector<std::string> Chain_binary::get_residue_names() {
    const std::size_t n = static_cast<std::size_t>(number_of_residues_);
    if (file_image_.empty()) {
        // Without an image, each of the n names is residue_name_without_file_.
        return std::vector<std::string>(n, residue_name_without_file_);
    }
    std::vector<std::string> names;
    names.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        names.push_back(field_text(&file_image_[names_offset() + name_size * i], name_size));
    }
    return names;
}

std::string Chain_binary::get_sequence() {
    std::string sequence;
    for (const std::string& name : get_residue_names()) {
        sequence += tri_to_one_letter_aa(name);
    }
    return sequence;
}

std::vector<std::string> Chain_binary::get_in_chain_residue_number() {
    const std::size_t n = static_cast<std::size_t>(number_of_residues_);
    std::vector<std::string> numbers;
    numbers.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        if (file_image_.empty()) {
            // Without an image, the numbers run from 1 upwards.
            numbers.push_back(std::to_string(i + 1));
            continue;
        }
        numbers.push_back(
            field_text(&file_image_[numbers_offset(n) + number_size * i], number_size));
    }
    return numbers;
}

int* Chain_binary::get_serial_index() {
    if (!serial_index_) {
        const std::size_t n = static_cast<std::size_t>(number_of_residues_);
        // Decoded once; the returned pointer stays valid until the next set_file_image or
        // destruction.
        serial_index_.reset(new int[n]());
        for (std::size_t i = 0; i < n; ++i) {
            serial_index_[i] = little_endian_int32(&file_image_[serial_offset(n) + 4 * i]);
        }
    }
    return serial_index_.get();
}

bool* Chain_binary::get_is_there_coord() {
    if (!is_there_coord_) {
        const std::size_t n = static_cast<std::size_t>(number_of_residues_);
        is_there_coord_ = flag_section(file_image_, coord_flag_offset(n), n);
    }
    return is_there_coord_.get();
}

bool* Chain_binary::get_is_geometry_admissible() {
    if (!is_geometry_admissible_) {
        const std::size_t n = static_cast<std::size_t>(number_of_residues_);
        is_geometry_admissible_ = flag_section(file_image_, geometry_flag_offset(n), n);
    }
    return is_geometry_admissible_.get();
}

double* Chain_binary::get_coord_set() {
    if (!coord_set_) {
        const std::size_t n = static_cast<std::size_t>(number_of_residues_);
        // Nine doubles per residue, N, CA and C each as x, y, z, in residue order.
        coord_set_.reset(new double[9 * n]());
        for (std::size_t i = 0; i < 9 * n; ++i) {
            coord_set_[i] = little_endian_double(&file_image_[coordinates_offset(n) + 8 * i]);
        }
    }
    return coord_set_.get();
}

bool Chain_binary::extract_fragment(int first, int count, double* destination) {
    // The bound is written as first > n - count so that first + count cannot overflow: with 10
    // residues, first 8 and count 3 fail because 8 > 7.
    if (first < 0 || count < 1 || first > number_of_residues_ - count) {
        return false;
    }
    const bool* admissible = get_is_geometry_admissible();
    for (int r = first; r < first + count; ++r) {
        if (!admissible[r]) {
            return false;
        }
    }
    const double* coordinates = get_coord_set();
    // destination must hold 9·count doubles; it is written only once every residue in the range is
    // admissible, and is otherwise left untouched.
    std::memcpy(destination, coordinates + 9 * static_cast<std::size_t>(first),
                9 * static_cast<std::size_t>(count) * sizeof(double));
    return true;
}

std::vector<double> Chain_binary::get_torsion_angles() {
    std::vector<double> angles;
    // Angles come from every residue's coordinates, admissible or not.
    fill_up_fragment_torsion_angles(get_coord_set(), number_of_residues_, angles, 'r');
    return angles;
}

void Chain_binary::center_of_mass(std::vector<double>& result) {
    result.resize(3);
    const bool* admissible = get_is_geometry_admissible();
    const double* coordinates = get_coord_set();
    double sum[3] = {0.0, 0.0, 0.0};
    // Residues that failed the geometry check add nothing to the sum or the count.
    int count = 0;
    for (int r = 0; r < number_of_residues_; ++r) {
        if (admissible[r]) {
            // The N atom only: the first point of each residue.
            for (int c = 0; c < 3; ++c) {
                sum[c] += coordinates[9 * r + c];
            }
            ++count;
        }
    }
    for (int c = 0; c < 3; ++c) {
        result[c] = sum[c] / count;  // kept: NaN when no residue is admissible
    }
}
