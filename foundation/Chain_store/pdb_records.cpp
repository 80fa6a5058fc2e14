// SPDX-License-Identifier: MIT
#include "foundation/Chain_store/pdb_records.h"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "foundation/Chain_store/residue_names.h"

namespace {

constexpr char record_atom[] = "ATOM  ";  // two trailing blanks
constexpr char record_hetatm[] = "HETATM";
constexpr char record_ter[] = "TER   ";  // three trailing blanks
constexpr char record_seqres[] = "SEQRES";

constexpr int atom_chain_column = 22;
constexpr int atom_alt_loc_column = 17;
constexpr int seqres_chain_column = 12;

// The characters std::istream's >> treats as separators in the classic locale.
bool is_word_separator(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// cols 1-6: record name, the whole six characters (a shorter line has none).
bool has_record_name(std::string_view line, const char* name) {
    constexpr std::size_t record_name_length = 6;
    return line.size() >= record_name_length &&
           std::memcmp(line.data(), name, record_name_length) == 0;
}

// The word of text at or after position, as >> into a string reads it; empty when there is
// none. Leaves position just past the word.
std::string next_word(const std::string& text, std::size_t& position) {
    while (position < text.size() && is_word_separator(text[position])) {
        ++position;
    }
    const std::size_t start = position;
    while (position < text.size() && !is_word_separator(text[position])) {
        ++position;
    }
    return text.substr(start, position - start);
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Reads one number from [p, end) exactly as `std::istream >> double` reads it in the classic
// locale, without the cost of a stream per record: separators are skipped; the characters
// taken are those the stream's number parser accumulates (an optional sign, digits with at
// most one '.', then, after a digit, 'e' or 'E' with an optional sign and digits); the text
// taken must convert whole by strtod, and an overflow to infinity fails as it does there.
// Advances p past the characters taken.
bool extract_double(const char*& p, const char* end, double& value) {
    while (p != end && is_word_separator(*p)) {
        ++p;
    }
    if (p == end) {
        return false;
    }
    // The usual coordinate, an optional '-', digits and maybe '.' and more digits, not followed
    // by an exponent: the characters the stream would take are those of the range itself, so
    // they are converted where they are.
    {
        const char* q = p;
        const bool negative = *q == '-';
        if (negative) {
            ++q;
        }
        // The digits as one integer and the count after the point: with at most 15 digits in
        // all the integer and the power of ten are exact doubles, and their quotient is the
        // correctly rounded value, the one every correct conversion gives.
        constexpr int exact_digits = 15;
        std::uint64_t mantissa = 0;
        int digit_count = 0;
        int decimals = 0;
        const char* const digits = q;
        for (; q != end && is_digit(*q); ++q) {
            mantissa = mantissa * 10 + static_cast<std::uint64_t>(*q - '0');
            ++digit_count;
        }
        const bool has_digits = q != digits;
        if (has_digits && q != end && *q == '.') {
            for (++q; q != end && is_digit(*q); ++q) {
                mantissa = mantissa * 10 + static_cast<std::uint64_t>(*q - '0');
                ++digit_count;
                ++decimals;
            }
        }
        const bool ends_here = q == end || (*q != 'e' && *q != 'E');
        if (has_digits && ends_here && digit_count <= exact_digits) {
            static constexpr double powers_of_ten[exact_digits + 1] = {
                1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
            const double magnitude = static_cast<double>(mantissa) / powers_of_ten[decimals];
            value = negative ? -magnitude : magnitude;
            p = q;
            return true;
        }
        constexpr std::ptrdiff_t longest_plain_number = 40;
        if (has_digits && ends_here && q - p <= longest_plain_number) {
            double parsed = 0.0;
            const auto plain = std::from_chars(p, q, parsed);
            if (plain.ec == std::errc() && plain.ptr == q) {
                value = parsed;
                p = q;
                return true;
            }
        }
    }
    char text[64];
    std::size_t length = 0;
    bool overlong = false;
    const auto take = [&](char c) {
        if (length + 1 < sizeof text) {
            text[length++] = c;
        } else {
            overlong = true;
        }
    };
    if (*p == '+' || *p == '-') {
        take(*p);
        ++p;
    }
    bool found_mantissa = false;
    while (p != end && *p == '0') {  // leading zeros count as one
        if (!found_mantissa) {
            take('0');
            found_mantissa = true;
        }
        ++p;
    }
    bool found_point = false;
    bool found_exponent = false;
    while (p != end) {
        const char c = *p;
        if (is_digit(c)) {
            take(c);
            found_mantissa = true;
        } else if (c == '.' && !found_point && !found_exponent) {
            take('.');
            found_point = true;
        } else if ((c == 'e' || c == 'E') && !found_exponent && found_mantissa) {
            take('e');
            found_exponent = true;
            ++p;
            if (p != end && (*p == '+' || *p == '-')) {
                take(*p);
            } else {
                continue;  // the character after 'e' is looked at again
            }
        } else {
            break;
        }
        ++p;
    }
    text[length] = '\0';
    if (overlong) {
        // A number longer than the buffer cannot come from a coordinate column range.
        return false;
    }
    // Both conversions round correctly, so they agree wherever from_chars succeeds; strtod
    // decides the rest (a leading '+', results out of range, text that does not convert).
    const char* digits = text[0] == '+' ? text + 1 : text;
    double parsed = 0.0;
    const auto fast = std::from_chars(digits, text + length, parsed);
    if (digits == text && fast.ec == std::errc() && fast.ptr == text + length) {
        value = parsed;
        return true;
    }
    char* parsed_end = nullptr;
    parsed = std::strtod(text, &parsed_end);
    if (parsed_end == text || *parsed_end != '\0' || std::isinf(parsed)) {
        return false;
    }
    value = parsed;
    return true;
}

}  // namespace

std::string pdb_field(const std::string& line, int first, int last) {
    if (first < 1 || last < first || static_cast<std::size_t>(first) > line.size()) {
        return std::string();
    }
    const std::size_t offset = static_cast<std::size_t>(first) - 1;
    return line.substr(offset, static_cast<std::size_t>(last - first) + 1);
}

std::string pdb_word(const std::string& line, int first, int last) {
    return std::string(pdb_word_view(line, first, last));
}

std::string_view pdb_word_view(std::string_view line, int first, int last) {
    if (first < 1 || last < first || static_cast<std::size_t>(first) > line.size()) {
        return {};
    }
    std::string_view field = line.substr(static_cast<std::size_t>(first) - 1,
                                         static_cast<std::size_t>(last - first) + 1);
    std::size_t begin = 0;
    while (begin < field.size() && is_word_separator(field[begin])) {
        ++begin;
    }
    std::size_t end = begin;
    while (end < field.size() && !is_word_separator(field[end])) {
        ++end;
    }
    return field.substr(begin, end - begin);
}

bool read_pdb_coordinates(const std::string& line, double* xyz) {
    constexpr int first = 30;  // cols 30-55: x, y, z; y and z may touch ("-50.189-100.667")
    constexpr int last = 55;
    // The standard z field ends at column 54: a line that stops there is whole (some writers
    // end their lines right after z), a line that stops earlier has lost part of a number.
    constexpr std::size_t z_end = 54;
    if (line.size() < z_end) {
        return false;
    }
    const std::string_view range = std::string_view(line).substr(
        static_cast<std::size_t>(first) - 1, static_cast<std::size_t>(last - first) + 1);
    const char* p = range.data();
    const char* const end = p + range.size();
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    if (!extract_double(p, end, x) || !extract_double(p, end, y) || !extract_double(p, end, z)) {
        return false;
    }
    xyz[0] = x;
    xyz[1] = y;
    xyz[2] = z;
    return true;
}

std::string_view pdb_atom_name(std::string_view line) {
    const std::string_view residue = pdb_word_view(line, 18, 20);  // cols 18-20: residue name
    constexpr std::size_t name_start = 12;                         // 0-based col 13
    if (line.size() > name_start && line[name_start] != ' ' && is_amino_acid_name(residue)) {
        return pdb_word_view(line, 13, 16);  // a name written from col 13: "HN  " is no N
    }
    const std::string_view name = pdb_word_view(line, 14, 17);  // cols 14-17: name + altLoc
    if (is_main_chain_atom_name(name)) {
        return name;
    }
    const std::string_view justified = pdb_word_view(line, 13, 16);  // cols 13-16: the field
    if (is_main_chain_atom_name(justified) && is_amino_acid_name(residue)) {
        return justified;
    }
    return name;
}

bool has_legacy_line_number(std::string_view line) {
    constexpr std::size_t first = 76;  // cols 77-80
    constexpr std::size_t last = 80;
    bool digit = false;
    for (std::size_t k = first; k < last && k < line.size(); ++k) {
        if (is_digit(line[k])) {
            digit = true;
        } else if (line[k] != ' ') {
            return false;
        }
    }
    return digit;
}

std::string_view pdb_segment_id(std::string_view line) {
    return has_legacy_line_number(line) ? std::string_view() : pdb_word_view(line, 73, 76);
}

bool is_atom_line(const std::string& line) { return is_atom_record(line); }

bool is_atom_line(const std::string& line, char chain_ID, int alt_loc) {
    return is_atom_record(line, chain_ID, alt_loc);
}

bool is_atom_record(std::string_view line) {
    return has_record_name(line, record_atom) || has_record_name(line, record_hetatm);
}

bool is_atom_record(std::string_view line, char chain_ID, int alt_loc) {
    if (!is_atom_record(line)) {
        return false;
    }
    // col 22: chain identifier; a blank one belongs to every chain.
    if (line.size() < static_cast<std::size_t>(atom_chain_column)) {
        return false;
    }
    const char chain = line[atom_chain_column - 1];
    if (chain != chain_ID && chain != ' ') {
        return false;
    }
    // col 17: alternate location indicator.
    const char location = line[atom_alt_loc_column - 1];
    return location == ' ' || location == alt_loc;
}

bool is_TER_line(const std::string& line) { return has_record_name(line, record_ter); }

bool is_main_chain_atom(const std::string& atom_name) { return is_main_chain_atom_name(atom_name); }

bool is_main_chain_atom_name(std::string_view atom_name) {
    return atom_name == "N" || atom_name == "CA" || atom_name == "C";
}

bool is_seqres_line(const std::string& line) { return is_seqres_record(line); }

bool is_seqres_record(std::string_view line) { return has_record_name(line, record_seqres); }

bool is_seqres_line(const std::string& line, char chain_ID) {
    if (!is_seqres_line(line)) {
        return false;
    }
    // col 12: chain identifier; a blank one is taken for chain A only.
    if (line.size() < static_cast<std::size_t>(seqres_chain_column)) {
        return false;
    }
    const char chain = line[seqres_chain_column - 1];
    return chain == chain_ID || (chain_ID == 'A' && chain == ' ');
}

std::vector<std::string> get_ATOM_lines(Pdb_line_source& source, char chain_ID, char alt_loc) {
    std::vector<std::string> lines;
    for_each_ATOM_line(source, chain_ID, alt_loc,
                       [&lines](const std::string& line) { lines.push_back(line); });
    return lines;
}

void for_each_ATOM_line(Pdb_line_source& source, char chain_ID, char alt_loc,
                        const std::function<void(const std::string&)>& take) {
    bool taken = false;  // a line was collected: from here on other records end the chain
    std::string line;
    while (source.get_line(line)) {
        if (is_atom_line(line, chain_ID, alt_loc)) {
            take(line);
            taken = true;
        }
        if (!taken) {
            continue;
        }
        // col 22 of any record: another chain begins. A line too short for it never stops.
        if (line.size() >= static_cast<std::size_t>(atom_chain_column)) {
            const char chain = line[atom_chain_column - 1];
            if (chain != chain_ID && chain != ' ') {
                break;
            }
        }
        if (is_TER_line(line)) {
            break;
        }
    }
}

std::vector<std::string> get_SEQRES_lines(Pdb_line_source& source) {
    std::vector<std::string> lines;
    std::string line;
    while (source.get_line(line)) {
        if (is_seqres_line(line)) {
            lines.push_back(line);
        } else if (!lines.empty()) {
            break;
        }
    }
    return lines;
}

std::vector<std::string> get_SEQRES_lines(Pdb_line_source& source, char chain_ID) {
    std::vector<std::string> lines;
    std::string line;
    while (source.get_line(line)) {
        if (is_seqres_line(line, chain_ID)) {
            lines.push_back(line);
        } else if (!lines.empty()) {
            break;
        }
    }
    return lines;
}

std::vector<std::string> get_chain_sequence_by_SEQRES(const std::vector<std::string>& lines) {
    std::vector<std::string> names;
    for (const auto& line : lines) {
        // cols 19-70: residue names; the count in cols 14-17 is not read.
        const std::string field = pdb_field(line, 19, 70);
        std::size_t position = 0;
        for (std::string name = next_word(field, position); !name.empty();
             name = next_word(field, position)) {
            names.push_back(name);
        }
    }
    return names;
}
