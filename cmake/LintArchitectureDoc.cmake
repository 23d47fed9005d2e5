# Fails when a folder of lib/ is not explained in docs/architecture.md.
# Each direct folder of lib/ (a layer) and of lib/ui/ (an editor area) needs a heading
# that names it in backticks, as `lib/<folder>/`; every deeper folder must be named as
# `lib/<path>/` somewhere on the page.
# Usage: cmake -DSOURCE_DIR=<repo> -P LintArchitectureDoc.cmake

if(NOT DEFINED SOURCE_DIR)
    message(FATAL_ERROR "SOURCE_DIR is not set")
endif()
get_filename_component(SOURCE_DIR "${SOURCE_DIR}" ABSOLUTE)

set(page "${SOURCE_DIR}/docs/architecture.md")
if(NOT EXISTS "${page}")
    message(FATAL_ERROR "docs/architecture.md is missing")
endif()
file(READ "${page}" text)
file(STRINGS "${page}" lines)
set(headings "")
foreach(line IN LISTS lines)
    if(line MATCHES "^#+[ \t]")
        string(APPEND headings "${line}\n")
    endif()
endforeach()

# Every folder under lib/, at any depth, as a path relative to the tree.
file(GLOB_RECURSE entries LIST_DIRECTORIES true "${SOURCE_DIR}/lib/*")
set(folders "")
foreach(entry IN LISTS entries)
    if(IS_DIRECTORY "${entry}")
        file(RELATIVE_PATH relative "${SOURCE_DIR}" "${entry}")
        list(APPEND folders "${relative}")
    endif()
endforeach()
list(SORT folders)

set(failures 0)
foreach(folder IN LISTS folders)
    string(REPLACE "/" ";" parts "${folder}")
    list(LENGTH parts depth)
    # lib/<layer> and lib/ui/<area> have sections of their own.
    set(needsHeading FALSE)
    if(depth EQUAL 2 OR (depth EQUAL 3 AND folder MATCHES "^lib/ui/"))
        set(needsHeading TRUE)
    endif()
    if(needsHeading)
        string(FIND "${headings}" "`${folder}/`" at)
        if(at EQUAL -1)
            message(SEND_ERROR "${folder}/ has no section in docs/architecture.md: add a heading that names `${folder}/`")
            math(EXPR failures "${failures} + 1")
        endif()
    else()
        string(FIND "${text}" "${folder}/" at)
        if(at EQUAL -1)
            message(SEND_ERROR "${folder}/ is not named in docs/architecture.md: say what `${folder}/` holds")
            math(EXPR failures "${failures} + 1")
        endif()
    endif()
endforeach()

if(failures GREATER 0)
    message(FATAL_ERROR "${failures} folder(s) of lib/ not explained in docs/architecture.md")
endif()
