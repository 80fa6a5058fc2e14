# SPDX-License-Identifier: MIT
# The colours of the sixteen Protein Blocks from data/block_palette.json, the one place they
# are written. Sets MIRVOX_BLOCK_COLOUR_A .. MIRVOX_BLOCK_COLOUR_P, MIRVOX_NO_BLOCK_COLOUR and
# MIRVOX_DARK_LETTERS, and writes their C++ definitions (MIRVOX_BLOCK_PALETTE_SOURCE, from
# ensemble/block_palette.cpp.in); report/assets.cmake fills the page script's copy from the
# same variables. A change to the file configures the build again.
include(${PROJECT_SOURCE_DIR}/cmake/json_data.cmake)
set(MIRVOX_BLOCK_PALETTE_FILE ${PROJECT_SOURCE_DIR}/data/block_palette.json)
mirvox_read_json_data(block_palette_json ${MIRVOX_BLOCK_PALETTE_FILE})

macro(mirvox_palette_colour variable)
    mirvox_json_value(${variable} "${block_palette_json}" ${MIRVOX_BLOCK_PALETTE_FILE}
                      "^#[0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f]$"
                      "a colour written #rrggbb in lower case" ${ARGN})
endmacro()

string(JSON block_count LENGTH "${block_palette_json}" blocks)
if(NOT block_count EQUAL 16)
    message(FATAL_ERROR "${MIRVOX_BLOCK_PALETTE_FILE}: ${block_count} blocks, not 16")
endif()
foreach(letter A B C D E F G H I J K L M N O P)
    mirvox_palette_colour(MIRVOX_BLOCK_COLOUR_${letter} blocks ${letter})
endforeach()
mirvox_palette_colour(MIRVOX_NO_BLOCK_COLOUR no_block)
string(JSON MIRVOX_DARK_LETTERS GET "${block_palette_json}" dark_letters)
if(NOT MIRVOX_DARK_LETTERS MATCHES "^[A-P]*$")
    message(FATAL_ERROR "${MIRVOX_BLOCK_PALETTE_FILE}: dark_letters \"${MIRVOX_DARK_LETTERS}\" "
                        "holds more than block letters A-P")
endif()

set(MIRVOX_BLOCK_PALETTE_SOURCE ${CMAKE_BINARY_DIR}/generated/ensemble/block_palette.cpp)
configure_file(${PROJECT_SOURCE_DIR}/ensemble/block_palette.cpp.in ${MIRVOX_BLOCK_PALETTE_SOURCE}
               @ONLY)
