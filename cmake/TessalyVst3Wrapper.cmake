# JUCE 7.0.5's VST3 wrapper is compiled from a copy made at configure time with
# seven mends; nothing of it is kept in the tree, and the configure step fails if
# the code to mend is not found, so a framework update cannot drop a mend
# silently. Moving to a framework version with all of them fixed makes this
# file unnecessary.
# - The wrapper trusts the size field of the private section it appends to the
#   plug-in state, so a damaged project chunk reads out of bounds before the
#   processor sees it: the size is checked.
# - A host that sends a block longer than the largest it announced in
#   setupProcessing made the wrapper copy the block into scratch buffers of the
#   announced length, writing past them: the buffers grow to the block (an
#   allocation on the audio thread, once, and only for such a host), and the
#   processor takes the block in pieces of its prepared size.
# - Switching a MIDI bus on or off only sets a flag, which is safe at any time,
#   but the wrapper asserted that the plug-in is inactive first; hosts that
#   switch the MIDI buses off while tearing an active plug-in down (Ardour 7)
#   logged a failed assertion at every close. The assertion stays for audio
#   buses, whose switch changes the layout.
# - The shared VST3 channel-mapping code copies each input bus's mapping by value
#   in every process call (a heap allocation and free on the audio thread for a
#   plug-in with an input bus): the wrapper includes a copy of that header that
#   takes the mapping by reference, as the output path already does.
# - The wrapper reports the parameters the plug-in changed by taking every word
#   of a flag cache with a locked exchange and testing each of its 32 flags, in
#   every process call: 113 locked exchanges and 3,614 tests per block for our
#   parameters while nothing changes. The wrapper includes a copy of that
#   header that reads a word first and takes only one with a flag set (a flag
#   set meanwhile is taken next block, as it would be anyway).
# - The wrapper's controller finds a parameter by its ID through the SDK's
#   container, a tree of all 3,614 (a cache miss or more per level); hosts read
#   every value back at each state restore (twice, for the JUCE host), and the
#   wrapper sets every value at each. The controller finds them in a hash table
#   of its own, built once its parameters are made.
# - The controller answers a MIDI-mapping question from a table filled only once
#   its component has connected, and without checking the channel or controller
#   number: a controller asked alone (as a scanning host may) returned
#   uninitialised memory as the parameter, and a number out of range read past
#   the table. Numbers out of range are refused; before the table is filled the
#   answer is the ID the table will hold (our parameters are managed, so the
#   controller parameters start at the managed offset).

# Replaces `from` by `to` in the text held by the variable `text_var`; fails the
# configure step, naming `what` and the calling file, when `from` is not found.
function(tessaly_mend text_var from to what)
    string(FIND "${${text_var}}" "${from}" _at)
    if(_at EQUAL -1)
        message(FATAL_ERROR "${what}; review ${CMAKE_CURRENT_LIST_FILE}")
    endif()
    string(REPLACE "${from}" "${to}" _mended "${${text_var}}")
    set(${text_var} "${_mended}" PARENT_SCOPE)
endfunction()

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

tessaly_mend(_wrapper "${_unchecked}" "${_checked}" "The VST3 wrapper's state-size code changed")

set(_unsized "        // If all of these are zero, the host is attempting to flush parameters without processing audio.
        if (data.numSamples != 0 || data.numInputs != 0 || data.numOutputs != 0)
        {")
set(_sized "        // If all of these are zero, the host is attempting to flush parameters without processing audio.
        if (data.numSamples != 0 || data.numInputs != 0 || data.numOutputs != 0)
        {
            // A block longer than the host announced: the buffers grow to it instead of overflowing.
            if (processSetup.maxSamplesPerBlock > 0 && data.numSamples > processSetup.maxSamplesPerBlock)
            {
                processSetup.maxSamplesPerBlock = data.numSamples;
                bufferMapper.prepare ((int) data.numSamples);
            }
")
tessaly_mend(_wrapper "${_unsized}" "${_sized}" "The VST3 wrapper's process code changed")
set(_bus_assert "        // The host is misbehaving! The plugin must be deactivated before setting new arrangements.
        jassert (! active);

        if (type == Vst::kEvent)
        {")
set(_event_bus "        if (type == Vst::kEvent)
        {")
set(_audio_bus "        if (type == Vst::kAudio)
        {
            const auto numInputBuses  = getNumAudioBuses (true);")
set(_audio_bus_asserted "        if (type == Vst::kAudio)
        {
            // The host is misbehaving! The plugin must be deactivated before setting new arrangements.
            jassert (! active);

            const auto numInputBuses  = getNumAudioBuses (true);")
tessaly_mend(_wrapper "${_bus_assert}" "${_event_bus}" "The VST3 wrapper's bus activation changed")
tessaly_mend(_wrapper "${_audio_bus}" "${_audio_bus_asserted}" "The VST3 wrapper's bus activation changed")

set(_common_source "${JUCE_MODULES_DIR}/juce_audio_processors/format_types/juce_VST3Common.h")
set(_common_checked "${CMAKE_BINARY_DIR}/juce_checked/juce_VST3Common_checked.h")
file(READ "${_common_source}" _common)
set(_mapping_copy "            const auto mapping = map[busIndex];")
set(_mapping_reference "            const auto& mapping = map[busIndex];")
tessaly_mend(_common "${_mapping_copy}" "${_mapping_reference}" "The VST3 input-mapping code changed")
file(CONFIGURE OUTPUT "${_common_checked}" CONTENT "${_common}" @ONLY)

set(_flags_source "${JUCE_MODULES_DIR}/juce_audio_processors/utilities/juce_FlagCache.h")
set(_flags_checked "${CMAKE_BINARY_DIR}/juce_checked/juce_FlagCache_checked.h")
file(READ "${_flags_source}" _flags)
set(_flags_taken "            const auto prevFlags = flags[flagIndex].exchange (0, std::memory_order_acq_rel);")
set(_flags_tested "            if (flags[flagIndex].load (std::memory_order_relaxed) == 0)
                continue;

            const auto prevFlags = flags[flagIndex].exchange (0, std::memory_order_acq_rel);")
tessaly_mend(_flags "${_flags_taken}" "${_flags_tested}" "The flag cache's scan changed")
file(CONFIGURE OUTPUT "${_flags_checked}" CONTENT "${_flags}" @ONLY)

set(_flags_include "#include <juce_audio_processors/utilities/juce_FlagCache.h>")
tessaly_mend(_wrapper "${_flags_include}" "#include \"juce_FlagCache_checked.h\"\n#include <unordered_map>" "The VST3 wrapper no longer includes juce_FlagCache.h")

set(_unindexed "            initialiseMidiControllerMappings();
           #endif

            audioProcessorChanged (pluginInstance, ChangeDetails().withParameterInfoChanged (true));")
set(_indexed "            initialiseMidiControllerMappings();
           #endif

            indexParameterObjects();

            audioProcessorChanged (pluginInstance, ChangeDetails().withParameterInfoChanged (true));")
tessaly_mend(_wrapper "${_unindexed}" "${_indexed}" "The VST3 wrapper's parameter set-up changed")
set(_midi_mappings "    void initialiseMidiControllerMappings()
    {")
set(_index_and_midi_mappings "    // Every parameter by its ID, as the container holds them (the first of an ID).
    void indexParameterObjects()
    {
        parameterObjects.clear();
        parameterObjects.reserve ((size_t) parameters.getParameterCount());

        for (int32 i = 0; i < parameters.getParameterCount(); ++i)
            if (auto* parameter = parameters.getParameterByIndex (i))
                parameterObjects.emplace (parameter->getInfo().id, parameter);
    }

    Vst::Parameter* getParameterObject (Vst::ParamID tag) override
    {
        if (parameterObjects.empty())
            return Vst::EditController::getParameterObject (tag);

        const auto found = parameterObjects.find (tag);
        return found != parameterObjects.end() ? found->second : nullptr;
    }

    std::unordered_map<Vst::ParamID, Vst::Parameter*> parameterObjects;

    void initialiseMidiControllerMappings()
    {")
tessaly_mend(_wrapper "${_midi_mappings}" "${_index_and_midi_mappings}" "The VST3 wrapper's MIDI controller set-up changed")

set(_common_include "#include <juce_audio_processors/format_types/juce_VST3Common.h>")
tessaly_mend(_wrapper "${_common_include}" "#include \"juce_VST3Common_checked.h\"" "The VST3 wrapper no longer includes juce_VST3Common.h")

# On Linux the plug-in's message thread is the host's own thread only once the
# host has given its run loop (with an editor's frame); until then the
# framework runs a message thread of its own, and a parameter change made there
# must not call the edit controller, which the host calls on its thread: it
# goes to the host as a change of the processor's, as one from any other thread.
set(_thread_state "    void assertHostMessageThread()
    {
        const std::lock_guard<std::mutex> lock { m };")
set(_thread_state_asked "    bool isAttached()
    {
        const std::lock_guard<std::mutex> lock { m };
        return state == HostMessageThreadAttached::yes;
    }

    void assertHostMessageThread()
    {
        const std::lock_guard<std::mutex> lock { m };")
tessaly_mend(_wrapper "${_thread_state}" "${_thread_state_asked}" "The VST3 wrapper's host thread state changed")
set(_assert_host_thread "    static void assertHostMessageThread()
    {
        hostMessageThreadState.assertHostMessageThread();
    }")
set(_assert_and_ask_host_thread "    static void assertHostMessageThread()
    {
        hostMessageThreadState.assertHostMessageThread();
    }

    static bool isHostMessageThreadAttached()
    {
        return hostMessageThreadState.isAttached();
    }")
tessaly_mend(_wrapper "${_assert_host_thread}" "${_assert_and_ask_host_thread}" "The VST3 wrapper's host thread check changed")
set(_direct_edits "    void beginGesture (Vst::ParamID vstParamId)
    {
        if (! inSetState && MessageManager::getInstance()->isThisTheMessageThread())
            beginEdit (vstParamId);
    }

    void endGesture (Vst::ParamID vstParamId)
    {
        if (! inSetState && MessageManager::getInstance()->isThisTheMessageThread())
            endEdit (vstParamId);
    }

    void paramChanged (Steinberg::int32 parameterIndex, Vst::ParamID vstParamId, double newValue)
    {
        if (inParameterChangedCallback || inSetState)
            return;

        if (MessageManager::getInstance()->isThisTheMessageThread())")
set(_host_thread_edits "    // The message thread, and on Linux the host's (its run loop given).
    static bool isOnHostMessageThread()
    {
        if (! MessageManager::getInstance()->isThisTheMessageThread())
            return false;
       #if JUCE_LINUX || JUCE_BSD
        return EventHandler::isHostMessageThreadAttached();
       #else
        return true;
       #endif
    }

    void beginGesture (Vst::ParamID vstParamId)
    {
        if (! inSetState && isOnHostMessageThread())
            beginEdit (vstParamId);
    }

    void endGesture (Vst::ParamID vstParamId)
    {
        if (! inSetState && isOnHostMessageThread())
            endEdit (vstParamId);
    }

    void paramChanged (Steinberg::int32 parameterIndex, Vst::ParamID vstParamId, double newValue)
    {
        if (inParameterChangedCallback || inSetState)
            return;

        if (isOnHostMessageThread())")
tessaly_mend(_wrapper "${_direct_edits}" "${_host_thread_edits}" "The VST3 wrapper's parameter notices changed")

set(_unchecked_mapping "       #if JUCE_VST3_EMULATE_MIDI_CC_WITH_PARAMETERS
        resultID = midiControllerToParameter[channel][midiControllerNumber];
        return kResultTrue; // Returning false makes some hosts stop asking for further MIDI Controller Assignments")
set(_checked_mapping "       #if JUCE_VST3_EMULATE_MIDI_CC_WITH_PARAMETERS
        if (channel < 0 || channel >= numMIDIChannels || midiControllerNumber < 0
            || midiControllerNumber >= Vst::kCountCtrlNumber)
            return kResultFalse;

        // Asked before the component connected: the ID the table will hold.
        if (audioProcessor == nullptr)
        {
            resultID = static_cast<Vst::ParamID> (JuceAudioProcessor::paramMidiControllerOffset
                                                   + channel * Vst::kCountCtrlNumber + midiControllerNumber);
            return kResultTrue;
        }

        resultID = midiControllerToParameter[channel][midiControllerNumber];
        return kResultTrue; // Returning false makes some hosts stop asking for further MIDI Controller Assignments")
tessaly_mend(_wrapper "${_unchecked_mapping}" "${_checked_mapping}" "The VST3 wrapper's MIDI mapping answer changed")

# The copy lives elsewhere: its relative includes become module includes.
string(REGEX REPLACE "#include \"\\.\\./utility/([A-Za-z_]+\\.h)\"" "#include <juce_audio_plugin_client/utility/\\1>"
       _wrapper "${_wrapper}")

file(CONFIGURE OUTPUT "${_wrapper_checked}" CONTENT "${_wrapper}" @ONLY)
set_property(TARGET juce_audio_plugin_client_VST3 PROPERTY INTERFACE_SOURCES "${_wrapper_checked}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_wrapper_source}" "${_common_source}"
                                                                "${_flags_source}" "${CMAKE_CURRENT_LIST_FILE}")
