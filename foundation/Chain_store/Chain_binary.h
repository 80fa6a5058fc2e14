// SPDX-License-Identifier: MIT
// The chain as the analysis sees it, loaded from its binary chain file (pdb_chain_ID_ + ".bin").
// Coordinates: 9 doubles per residue (N, CA, C, each x, y, z, Å). Per-residue arrays are
// built from the file image on first request and owned by the object.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

class Chain_binary {
  public:
    // Stores the identifier and reads pdb_chain_ID + ".bin"; a missing file leaves 0 residues
    // after a message on the log and standard output. May end the process with status 255
    // when the file is no binary chain file (binary_chain_image_problem).
    explicit Chain_binary(const std::string& pdb_chain_ID);
    // A poly-glycine chain of phi.size() residues built from backbone torsions in degrees
    // (angle k of each list belongs to residue k; omega k is the peptide bond before residue k),
    // every residue admissible and with coordinates. Reads the template
    // "20Aminoacids/Gly.own"; psi or omega shorter than phi ends the process with status 255.
    Chain_binary(const std::string& pdb_chain_ID, std::vector<double>& phi,
                 std::vector<double>& psi, std::vector<double>& omega);
    // The same, and copies the 9·n coordinates to coordinates.
    Chain_binary(const std::string& pdb_chain_ID, std::vector<double>& phi,
                 std::vector<double>& psi, std::vector<double>& omega, double* coordinates);
    // A chain of number_of_residues residues holding a copy of the 9·n given coordinates,
    // every residue admissible and with coordinates.
    Chain_binary(const std::string& pdb_chain_ID, int number_of_residues, double* coordinates);
    // The chain of a binary chain file image held in memory; no file is read or written. An
    // image that is none (the writer's images always are) gives 0 residues and its problem in
    // get_image_problem.
    Chain_binary(const std::string& pdb_chain_ID, const std::string& file_image);
    ~Chain_binary();
    Chain_binary(const Chain_binary&) = delete;
    Chain_binary& operator=(const Chain_binary&) = delete;

    // (Re)reads the binary chain file named after pdb_chain_ID_. May end the process with
    // status 255 (see the constructor).
    void suck_in_file();
    // Why the image taken last is no binary chain file; empty when it is one.
    std::string get_image_problem() const;

    std::string get_pdb_chain_ID() const;
    int get_number_of_residues();
    // Residue names, up to three characters each; on a chain made without a file, "GLY" for
    // one built from torsions and "UNK" for one made from coordinates.
    std::vector<std::string> get_residue_names();
    // One-letter codes of the residue names ('X' for an unknown name), n characters.
    std::string get_sequence();
    // Residue numbers of the PDB file ("***" for a residue without records); 1, 2, ... on a
    // chain made without a file, whose serial indices are 0, 1, ...
    std::vector<std::string> get_in_chain_residue_number();
    // The object's arrays, built on first request; owned by the object.
    int* get_serial_index();
    bool* get_is_there_coord();
    bool* get_is_geometry_admissible();
    double* get_coord_set();

    // Copies the 9·count coordinates of residues first .. first + count - 1 into destination;
    // false (destination untouched) outside the chain or over a non-admissible residue.
    bool extract_fragment(int first, int count, double* destination);
    // Backbone torsions of the whole chain in radians (3·n - 3 values; none for n < 2).
    std::vector<double> get_torsion_angles();
    // Mean N position of the admissible residues (NaN when there is none); result resized to 3.
    void center_of_mass(std::vector<double>& result);

    // RMSD position table of every k-residue window against the m references (marker -1.0
    // for a window not measured). Moves the references in place (kabsch_rmsd).
    void positioning_chain_by_clasters_set(double** references, int k, int m,
                                           std::vector<std::vector<double>>& table);
    // RMSDA position table (degrees, marker -9999.0 for a window not measured).
    void positioning_chain_by_clasters_set_by_RMSDA(double** references, int k, int m,
                                                    std::vector<std::vector<double>>& table);

    // RMSD position table, returned, of the first number_of_residues - k + 1 windows;
    // number_of_residues must not exceed the chain's. Moves the references in place.
    std::vector<std::vector<double>> positioning_chain_by_clasters_set(double** references, int k,
                                                                       int m,
                                                                       int number_of_residues);
    // RMSD position table without the first atom (N of the first residue): 3·k - 1 points of
    // each window and reference, all centred. The references' first atoms are never moved.
    void positioning_chain_by_clasters_set_PPII(double** references, int k, int m,
                                                std::vector<std::vector<double>>& table);

    // Writes pdb_chain_ID_ + ".binprot": per residue the name twice, the residue number and
    // the flags C and G (a log line and nothing else when the file cannot be created).
    void print_protocol();
    // Writes the N, CA and C atoms of residues first .. first + count - 1 as PDB ATOM lines.
    // A run outside the chain or over a non-admissible residue is refused with a message and
    // no file. May end the process with status 1 when the file cannot be created.
    void save_pdb_fragment(int first, int count, const std::string& file_name);
    // The same from count residues of coord (9 doubles each) named by names[k] and
    // numbers[k]; the vectors hold at least count entries. May end the process with status 1.
    void save_pdb_fragment(const double* coord, int count, const std::string& file_name,
                           std::vector<std::string>& names, std::vector<std::string>& numbers);
    // The same with chain_letter in column 22.
    void save_pdb_fragment(const double* coord, int count, const std::string& file_name,
                           std::vector<std::string>& names, std::vector<std::string>& numbers,
                           char chain_letter);

  private:
    // Takes the image as the whole file read, arrays built anew; one that is no binary chain
    // file gives 0 residues and sets image_problem_.
    void set_file_image(std::vector<unsigned char> image);

    // Every section read is found inside file_image_, whose size agrees with the count.
    std::string pdb_chain_ID_;
    int number_of_residues_ = 0;
    std::unique_ptr<int[]> serial_index_;
    std::unique_ptr<bool[]> is_there_coord_;
    std::unique_ptr<bool[]> is_geometry_admissible_;
    std::unique_ptr<double[]> coord_set_;
    std::vector<unsigned char> file_image_;
    // Residue name reported by a chain made without a file ("GLY" when built from torsions).
    std::string residue_name_without_file_;
    std::string image_problem_;
};

// Why image is no binary chain file: shorter than its head, or a stored residue count other
// than the one its size gives (9 + 86·n bytes, up to 85 more ignored); empty when it is one.
std::string binary_chain_image_problem(const std::string& image);
