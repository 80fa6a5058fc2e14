# SPDX-License-Identifier: MIT
# The default scoring of block alignments from data/block_alignment.json, the one place it is
# written: the 16×16 matrix over the alphabet A..P, the score of a residue without a block,
# the gap costs and which assignment's blocks the matrix is for. Checked here and written as
# the C++ definition of default_block_scoring() (MIRVOX_BLOCK_ALIGNMENT_SOURCE, from
# alignment/block_scoring_default.cpp.in). A change to the file configures the build again.
include(${PROJECT_SOURCE_DIR}/cmake/json_data.cmake)
set(MIRVOX_BLOCK_ALIGNMENT_FILE ${PROJECT_SOURCE_DIR}/data/block_alignment.json)
mirvox_read_json_data(block_alignment_json ${MIRVOX_BLOCK_ALIGNMENT_FILE})

macro(mirvox_alignment_integer variable)
    mirvox_json_value(${variable} "${block_alignment_json}" ${MIRVOX_BLOCK_ALIGNMENT_FILE}
                      "^-?[0-9]+$" "an integer" ${ARGN})
endmacro()

string(JSON alphabet GET "${block_alignment_json}" alphabet)
if(NOT alphabet STREQUAL "ABCDEFGHIJKLMNOP")
    message(FATAL_ERROR "${MIRVOX_BLOCK_ALIGNMENT_FILE}: alphabet \"${alphabet}\", "
                        "not ABCDEFGHIJKLMNOP")
endif()
string(JSON blocks GET "${block_alignment_json}" blocks)
if(blocks STREQUAL "rmsda")
    set(MIRVOX_BLOCK_ALIGNMENT_RMSDA true)
elseif(blocks STREQUAL "rmsd")
    set(MIRVOX_BLOCK_ALIGNMENT_RMSDA false)
else()
    message(FATAL_ERROR "${MIRVOX_BLOCK_ALIGNMENT_FILE}: blocks \"${blocks}\", "
                        "neither rmsd nor rmsda")
endif()
string(JSON row_count LENGTH "${block_alignment_json}" matrix)
if(NOT row_count EQUAL 16)
    message(FATAL_ERROR "${MIRVOX_BLOCK_ALIGNMENT_FILE}: ${row_count} matrix rows, not 16")
endif()
set(MIRVOX_BLOCK_ALIGNMENT_ROWS "")
foreach(row RANGE 15)
    string(JSON column_count LENGTH "${block_alignment_json}" matrix ${row})
    if(NOT column_count EQUAL 16)
        message(FATAL_ERROR "${MIRVOX_BLOCK_ALIGNMENT_FILE}: matrix row ${row} has "
                            "${column_count} values, not 16")
    endif()
    set(values "")
    foreach(column RANGE 15)
        mirvox_alignment_integer(value matrix ${row} ${column})
        list(APPEND values ${value})
    endforeach()
    list(JOIN values ", " values)
    string(APPEND MIRVOX_BLOCK_ALIGNMENT_ROWS "        {${values}},\n")
endforeach()
mirvox_alignment_integer(MIRVOX_BLOCK_ALIGNMENT_NO_BLOCK no_block score)
mirvox_alignment_integer(MIRVOX_BLOCK_ALIGNMENT_GAP_OPEN gap_open)
mirvox_alignment_integer(MIRVOX_BLOCK_ALIGNMENT_GAP_EXTEND gap_extend)
if(MIRVOX_BLOCK_ALIGNMENT_GAP_OPEN LESS 1 OR MIRVOX_BLOCK_ALIGNMENT_GAP_EXTEND LESS 0)
    message(FATAL_ERROR "${MIRVOX_BLOCK_ALIGNMENT_FILE}: gap costs are positive "
                        "(gap_open at least 1, gap_extend at least 0)")
endif()

set(MIRVOX_BLOCK_ALIGNMENT_SOURCE ${CMAKE_BINARY_DIR}/generated/alignment/block_scoring_default.cpp)
configure_file(${PROJECT_SOURCE_DIR}/alignment/block_scoring_default.cpp.in
               ${MIRVOX_BLOCK_ALIGNMENT_SOURCE} @ONLY)
