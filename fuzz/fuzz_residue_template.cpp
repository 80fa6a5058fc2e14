// SPDX-License-Identifier: MIT
// Fuzz target: a residue template, "20Aminoacids/Gly.own" in the scratch directory, read by
// the molecular model and then built into a poly-glycine chain from torsion angles. A refused
// template ends the process with status 255 by design (caught, see catch_refusal).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/Atom.h"
#include "foundation/Chain_store/Chain_binary.h"
#include "foundation/Model.h"
#include "fuzz/catch_refusal.h"
#include "fuzz/scratch_files.h"

namespace {

constexpr int refused = 255;

// Skips count words (every field of an accepted template is one word).
void skip_words(std::istream& in, int count) {
    std::string word;
    for (int i = 0; i < count; ++i) {
        in >> word;
    }
}

// A section line names its atom by number and name (PDB or own name).
bool names_atom(const std::string& number, const std::string& name, const Atom* atom) {
    char* end = nullptr;
    const long value = std::strtol(number.c_str(), &end, 10);
    return !number.empty() && *end == '\0' && value == atom->get_pdb_atom_number() &&
           (name == atom->get_pdb_atom_name() || name == atom->get_talmen_atom_name());
}

// What an accepted template must hold: the two section heads where the layout puts them, and
// each vector-model and dihedral line naming the core atom it gives values to. Returns the
// first fault found, empty when there is none.
std::string layout_fault(const std::string& text, const std::vector<Atom*>& core_atoms) {
    std::istringstream in(text);
    std::string first_line;
    std::getline(in, first_line);
    int count = 0;
    std::istringstream(first_line) >> count;
    skip_words(in, 12 * count);  // per atom: number, 3 names, residue, name, 4 bonds, 2 decimals
    std::string head[2];
    std::string number;
    std::string name;
    in >> head[0] >> head[1];
    skip_words(in, 1);  // the count
    if (head[0] != "VECTOR" || head[1] != "MODELS") {
        return "no VECTOR MODELS head after the atoms";
    }
    for (const Atom* atom : core_atoms) {
        in >> number >> name;
        if (!names_atom(number, name, atom)) {
            return "vector-model line " + number + " " + name + " for atom " +
                   atom->get_pdb_atom_name();
        }
        skip_words(in, 3 * (atom->number_of_neighbors() - 1));
    }
    in >> head[0] >> head[1];
    skip_words(in, 1);  // the count
    if (head[0] != "DIHEDRAL" || head[1] != "ANGLES") {
        return "no DIHEDRAL ANGLES head after the vector models";
    }
    for (const Atom* atom : core_atoms) {
        in >> number >> name;
        if (!names_atom(number, name, atom)) {
            return "dihedral line " + number + " " + name + " for atom " +
                   atom->get_pdb_atom_name();
        }
        skip_words(in, 5);  // the dihedral and the four atoms that define it
    }
    return "";
}

}  // namespace

// A refusal leaves the memory of the frames catch_refusal abandons: no leak to report.
extern "C" const char* __lsan_default_options() { return "detect_leaks=0"; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string path = [] {
        std::filesystem::create_directories(scratch_path("20Aminoacids"));
        return scratch_path("20Aminoacids/Gly.own");
    }();
    write_file(path, data, size);
    // The template is looked for relative to the working directory.
    const In_scratch_directory in_scratch;

    std::vector<Atom*> atoms;
    std::vector<Atom*> core_atoms;
    if (catch_refusal([&] { Model().new_aminoacid("Gly", atoms, core_atoms); }, {refused}) != 0) {
        return 0;
    }
    const std::string fault =
        layout_fault(std::string(reinterpret_cast<const char*>(data), size), core_atoms);
    for (Atom* atom : atoms) {
        delete atom;
    }
    if (!fault.empty()) {
        std::cerr << "residue template accepted against its layout: " << fault << std::endl;
        std::abort();
    }

    // Three residues joined and placed by their torsions (degrees).
    std::vector<double> phi = {-60.0, -120.0, 75.0};
    std::vector<double> psi = {-45.0, 130.0, 10.0};
    std::vector<double> omega = {180.0, 175.0, -5.0};
    catch_refusal(
        [&] {
            Chain_binary chain("fuzz", phi, psi, omega);
            static_cast<void>(chain.get_torsion_angles());
        },
        {refused});
    return 0;
}
