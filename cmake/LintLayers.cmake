# Fails when a file in lib/, apps/ or tools/ includes a file of a higher layer.
# The layers, lowest first, are the folders of lib/ in the order of TESSALY_LAYERS,
# then apps/ and tools/. A file may include its own layer and any lower one.
# Inside lib/ui, lib/managers and lib/dsp the folders are layers too, lowest first
# in the order of TESSALY_UI_AREAS, TESSALY_MANAGERS_FOLDERS and TESSALY_DSP_FOLDERS
# (a deeper folder belongs to its folder there). In lib/ui the toolkit is at the
# bottom and the shell that composes the editor at the top; in lib/managers the
# session and the bus, then the records and notices every service reports with,
# up to the library jobs that tie the database, content, presets and back-end
# together; in lib/dsp the plain-function kit and the shared blocks, then the
# kinds that use them. A file directly in one of these three sits above its folders.
# Tests and benchmarks may include anything and are not read.
# Usage: cmake -DSOURCE_DIR=<repo> -P LintLayers.cmake
set(TESSALY_LAYERS core constants parameters services managers dsp graph processor nodes ui apps tools)
set(TESSALY_UI_AREAS toolkit keyboard modulation play browser sources effects rack instrument shell)
set(TESSALY_MANAGERS_FOLDERS
    session records notices jobs files requests analytics modulation database_manager content presets backend library
    support)
set(TESSALY_DSP_FOLDERS
    kit base blocks filters modulators midi mpe spectral wavetables samples oscillators voice effects analysis)
# The layers whose folders are ordered, and the list that orders each.
set(TESSALY_ORDERED_LAYERS ui managers dsp)
set(TESSALY_FOLDERS_ui ${TESSALY_UI_AREAS})
set(TESSALY_FOLDERS_managers ${TESSALY_MANAGERS_FOLDERS})
set(TESSALY_FOLDERS_dsp ${TESSALY_DSP_FOLDERS})

if(NOT DEFINED SOURCE_DIR)
    message(FATAL_ERROR "SOURCE_DIR is not set")
endif()
get_filename_component(SOURCE_DIR "${SOURCE_DIR}" ABSOLUTE)

# The layer of a file inside the tree, or "" for a file that belongs to none.
function(layer_of_path path out)
    file(RELATIVE_PATH relative "${SOURCE_DIR}" "${path}")
    set(layer "")
    if(relative MATCHES "^lib/(ui|managers|dsp)/([^/]+)/")
        set(layer "${CMAKE_MATCH_1}/${CMAKE_MATCH_2}")
    elseif(relative MATCHES "^lib/([^/]+)/")
        set(layer "${CMAKE_MATCH_1}")
    elseif(relative MATCHES "^apps/")
        set(layer apps)
    elseif(relative MATCHES "^tools/")
        set(layer tools)
    endif()
    set(${out} "${layer}" PARENT_SCOPE)
endfunction()

# Where a quoted include resolves, as the build's include paths would find it:
# the including file's folder, lib/, the product folder, then tools/common.
function(resolve_include including included out)
    get_filename_component(folder "${including}" DIRECTORY)
    foreach(base "${folder}" "${SOURCE_DIR}/lib" "${SOURCE_DIR}/apps/flagship/tessaly" "${SOURCE_DIR}/tools/common")
        if(EXISTS "${base}/${included}" AND NOT IS_DIRECTORY "${base}/${included}")
            get_filename_component(resolved "${base}/${included}" ABSOLUTE)
            set(${out} "${resolved}" PARENT_SCOPE)
            return()
        endif()
    endforeach()
    # A path that names a layer folder but no file (a file not written yet) still counts.
    if(included MATCHES "^([^/]+)/")
        if(IS_DIRECTORY "${SOURCE_DIR}/lib/${CMAKE_MATCH_1}")
            set(${out} "${SOURCE_DIR}/lib/${included}" PARENT_SCOPE)
            return()
        endif()
    endif()
    set(${out} "" PARENT_SCOPE)
endfunction()

# The rank of a layer (higher ranks are higher layers), or -1 for an unknown one.
# A folder of an ordered layer ranks by its place in that layer's list; a file
# directly in the layer ranks above all of them.
function(rank_of_layer layer out)
    set(folder "")
    if(layer MATCHES "^([^/]+)/(.+)$")
        set(folder "${CMAKE_MATCH_2}")
        set(layer "${CMAKE_MATCH_1}")
    endif()
    list(FIND TESSALY_LAYERS "${layer}" rank)
    if(rank EQUAL -1)
        set(${out} -1 PARENT_SCOPE)
        return()
    endif()
    set(folderRank 0)
    list(FIND TESSALY_ORDERED_LAYERS "${layer}" ordered)
    if(NOT ordered EQUAL -1)
        list(LENGTH TESSALY_FOLDERS_${layer} folderRank)
        if(NOT folder STREQUAL "")
            list(FIND TESSALY_FOLDERS_${layer} "${folder}" folderRank)
            if(folderRank EQUAL -1)
                set(${out} -1 PARENT_SCOPE)
                return()
            endif()
        endif()
    endif()
    math(EXPR rank "${rank} * 100 + ${folderRank}")
    set(${out} ${rank} PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE sources
    "${SOURCE_DIR}/lib/*.h" "${SOURCE_DIR}/lib/*.cpp"
    "${SOURCE_DIR}/apps/*.h" "${SOURCE_DIR}/apps/*.cpp"
    "${SOURCE_DIR}/tools/*.h" "${SOURCE_DIR}/tools/*.cpp")

set(failures 0)
set(unknown "")
foreach(source IN LISTS sources)
    layer_of_path("${source}" sourceLayer)
    if(sourceLayer STREQUAL "")
        continue()
    endif()
    rank_of_layer("${sourceLayer}" sourceRank)
    if(sourceRank EQUAL -1)
        list(APPEND unknown "${sourceLayer}")
        continue()
    endif()
    file(STRINGS "${source}" lines)
    set(lineNumber 0)
    foreach(line IN LISTS lines)
        math(EXPR lineNumber "${lineNumber} + 1")
        if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\"")
            continue()
        endif()
        set(included "${CMAKE_MATCH_1}")
        resolve_include("${source}" "${included}" resolved)
        if(resolved STREQUAL "")
            continue()
        endif()
        layer_of_path("${resolved}" includedLayer)
        if(includedLayer STREQUAL "")
            continue()
        endif()
        rank_of_layer("${includedLayer}" includedRank)
        if(includedRank EQUAL -1)
            list(APPEND unknown "${includedLayer}")
            continue()
        endif()
        if(includedRank GREATER sourceRank)
            file(RELATIVE_PATH shown "${SOURCE_DIR}" "${source}")
            message(SEND_ERROR "${shown}:${lineNumber}: includes \"${included}\": layer ${sourceLayer} may not use the higher layer ${includedLayer}")
            math(EXPR failures "${failures} + 1")
        endif()
    endforeach()
endforeach()

if(unknown)
    list(REMOVE_DUPLICATES unknown)
    message(SEND_ERROR "folders of lib/ without a layer: ${unknown}; add them to TESSALY_LAYERS (the folders of lib/ui, lib/managers and lib/dsp to TESSALY_UI_AREAS, TESSALY_MANAGERS_FOLDERS and TESSALY_DSP_FOLDERS) in cmake/LintLayers.cmake and to docs/architecture.md")
    math(EXPR failures "${failures} + 1")
endif()
if(failures GREATER 0)
    message(FATAL_ERROR "${failures} include(s) against the layer order")
endif()
