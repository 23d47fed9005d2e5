# Follows docs/adding-an-effect.md on the phaser: every numbered step names exactly one
# file, and the files the steps name are exactly the files of lib/, apps/, tools/ and
# resources/ in which the phaser appears (by its kind name in a path or a text, or by
# the identifiers its constants, rows and texts are written under). A step missing, a
# step too many or a step naming a file that does not exist fails.
# Usage: cmake -DSOURCE_DIR=<repo> -P LintEffectRecipe.cmake
cmake_policy(SET CMP0057 NEW)
if(NOT DEFINED SOURCE_DIR)
    message(FATAL_ERROR "SOURCE_DIR is not set")
endif()
get_filename_component(SOURCE_DIR "${SOURCE_DIR}" ABSOLUTE)

set(recipe "${SOURCE_DIR}/docs/adding-an-effect.md")
if(NOT EXISTS "${recipe}")
    message(FATAL_ERROR "docs/adding-an-effect.md is missing")
endif()

# The phaser's names: its kind name, and the identifiers of its constants group, slot
# position, parameter names, rows, help texts and colours.
set(phaserPattern "Pardune|PhaserKeys|PhaserTexts|phaserPosition|phaserRows|phaserFirstIndex")
string(APPEND phaserPattern "|names::phaser([^A-Za-z0-9_]|$)|(^|[^A-Za-z0-9_])phaser(\\[\\]|\\(\\))|namespace phaser")

set(failures 0)

# The files the steps name: one path in backquotes per numbered step.
file(STRINGS "${recipe}" lines)
set(named "")
set(stepCount 0)
foreach(line IN LISTS lines)
    if(NOT line MATCHES "^[0-9]+\\. ")
        continue()
    endif()
    math(EXPR stepCount "${stepCount} + 1")
    string(REGEX MATCHALL "`(lib|apps|tools|resources)/[^` ]+`" paths "${line}")
    list(LENGTH paths pathCount)
    if(NOT pathCount EQUAL 1)
        message(SEND_ERROR "adding-an-effect.md: step \"${line}\" names ${pathCount} files, not one")
        math(EXPR failures "${failures} + 1")
        continue()
    endif()
    string(REPLACE "`" "" path "${paths}")
    if(NOT EXISTS "${SOURCE_DIR}/${path}")
        message(SEND_ERROR "adding-an-effect.md: step names ${path}, which does not exist")
        math(EXPR failures "${failures} + 1")
    endif()
    list(APPEND named "${path}")
endforeach()
if(stepCount EQUAL 0)
    message(SEND_ERROR "adding-an-effect.md has no numbered step")
    math(EXPR failures "${failures} + 1")
endif()
set(namedUnique ${named})
list(REMOVE_DUPLICATES namedUnique)
list(LENGTH named namedCount)
list(LENGTH namedUnique uniqueCount)
if(NOT namedCount EQUAL uniqueCount)
    message(SEND_ERROR "adding-an-effect.md names a file in more than one step")
    math(EXPR failures "${failures} + 1")
endif()

# The files the phaser appears in.
file(GLOB_RECURSE candidates RELATIVE "${SOURCE_DIR}"
    "${SOURCE_DIR}/lib/*" "${SOURCE_DIR}/apps/*" "${SOURCE_DIR}/tools/*" "${SOURCE_DIR}/resources/*")
set(found "")
foreach(candidate IN LISTS candidates)
    if(candidate MATCHES "Pardune")
        list(APPEND found "${candidate}")
        continue()
    endif()
    if(NOT candidate MATCHES "\\.(h|cpp|txt|md|cmake)$")
        continue()
    endif()
    file(STRINGS "${SOURCE_DIR}/${candidate}" hits REGEX "${phaserPattern}" LIMIT_COUNT 1)
    if(hits)
        list(APPEND found "${candidate}")
    endif()
endforeach()

foreach(path IN LISTS found)
    if(NOT path IN_LIST namedUnique)
        message(SEND_ERROR "adding-an-effect.md: no step names ${path}, in which the phaser appears")
        math(EXPR failures "${failures} + 1")
    endif()
endforeach()
foreach(path IN LISTS namedUnique)
    if(EXISTS "${SOURCE_DIR}/${path}" AND NOT path IN_LIST found)
        message(SEND_ERROR "adding-an-effect.md: a step names ${path}, in which the phaser does not appear")
        math(EXPR failures "${failures} + 1")
    endif()
endforeach()

if(failures GREATER 0)
    message(FATAL_ERROR "${failures} difference(s) between the effect recipe and the phaser's files")
endif()
