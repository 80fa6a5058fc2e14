# SPDX-License-Identifier: MIT
# Data files in JSON read at configure time: the file's text, a dependency so that a change to
# the file configures the build again, and values checked against a pattern, with one message
# naming the file and the value's path when one is wrong.

# Sets variable to the text of file and makes the build depend on it.
function(mirvox_read_json_data variable file)
    set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
    file(READ ${file} text)
    set(${variable} "${text}" PARENT_SCOPE)
endfunction()

# Sets variable to the value at the path ARGN of json (read from file) when it matches pattern;
# stops the configuration otherwise, saying that it is not what.
function(mirvox_json_value variable json file pattern what)
    string(JSON value GET "${json}" ${ARGN})
    if(NOT value MATCHES "${pattern}")
        list(JOIN ARGN "." where)
        message(FATAL_ERROR "${file}: ${where} is \"${value}\", not ${what}")
    endif()
    set(${variable} ${value} PARENT_SCOPE)
endfunction()
