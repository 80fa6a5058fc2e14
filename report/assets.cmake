# SPDX-License-Identifier: MIT
# The report's assets for the build. The pinned viewer library is installed by `npm ci` into
# the build directory (report/node_modules there, from copies of report/package.json and
# package-lock.json), again only when the lock file changes; npm's cache makes a rerun work
# offline. Without npm (or with MIRVOX_VIEWER off) the build goes on without the viewer: the
# reports then have no 3D view and say so. Writes the viewer's licence file (its own licence,
# the notice of its built file and the licences of the packages bundled into it).
# Sets MIRVOX_REPORT_HAS_VIEWER (1 or 0), MIRVOX_REPORT_VIEWER, MIRVOX_REPORT_VIEWER_LICENCE
# (empty without the viewer), MIRVOX_REPORT_SCRIPT (joined from its parts, with the block
# colours) and
# MIRVOX_REPORT_STYLE.
option(MIRVOX_VIEWER "Install the reports' 3D viewer library with npm" ON)
set(report_dir ${PROJECT_SOURCE_DIR}/report)
set(report_build_dir ${CMAKE_BINARY_DIR}/report)
set(MIRVOX_REPORT_VIEWER ${report_build_dir}/node_modules/3dmol/build/3Dmol-min.js)
set(MIRVOX_REPORT_VIEWER_LICENCE ${report_build_dir}/3Dmol.LICENSE.txt)
# Copies, so that configure runs again when either changes.
configure_file(${report_dir}/package.json ${report_build_dir}/package.json COPYONLY)
configure_file(${report_dir}/package-lock.json ${report_build_dir}/package-lock.json COPYONLY)
file(SHA256 ${report_build_dir}/package-lock.json report_lock_hash)
set(viewer_note "")
if(NOT MIRVOX_VIEWER)
    set(viewer_note "MIRVOX_VIEWER is OFF")
elseif(NOT EXISTS ${MIRVOX_REPORT_VIEWER}
       OR NOT "${MIRVOX_REPORT_LOCK_INSTALLED}" STREQUAL "${report_lock_hash}")
    # looked for on PATH only, so that a PATH without it builds without the viewer
    find_program(NPM_PROGRAM npm NO_CMAKE_SYSTEM_PATH)
    if(NOT NPM_PROGRAM)
        set(viewer_note "npm not found (install Debian's nodejs and npm for it)")
    else()
        message(STATUS "Installing the report's viewer library: npm ci in ${report_build_dir}")
        execute_process(COMMAND ${NPM_PROGRAM} ci --prefer-offline --no-audit --no-fund
                        WORKING_DIRECTORY ${report_build_dir} RESULT_VARIABLE npm_status)
        if(NOT npm_status EQUAL 0 OR NOT EXISTS ${MIRVOX_REPORT_VIEWER})
            message(FATAL_ERROR "npm ci in ${report_build_dir} failed: the report's viewer "
                                "library is missing (-DMIRVOX_VIEWER=OFF builds without it)")
        endif()
        set(MIRVOX_REPORT_LOCK_INSTALLED ${report_lock_hash} CACHE INTERNAL
            "package-lock.json of the viewer library installed in the build directory")
    endif()
endif()
if(viewer_note)
    message(WARNING "Reports will have no 3D view: ${viewer_note}.")
    set(MIRVOX_REPORT_HAS_VIEWER 0)
    set(MIRVOX_REPORT_VIEWER "")
    set(MIRVOX_REPORT_VIEWER_LICENCE "")
else()
    set(MIRVOX_REPORT_HAS_VIEWER 1)
    set(licence_text "")
    foreach(part 3dmol/LICENSE 3dmol/build/3Dmol-min.js.LICENSE.txt pako/LICENSE
                 netcdfjs/LICENSE iobuffer/LICENSE upng-js/LICENSE)
        if(EXISTS ${report_build_dir}/node_modules/${part})
            file(READ ${report_build_dir}/node_modules/${part} part_text)
            string(APPEND licence_text "==== ${part} ====\n\n${part_text}\n")
        endif()
    endforeach()
    file(WRITE ${MIRVOX_REPORT_VIEWER_LICENCE}.new "${licence_text}")
    configure_file(${MIRVOX_REPORT_VIEWER_LICENCE}.new ${MIRVOX_REPORT_VIEWER_LICENCE} COPYONLY)
endif()
# The page script as built: its parts in report/assets/script joined in the order below (open.js
# opens the function they share, start.js closes it), the block colours and dark letters of
# data/block_palette.json (cmake/block_palette.cmake) written at their @...@ marks, the colours
# six blocks a line.
set(MIRVOX_SCRIPT_BLOCK_COLOURS "")
set(block_number 0)
foreach(letter A B C D E F G H I J K L M N O P)
    math(EXPR block_number "${block_number} + 1")
    math(EXPR line_place "${block_number} % 6")
    if(line_place EQUAL 1)
        string(APPEND MIRVOX_SCRIPT_BLOCK_COLOURS "    ")
    endif()
    string(APPEND MIRVOX_SCRIPT_BLOCK_COLOURS "${letter}: \"${MIRVOX_BLOCK_COLOUR_${letter}}\"")
    if(block_number LESS 16 AND line_place EQUAL 0)
        string(APPEND MIRVOX_SCRIPT_BLOCK_COLOURS ",\n")
    elseif(block_number LESS 16)
        string(APPEND MIRVOX_SCRIPT_BLOCK_COLOURS ", ")
    endif()
endforeach()
set(script_text "")
foreach(part open palette elements table-sort index-page structure viewer tracks dynamics
             chain-page compare-page search-page start)
    # configure_file runs configure again when the part changes
    configure_file(${report_dir}/assets/script/${part}.js ${report_build_dir}/script/${part}.js
                   @ONLY)
    file(READ ${report_build_dir}/script/${part}.js part_text)
    string(APPEND script_text "${part_text}")
endforeach()
set(MIRVOX_REPORT_SCRIPT ${report_build_dir}/mirvox-report.js)
# written through a copy so that an unchanged script keeps its time and nothing is rebuilt
file(WRITE ${MIRVOX_REPORT_SCRIPT}.new "${script_text}")
configure_file(${MIRVOX_REPORT_SCRIPT}.new ${MIRVOX_REPORT_SCRIPT} COPYONLY)
set(MIRVOX_REPORT_STYLE ${report_dir}/assets/mirvox-report.css)
