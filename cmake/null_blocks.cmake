# SPDX-License-Identifier: MIT
# The null set of block E-values, data/alignment/null_blocks.txt (written by
# data/alignment/make_null_blocks.py), compiled into the alignment room as
# null_block_strings() (MIRVOX_NULL_BLOCKS_SOURCE, from alignment/null_blocks.cpp.in). Each
# line must be block letters A..P or Z. A change to the file configures the build again.
set(MIRVOX_NULL_BLOCKS_FILE ${PROJECT_SOURCE_DIR}/data/alignment/null_blocks.txt)
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${MIRVOX_NULL_BLOCKS_FILE})
file(STRINGS ${MIRVOX_NULL_BLOCKS_FILE} null_block_lines)
set(MIRVOX_NULL_BLOCKS_LINES "")
foreach(line IN LISTS null_block_lines)
    if(NOT line MATCHES "^[A-PZ]+$")
        message(FATAL_ERROR "${MIRVOX_NULL_BLOCKS_FILE}: a line not of block letters: ${line}")
    endif()
    string(APPEND MIRVOX_NULL_BLOCKS_LINES "        \"${line}\",\n")
endforeach()
set(MIRVOX_NULL_BLOCKS_SOURCE ${CMAKE_BINARY_DIR}/generated/alignment/null_blocks.cpp)
configure_file(${PROJECT_SOURCE_DIR}/alignment/null_blocks.cpp.in ${MIRVOX_NULL_BLOCKS_SOURCE}
               @ONLY)
