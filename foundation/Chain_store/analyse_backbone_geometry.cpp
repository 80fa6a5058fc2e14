// SPDX-License-Identifier: MIT
#include "foundation/Chain_store/analyse_backbone_geometry.h"

#include <cmath>
#include <sstream>

#include "foundation/Chain_store/Chain_Residue_Set.h"
#include "foundation/Geometry_util/BondAngle.h"
#include "foundation/Geometry_util/Geometry_util.h"

namespace {

// Remark texts, each followed by the tolerance, ": " and the distance.
constexpr char msg_deviation_N_CA[] =
    "! deviation from N -CA standard distance exceed standard 1.453 more than ";
// kept: the letter after "CA-" is the Cyrillic capital Es (UTF-8 D0 A1), not a Latin C
constexpr char msg_deviation_CA_C[] =
    "! deviation from CA-"
    "\xD0\xA1"
    " standard distance exceed standard 1.53 more than ";
constexpr char msg_deviation_C_N[] =
    "! deviation from C-N standard distance exceed standard 1.325 more than ";
constexpr char msg_value_separator[] = ": ";
constexpr char msg_residue_separator[] = "   ";  // before the residue name and number

constexpr double standard_N_CA = 1.453;  // Å
constexpr double standard_CA_C = 1.53;
constexpr double standard_C_N = 1.325;

// Standard bond lengths (Å) along N(i) CA(i) C(i) N(i+1) CA(i+1) C(i+1).
constexpr double template_length[5] = {standard_N_CA, standard_CA_C, standard_C_N, standard_N_CA,
                                       standard_CA_C};
// Standard bond angles (radians) at CA(i), C(i), N(i+1), CA(i+1), paired by position as
// stored: 121.0, 109.3, 115.0 and 121.0 degrees.
constexpr double template_bond_angle[4] = {2.111848395, 1.907644872, 2.00712864, 2.111848395};

constexpr int N_offset = 0;   // N x, y, z in a residue's 9 coordinates
constexpr int CA_offset = 3;  // CA x, y, z
constexpr int C_offset = 6;   // C x, y, z

// Strict pass test: a deviation equal to the tolerance, or NaN, fails.
bool within(double value, double standard, double tolerance) {
    return std::fabs(value - standard) < tolerance;
}

// Strict failure test of the remark check: a deviation equal to the tolerance passes.
bool exceeds(double value, double standard, double tolerance) {
    return std::fabs(value - standard) > tolerance;
}

// Remark text with its numbers in the stream's default notation (%g, six digits).
std::string remark(const char* text, double tolerance, double value) {
    std::ostringstream out;
    out << text << tolerance << msg_value_separator << value;
    return out.str();
}

}  // namespace

void analyse_backbone_geometry(Residue* residue, Residue* next, double distance_tolerance,
                               double angle_tolerance) {
    if (!residue->get_is_there_coord() || !next->get_is_there_coord()) {
        return;
    }
    const double* first = residue->get_coord();
    const double* second = next->get_coord();
    const double* atoms[6] = {first + N_offset,  first + CA_offset,  first + C_offset,
                              second + N_offset, second + CA_offset, second + C_offset};

    bool lengths_pass = true;
    for (int k = 0; k < 5; ++k) {
        const double length = Geometry_util::distance(atoms[k], atoms[k + 1]);
        lengths_pass = lengths_pass && within(length, template_length[k], distance_tolerance);
    }
    bool angles_pass = true;
    for (int k = 0; k < 4; ++k) {
        const double angle = Geometry_util::BondAngle(atoms[k], atoms[k + 1], atoms[k + 2]);
        angles_pass = angles_pass && within(angle, template_bond_angle[k], angle_tolerance);
    }
    if (lengths_pass && angles_pass) {
        residue->set_is_geometry_admissible(true);
        next->set_is_geometry_admissible(true);
    }
}

void check_geometry_admissible(std::vector<Residue*>& chain, double distance_tolerance,
                               double /*angle_tolerance*/, std::vector<std::string>& remarks) {
    remarks.resize(chain.size());
    const double* previous_C = nullptr;  // C of the previous residue when it had coordinates
    for (std::size_t i = 0; i < chain.size(); ++i) {
        Residue* residue = chain[i];
        if (!residue->get_is_there_coord()) {
            previous_C = nullptr;
            continue;
        }
        const double* coord = residue->get_coord();
        bool admissible = true;
        if (previous_C != nullptr) {
            const double C_N = Geometry_util::distance(previous_C, coord + N_offset);
            if (exceeds(C_N, standard_C_N, distance_tolerance)) {
                remarks[i] += remark(msg_deviation_C_N, distance_tolerance, C_N) +
                              msg_residue_separator + residue->get_residue_name() +
                              residue->get_in_chain_residue_number();
                admissible = false;
            }
        }
        const double N_CA = Geometry_util::distance(coord + N_offset, coord + CA_offset);
        if (exceeds(N_CA, standard_N_CA, distance_tolerance)) {
            remarks[i] += remark(msg_deviation_N_CA, distance_tolerance, N_CA);
            admissible = false;
        }
        const double CA_C = Geometry_util::distance(coord + CA_offset, coord + C_offset);
        if (exceeds(CA_C, standard_CA_C, distance_tolerance)) {
            remarks[i] += remark(msg_deviation_CA_C, distance_tolerance, CA_C);
            admissible = false;
        }
        residue->set_is_geometry_admissible(admissible);
        previous_C = coord + C_offset;
    }
}

bool Chain_Residue_Set::is_valid_CN_neighbour_distance(const Residue* residue, const Residue* next,
                                                       double threshold) {
    if (!residue->get_is_there_coord() || !next->get_is_there_coord()) {
        return false;
    }
    // C of the earlier residue (its coordinates 7-9) to N of the later one (1-3).
    return Geometry_util::distance(residue->get_coord() + C_offset, next->get_coord() + N_offset) <
           threshold;
}
