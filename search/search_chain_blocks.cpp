// SPDX-License-Identifier: MIT
#include "search/search_chain_blocks.h"

Chain_blocks search_chain_blocks(const Search_chain& chain) {
    Chain_blocks blocks;
    blocks.blocks = chain.blocks;
    // assign widens each float to a double, keeping the order.
    blocks.ca.assign(chain.ca.begin(), chain.ca.end());
    return blocks;
}
