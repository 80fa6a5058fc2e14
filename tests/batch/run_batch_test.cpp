// SPDX-License-Identifier: MIT
// mirvox-batch end to end: results equal MIRVOX's short reports, output independent of the
// thread count, bad files failing alone, selections, mmCIF conversions and usage errors.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <set>

#include "batch_test_support.h"

namespace {

using namespace batch_test;

// Directory of the shared structure files; every test that depends on it skips itself when
// shared_structure_files finds nothing there.
const fs::path shared_pdb = fs::path(SHARED_DIR) / "pdb";

// Returns the shared structure files in sorted order, or an empty list, not an error, when the
// directory is absent.
std::vector<fs::path> shared_structure_files() {
    std::vector<fs::path> files;
    if (fs::is_directory(shared_pdb)) {
        for (const auto& entry : fs::directory_iterator(shared_pdb)) {
            // Markdown files are notes and are left out; every other entry is passed on, whatever
            // its extension.
            if (entry.path().extension() != ".md") {
                files.push_back(entry.path());
            }
        }
    }
    // directory_iterator gives no fixed order; sorting makes the loops, traces and comparisons the
    // same on every run.
    std::sort(files.begin(), files.end());
    return files;
}

// The three outputs of a run with prefix "out" in directory.
struct Outputs {
    std::string fasta;
    std::string table;
    std::string summary;
    // Compares all three texts byte for byte, so any difference in content or record order between
    // two runs fails it.
    bool operator==(const Outputs& o) const {
        return fasta == o.fasta && table == o.table && summary == o.summary;
    }
};

// Reads the three files written by a run with "-o out" in directory: FASTA records, residue table
// and per-file summary.
Outputs outputs_in(const fs::path& directory) {
    return {read_file(directory / "out.fasta"), read_file(directory / "out.tsv"),
            read_file(directory / "out.summary.tsv")};
}

// FASTA header without the file's directory and extensions: "name|model=..|chain=..|method=..".
std::map<std::string, std::string> records_by_stem(const std::string& fasta) {
    // Keyed by the normalised header; a later record with the same key replaces an earlier one.
    std::map<std::string, std::string> records;
    for (const auto& record : read_fasta(fasta)) {
        const std::string& header = record.first;
        const std::size_t bar = header.find('|');
        // Example: "/x/pdb/1ubi.pdb|model=1|chain=A|method=RMSD" keeps "1ubi.pdb" before the bar,
        // then cutting at the first dot gives "1ubi". The key becomes
        // "1ubi|model=1|chain=A|method=RMSD", the same key that "cif/1ubi.cif.gz" would give.
        std::string stem = fs::path(header.substr(0, bar)).filename().string();
        stem = stem.substr(0, stem.find('.'));
        records[stem + header.substr(bar)] = record.second;
    }
    return records;
}

// Chain characters of the coordinate records of a PDB file.
std::set<char> chain_columns(const fs::path& path) {
    // A set holds each chain character once, in ascending order.
    std::set<char> chains;
    for (const std::string& line : lines_of(read_file(path))) {
        // rfind(prefix, 0) only matches at position 0, so this tests whether the line starts with
        // the record name.
        if (line.rfind("ATOM  ", 0) == 0 || line.rfind("HETATM", 0) == 0) {
            // Index 21 is column 22, the chain identifier; a line too short to reach it counts as
            // the blank chain.
            chains.insert(line.size() > 21 ? line[21] : ' ');
        }
    }
    return chains;
}

// The run in dir (inputs in/) wrote the FASTA records and table rows that the run in alone
// (the same inputs as ../in/) wrote; returns the latter's FASTA text.
std::string expect_same_records(const fs::path& dir, const fs::path& alone) {
    // The solo run names its inputs "../in/x" because it ran from a sibling directory. Replacing
    // that prefix gives "in/x", as the mixed run in dir names them, so whole texts can be
    // compared.
    std::string fasta = read_file(alone / "out.fasta");
    std::string table = read_file(alone / "out.tsv");
    for (std::string* text : {&fasta, &table}) {
        // Replaces every occurrence, searching from the start each time; 6 is the length of
        // "../in/". Example: "../in/sub/z_good.pdb.gz|..." becomes "in/sub/z_good.pdb.gz|...".
        for (std::size_t at; (at = text->find("../in/")) != std::string::npos;) {
            text->replace(at, 6, "in/");
        }
    }
    EXPECT_EQ(read_file(dir / "out.fasta"), fasta);
    EXPECT_EQ(read_file(dir / "out.tsv"), table);
    // Returns the adjusted FASTA text so a caller can count its records.
    return fasta;
}

// Runs the batch once on the whole shared directory with two threads. It then runs MIRVOX with -s
// on every chain character of every file, each in its own directory, and requires the batch's RMSD
// and RMSDA strings to equal the two lines of MIRVOX's short report.
TEST(RunBatch, EveryChainEqualsTheShortReportOfMirvox) {
    const auto files = shared_structure_files();
    if (files.empty()) {
        GTEST_SKIP() << "shared PDB files not present";
    }
    const fs::path dir = scratch_directory();
    const Run_result run = run_batch({"-q", "-j", "2", "-o", "out", shared_pdb.string()}, dir);
    // Status 1, not 0, because at least one file in the set gives no chain; run.err is printed if
    // the status differs.
    ASSERT_EQ(run.status, 1) << run.err;  // the CA-only files give no chain
    // records_by_stem drops the shared directory and the extensions from each header, so the keys
    // can be rebuilt below from file.stem alone.
    const auto records = records_by_stem(read_file(dir / "out.fasta"));

    int compared = 0;
    for (const fs::path& file : files) {
        for (const char chain : chain_columns(file)) {
            const std::string chain_argument(1, chain);
            // A blank chain is passed to MIRVOX as a space but appears in batch headers, and in
            // the work directory name, as "_".
            const std::string name = chain == ' ' ? "_" : chain_argument;
            SCOPED_TRACE(file.filename().string() + " chain '" + chain_argument + "'");
            // One work directory per file and chain, because MIRVOX writes its reports beside its
            // input and later chains would otherwise find earlier reports.
            const fs::path work = dir / ("mirvox_" + file.filename().string() + "_" + name);
            fs::create_directories(work);
            fs::copy_file(file, work / file.filename());
            const Run_result mirvox =
                run_program(MIRVOX_EXE, {file.filename().string(), chain_argument, "-s"}, work);
            std::string short_report;
            // The report's name is not fixed, so any file containing ".RMSD_short.txt" is taken;
            // if several match, the last one iterated is kept.
            for (const auto& entry : fs::directory_iterator(work)) {
                if (entry.path().string().find(".RMSD_short.txt") != std::string::npos) {
                    short_report = read_file(entry.path());
                }
            }
            const auto lines = lines_of(short_report);
            const std::string key = file.stem().string() + "|model=1|chain=" + name + "|method=";
            // Each report line carries ten characters before the assignment, so a first line of
            // exactly ten characters holds no residue. Such chains, failed MIRVOX runs and reports
            // without exactly three lines are skipped and not counted.
            if (mirvox.status != 0 || lines.size() != 3 || lines[0].size() == 10) {
                continue;  // MIRVOX cannot run the chain, or finds no residue in it
            }
            // Strips the ten leading characters, leaving one letter per residue.
            std::string rmsd = lines[1].substr(10);
            std::string rmsda = lines[2].substr(10);
            // The batch writes 'Z' where MIRVOX writes '*', so the stars are translated before the
            // strings are compared.
            std::replace(rmsd.begin(), rmsd.end(), '*', 'Z');
            std::replace(rmsda.begin(), rmsda.end(), '*', 'Z');
            // Checked first so that a missing key fails this chain with a message instead of .at
            // throwing.
            ASSERT_EQ(records.count(key + "RMSD"), 1u);
            EXPECT_EQ(records.at(key + "RMSD"), rmsd);
            EXPECT_EQ(records.at(key + "RMSDA"), rmsda);
            ++compared;
        }
    }
    // At least 20 chains must actually be compared, so that skipping nearly every chain cannot
    // pass.
    EXPECT_GE(compared, 20);
}

// A chain whose residues get no block at all (three residues: no window of five) is skipped
// with the reason, not reported as assigned; the file has no chain.
TEST(RunBatch, ChainWithoutAnyBlockIsSkipped) {
    const fs::path dir = scratch_directory();
    fs::copy_file(fs::path(TEST_DATA_DIR) / "short_chain.pdb", dir / "short_chain.pdb");
    // The input is named relative to dir, so the summary row names it without a directory.
    const Run_result run = run_batch({"-q", "-o", "out", "short_chain.pdb"}, dir);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(read_file(dir / "out.summary.tsv"),
              "file\tformat\tstatus\tchains_assigned\tchains_skipped\tmessage\n"
              "short_chain.pdb\tpdb\tno_chain\t0\t1\tmodel 1 chain A: no residue has a block: 3 "
              "of 3 residues have N, CA and C\n");
    // A skipped chain writes no record at all, leaving the FASTA file empty.
    EXPECT_EQ(read_file(dir / "out.fasta"), "");
}

// Copies every shared file into in/, plain and gzipped under in/gz/. It runs the batch on ../in
// with 1, 2 and 5 threads, each run in its own directory, and requires identical outputs, then
// checks each compressed file against its plain twin.
TEST(RunBatch, OutputDoesNotDependOnTheNumberOfThreads) {
    const auto files = shared_structure_files();
    if (files.empty()) {
        GTEST_SKIP() << "shared PDB files not present";
    }
    const fs::path dir = scratch_directory();
    fs::create_directories(dir / "in" / "gz");
    for (const fs::path& file : files) {
        fs::copy_file(file, dir / "in" / file.filename());
        // Each compressed copy keeps the full file name plus ".gz", e.g. "1ubi.pdb.gz", which the
        // header normalisation below relies on.
        write_file(dir / "in" / "gz" / (file.filename().string() + ".gz"), gzip(read_file(file)));
    }
    std::vector<Outputs> outputs;
    for (const char* threads : {"1", "2", "5"}) {
        const fs::path run_dir = dir / (std::string("j") + threads);
        fs::create_directories(run_dir);
        const Run_result run = run_batch({"-q", "-j", threads, "-o", "out", "../in"}, run_dir);
        // Status 1 for the same reason as in the first test: some shared files give no chain.
        EXPECT_EQ(run.status, 1);
        outputs.push_back(outputs_in(run_dir));
    }
    EXPECT_TRUE(outputs[0] == outputs[1]);
    EXPECT_TRUE(outputs[0] == outputs[2]);
    // a compressed file gives what its plain text gives
    const auto records = read_fasta(outputs[0].fasta);
    std::map<std::string, std::string> plain;
    std::map<std::string, std::string> compressed;
    for (const auto& record : records) {
        // Headers begin with the path as given: "../in/gz/" (9 characters) for compressed files
        // and "../in/" (6) for plain ones.
        const bool is_gz = record.first.rfind("../in/gz/", 0) == 0;
        std::string header = record.first.substr(is_gz ? 9 : 6);
        if (is_gz) {
            // Erases the three characters ".gz" before the first bar. Example:
            // "gz/1ubi.pdb.gz|model=1|..." becomes "1ubi.pdb.gz|..." and then "1ubi.pdb|...", the
            // plain file's key.
            header.erase(header.find(".gz|"), 3);
        }
        (is_gz ? compressed : plain)[header] = record.second;
    }
    EXPECT_EQ(plain, compressed);
    // At least 40 records, two per chain, so that the equality above cannot hold on nearly empty
    // maps.
    EXPECT_GE(plain.size(), 40u);
}

// Puts one file for each kind of failure beside two good ones. Each bad file must get its own
// failed row and message, while the good files give exactly the records of a run on them alone.
TEST(RunBatch, BadFilesFailAloneAndTheOthersAreComplete) {
    const auto files = shared_structure_files();
    if (files.empty()) {
        GTEST_SKIP() << "shared PDB files not present";
    }
    const fs::path dir = scratch_directory();
    const fs::path in = dir / "in";
    fs::create_directories(in / "sub");
    const std::string ubiquitin = read_file(shared_pdb / "1ubi.pdb");
    const std::string capsid = gzip(read_file(shared_pdb / "1a8o.pdb"));
    write_file(in / "a_good.pdb", ubiquitin);
    // Half of the gzip bytes: a stream cut off inside its member.
    write_file(in / "b_truncated.pdb.gz", capsid.substr(0, capsid.size() / 2));
    write_file(in / "c_letter.pdb", "Dear colleague,\nplease find the structure attached.\n");
    write_file(in / "d_empty.pdb", "");
    write_file(in / "e_no_atoms.cif", "data_X\n_entry.id X\n");
    // One line of 100 MiB with no newline and no record name.
    write_file(in / "f_one_line.pdb", std::string(100 * 1024 * 1024, 'x'));
    // The link's target does not exist, so opening it fails with ENOENT.
    fs::create_symlink(in / "nowhere", in / "g_dangling.pdb");
    ASSERT_EQ(mkfifo((in / "h_fifo.pdb").c_str(), 0644), 0);  // reading it would wait forever
    // Ten entries are written under in/, but the run reports nine files: notes.txt gets no summary
    // row, while sub/z_good.pdb.gz is found through the subdirectory.
    write_file(in / "notes.txt", "not a structure name: not read");
    write_file(in / "sub" / "z_good.pdb.gz", capsid);

    // Given the directory "in", rows name files by their path from dir and appear sorted by that
    // path.
    const Run_result run = run_batch({"-q", "-o", "out", "in"}, dir);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "9 files: 2 ok, 0 without chain, 7 failed; 2 chains assigned, 0 skipped\n");
    const std::vector<std::string> expected_summary = {
        "file\tformat\tstatus\tchains_assigned\tchains_skipped\tmessage",
        "in/a_good.pdb\tpdb\tok\t1\t0\t",
        "in/b_truncated.pdb.gz\t-\tfailed\t0\t0\tcannot read: truncated gzip data",
        "in/c_letter.pdb\tpdb\tfailed\t0\t0\tno ATOM or HETATM records: not a PDB or mmCIF "
        "structure",
        "in/d_empty.pdb\t-\tfailed\t0\t0\tempty file",
        "in/e_no_atoms.cif\tmmcif\tfailed\t0\t0\tmmCIF file without atoms (no _atom_site "
        "records)",
        "in/f_one_line.pdb\tpdb\tfailed\t0\t0\tno ATOM or HETATM records: not a PDB or mmCIF "
        "structure",
        "in/g_dangling.pdb\t-\tfailed\t0\t0\tcannot open: No such file or directory",
        "in/h_fifo.pdb\t-\tfailed\t0\t0\tnot a regular file",
        "in/sub/z_good.pdb.gz\tpdb.gz\tok\t1\t0\t",
    };
    EXPECT_EQ(lines_of(read_file(dir / "out.summary.tsv")), expected_summary);

    // The good files' results are those of a run on them alone.
    const fs::path alone = dir / "alone";
    fs::create_directories(alone);
    // Run from alone/ on the two good files only; status 0 because both give a chain.
    const Run_result good =
        run_batch({"-q", "-o", "out", "../in/a_good.pdb", "../in/sub/z_good.pdb.gz"}, alone);
    EXPECT_EQ(good.status, 0);
    expect_same_records(dir, alone);
}

TEST(RunBatch, HostileMmcifAndGzipFilesFailAlone) {
    const fs::path dir = scratch_directory();
    const fs::path in = dir / "in";
    fs::create_directories(in);
    const fs::path data(TEST_DATA_DIR);
    const std::string chain = read_file(data / "noseqres.pdb");
    // The row editor handed to mmcif_of sets column to value in any _atom_site row whose
    // auth_seq_id equals residue; other rows are left as they are.
    const auto with_value = [&chain](Atom_site_column column, const char* residue,
                                     const char* value) {
        return mmcif_of(chain, [=](std::vector<std::string>& row) {
            if (row[site_auth_seq_id] == residue) {
                row[column] = value;
            }
        });
    };
    const std::string cif = mmcif_of(chain);
    const std::string icode = read_file(data / "icode.pdb");
    // Cuts icode.pdb after the first newline past its middle, so each gzip member holds whole
    // lines; the two members concatenated form one multi-member stream.
    const std::size_t split = icode.find('\n', icode.size() / 2) + 1;
    const std::string first_member = gzip(icode.substr(0, split));
    std::string second_member = gzip(icode.substr(split));
    const std::string whole = gzip(icode);
    // good files
    write_file(in / "a_good.pdb", read_file(data / "two_chains_ter.pdb"));
    write_file(in / "b_good.cif", cif);
    write_file(in / "c_two_members.pdb.gz", first_member + second_member);
    write_file(in / "d_software.cif",
               cif + "_software.name x\n_software.pdbx_ordinal 99999999999\n");
    // An operator range up to 2147483647, the largest 32-bit signed value, which the summary also
    // expects to read ok.
    write_file(in / "e_assembly.cif",
               cif +
                   "_pdbx_struct_assembly.id 1\n"
                   "_pdbx_struct_assembly.details author_defined_assembly\n"
                   "_pdbx_struct_assembly.method_details ?\n"
                   "_pdbx_struct_assembly.oligomeric_details ?\n"
                   "_pdbx_struct_assembly.oligomeric_count ?\n"
                   "_pdbx_struct_assembly_gen.assembly_id 1\n"
                   "_pdbx_struct_assembly_gen.oper_expression (1-2147483647)\n"
                   "_pdbx_struct_assembly_gen.asym_id_list A\n");
    // bad files
    write_file(in / "f_auth_seq_id.cif", with_value(site_auth_seq_id, "3", "99999999999"));
    // 2147483648 is one past the largest 32-bit signed value.
    write_file(in / "g_label_seq_id.cif", with_value(site_label_seq_id, "3", "2147483648"));
    write_file(in / "h_atom_id.cif", with_value(site_id, "3", "99999999999"));
    write_file(in / "i_poly_seq_num.cif",
               cif +
                   "loop_\n_entity_poly_seq.entity_id\n_entity_poly_seq.num\n"
                   "_entity_poly_seq.mon_id\n1 1 MET\n1 2147483648 GLN\n");
    // 4294967306 is 2^32 + 10; wrapped to 32 bits it would read as 10, the number it replaces, so
    // it must be rejected rather than read as residue 10.
    write_file(in / "j_wrapping.cif", with_value(site_auth_seq_id, "10", "4294967306"));
    second_member[0] = '\0';  // its magic byte 1f lost
    // A valid first member followed by bytes that do not start a gzip member; the summary expects
    // this to be reported as trailing data.
    write_file(in / "k_damaged_member.pdb.gz", first_member + second_member);
    write_file(in / "l_truncated.pdb.gz", whole.substr(0, whole.size() / 2));

    const Run_result run = run_batch({"-q", "-o", "out", "in"}, dir);
    EXPECT_EQ(run.status, 1) << run.err;
    // Common tail of the five integer-range rows; each row adds the item's name and the rejected
    // value.
    const std::string range = "\tmmcif\tfailed\t0\t0\tmmCIF not read: integer out of range in ";
    const std::vector<std::string> expected_summary = {
        "file\tformat\tstatus\tchains_assigned\tchains_skipped\tmessage",
        "in/a_good.pdb\tpdb\tok\t2\t0\t",
        "in/b_good.cif\tmmcif\tok\t1\t0\t",
        "in/c_two_members.pdb.gz\tpdb.gz\tok\t1\t0\t",
        "in/d_software.cif\tmmcif\tok\t1\t0\t",
        "in/e_assembly.cif\tmmcif\tok\t1\t0\t",
        "in/f_auth_seq_id.cif" + range + "_atom_site.auth_seq_id: 99999999999",
        "in/g_label_seq_id.cif" + range + "_atom_site.label_seq_id: 2147483648",
        "in/h_atom_id.cif" + range + "_atom_site.id: 99999999999",
        "in/i_poly_seq_num.cif" + range + "_entity_poly_seq.num: 2147483648",
        "in/j_wrapping.cif" + range + "_atom_site.auth_seq_id: 4294967306",
        "in/k_damaged_member.pdb.gz\t-\tfailed\t0\t0\tcannot read: trailing data after gzip "
        "member",
        "in/l_truncated.pdb.gz\t-\tfailed\t0\t0\tcannot read: truncated gzip data",
    };
    EXPECT_EQ(lines_of(read_file(dir / "out.summary.tsv")), expected_summary);

    // The good files' records are those of a run on them alone.
    const fs::path alone = dir / "alone";
    fs::create_directories(alone);
    const Run_result good =
        run_batch({"-q", "-o", "out", "../in/a_good.pdb", "../in/b_good.cif",
                   "../in/c_two_members.pdb.gz", "../in/d_software.cif", "../in/e_assembly.cif"},
                  alone);
    EXPECT_EQ(good.status, 0);
    const std::string fasta = expect_same_records(dir, alone);
    // The five good files hold 2 + 1 + 1 + 1 + 1 = 6 chains, each giving an RMSD and an RMSDA
    // record.
    EXPECT_EQ(read_fasta(fasta).size(), 2u * 6u);
}

// With SEQRES present, the table has one row per SEQRES residue, whether or not it has
// coordinates, and each row's block letters match the FASTA strings.
TEST(RunBatch, ResidueTableRowsFollowTheChain) {
    const auto files = shared_structure_files();
    if (files.empty()) {
        GTEST_SKIP() << "shared PDB files not present";
    }
    const fs::path dir = scratch_directory();
    const Run_result run = run_batch({"-q", "-o", "out", (shared_pdb / "2lfu.pdb").string()}, dir);
    ASSERT_EQ(run.status, 0);
    const auto rows = lines_of(read_file(dir / "out.tsv"));
    ASSERT_EQ(rows.size(), 1u + 193u);  // header, one row per SEQRES residue
    EXPECT_EQ(rows[0],
              "file\tmodel\tchain\tseq_index\tresidue\taa\trmsd_pb\trmsd\trmsda_pb\trmsda\t"
              "no_coord\tnot_admissible");
    const auto first = fields_of(rows[1]);
    EXPECT_EQ(std::vector<std::string>(first.begin() + 1, first.end()),
              (std::vector<std::string>{"1", "A", "1", "", "M", "Z", "", "Z", "", "1", "1"}));
    const auto fasta = read_fasta(read_file(dir / "out.fasta"));
    // One RMSD and one RMSDA string for the single chain of model 1, each with one letter per
    // SEQRES residue.
    ASSERT_EQ(fasta.size(), 2u);
    int measured = 0;
    for (std::size_t i = 1; i < rows.size(); ++i) {
        const auto fields = fields_of(rows[i]);
        ASSERT_EQ(fields.size(), 12u);
        EXPECT_EQ(fields[3], std::to_string(i));
        // Row i corresponds to position i - 1 of both FASTA strings.
        EXPECT_EQ(fields[6][0], fasta[0].second[i - 1]);
        EXPECT_EQ(fields[8][0], fasta[1].second[i - 1]);
        // A distance is written exactly when an RMSD block is assigned.
        EXPECT_EQ(fields[6] == "Z", fields[7].empty());
        if (!fields[7].empty()) {
            ++measured;
            // Any measured residue must have coordinates and be admissible.
            EXPECT_EQ(fields[10], "0");
            EXPECT_EQ(fields[11], "0");
        }
    }
    // More than 100 of the 193 residues must be measured.
    EXPECT_GT(measured, 100);
}

TEST(RunBatch, WindowsAcrossAChainBreakAreNotMeasured) {
    const auto files = shared_structure_files();
    if (files.empty()) {
        GTEST_SKIP() << "shared PDB files not present";
    }
    // Ubiquitin without SEQRES, once whole and once without residues 30-35: the observed
    // sequence then joins residue 29 to residue 36, with no C-N link between them.
    const fs::path dir = scratch_directory();
    std::string whole;
    std::string gapped;
    for (const std::string& line : lines_of(read_file(shared_pdb / "1ubi.pdb"))) {
        // SEQRES is dropped from both files, so each chain's sequence comes from its coordinates
        // alone.
        if (line.rfind("SEQRES", 0) == 0) {
            continue;
        }
        whole += line + '\n';
        const bool is_record = line.rfind("ATOM  ", 0) == 0 || line.rfind("HETATM", 0) == 0;
        // Columns 23-26 hold the residue number; other lines get 0, which keeps them in the gapped
        // file.
        const int number = is_record ? std::stoi(line.substr(22, 4)) : 0;
        // Removes residues 30 to 35, six residues, so the gapped chain has 76 - 6 = 70.
        if (number < 30 || number > 35) {
            gapped += line + '\n';
        }
    }
    write_file(dir / "whole.pdb", whole);
    write_file(dir / "gapped.pdb", gapped);
    const Run_result run = run_batch({"-q", "-o", "out", "whole.pdb", "gapped.pdb"}, dir);
    ASSERT_EQ(run.status, 0) << run.err;
    const auto records = read_fasta(read_file(dir / "out.fasta"));
    // Two files with two records each: records[0] is the whole chain's RMSD string, records[2] the
    // gapped chain's.
    ASSERT_EQ(records.size(), 4u);
    const std::string& full = records[0].second;
    const std::string& cut = records[2].second;
    ASSERT_EQ(full.size(), 76u);
    ASSERT_EQ(cut.size(), 70u);
    // residue 29 is index 28, residue 36 index 29: windows centred on 27..30 hold both
    EXPECT_EQ(cut.substr(27, 4), "ZZZZ");
    EXPECT_EQ(cut.substr(0, 27), full.substr(0, 27));
    // Windows that do not reach the junction are unchanged: cut index 31 is residue 38, which is
    // index 37 in the whole chain.
    EXPECT_EQ(cut.substr(31), full.substr(37));
    // The same positions are measured in the whole chain, so the Z's come from the break alone.
    EXPECT_NE(full.substr(27, 4), "ZZZZ");
    const auto rows = lines_of(read_file(dir / "out.tsv"));
    // Table rows: the header, then 76 rows for whole.pdb, then the gapped chain, whose index 28 is
    // residue 29; field 7 is its RMSD distance.
    const auto junction = fields_of(rows[1 + 76 + 28]);
    EXPECT_EQ(junction[4], "29");
    EXPECT_EQ(junction[7], "");  // no distance either
}

TEST(RunBatch, ChainsAndModelsAreSelected) {
    const auto files = shared_structure_files();
    if (files.empty()) {
        GTEST_SKIP() << "shared PDB files not present";
    }
    const fs::path dir = scratch_directory();
    const std::string nmr = (shared_pdb / "2lfu.pdb").string();
    const std::string dimer = (shared_pdb / "1ay7.pdb").string();
    // Each case gives extra arguments, the expected exit status and the header tails after the
    // file name. With -c, chains absent from the file are ignored as long as one named chain is
    // found; when none is found, the run exits 1 with no record.
    const struct {
        std::vector<std::string> args;
        int status;
        std::vector<std::string> headers;
    } cases[] = {
        {{"--all-models", nmr},
         0,
         {"model=1|chain=A|method=RMSD", "model=1|chain=A|method=RMSDA",
          "model=2|chain=A|method=RMSD", "model=2|chain=A|method=RMSDA",
          "model=3|chain=A|method=RMSD", "model=3|chain=A|method=RMSDA"}},
        {{nmr}, 0, {"model=1|chain=A|method=RMSD", "model=1|chain=A|method=RMSDA"}},
        {{"--chain", "B", dimer},
         0,
         {"model=1|chain=B|method=RMSD", "model=1|chain=B|method=RMSDA"}},
        {{"-c", "Q,B", dimer}, 0, {"model=1|chain=B|method=RMSD", "model=1|chain=B|method=RMSDA"}},
        {{"-c", "Q", dimer}, 1, {}},
    };
    // Every case runs in the same dir and overwrites the out.* files, so each is read right after
    // its own run.
    for (const auto& c : cases) {
        std::vector<std::string> args = {"-q", "-o", "out"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(testing::PrintToString(args));
        const Run_result run = run_batch(args, dir);
        EXPECT_EQ(run.status, c.status);
        std::vector<std::string> headers;
        for (const auto& record : read_fasta(read_file(dir / "out.fasta"))) {
            // Drops the file's path, which is everything up to the first bar.
            headers.push_back(record.first.substr(record.first.find('|') + 1));
        }
        EXPECT_EQ(headers, c.headers);
    }
    // The summary left on disk is the last case's, the run with "-c Q".
    const auto summary = lines_of(read_file(dir / "out.summary.tsv"));
    ASSERT_EQ(summary.size(), 2u);
    EXPECT_EQ(fields_of(summary[1])[2], "no_chain");
    EXPECT_EQ(fields_of(summary[1])[5], "chain not in file: Q");
}

// Converts ten shared PDB files to mmCIF and back to PDB with gemmi, then gzips each mmCIF. Runs
// on the three folders with --all-models must give the same strings under the same stem, model,
// chain and method.
TEST(RunBatch, MmcifConversionGivesTheSameStrings) {
    const auto files = shared_structure_files();
    // An empty GEMMI_PROGRAM means no gemmi program was configured.
    if (files.empty() || std::string(GEMMI_PROGRAM).empty()) {
        GTEST_SKIP() << "shared PDB files or the gemmi program not present";
    }
    const fs::path dir = scratch_directory();
    fs::create_directories(dir / "pdb");
    fs::create_directories(dir / "cif");
    fs::create_directories(dir / "back");
    // MSE, altlocs, insertion codes, interleaved altlocs and a cap, long chains with gaps,
    // non-standard residues, seven chains, no SEQRES with a blank chain, DNA and models
    for (const char* name :
         {"1a8o", "1ay7", "1orc", "3al1", "4jsv", "2n0n_m1", "1tii", "il2", "1lcd", "1ubi"}) {
        const std::string pdb = (shared_pdb / (std::string(name) + ".pdb")).string();
        fs::copy_file(pdb, dir / "pdb" / (std::string(name) + ".pdb"));
        const std::string cif = (dir / "cif" / (std::string(name) + ".cif")).string();
        ASSERT_EQ(run_program(GEMMI_PROGRAM, {"convert", pdb, cif}, dir).status, 0) << name;
        const std::string back = (dir / "back" / (std::string(name) + ".pdb")).string();
        ASSERT_EQ(run_program(GEMMI_PROGRAM, {"convert", cif, back}, dir).status, 0) << name;
        write_file(cif + ".gz", gzip(read_file(cif)));
        // Only the gzipped mmCIF stays, so the cif run reads compressed mmCIF alone.
        fs::remove(cif);
    }
    std::map<std::string, std::map<std::string, std::string>> results;
    for (const char* folder : {"pdb", "cif", "back"}) {
        // The folder name serves as both output prefix and input directory, so outputs such as
        // pdb.fasta land in dir, outside the folders being read.
        const Run_result run = run_batch({"-q", "--all-models", "-o", folder, folder}, dir);
        EXPECT_EQ(run.status, 0) << folder << run.err;
        results[folder] = records_by_stem(read_file(dir / (std::string(folder) + ".fasta")));
    }
    // At least 19 chain-model pairs in the PDB run, each giving two records.
    EXPECT_GE(results["pdb"].size(), 2u * 19u);
    EXPECT_EQ(results["cif"], results["pdb"]);
    EXPECT_EQ(results["back"], results["pdb"]);
}

TEST(RunBatch, ListsNameTheInputs) {
    const auto files = shared_structure_files();
    if (files.empty()) {
        GTEST_SKIP() << "shared PDB files not present";
    }
    const fs::path dir = scratch_directory();
    // A blank line between the two paths; the summary must still have just its header and two
    // rows.
    const std::string list =
        (shared_pdb / "1ubi.pdb").string() + "\n\n" + (shared_pdb / "1a8o.pdb").string() + "\n";
    write_file(dir / "list.txt", list);
    const Run_result from_file = run_batch({"-q", "-o", "out", "--list", "list.txt"}, dir);
    EXPECT_EQ(from_file.status, 0);
    const std::string summary = read_file(dir / "out.summary.tsv");
    const Run_result from_stdin =
        run_batch({"-q", "-o", "out", "-l", "-"}, dir, (dir / "list.txt").string());
    EXPECT_EQ(from_stdin.status, 0);
    // Reading the list from standard input must give the same summary, byte for byte, as reading
    // it from the file.
    EXPECT_EQ(read_file(dir / "out.summary.tsv"), summary);
    EXPECT_EQ(lines_of(summary).size(), 3u);
    EXPECT_NE(summary.find("1ubi.pdb\tpdb\tok"), std::string::npos);
}

// Each malformed command line must exit with 2 and write something to standard error; --help
// instead exits 0 and prints the options to standard output.
TEST(RunBatch, UsageErrorsExitWithTwo) {
    const fs::path dir = scratch_directory();
    const std::vector<std::vector<std::string>> cases = {
        {},                                      // nothing
        {"-o", "out"},                           // no input
        {"some.pdb"},                            // no output prefix
        {"-o", "out", "-j", "0", "some.pdb"},    // no thread
        {"-o", "out", "--no-such-option", "x"},  // unknown option
        {"-o", "out", "--list", "absent.txt"},   // unreadable list
        {"-o", "no/such/dir/out", "some.pdb"},   // outputs not creatable
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(testing::PrintToString(args));
        const Run_result run = run_batch(args, dir);
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err, "");
    }
    const Run_result help = run_batch({"--help"}, dir);
    EXPECT_EQ(help.status, 0);
    // Only one option name, --all-models, is checked in the help text.
    EXPECT_NE(help.out.find("--all-models"), std::string::npos);
}

}  // namespace
