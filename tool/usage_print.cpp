// SPDX-License-Identifier: MIT
#include "tool/usage_print.h"

#include <iostream>

// Only prints; every caller in main then ends the process with status 255.
void usage_print() {
    std::cout << "MIRVOX [option] input-file chain-ID" << std::endl;
    std::cout << "\tinput-file\t standard PDB (Protein Data Bank) file" << std::endl;
    std::cout << "\tchain-ID\t choosern protein chain ID" << std::endl;
    // The three options listed are the ones main's switch on the second character accepts; any
    // other ends the run as unrecognised.
    std::cout << "\t-h\t\tDisplay this message" << std::endl;
    std::cout << "\t-v\t\tprint version" << std::endl;
    std::cout << "\t-s\t\tshort result only" << std::endl;
    std::cout << std::endl;
    // File first, chain second, as main reads them by position.
    std::cout << "USAGE EXAMPLE: MIRVOX pdb8acn.ent A" << std::endl;
    std::cout << "\tprocesses a protein chain 'A' from file pdb8acn.ent" << std::endl;
    std::cout << std::endl;
    std::cout << "ATTENSION: setting rarely changed parameters in a file \"sheduler\" "
              << std::endl;
    std::cout << std::endl;
}
