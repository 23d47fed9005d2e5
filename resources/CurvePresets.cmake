# Writes the factory curve presets into OUTPUT_DIR: one "CurvePreset" file
# each, the tree the curve preset bar saves (the drawn-curve node's keys and
# "Meta" first). A point is "endX endY controlX controlY": x runs 0..1 over
# the cycle, y 0 (top, value 1) .. 1 (bottom, value 0); the first point's
# control is unused. Run with cmake -DOUTPUT_DIR=... -DVERSION=... -P.
if(NOT OUTPUT_DIR OR NOT VERSION)
    message(FATAL_ERROR "CurvePresets.cmake needs OUTPUT_DIR and VERSION")
endif()

# Low for the first half, high for the second.
set(_preset_Step "0.0 1.0 0.0 0.0" "0.5 1.0 0.25 1.0" "0.5 0.0 0.5 0.5" "1.0 0.0 0.75 0.0")
# From 0 up to 1 in a straight line.
set(_preset_Ramp_Up "0.0 1.0 0.0 0.0" "1.0 0.0 0.5 0.5")
# One period, first half up; each quarter's control sits where the tangents
# at its ends meet (0.5 / pi from the zero crossing).
set(_preset_Sine "0.0 0.5 0.0 0.0" "0.25 0.0 0.159155 0.0" "0.5 0.5 0.340845 0.0"
    "0.75 1.0 0.659155 1.0" "1.0 0.5 0.840845 1.0")
# Eight steps on, on, off, on, off, on, on, off.
set(_preset_Gate_Pattern "0.0 0.0 0.0 0.0" "0.25 0.0 0.125 0.0" "0.25 1.0 0.25 0.5" "0.375 1.0 0.3125 1.0"
    "0.375 0.0 0.375 0.5" "0.5 0.0 0.4375 0.0" "0.5 1.0 0.5 0.5" "0.625 1.0 0.5625 1.0" "0.625 0.0 0.625 0.5"
    "0.875 0.0 0.75 0.0" "0.875 1.0 0.875 0.5" "1.0 1.0 0.9375 1.0")

file(MAKE_DIRECTORY "${OUTPUT_DIR}")
foreach(_name IN ITEMS "Step" "Ramp Up" "Sine" "Gate Pattern")
    string(REPLACE " " "_" _key "${_name}")
    set(_points ${_preset_${_key}})
    list(LENGTH _points _count)
    set(_attributes "EnvelopeName=\"${_name}\" NUM_CURVES=\"${_count}\"")
    set(_index 0)
    foreach(_point IN LISTS _points)
        string(REPLACE " " ";" _c "${_point}")
        list(GET _c 0 _ex)
        list(GET _c 1 _ey)
        list(GET _c 2 _cx)
        list(GET _c 3 _cy)
        string(APPEND _attributes "\n             END_POINT_X_${_index}=\"${_ex}\" END_POINT_Y_${_index}=\"${_ey}\""
               " CONTROL_POINT_X_${_index}=\"${_cx}\" CONTROL_POINT_Y_${_index}=\"${_cy}\"")
        math(EXPR _index "${_index} + 1")
    endforeach()
    string(APPEND _attributes "\n             HORIZONTAL_GRID_COUNT=\"16\" VERTICAL_GRID_COUNT=\"8\"")
    set(_text "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<CurvePreset ${_attributes}>\n"
              "  <Meta PRODUCT_ID=\"tessaly\" VERSION=\"${VERSION}\"/>\n</CurvePreset>\n")
    string(JOIN "" _text ${_text})
    # Written only when different, so an unchanged preset does not rebuild the resources.
    file(WRITE "${OUTPUT_DIR}/${_name}.xml.new" "${_text}")
    file(COPY_FILE "${OUTPUT_DIR}/${_name}.xml.new" "${OUTPUT_DIR}/${_name}.xml" ONLY_IF_DIFFERENT)
    file(REMOVE "${OUTPUT_DIR}/${_name}.xml.new")
endforeach()
