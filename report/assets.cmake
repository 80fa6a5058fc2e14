# SPDX-License-Identifier: MIT
# The report's assets for the build: runs `npm ci` in report/ when the pinned viewer library
# is not installed there, and writes the viewer's licence file (its own licence, the notice of
# its built file and the licences of the packages bundled into it) into the build directory.
# Sets MIRVOX_REPORT_VIEWER, MIRVOX_REPORT_VIEWER_LICENCE, MIRVOX_REPORT_SCRIPT and
# MIRVOX_REPORT_STYLE to the files' paths.
set(report_dir ${PROJECT_SOURCE_DIR}/report)
set(MIRVOX_REPORT_VIEWER ${report_dir}/node_modules/3dmol/build/3Dmol-min.js)
if(NOT EXISTS ${MIRVOX_REPORT_VIEWER})
    find_program(NPM_PROGRAM npm)
    if(NOT NPM_PROGRAM)
        message(FATAL_ERROR "npm not found: the report's viewer library is installed by "
                            "`npm ci` in ${report_dir} (install Debian's nodejs and npm)")
    endif()
    message(STATUS "Installing the report's viewer library: npm ci in ${report_dir}")
    execute_process(COMMAND ${NPM_PROGRAM} ci --no-audit --no-fund
                    WORKING_DIRECTORY ${report_dir} RESULT_VARIABLE npm_status)
    if(NOT npm_status EQUAL 0 OR NOT EXISTS ${MIRVOX_REPORT_VIEWER})
        message(FATAL_ERROR "npm ci in ${report_dir} failed: the report's viewer library is "
                            "missing")
    endif()
endif()
set(MIRVOX_REPORT_VIEWER_LICENCE ${CMAKE_BINARY_DIR}/report/3Dmol.LICENSE.txt)
set(licence_text "")
foreach(part 3dmol/LICENSE 3dmol/build/3Dmol-min.js.LICENSE.txt pako/LICENSE netcdfjs/LICENSE
             iobuffer/LICENSE upng-js/LICENSE)
    if(EXISTS ${report_dir}/node_modules/${part})
        file(READ ${report_dir}/node_modules/${part} part_text)
        string(APPEND licence_text "==== ${part} ====\n\n${part_text}\n")
    endif()
endforeach()
file(WRITE ${MIRVOX_REPORT_VIEWER_LICENCE}.new "${licence_text}")
configure_file(${MIRVOX_REPORT_VIEWER_LICENCE}.new ${MIRVOX_REPORT_VIEWER_LICENCE} COPYONLY)
set(MIRVOX_REPORT_SCRIPT ${report_dir}/assets/mirvox-report.js)
set(MIRVOX_REPORT_STYLE ${report_dir}/assets/mirvox-report.css)
