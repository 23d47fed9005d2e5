# Fails when a C++ file of the tree is not as clang-format 14 writes it under the
# repository's .clang-format. Versions format differently, so another major version
# skips the check (exit 77) rather than failing on its own taste.
# Reads lib/, apps/, tools/, tests/ and benchmarks/ below SOURCE_DIR (files under a
# build folder are not read).
# Usage: cmake -DSOURCE_DIR=<tree> [-DCLANG_FORMAT=<program>] -P LintFormat.cmake

if(NOT DEFINED SOURCE_DIR)
    message(FATAL_ERROR "SOURCE_DIR is not set")
endif()
get_filename_component(SOURCE_DIR "${SOURCE_DIR}" ABSOLUTE)

if(NOT CLANG_FORMAT)
    find_program(CLANG_FORMAT NAMES clang-format-14 clang-format)
endif()
if(NOT CLANG_FORMAT)
    message("SKIP: clang-format is not installed")
    cmake_language(EXIT 77)
endif()
execute_process(COMMAND "${CLANG_FORMAT}" --version OUTPUT_VARIABLE version)
if(NOT version MATCHES "version 14\\.")
    message("SKIP: ${CLANG_FORMAT} is not clang-format 14: ${version}")
    cmake_language(EXIT 77)
endif()

set(patterns "")
foreach(top lib apps tools tests benchmarks)
    list(APPEND patterns "${SOURCE_DIR}/${top}/*.h" "${SOURCE_DIR}/${top}/*.cpp")
endforeach()
file(GLOB_RECURSE sources ${patterns})
list(FILTER sources EXCLUDE REGEX "/build[^/]*/")
list(LENGTH sources count)
if(count EQUAL 0)
    message(FATAL_ERROR "no C++ files under ${SOURCE_DIR}")
endif()

# In batches, so that a command line stays short.
set(failures "")
set(batch "")
set(batchSize 0)
list(APPEND sources "")  # flushes the last batch
foreach(source IN LISTS sources)
    if(NOT source STREQUAL "")
        list(APPEND batch "${source}")
        math(EXPR batchSize "${batchSize} + 1")
    endif()
    if(batchSize GREATER 0 AND (batchSize EQUAL 200 OR source STREQUAL ""))
        execute_process(COMMAND "${CLANG_FORMAT}" --dry-run --Werror --style=file ${batch}
                        WORKING_DIRECTORY "${SOURCE_DIR}"
                        RESULT_VARIABLE result ERROR_VARIABLE errors)
        if(NOT result EQUAL 0)
            # One line per wrongly formatted place: "<file>:<line>:<column>: error: code should be clang-formatted".
            string(REGEX MATCHALL "[^\n]*: error: [^\n]*" lines "${errors}")
            foreach(line IN LISTS lines)
                string(REGEX REPLACE ":[0-9]+:[0-9]+: error:.*" "" file "${line}")
                list(APPEND failures "${file}")
            endforeach()
            if(NOT lines)
                message(FATAL_ERROR "clang-format failed: ${errors}")
            endif()
        endif()
        set(batch "")
        set(batchSize 0)
    endif()
endforeach()

list(REMOVE_DUPLICATES failures)
list(LENGTH failures failed)
if(failed GREATER 0)
    foreach(file IN LISTS failures)
        file(RELATIVE_PATH relative "${SOURCE_DIR}" "${file}")
        message("not formatted: ${relative}")
    endforeach()
    message(FATAL_ERROR "${failed} of ${count} files are not formatted; run scripts/format.sh")
endif()
message("${count} files formatted")
