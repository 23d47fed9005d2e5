# Fails when a file of a layer below lib/nodes names a class that lib/nodes defines.
# The graph reads each node kind through the catalogue the nodes layer installs; the
# layers under it know no node class, not even by its name in a string or comment.
# lib/constants is left out: its class-name list (module IDs, sub-preset trees) is
# checked against the kind records when they compile.
# Usage: cmake -DSOURCE_DIR=<repo> -P LintNodeClasses.cmake
set(TESSALY_LAYERS_BELOW_NODES core parameters services managers dsp graph processor)

if(NOT DEFINED SOURCE_DIR)
    message(FATAL_ERROR "SOURCE_DIR is not set")
endif()
get_filename_component(SOURCE_DIR "${SOURCE_DIR}" ABSOLUTE)

# The classes and structs that lib/nodes defines (forward declarations are not definitions).
file(GLOB_RECURSE nodeHeaders "${SOURCE_DIR}/lib/nodes/*.h")
set(nodeClasses "")
foreach(header IN LISTS nodeHeaders)
    file(STRINGS "${header}" lines REGEX "^(class|struct)[ \t]+QXV[A-Za-z0-9_]+")
    foreach(line IN LISTS lines)
        if(line MATCHES "^(class|struct)[ \t]+(QXV[A-Za-z0-9_]+)[ \t]*(final)?[ \t]*(:|{|$)")
            list(APPEND nodeClasses "${CMAKE_MATCH_2}")
        endif()
    endforeach()
endforeach()
list(REMOVE_DUPLICATES nodeClasses)
if(NOT nodeClasses)
    message(FATAL_ERROR "no class found in lib/nodes")
endif()
string(REPLACE ";" "|" pattern "${nodeClasses}")
set(pattern "(^|[^A-Za-z0-9_])(${pattern})([^A-Za-z0-9_]|$)")

set(failures 0)
foreach(layer IN LISTS TESSALY_LAYERS_BELOW_NODES)
    file(GLOB_RECURSE sources "${SOURCE_DIR}/lib/${layer}/*.h" "${SOURCE_DIR}/lib/${layer}/*.cpp")
    foreach(source IN LISTS sources)
        file(STRINGS "${source}" lines)
        set(lineNumber 0)
        foreach(line IN LISTS lines)
            math(EXPR lineNumber "${lineNumber} + 1")
            if(line MATCHES "${pattern}")
                file(RELATIVE_PATH shown "${SOURCE_DIR}" "${source}")
                message(SEND_ERROR "${shown}:${lineNumber}: names the node class ${CMAKE_MATCH_2}; layer ${layer} "
                                   "is below lib/nodes (read the kind through its record)")
                math(EXPR failures "${failures} + 1")
            endif()
        endforeach()
    endforeach()
endforeach()

if(failures GREATER 0)
    message(FATAL_ERROR "${failures} line(s) below lib/nodes name a node class")
endif()
