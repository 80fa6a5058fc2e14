// SPDX-License-Identifier: MIT
// MIRVOX [option] input-file chain-ID: Protein Block assignment of one PDB chain.
#include <cstdlib>
#include <iostream>
#include <string>

#include "tool/globals.h"
#include "tool/rmsd_assignment.h"
#include "tool/usage_print.h"

namespace {

constexpr char msg_version[] = "MIRVOX version 1.0 2021-01-25";
constexpr char msg_unrecognised[] = "unrecognised option: -";
constexpr char msg_no_file[] = "PDB file was not specified. ";   // one trailing blank
constexpr char msg_no_chain[] = "Chain ID was not specified. ";  // one trailing blank
constexpr char msg_see_usage[] = "SEE USAGE:";

[[noreturn]] void missing_argument(const char* message) {
    std::cout << message << std::endl;
    log_stream << message << std::endl;
    std::cout << msg_see_usage << std::endl << std::endl;
    usage_print();
    exit(255);
}

}  // namespace

int main(int argc, char** argv) {
    log_stream.open("log", std::ios::out | std::ios::trunc);

    std::string short_mode = "No";
    // Options are recognised by their second character alone, in the order given.
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] != '-') {
            continue;
        }
        switch (argv[i][1]) {
            case 's':
                short_mode = "Y";
                break;
            case 'v':
                std::cout << msg_version << std::endl;
                exit(255);
            case 'h':
                usage_print();
                exit(255);
            default:
                std::cout << msg_unrecognised << argv[i] << std::endl;
                exit(255);
        }
    }

    // Positional arguments are taken by position, options included.
    if (argc < 2 || argv[1][0] == '\0') {
        missing_argument(msg_no_file);
    }
    if (argc < 3) {
        missing_argument(msg_no_chain);
    }
    rmsd_assignment(argv[1], argv[2][0], short_mode);
    return 0;
}
