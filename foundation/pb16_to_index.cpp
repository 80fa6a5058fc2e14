// SPDX-License-Identifier: MIT
#include "foundation/pb16_to_index.h"

#include <cassert>
#include <cctype>
#include <climits>
#include <iostream>

namespace {

constexpr char msg_wrong_index[] = "error!! wrong index ";  // one trailing blank

}  // namespace

std::map<char, int> set_index_by_pb16() {
    // '*' has no entry: as every unknown character it gives -1 through the caller.
    std::map<char, int> index_by_letter;
    for (int index = 0; index < 16; ++index) {
        index_by_letter[static_cast<char>('A' + index)] = index;
    }
    // X is known as a letter but has no block: no index leads back to it.
    index_by_letter['X'] = 16;
    return index_by_letter;
}

std::map<int, char> set_pb16_by_index() {
    std::map<int, char> letter_by_index;
    letter_by_index[-1] = '*';
    for (int index = 0; index < 16; ++index) {
        letter_by_index[index] = static_cast<char>('A' + index);
    }
    return letter_by_index;
}

int pb16_to_index(char letter) {
    static const std::map<char, int> aa_index = set_index_by_pb16();
    const auto found = aa_index.find(letter);
    return found == aa_index.end() ? -1 : found->second;
}

char index_to_16pb(int index) {
    static const std::map<int, char> index_aa = set_pb16_by_index();
    assert(index >= -1 && index <= 15);
    return index_aa.at(index);
}

char get_letter_pb16(int index) {
    // Upper-casing a character code leaves -1..15 as they are; a rejected lower-case letter
    // code is reported as the code of its upper-case letter. std::toupper is defined for
    // unsigned char values only (and EOF, which it keeps): any other value stays as it is.
    const int checked = index >= 0 && index <= UCHAR_MAX ? std::toupper(index) : index;
    if (checked < -1 || checked > 15) {
        std::cout << msg_wrong_index << checked << std::endl;
        throw msg_wrong_index;
    }
    return index_to_16pb(checked);
}
