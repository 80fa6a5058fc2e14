// SPDX-License-Identifier: MIT
#include "foundation/Model.h"

#include <unistd.h>

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>

#include "foundation/Aminoacid_name_translator.h"
#include "foundation/Chain_store/Pdb_line_source.h"
#include "foundation/Geometry_util/Geometry_util.h"
#include "foundation/read_value_from_position_in_fixed_format_string.h"
#include "tool/file_names.h"

namespace {

constexpr char msg_cant_find_file[] = "Can't find file ";
constexpr char msg_cant_open_file[] = "can't open file ";
constexpr char msg_strange_extension[] =
    "?!! -  strange extension for molecular source ";  // one trailing blank
constexpr char msg_wrong_template[] = "Wrong residue template ";
constexpr char msg_core_count[] = ": number_of_talmon_atoms == core_atoms.size() failed";
constexpr char msg_atom_count[] = ": the atom count is not a number from 1 to 10000";
constexpr char msg_ends_early[] = ": it ends early or holds an unreadable value";
constexpr char msg_number_range[] = ": an atom or residue number is beyond 99999999";
constexpr char msg_no_vector_head[] = ": the atom records are not followed by VECTOR MODELS";
constexpr char msg_no_dihedral_head[] = ": the vector models are not followed by DIHEDRAL ANGLES";
constexpr char msg_dihedral_count[] =
    ": the count after DIHEDRAL ANGLES differs from the number of core atoms";
constexpr char msg_wrong_label[] =
    ": a vector model or dihedral line is not labelled with the number and name of its core atom";
constexpr char msg_text_after_end[] = ": text follows its last dihedral line";
constexpr char msg_neighbour_out_of_range[] = ": a neighbour number points outside its atom list";
constexpr char msg_not_a_tree[] =
    ": its bonds do not form a tree (a bond listed on one side only, an atom bonded to itself "
    "or twice to one atom, a core atom whose neighbours share a name, a core child not bonded "
    "back first, or a cycle)";
constexpr char msg_bad_ray[] =
    ": a bond direction is not a unit vector, or lies on the axis to the parent";
constexpr char msg_not_joinable[] =
    ": it cannot be joined to a chain, its first and last atoms must be placeholders bonded "
    "to one atom each";

// A residue template holds one residue: far fewer atoms than this.
constexpr int max_template_atoms = 10000;
// Atom and residue numbers of a template, kept small enough that the numbers the joining of
// residues gives stay far inside an int.
constexpr int max_template_number = 99999999;
constexpr int template_neighbour_fields = 4;
// Rays are written with ten or more significant digits; a ray this far from unit length is
// not a direction.
constexpr double ray_length_tolerance = 1e-3;

const char* const pdb_extensions[] = {"pdb", "PDB", "ent", "ENT", "brk", "BRK"};

bool is_pdb_extension(const std::string& extension) {
    for (const char* known : pdb_extensions) {
        if (extension == known) {
            return true;
        }
    }
    return false;
}

[[noreturn]] void refuse_template(const std::string& path, const char* reason) {
    std::cout << msg_wrong_template << path << reason << std::endl;
    std::exit(255);
}

[[noreturn]] void template_not_found(const std::string& path) {
    std::cout << msg_cant_find_file << path << std::endl;
    // The wait for one key is kept for a person at a terminal only: on a closed, redirected or
    // piped input it would return at once or never.
    if (isatty(STDIN_FILENO) != 0) {
        std::cin.get();
    }
    std::exit(255);
}

// Position of atom in the neighbour list of other, or -1.
int neighbour_index(const Atom* other, const Atom* atom) {
    for (int i = 0; i < other->number_of_neighbors(); ++i) {
        if (other->get_neighbors(i) == atom) {
            return i;
        }
    }
    return -1;
}

// The walk of the coordinate computation needs a tree: every bond listed by both atoms, the
// neighbours of a core atom told apart by name (rays are found by name), every core child
// having its parent as neighbour 0, and no cycle of core parents.
bool is_template_tree(const std::vector<std::unique_ptr<Atom>>& atoms) {
    for (const auto& atom : atoms) {
        for (int i = 0; i < atom->number_of_neighbors(); ++i) {
            const Atom* neighbour = atom->get_neighbors(i);
            // Joining residues replaces one bond of a placeholder's neighbour; a bond to itself
            // or a repeated one would leave a pointer to the released placeholder.
            if (neighbour == atom.get() || neighbour_index(neighbour, atom.get()) < 0) {
                return false;
            }
            for (int j = 0; j < i; ++j) {
                if (atom->get_neighbors(j) == neighbour) {
                    return false;
                }
            }
            if (!atom->is_core_atom()) {
                continue;
            }
            for (int j = 0; j < i; ++j) {
                if (atom->get_neighbors(j)->get_pdb_atom_name() == neighbour->get_pdb_atom_name()) {
                    return false;
                }
            }
            if (i >= 1 && neighbour->is_core_atom() && neighbour->get_neighbors(0) != atom.get()) {
                return false;
            }
        }
    }
    for (const auto& atom : atoms) {
        const Atom* current = atom.get();
        std::size_t steps = 0;
        while (current->is_core_atom()) {
            const Atom* parent = current->get_neighbors(0);
            if (!parent->is_core_atom() || neighbour_index(parent, current) < 1) {
                break;
            }
            current = parent;
            if (++steps > atoms.size()) {
                return false;
            }
        }
    }
    return true;
}

// Rays 1 .. m-1 are unit vectors; rays from 2 on have a part off the x axis, by which the
// frame of a core atom placed along them is turned.
bool are_rays_sound(const std::vector<std::unique_ptr<Atom>>& atoms) {
    for (const auto& atom : atoms) {
        if (!atom->is_core_atom()) {
            continue;
        }
        for (int i = 1; i < atom->number_of_neighbors(); ++i) {
            double ray[3];
            atom->get_ray(i, ray);
            const double length = std::sqrt(ray[0] * ray[0] + ray[1] * ray[1] + ray[2] * ray[2]);
            if (!(std::fabs(length - 1.0) <= ray_length_tolerance)) {
                return false;
            }
            if (i >= 2 &&
                !(std::sqrt(ray[1] * ray[1] + ray[2] * ray[2]) > Geometry_util::epsilon_float())) {
                return false;
            }
        }
    }
    return true;
}

// The fields of a template, read word by word; a field that is missing or does not read
// whole as its type refuses the template.
std::string next_word(std::istream& in, const std::string& path) {
    std::string word;
    if (!(in >> word)) {
        refuse_template(path, msg_ends_early);
    }
    return word;
}

bool is_integer(const std::string& word, int& value) {
    const char* last = word.data() + word.size();
    const auto [end, error] = std::from_chars(word.data(), last, value);
    return error == std::errc() && end == last;
}

int next_integer(std::istream& in, const std::string& path) {
    int value = 0;
    if (!is_integer(next_word(in, path), value)) {
        refuse_template(path, msg_ends_early);
    }
    return value;
}

// An atom or residue number.
int next_number(std::istream& in, const std::string& path) {
    const int value = next_integer(in, path);
    if (value < -max_template_number || value > max_template_number) {
        refuse_template(path, msg_number_range);
    }
    return value;
}

// A finite decimal, rounded as a stream reads it.
double next_decimal(std::istream& in, const std::string& path) {
    const std::string word = next_word(in, path);
    char* end = nullptr;
    const double value = std::strtod(word.c_str(), &end);
    if (end != word.c_str() + word.size() || !std::isfinite(value)) {
        refuse_template(path, msg_ends_early);
    }
    return value;
}

void skip_words(std::istream& in, const std::string& path, int count) {
    for (int i = 0; i < count; ++i) {
        next_word(in, path);
    }
}

// A section head: its two words, then its count.
int next_head(std::istream& in, const std::string& path, const char* first, const char* second,
              const char* reason) {
    std::string word;
    if (!(in >> word) || word != first || !(in >> word) || word != second) {
        refuse_template(path, reason);
    }
    return next_integer(in, path);
}

// The label of a vector-model or dihedral line: the number and the PDB (or own) name of the
// core atom the line belongs to.
void expect_label(std::istream& in, const std::string& path, const Atom* atom, int number) {
    int label_number = 0;
    const bool number_fits =
        is_integer(next_word(in, path), label_number) && label_number == number;
    const std::string name = next_word(in, path);
    if (!number_fits ||
        (name != atom->get_pdb_atom_name() && name != atom->get_talmen_atom_name())) {
        refuse_template(path, msg_wrong_label);
    }
}

}  // namespace

Model::Model() = default;

Model::~Model() {
    for (Atom* atom : atoms_) {
        delete atom;
    }
}

void Model::new_aminoacid(const std::string& name, std::vector<Atom*>& atoms,
                          std::vector<Atom*>& core_atoms) {
    aminoacid_name().translate(name);
    const std::string path = "20Aminoacids/" + name + ".own";
    // A name holding '/' would lead out of the template directory: it names no template.
    std::ifstream in;
    if (name.find('/') == std::string::npos && name.find('\0') == std::string::npos) {
        in.open(path);
    }
    if (!in.is_open()) {
        template_not_found(path);
    }

    // Line 1: the atom count and nothing else.
    std::string first_line;
    std::getline(in, first_line);
    std::istringstream first_words(first_line);
    std::string count_word;
    std::string more;
    int number_of_atoms = 0;
    if (!(first_words >> count_word) || (first_words >> more) ||
        !is_integer(count_word, number_of_atoms) || number_of_atoms < 1 ||
        number_of_atoms > max_template_atoms) {
        refuse_template(path, msg_atom_count);
    }

    // Held here until the whole template has been read and checked.
    std::vector<std::unique_ptr<Atom>> made;
    std::vector<Atom*> made_core;
    std::vector<int> core_numbers;  // the atom number of each core atom, the label of its lines
    std::vector<int> neighbour_numbers;
    for (int i = 0; i < number_of_atoms; ++i) {
        const int number = next_number(in, path);
        const std::string element_name = next_word(in, path);
        const std::string pdb_atom_name = next_word(in, path);
        const std::string talmen_atom_name = next_word(in, path);
        const int residue_number = next_number(in, path);
        const std::string residue_name = next_word(in, path);
        int numbers[template_neighbour_fields] = {0, 0, 0, 0};
        for (int& n : numbers) {
            n = next_integer(in, path);
        }
        const double bond_length = next_decimal(in, path);
        const double charge = next_decimal(in, path);
        for (int n : numbers) {
            if (n < 0 || n > number_of_atoms) {
                refuse_template(path, msg_neighbour_out_of_range);
            }
            neighbour_numbers.push_back(n);
        }
        made.emplace_back(new Atom(number, element_name, pdb_atom_name, talmen_atom_name,
                                   residue_number, residue_name, bond_length, charge));
        made.back()->set_pdb_atom_number(number);
        if (numbers[1] != 0) {
            made_core.push_back(made.back().get());
            core_numbers.push_back(number);
        }
    }
    for (std::size_t i = 0; i < made.size(); ++i) {
        for (int k = 0; k < template_neighbour_fields; ++k) {
            const int n = neighbour_numbers[template_neighbour_fields * i + k];
            if (n != 0) {
                made[i]->add_neighbor(made[static_cast<std::size_t>(n - 1)].get());
            }
        }
    }

    // Each section: its head and count, then one line per core atom in template order,
    // labelled with that atom's number and name.
    const int number_of_talmon_atoms = next_head(in, path, "VECTOR", "MODELS", msg_no_vector_head);
    if (number_of_talmon_atoms < 0 ||
        static_cast<std::size_t>(number_of_talmon_atoms) != made_core.size()) {
        refuse_template(path, msg_core_count);
    }
    for (std::size_t c = 0; c < made_core.size(); ++c) {
        Atom* atom = made_core[c];
        expect_label(in, path, atom, core_numbers[c]);
        std::vector<double> vector_model = {-1.0, 0.0, 0.0};  // ray 0: towards the parent
        for (int k = 0; k < 3 * (atom->number_of_neighbors() - 1); ++k) {
            vector_model.push_back(next_decimal(in, path));
        }
        atom->init_core_attributes();
        atom->set_vector_model(vector_model);
    }

    const int number_of_dihedrals = next_head(in, path, "DIHEDRAL", "ANGLES", msg_no_dihedral_head);
    if (number_of_dihedrals < 0 ||
        static_cast<std::size_t>(number_of_dihedrals) != made_core.size()) {
        refuse_template(path, msg_dihedral_count);
    }
    for (std::size_t c = 0; c < made_core.size(); ++c) {
        expect_label(in, path, made_core[c], core_numbers[c]);
        made_core[c]->set_dihedral(next_decimal(in, path));
        skip_words(in, path, 4);  // the names of the four atoms of the dihedral
    }
    std::string word;
    if (in >> word) {
        refuse_template(path, msg_text_after_end);
    }

    if (!is_template_tree(made)) {
        refuse_template(path, msg_not_a_tree);
    }
    if (!are_rays_sound(made)) {
        refuse_template(path, msg_bad_ray);
    }
    for (auto& atom : made) {
        atoms.push_back(atom.release());
    }
    core_atoms.insert(core_atoms.end(), made_core.begin(), made_core.end());
}

void Model::join_aminoacid(const std::string& name, bool new_chain) {
    std::vector<Atom*> new_atoms;
    std::vector<Atom*> new_core_atoms;
    new_aminoacid(name, new_atoms, new_core_atoms);

    if (!atoms_.empty()) {
        // Numbered before the placeholders go, so the serial numbers skip theirs.
        const int residue_number = atoms_.back()->get_residue_index();
        const int atom_number = atoms_.back()->get_pdb_atom_number();
        for (std::size_t i = 0; i < new_atoms.size(); ++i) {
            new_atoms[i]->set_pdb_atom_number(atom_number + 1 + static_cast<int>(i));
            new_atoms[i]->set_residue_number(residue_number + 1);
        }
    }

    if (new_chain || atoms_.empty()) {
        if (!new_core_atoms.empty()) {
            root_atoms_.push_back(new_core_atoms.front());
        }
    } else {
        // The previous residue's trailing placeholder and this residue's leading one go; the
        // atoms they stood in for are bonded directly.
        Atom* last = atoms_.back();
        Atom* first = new_atoms.front();
        const auto is_placeholder = [](const Atom* atom) {
            return !atom->is_core_atom() && atom->number_of_neighbors() == 1;
        };
        if (!is_placeholder(last) || !is_placeholder(first) || new_atoms.size() < 2 ||
            first->get_neighbors(0)->get_neighbors(0) != first) {
            for (Atom* atom : new_atoms) {
                delete atom;
            }
            refuse_template("20Aminoacids/" + name + ".own", msg_not_joinable);
        }
        Atom* previous = last->get_neighbors(0);
        Atom* next = first->get_neighbors(0);
        previous->change_neighbor(last, next);
        next->change_neighbor(first, previous);
        delete last;
        delete first;
        atoms_.pop_back();
        new_atoms.erase(new_atoms.begin());
    }

    atoms_.insert(atoms_.end(), new_atoms.begin(), new_atoms.end());
    core_atoms_.insert(core_atoms_.end(), new_core_atoms.begin(), new_core_atoms.end());
}

std::vector<Atom*> Model::get_core_atoms() { return core_atoms_; }

std::vector<Atom*> Model::get_atoms() { return atoms_; }

std::vector<Atom*> Model::get_root_atoms() { return root_atoms_; }

std::vector<std::vector<std::string>> Model::get_chain_residue_names() {
    return chain_residue_names_;
}

void Model::load(const std::string& path) {
    Pdb_line_source source(path);
    if (!source.is_open()) {
        std::cout << msg_cant_open_file << path << std::endl;
        std::exit(255);
    }
    const std::string extension = get_extension_file_name(path);
    if (!is_pdb_extension(extension)) {
        if (extension != "mol" && extension != "MOL") {
            std::cout << extension << msg_strange_extension << std::endl;
        }
        return;
    }

    std::vector<std::string> names;
    int last_number = 0;  // kept over TER: a chain starting with that number loses a name
    std::string line;
    while (source.get_line(line)) {
        const std::string record = line.substr(0, 3);
        if (record == "TER") {
            chain_residue_names_.push_back(names);
            names.clear();
        } else if (record == "ATO" || line.compare(0, 6, "HETATM") == 0) {
            // HET, HETNAM and HETSYN header records also begin with "HET": only HETATM
            // records are atoms.
            std::string name;
            int number = 0;
            // cols 17-20: alternate location and residue name; cols 23-28: residue number.
            // A record whose name or number cannot be read names no residue.
            if (!read_value_from_position_in_fixed_format_string(name, line, 16, 4) ||
                !read_value_from_position_in_fixed_format_string(number, line, 22, 6)) {
                continue;
            }
            if (number != last_number) {
                names.push_back(name);
                last_number = number;
            }
        }
    }
    if (!names.empty()) {
        chain_residue_names_.push_back(names);
    }
}
