# JUCE 7.0.5's VST2 wrapper is compiled from a copy made at configure time with
# one mend, in the way of cmake/TessalyVst3Wrapper.cmake (whose tessaly_mend
# this uses): the configure step fails if the code to mend is not found.
# - The wrapper copies a pin's names into the host's pin properties with one
#   byte more than the interface's lengths (64 and 8 bytes, ending zero
#   included): a name of 8 characters or more, such as "Output L", wrote its
#   ending zero past the short-label field, which ends the structure, into
#   whatever the host keeps behind it (on its stack, for the framework's own
#   hosting). Each name now ends inside its field.
# - The wrapper's host-change notice (an async updater) went with its members,
#   after the destructor had let go of the message thread's lock: on Linux the
#   plug-in's own message thread could deliver the notice into the wrapper
#   being destroyed. It is cancelled while the lock is held.

if(NOT COMMAND tessaly_mend)
    message(FATAL_ERROR "Include TessalyVst3Wrapper before TessalyVst2Wrapper (it defines tessaly_mend)")
endif()

set(_vst2_source "${JUCE_MODULES_DIR}/juce_audio_plugin_client/VST/juce_VST_Wrapper.cpp")
set(_vst2_unity "${JUCE_MODULES_DIR}/juce_audio_plugin_client/juce_audio_plugin_client_VST2.cpp")
set(_vst2_checked "${CMAKE_BINARY_DIR}/juce_checked/juce_audio_plugin_client_VST2_checked.cpp")

# The module's unity file is nothing but the wrapper's include, which the copy replaces.
file(READ "${_vst2_unity}" _vst2_unity_text)
tessaly_mend(_vst2_unity_text "#include \"VST/juce_VST_Wrapper.cpp\"" "" "The VST2 unity file changed")
string(FIND "${_vst2_unity_text}" "#" _vst2_other)
if(NOT _vst2_other EQUAL -1)
    message(FATAL_ERROR "The VST2 unity file holds more than the wrapper's include; review ${CMAKE_CURRENT_LIST_FILE}")
endif()

file(READ "${_vst2_source}" _vst2)
set(_pin_names_unbounded
    "            label.copyToUTF8 (properties.label, (size_t) (Vst2::kVstMaxLabelLen + 1));
            label.copyToUTF8 (properties.shortLabel, (size_t) (Vst2::kVstMaxShortLabelLen + 1));")
set(_pin_names_bounded
    "            // Each name ends inside its field: the field sizes count the ending zero.
            label.copyToUTF8 (properties.label, sizeof (properties.label));
            label.copyToUTF8 (properties.shortLabel, sizeof (properties.shortLabel));")
tessaly_mend(_vst2 "${_pin_names_unbounded}" "${_pin_names_bounded}" "The VST2 wrapper's pin names changed")

set(_updater_uncancelled "        explicit HostChangeUpdater (JuceVSTWrapper& o)  : owner (o) {}
        ~HostChangeUpdater() override  { cancelPendingUpdate(); }")
set(_updater_cancellable "        explicit HostChangeUpdater (JuceVSTWrapper& o)  : owner (o) {}
        ~HostChangeUpdater() override  { cancelPendingUpdate(); }

        // Under the message thread's lock, so that no notice is being delivered meanwhile.
        void cancel()  { cancelPendingUpdate(); }")
tessaly_mend(_vst2 "${_updater_uncancelled}" "${_updater_cancellable}" "The VST2 wrapper's host-change updater changed")
set(_destructor_unlocked "            MessageManagerLock mmLock;
           #endif

            stopTimer();
            deleteEditor (false);")
set(_destructor_cancelling "            MessageManagerLock mmLock;
           #endif

            hostChangeUpdater.cancel();
            stopTimer();
            deleteEditor (false);")
tessaly_mend(_vst2 "${_destructor_unlocked}" "${_destructor_cancelling}" "The VST2 wrapper's destructor changed")

# The copy lives elsewhere: its relative includes become module includes.
string(REGEX REPLACE "#include \"\\.\\./utility/([A-Za-z_]+\\.h)\"" "#include <juce_audio_plugin_client/utility/\\1>"
       _vst2 "${_vst2}")

file(CONFIGURE OUTPUT "${_vst2_checked}" CONTENT "${_vst2}" @ONLY)
set_property(TARGET juce_audio_plugin_client_VST PROPERTY INTERFACE_SOURCES "${_vst2_checked}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_vst2_source}" "${_vst2_unity}"
                                                                "${CMAKE_CURRENT_LIST_FILE}")
set(TESSALY_VST2_WRAPPER_SOURCE "${_vst2_checked}" CACHE INTERNAL "The mended copy of the framework's VST2 wrapper")
