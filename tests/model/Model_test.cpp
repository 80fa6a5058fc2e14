// SPDX-License-Identifier: MIT
// Residue templates, joining residues and reading residue sequences of PDB files.
#include "foundation/Model.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/model/model_test_support.h"

namespace {

using model_test::read_file;
using model_test::Template_scratch_test;
using model_test::write_file;

using ModelTest = Template_scratch_test;
using ModelDeathTest = Template_scratch_test;

// Each entry pairs the PDB atom name with the template's own name, for example "C/C-" for the
// placeholder before N.
std::vector<std::string> atom_names(const std::vector<Atom*>& atoms) {
    std::vector<std::string> names;
    for (const Atom* atom : atoms) {
        names.push_back(atom->get_pdb_atom_name() + "/" + atom->get_talmen_atom_name());
    }
    return names;
}

// The glycine template has six atoms. The placeholders C- and N+ stand for the neighbouring
// residues, and N, CA and C are the core atoms.
TEST_F(ModelTest, GlycineTemplateHasPlaceholdersAroundCoreBackbone) {
    Model model;
    std::vector<Atom*> atoms, core_atoms;
    model.new_aminoacid("Gly", atoms, core_atoms);
    EXPECT_EQ(atom_names(atoms),
              (std::vector<std::string>{"C/C-", "N/N", "CA/CA", "C/C", "O/O", "N/N+"}));
    EXPECT_EQ(atom_names(core_atoms), (std::vector<std::string>{"N/N", "CA/CA", "C/C"}));
    for (const Atom* atom : core_atoms) {
        double ray[3];
        // Ray 0 of each core atom is (-1, 0, 0), so exact equality is expected.
        atom->get_ray(0, ray);  // the parent lies along -x in every local frame
        EXPECT_EQ(ray[0], -1.0);
        EXPECT_EQ(ray[1], 0.0);
        EXPECT_EQ(ray[2], 0.0);
    }
    // C's neighbour 0 is its parent CA, and neighbour 1 is the N+ placeholder at index 5.
    EXPECT_EQ(atoms[3]->get_neighbors(1), atoms[5]);  // C: CA, then the next N, then O
    // new_aminoacid hands the atoms to the caller, who must free them.
    for (Atom* atom : atoms) {
        delete atom;
    }
    // Building a template prints nothing.
    EXPECT_EQ(stdout_text(), "");
}

// Joining a residue to an existing chain drops the first residue's N+ and the new residue's C-.
// Two residues therefore give 10 atoms instead of 12, and the second N takes the place of N+.
TEST_F(ModelTest, JoiningTwoGlycinesDropsTheInnerPlaceholders) {
    Model model;
    model.join_aminoacid("Gly", true);
    model.join_aminoacid("GLY", false);
    const std::vector<Atom*> atoms = model.get_atoms();
    EXPECT_EQ(atom_names(atoms), (std::vector<std::string>{"C/C-", "N/N", "CA/CA", "C/C", "O/O",
                                                           "N/N", "CA/CA", "C/C", "O/O", "N/N+"}));
    // The peptide bond is linked both ways: it is neighbour 1 of the first C, and neighbour 0, the
    // parent, of the second N.
    const Atom* c_first = atoms[3];
    const Atom* n_second = atoms[5];
    EXPECT_EQ(c_first->get_neighbors(1), n_second);
    EXPECT_EQ(n_second->get_neighbors(0), c_first);
    // residue numbers one above the first; serial numbers skip both placeholders (6 and 7)
    const std::vector<int> residues = {1, 1, 1, 1, 1, 2, 2, 2, 2, 2};
    const std::vector<int> serials = {1, 2, 3, 4, 5, 8, 9, 10, 11, 12};
    for (std::size_t i = 0; i < atoms.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(atoms[i]->get_residue_index(), residues[i]);
        EXPECT_EQ(atoms[i]->get_pdb_atom_number(), serials[i]);
    }
    // Each residue adds three core atoms. Only the N of the first residue is a root, because the
    // second hangs from the first C.
    EXPECT_EQ(model.get_core_atoms().size(), 6u);
    EXPECT_EQ(model.get_root_atoms(), (std::vector<Atom*>{atoms[1]}));

    // Passing true starts a new chain, so all six template atoms stay: 10 + 6 = 16 atoms and a
    // second root. The new chain's leading placeholder is atom 10 and carries residue 3.
    model.join_aminoacid("Gly", true);  // a new chain keeps both placeholders
    EXPECT_EQ(model.get_atoms().size(), 16u);
    EXPECT_EQ(model.get_root_atoms().size(), 2u);
    EXPECT_EQ(model.get_atoms()[10]->get_residue_index(), 3);
}

// Only ATOM and HETATM records name residues, so HET and HETNAM lines add nothing, while the
// HETATM water HOH does count. A record without a residue number names no residue.
TEST_F(ModelTest, LoadListsResidueNamesPerChain) {
    const std::string records =
        "HEADER    TEST\n"
        "HET    MSE  A   1       8\n"  // a header record, not an atom
        "HETNAM     MSE SELENOMETHIONINE\n"
        "ATOM      1  N   MET A   1      11.104  13.207   2.100  1.00  0.00           N\n"
        "ATOM      2  CA  MET A   1      12.104  13.207   2.100  1.00  0.00           C\n"
        "ATOM      3  N   LYS A   2      13.104  13.207   2.100  1.00  0.00           N\n"
        "TER       4      LYS A   2\n"
        "ATOM      5  N   ALA B   2      11.104  13.207   2.100  1.00  0.00           N\n"
        "ATOM      6  N   GLY B   3      11.104  13.207   2.100  1.00  0.00           N\n"
        "HETATM    7  O   HOH B   4      11.104  13.207   2.100  1.00  0.00           O\n"
        "ATOM      8  N   SER B    \n";  // no residue number: names no residue
    write_file("two.ent", records);
    Model model;
    model.load("two.ent");
    // chain B's first residue repeats the last number before TER and is lost
    EXPECT_EQ(model.get_chain_residue_names(),
              (std::vector<std::vector<std::string>>{{"MET", "LYS"}, {"GLY", "HOH"}}));
    EXPECT_EQ(stdout_text(), "");

    // Neither extension adds any residue. Only .xyz is complained about; .mol is passed over
    // silently.
    write_file("two.xyz", records);
    write_file("two.mol", records);
    Model other;
    other.load("two.xyz");
    other.load("two.mol");
    EXPECT_TRUE(other.get_chain_residue_names().empty());
    EXPECT_EQ(stdout_text(), "xyz?!! -  strange extension for molecular source \n");
}

// A missing file ends the process with status 255. The ^ and $ anchors require the message to be
// exactly that one line.
TEST_F(ModelDeathTest, LoadOfMissingFileStops) {
    Model model;
    EXPECT_EXIT(MODEL_TEST_TO_STDERR(model.load("absent.pdb")), testing::ExitedWithCode(255),
                "^can't open file absent.pdb\n$");
}

// Glycine template with one text replaced, for the faults of a template.
std::string glycine_with(const std::string& from, const std::string& to) {
    // The file is read again for each call, so every case starts from the untouched template.
    std::string text = read_file("20Aminoacids/Gly.own");
    const std::size_t at = text.find(from);
    // A search text missing from the template is reported with the text itself, so a changed
    // template file shows up as a failed expectation rather than a silent mismatch.
    EXPECT_NE(at, std::string::npos) << from;
    return text.replace(at, from.size(), to);
}

// Each case writes the faulty text as Bad.own and tries to join it. Every fault must end the
// process with status 255 and a message naming the template file followed by the reason. Reasons
// are regular expressions, so parentheses in assertion texts are escaped.
TEST_F(ModelDeathTest, FaultyTemplatesAreRefusedWithTheirReason) {
    const std::string glycine = read_file("20Aminoacids/Gly.own");
    const struct {
        const char* why;
        std::string text;
        const char* reason;
    } cases[] = {
        {"neighbour number beyond the atoms",
         glycine_with("GLY  4  0  0  0  1.231", "GLY  4  7  0  0  1.231"),
         "a neighbour number points outside its atom list"},
        {"negative neighbour number", glycine_with("GLY  2  0  0  0", "GLY  2  -3  0  0"),
         "a neighbour number points outside its atom list"},
        {"negative atom count", glycine_with("6\n", "-6\n"), "the atom count is not a number"},
        {"absurd atom count", glycine_with("6\n", "2000000000\n"), "the atom count is not"},
        {"no count line", "GLY\n" + glycine, "the atom count is not a number"},
        {"core count disagrees", glycine_with("MODELS 3", "MODELS 2"),
         "number_of_talmon_atoms == core_atoms.size\\(\\) failed"},
        {"negative core count", glycine_with("MODELS 3", "MODELS -3"),
         "number_of_talmon_atoms == core_atoms.size\\(\\) failed"},
        {"more atoms than records", glycine_with("6\n", "7\n"), "it ends early"},
        {"cut in the vector models", glycine.substr(0, glycine.find("4  C   0.42")),
         "it ends early"},
        {"cut in the dihedrals", glycine.substr(0, glycine.size() - 12), "it ends early"},
        {"word where a number belongs", glycine_with("1.453", "long"), "it ends early"},
        {"bond listed on one side",
         glycine_with("GLY  4  0  0  0  1.231", "GLY  3  0  0  0  1.231"), "do not form a tree"},
        // placeholders bonded to themselves: joining once released an atom still bonded
        {"atoms bonded to themselves",
         glycine_with("C-   1  GLY  2  0  0  0  1.325  0.0\n2  N  N   N    1  GLY  1  3",
                      "C-   1  GLY  1  0  0  0  1.325  0.0\n2  N  N   N    1  GLY  2  3"),
         "do not form a tree"},
        {"one bond listed twice", glycine_with("GLY  4  0  0  0  1.231", "GLY  4  0  4  0  1.231"),
         "do not form a tree"},
        {"ray of wrong length", glycine_with("0.3583679495453004", "0.9"), "not a unit vector"},
        {"second ray on the parent axis",
         glycine_with("0.5150380749100542  -0.8571673007021123", "1.0  0.0"),
         "lies on the axis to the parent"},
        // the layout's labels, each where the layout puts it
        {"count line with more than the count", glycine_with("6\n", "6 atoms\n"),
         "the atom count is not a number"},
        {"count with a tail", glycine_with("6\n", "6x\n"), "the atom count is not a number"},
        {"misspelled vector head", glycine_with("VECTOR MODELS", "VECTORS MODELS"),
         "not followed by VECTOR MODELS"},
        {"no dihedral head", glycine_with("DIHEDRAL ANGLES 3\n", ""),
         "not followed by DIHEDRAL ANGLES"},
        {"dihedral count disagrees", glycine_with("ANGLES 3", "ANGLES 2"),
         "the count after DIHEDRAL ANGLES differs"},
        {"repeated dihedral head",
         glycine_with("DIHEDRAL ANGLES 3\n",
                      "DIHEDRAL ANGLES 3\n"
                      "DIHEDRAL ANGLES 3\n"),
         "not labelled with the number and name of its core atom"},
        {"swapped vector-model lines",
         glycine_with("2  N   0.5150380749100542  0.8571673007021123  0.0\n"
                      "3  CA  0.3583679495453004  0.9335804264972017  0.0\n",
                      "3  CA  0.3583679495453004  0.9335804264972017  0.0\n"
                      "2  N   0.5150380749100542  0.8571673007021123  0.0\n"),
         "not labelled with the number and name of its core atom"},
        {"dihedral line of another atom", glycine_with("3  CA  3.14", "3  C   3.14"),
         "not labelled with the number and name of its core atom"},
        {"a line repeated at the end", glycine + "\nDIHEDRAL ANGLES 3\n",
         "text follows its last dihedral line"},
        {"number with a tail", glycine_with("1.453", "1.453x"), "it ends early"},
        {"decimal beyond a double", glycine_with("1.453", "1e999"), "it ends early"},
        {"integer beyond an int", glycine_with("6  N  N   N+", "99999999999  N  N   N+"),
         "it ends early"},
        // joining adds to the numbers of the atoms before
        {"atom number near the int limit", glycine_with("6  N  N   N+", "2147483647  N  N   N+"),
         "an atom or residue number is beyond 99999999"},
    };
    // All cases share the same file name, and each write replaces the previous text.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        write_file("20Aminoacids/Bad.own", c.text);
        Model model;
        // A fresh Model is used for each case, so no earlier case leaves atoms behind.
        EXPECT_EXIT(MODEL_TEST_TO_STDERR(model.join_aminoacid("Bad", true)),
                    testing::ExitedWithCode(255),
                    std::string("^Wrong residue template 20Aminoacids/Bad.own: .*") + c.reason);
    }
}

// Each atom's neighbour 0 is its parent, and here the parents chain A to C to B to A. No atom is
// free of a parent, so the core atoms form a cycle instead of a tree.
TEST_F(ModelDeathTest, CycleOfCoreAtomsIsRefused) {
    // A, B and C each list the next as a child and the one before as their parent.
    write_file("20Aminoacids/Ring.own",
               "3\n"
               "1 C A A 1 RNG 3 2 0 0 1.5 0\n"
               "2 C B B 1 RNG 1 3 0 0 1.5 0\n"
               "3 C C C 1 RNG 2 1 0 0 1.5 0\n"
               "VECTOR MODELS 3\n"
               "1 A 0 1 0\n2 B 0 1 0\n3 C 0 1 0\n"
               "DIHEDRAL ANGLES 3\n"
               "1 A 0 w w w w\n2 B 0 w w w w\n3 C 0 w w w w\n");
    // The ring is refused while the template is read, before any joining.
    Model model;
    EXPECT_EXIT(MODEL_TEST_TO_STDERR(model.join_aminoacid("Ring", true)),
                testing::ExitedWithCode(255), "do not form a tree");
}

// Joining to a chain needs a leading placeholder to drop. Here atom 1 is the core N itself, so
// only starting a new chain succeeds.
TEST_F(ModelDeathTest, TemplateWithoutPlaceholdersIsNotJoined) {
    // The trailing atom O is a placeholder, but the leading one is the core atom N itself.
    write_file("20Aminoacids/Open.own",
               "3\n"
               "1 N N N 1 OPN 2 3 0 0 1.3 0\n"
               "2 C C C 1 OPN 1 0 0 0 1.5 0\n"
               "3 O O O 1 OPN 1 0 0 0 1.2 0\n"
               "VECTOR MODELS 1\n"
               "1 N 0.5 -0.8660254037844386 0\n"
               "DIHEDRAL ANGLES 1\n"
               "1 N 0 w w w w\n");
    Model model;
    model.join_aminoacid("Open", true);  // a chain of its own is fine
    EXPECT_EXIT(MODEL_TEST_TO_STDERR(model.join_aminoacid("Open", false)),
                testing::ExitedWithCode(255), "cannot be joined to a chain");
}

// A missing template must stop the process right away instead of waiting for a key press on
// standard input.
TEST_F(ModelDeathTest, MissingTemplateStopsWithoutWaitingOnAPipe) {
    Model model;
    // Standard input is a pipe that stays open: a wait for a character would never end.
    EXPECT_EXIT(
        {
            int ends[2];
            if (pipe(ends) == 0) {
                // Only the read end replaces standard input. The write end stays open in this
                // process, so a read would never see end of file and the child would hang.
                dup2(ends[0], STDIN_FILENO);
            }
            MODEL_TEST_TO_STDERR(model.join_aminoacid("Xyz", true));
        },
        testing::ExitedWithCode(255), "^Can't find file 20Aminoacids/Xyz.own\n$");
    // A name leading out of the template directory names no template.
    write_file("Out.own", read_file("20Aminoacids/Gly.own"));
    EXPECT_EXIT(MODEL_TEST_TO_STDERR(model.join_aminoacid("../Out", true)),
                testing::ExitedWithCode(255),
                "Wrong aminoacid name.\nCan't find file 20Aminoacids/../Out.own\n$");
}

}  // namespace
