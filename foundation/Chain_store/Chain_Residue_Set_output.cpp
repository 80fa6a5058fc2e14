// SPDX-License-Identifier: MIT
#include <cassert>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>

#include "foundation/Chain_store/Chain_Residue_Set.h"
#include "foundation/PutVaDouble.h"
#include "foundation/log_stream.h"

namespace {

// Writes a chain's residues out in two forms: a text protocol in the chain ID plus .protocol, and
// a binary image in the chain ID plus .bin. save_as_binary takes its bytes from get_binary_image,
// which passes the chain ID and residue pointers to binary_chain_image. The put_ helpers append
// fixed-width fields to one growing string, so the byte layout depends only on the order of their
// calls and not on the host's byte order.
constexpr char protocol_extension[] = ".protocol";
constexpr char binary_extension[] = ".bin";

constexpr char msg_cant_create[] = " can't create ";  // after the file name, trailing blank
constexpr char msg_no_pdb_file[] = " Can't find PDB file ";
constexpr char msg_no_accord[] = " SEQRES record does not accord ATOM record ";
constexpr char msg_no_backbone[] = " Not all backbone type atom (N,Ca,C) present in pdb file ";
constexpr char msg_no_chain[] = " Setted by chain ID not found in PDB ";
constexpr char msg_name_mismatch[] = " error resna not coincides";

constexpr const char* protocol_legend[] = {
    "//RN_S -    Resudue Name by SEQRES record of PDB file",
    "//RN_A -    Residue Name by set of ATOM fields of PDB file",
    "//RNUM -    Residie Number by set of ATOM fields of PDB file",
    "//GeAn -    main chain Geometry Analysis : ",  // trailing blank
    "//              C - Cartesian coordinates for N, CA, C atoms exist for the considered "
    "amino acid",
    "//              G - the coordinates satisfy the constraints on bond angles and bond "
    "lengths (see geometric_constrains)",
};
constexpr char protocol_rule[] = "-------------------------------------------------------------";

constexpr char msg_binary_cant_create[] = "ERROR -  can't create binary file";  // + file name
constexpr char msg_binary_saved[] = "OK  saved binary file";                    // + file name
constexpr char msg_binary_cant_write[] = "ERROR -  can't write binary file";    // + file name

// These widths plus four count bytes make the 9-byte head, and 3 + 5 + 4 + 1 + 1 + 9·8 make the 86
// bytes per residue that binary_chain_image reserves and Chain_binary expects when reading back.
constexpr std::size_t binary_ID_size = 5;      // bytes of the chain identifier field
constexpr std::size_t binary_name_size = 3;    // bytes per residue name
constexpr std::size_t binary_number_size = 5;  // bytes per residue number
constexpr int coord_count = 9;                 // N, CA, C, each x, y, z

// text cut or NUL-padded to exactly size bytes.
void put_text(std::string& out, const std::string& text, std::size_t size) {
    // Longer text is cut and shorter text is padded with NULs: with size 5, "52A" becomes 52A plus
    // two NULs and "1234567" becomes 12345.
    const std::size_t kept = text.size() < size ? text.size() : size;
    out.append(text, 0, kept);
    out.append(size - kept, '\0');
}

// 32-bit two's complement, little-endian.
void put_int32(std::string& out, int value) {
    // The cast to unsigned keeps the two's complement bits, so -1 gives bytes FF FF FF FF and 258
    // gives 02 01 00 00.
    const auto bits = static_cast<std::uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<char>((bits >> shift) & 0xFFu));
    }
}

// IEEE 754 binary64, little-endian.
void put_double(std::string& out, double value) {
    static_assert(sizeof(double) == sizeof(std::uint64_t), "binary64 doubles expected");
    std::uint64_t bits = 0;
    // memcpy takes the bit pattern without converting the value; the lowest byte goes out first.
    std::memcpy(&bits, &value, sizeof bits);
    for (int shift = 0; shift < 64; shift += 8) {
        out.push_back(static_cast<char>((bits >> shift) & 0xFFu));
    }
}

}  // namespace

void Chain_Residue_Set::print_protocol() const {
    const std::string file_name = pdb_chain_ID_ + protocol_extension;
    std::ofstream out(file_name);
    if (!out) {
        log_stream << file_name << msg_cant_create << std::endl;
        return;
    }
    // Only the first failing check is written, in the order file, SEQRES-ATOM accord, backbone,
    // chain; a set that fails one gets that single line and no table.
    const char* status_line = nullptr;
    if (!pdb_file_) {
        status_line = msg_no_pdb_file;
    } else if (!accord_seqres_atom_) {
        status_line = msg_no_accord;
    } else if (!backbone_atoms_found_) {
        status_line = msg_no_backbone;
    } else if (!there_chain_) {
        status_line = msg_no_chain;
    }
    if (status_line != nullptr) {
        out << status_line << '\n';
        return;
    }

    for (const char* line : protocol_legend) {
        out << line << '\n';
    }
    PutVa<const char*>("//RN_S", out, 7, 0, 'l');
    PutVa<const char*>("RN_A", out, 7, 0, 'l');
    PutVa<const char*>("RNUM", out, 7, 7, 'l');
    PutVa<const char*>("GeAn", out, 7, 0, 'l');
    out << '\n';
    out << protocol_rule << '\n';

    assert(chain_.size() == tri_letter_sequence_by_seqres_.size() &&
           "foundation/Chain_store/Chain_Residue_Set_output.cpp: print_protocol");
    // SEQRES name, ATOM name, residue number, then the C and G flags.
    for (std::size_t ii = 0; ii < chain_.size(); ++ii) {
        const Residue* residue = chain_[ii];
        // A disagreement between the SEQRES name and the residue's own name only prints a notice
        // on standard output; the row is still written with both names, so the mismatch shows in
        // the protocol.
        if (residue->get_residue_name() != tri_letter_sequence_by_seqres_[ii]) {
            std::cout << msg_name_mismatch << std::endl;
        }
        PutVa<std::string>(tri_letter_sequence_by_seqres_[ii], out, 7, 4, 'l');
        PutVa<std::string>(residue->get_residue_name(), out, 7, 4, 'l');
        PutVa<std::string>(residue->get_in_chain_residue_number(), out, 7, 5, 'l');
        // C when the residue has backbone coordinates, G when they passed the geometry check; a
        // dash stands for a false flag.
        out << (residue->get_is_there_coord() ? 'C' : '-');
        out << (residue->get_is_geometry_admissible() ? 'G' : '-');
        out << '\n';
    }
}

void Chain_Residue_Set::save_as_binary() const {
    const std::string file_name = pdb_chain_ID_ + binary_extension;
    // trunc discards any older file of the same name, so a shorter chain leaves no bytes of a
    // longer one behind.
    std::ofstream out(file_name, std::ios::out | std::ios::binary | std::ios::trunc);
    if (!out) {
        log_stream << msg_binary_cant_create << file_name << std::endl;
        std::cout << msg_binary_cant_create << file_name << std::endl;
        // A file that cannot be opened ends the program with status 1 after the message goes to
        // both the log and standard output.
        exit(1);
    }
    log_stream << msg_binary_saved << file_name << std::endl;
    const std::string data = get_binary_image();
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    // Closing flushes the buffer, so only the stream state after close tells whether every byte
    // reached the file.
    out.close();
    if (!out) {
        // A full disk, for example: a short file would be read back as another chain.
        log_stream << msg_binary_cant_write << file_name << std::endl;
        std::cout << msg_binary_cant_write << file_name << std::endl;
        exit(1);
    }
}

std::string Chain_Residue_Set::get_binary_image() const {
    return binary_chain_image(pdb_chain_ID_, chain_);
}

std::string binary_chain_image(const std::string& pdb_chain_ID,
                               const std::vector<Residue*>& chain) {
    // Sections one after another, each over every residue: names, numbers, serial indices,
    // coordinate flags, admissibility flags, coordinates; 9 + 86 bytes per residue in all.
    std::string data;
    // Example: two residues take 9 + 172 = 181 bytes, so the reserve avoids reallocation while the
    // sections are appended.
    data.reserve(9 + 86 * chain.size());
    put_text(data, pdb_chain_ID, binary_ID_size);
    put_int32(data, static_cast<int>(chain.size()));
    for (const Residue* residue : chain) {
        put_text(data, residue->get_residue_name(), binary_name_size);  // kept: cut to three
    }
    for (const Residue* residue : chain) {
        put_text(data, residue->get_in_chain_residue_number(), binary_number_size);
    }
    for (const Residue* residue : chain) {
        put_int32(data, residue->get_serial_index());
    }
    for (const Residue* residue : chain) {
        data.push_back(residue->get_is_there_coord() ? 1 : 0);
    }
    for (const Residue* residue : chain) {
        data.push_back(residue->get_is_geometry_admissible() ? 1 : 0);
    }
    for (const Residue* residue : chain) {
        const double* coord = residue->get_coord();
        for (int k = 0; k < coord_count; ++k) {
            // A residue without a coordinate array still gets nine zero doubles, so every residue
            // takes the same 72 bytes and the coordinate section stays at 14·n bytes past the
            // head.
            put_double(data, coord != nullptr ? coord[k] : 0.0);
        }
    }
    return data;
}
