#include "QXVTessalyNode.h"

#include "constants/QXVDefaultContent.h"
#include "constants/QXVSettingsKeys.h"
#include "constants/QXVSynthKeys.h"
#include "managers/presets/QXVPresetManager.h"
#include "services/QXVProcessorInterface.h"

#include <cmath>
#include <optional>

namespace
{
constexpr double semitonesPerOctave = 12.0;

// What a stored root note becomes, or nothing when it is a whole number of
// the row's range already. A number outside it becomes its pitch class (after
// the truncation every int read makes); what is no number becomes what the
// row reads it as.
std::optional<int> repairedRootNote(const juce::var& stored, const QXVStateKey& row)
{
    jassert(row.minimum == 0.0 && row.maximum == semitonesPerOctave - 1.0);
    const auto number = QXVSettingRules::numericValue(stored);
    if (!number)
        return static_cast<int>(readStateValue(&stored, row));
    const double whole = std::trunc(*number);
    if (whole == *number && whole >= row.minimum && whole <= row.maximum)
        return std::nullopt;
    double pitchClass = std::fmod(whole, semitonesPerOctave);
    if (pitchClass < 0.0)
        pitchClass += semitonesPerOctave;
    return static_cast<int>(pitchClass);
}

// The version of the state being applied ("0.0.0" for a preset without one);
// with no preset manager, the newest version, so that no version repair runs.
juce::String appliedVersion(QXVProcessorInterface* processor)
{
    auto* presets = processor != nullptr ? processor->getPresetManager() : nullptr;
    return presets != nullptr ? presets->getPresetMeta().version : juce::String();
}
} // namespace

void QXVTessalyNode::upgradeState(bool fromHostState)
{
    auto& state = nodeState;
    const auto version = appliedVersion(processorInterface);
    const auto olderThan = [&version](const char* other) { return isVersionOlder(version, other, false); };
    const auto absent = [&state](const char* name) { return !state.hasProperty(juce::Identifier(name)); };
    const auto set = [&state](const char* name, const juce::var& value)
    { state.setProperty(juce::Identifier(name), value, nullptr); };
    // Settings of older versions that are read here, never written.
    const auto storedBool = [&state](const char* name)
    { return QXVSettingRules::boolValue(state.getProperty(juce::Identifier(name)), false); };

    if (state.isValid())
    {
        // The control rate's meaning changed with 0.2.0.
        if (absent("VoiceControlRate") || olderThan("0.2.0"))
            set("VoiceControlRate", 3);

        // The default wavetable was once named by a key instead of its uuid.
        for (const char* oscillator : {"Wavetable1", "Wavetable2"})
        {
            const juce::String prefix(oscillator);
            const juce::Identifier uuid(prefix + "UUID");
            if (state.getProperty(uuid).toString() == QXVDefaultContent::defaultWavetableKey())
            {
                state.setProperty(uuid, QXVDefaultContent::defaultWavetableUuid(), nullptr);
                state.setProperty(juce::Identifier(prefix + "Name"),
                                  QXVDefaultContent::defaultWavetableName(), nullptr);
            }
        }

        // The mono switch became a voice count.
        if (absent("MaxNumVoices"))
            set("MaxNumVoices",
                !absent("MonophonicModeActive") && storedBool("MonophonicModeActive") ? 1 : 8);

        if (absent("LimitToOneVoicePerNote"))
            set("LimitToOneVoicePerNote", olderThan("1.2.2"));

        // Direct outs and solos before 1.2.3 did not work as they do now; the smart sub's direct out did.
        if (olderThan("1.2.3"))
            for (const char* name :
                 {"Wavetable1DirectOutActive", "Wavetable2DirectOutActive", "GranularDirectOutActive",
                  "SamplerDirectOutActive", "Wavetable1SoloActive", "Wavetable2SoloActive",
                  "GranularSoloActive", "SmartOscSoloActive", "SamplerSoloActive"})
                set(name, false);

        // The glide switch became a mode: 1 ("Release") unless it was switched off (0, "Legato").
        if (absent("GlideMode"))
            set("GlideMode",
                olderThan("2.0.1") && (absent("AlwaysGlide") || storedBool("AlwaysGlide")) ? 1 : 0);

        // Before 2.0.1 the mod wheel reached the slide whenever MPE key modulation was on.
        if (absent("AddModWheelToMPESlide"))
            set("AddModWheelToMPESlide", olderThan("2.0.1") && storedBool("MPEKeyModsActive"));

        // Host projects before 2.1.0 sent the incoming MIDI to the plug-in's MIDI output.
        if (absent("OutputProcessedMidi"))
            set("OutputProcessedMidi", !(fromHostState && olderThan("2.1.0")));

        // A root note is a pitch class, the Root control's 0 to 11, in any version.
        // Earlier builds stored a factory sample's MIDI note there, which played it
        // octaves low; the samples lie in the middle octave, so the pitch class
        // plays them at their keys. Written back, so the editor shows what plays.
        for (const auto key : {QXVSynthKeys::GranularSampleRootNote, QXVSynthKeys::SamplerSampleRootNote})
        {
            const auto& row = cachedState.getKeys()[static_cast<size_t>(key)];
            const auto* stored = state.getPropertyPointer(row.id);
            if (stored == nullptr)
                continue;
            const auto root = repairedRootNote(*stored, row);
            if (!root)
                continue;
            if (processorInterface != nullptr)
                processorInterface->log()
                    << QXVLogLevel::INFO << "Synth state: " << row.id.toString() << " held "
                    << stored->toString().quoted() << ", no root note of 0 to 11; now " << *root;
            state.setProperty(row.id, *root, nullptr);
        }
    }

    // The content the state names: without this a project or preset playing another
    // wavetable or sample than the one loaded before would play the old one on.
    // A host's state applied in place names the content that plays: it is kept when the last reload installed
    // it.
    if (messageHandler != nullptr)
    {
        auto* presets = processorInterface != nullptr ? processorInterface->getPresetManager() : nullptr;
        messageHandler->reloadContentFromState(presets != nullptr && presets->isApplyingInPlace());
    }

    applyControlRateFromState();
    _syncParameterRangesFromState();
}
