# JUCE 7.0.5's VST3 wrapper trusts the size field of the private section it
# appends to the plug-in state, so a damaged project chunk reads out of bounds
# before the processor sees it. The wrapper is compiled from a copy made at
# configure time with that size checked; nothing of it is kept in the tree.
# Moving to a framework version that checks it makes this file unnecessary.

set(_wrapper_source "${JUCE_MODULES_DIR}/juce_audio_plugin_client/VST3/juce_VST3_Wrapper.cpp")
set(_wrapper_checked "${CMAKE_BINARY_DIR}/juce_checked/juce_audio_plugin_client_VST3_checked.cpp")

file(READ "${_wrapper_source}" _wrapper)

set(_unchecked "                privateDataSize = ByteOrder::swapIfBigEndian (privateDataSize);
                size -= privateDataSize + jucePrivDataIdentifierSize + sizeof (uint64);")
set(_checked "                privateDataSize = ByteOrder::swapIfBigEndian (privateDataSize);

                // A section that claims more bytes than the state holds is damaged: ignore the state.
                if (privateDataSize > size - jucePrivDataIdentifierSize - 2 * sizeof (uint64))
                    return;

                size -= privateDataSize + jucePrivDataIdentifierSize + sizeof (uint64);")

string(FIND "${_wrapper}" "${_unchecked}" _at)
if(_at EQUAL -1)
    message(FATAL_ERROR "The VST3 wrapper's state-size code changed; review cmake/TessalyVst3Wrapper.cmake")
endif()
string(REPLACE "${_unchecked}" "${_checked}" _wrapper "${_wrapper}")
# The copy lives elsewhere: its relative includes become module includes.
string(REGEX REPLACE "#include \"\\.\\./utility/([A-Za-z_]+\\.h)\"" "#include <juce_audio_plugin_client/utility/\\1>"
       _wrapper "${_wrapper}")

file(CONFIGURE OUTPUT "${_wrapper_checked}" CONTENT "${_wrapper}" @ONLY)
set_property(TARGET juce_audio_plugin_client_VST3 PROPERTY INTERFACE_SOURCES "${_wrapper_checked}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_wrapper_source}" "${CMAKE_CURRENT_LIST_FILE}")
