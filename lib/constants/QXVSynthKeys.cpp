#include "QXVSynthKeys.h"

#include "constants/QXVDefaultContent.h"
#include "constants/QXVParameterNames.h"

#include <limits>

namespace QXVSynthKeys
{
QXVChannelLayout inputLayout()
{
    // No audio inputs: the modulation channels start at 0 and run past the MIDI
    // channel, which keeps its name (depth input 7 of Wavetable2UnisonDetune
    // falls on 4096 and is only a name that reads back as the MIDI channel).
    return {{}, QXVParameterNames::modulatable(QXVParameterNames::synth)};
}

QXVChannelLayout outputLayout()
{
    return {{"Output0", "Output1", "SubOscDirectOut0", "SubOscDirectOut1"}, {}};
}

namespace
{
// Legal ranges of the synth's settings. Counts and notes are limited to
// their range; a mode or source number outside its menu reads as the
// default, since the nearest legal number would select something else.
constexpr int numFilterTypes = 59;       // the voice filters' types
constexpr int numModSources = 10;        // 0 none, 1 feedback, 2 to 9 the other sources
constexpr int numTimeWarpModes = 23;     // the wave effects, 0 "None" to 22
constexpr int numSpectralWarpModes = 28; // the warp effects, 0 "None" to 27
constexpr int numTuningModes = 4;        // played note, fixed note, ratio, scale note
constexpr int maxVoiceCount = 40;        // the voice pool
constexpr int highestRootNote = 11;      // a pitch class: semitones above middle C
constexpr int highestSubRangeWrapNote = 115;
constexpr int highestSourceTempo = 999; // 0: no tempo factor

QXVStateKey choice(const char* text, int initial, int count)
{
    return withChoiceRange(intStateKey(text, initial), 0, count - 1);
}

QXVStateKey count(const char* text, int initial, int minimum, int maximum)
{
    return withLegalRange(intStateKey(text, initial), minimum, maximum);
}

QXVStateKey level(const char* text, double initial, double minimum, double maximum)
{
    return withLegalRange(realStateKey(text, initial), minimum, maximum);
}

// A modulation type: written as the integer 0, read as a switch (FM or AM).
QXVStateKey modType(const juce::String& text)
{
    return makeStateKey(text, QXVValueType::Int, 0, QXVValueType::Bool);
}

// The nine keys of one wavetable oscillator ("Wavetable1" or "Wavetable2").
void addWavetableKeys(QXVStateKeyTable& table, const juce::String& oscillator)
{
    const auto key = [&oscillator](const char* suffix) { return oscillator + suffix; };
    table.push_back(textStateKey(key("Name"), QXVDefaultContent::defaultWavetableName()));
    table.push_back(textStateKey(key("UUID"), QXVDefaultContent::defaultWavetableUuid()));
    table.push_back(withChoiceRange(intStateKey(key("TimeWarpMode"), 1), 0, numTimeWarpModes - 1));
    table.push_back(withChoiceRange(intStateKey(key("SpectralWarpMode"), 7), 0, numSpectralWarpModes - 1));
    table.push_back(withChoiceRange(intStateKey(key("TuningMode"), 0), 0, numTuningModes - 1));
    table.push_back(boolStateKey(key("FundamentalActive"), true));
    table.push_back(boolStateKey(key("InterpolateFrames"), true));
    table.push_back(boolStateKey(key("DirectOutActive"), false));
    table.push_back(boolStateKey(key("SoloActive"), false));
}

QXVStateKeyTable makeStateKeys()
{
    // The control-rate rule gives every index a meaning (any other than 0 to 5 is 256 steps).
    QXVStateKeyTable table{
        count("VoiceControlRate", 3, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()),
        boolStateKey("GranularActive", false),
        boolStateKey("Wavetable1Active", true),
        boolStateKey("Wavetable2Active", false),
        boolStateKey("SmartSubActive", false),
        boolStateKey("SamplerActive", false),
        boolStateKey("VoiceFiltersParallel", false),
        boolStateKey("FMActive", true),
        boolStateKey("Filter1Active", false),
        choice("Filter1Mode", 1, numFilterTypes),
        boolStateKey("Filter1_ProcessTable1", true),
        boolStateKey("Filter1_ProcessTable2", false),
        boolStateKey("Filter1_ProcessGrain", false),
        boolStateKey("Filter1_ProcessSmartSub", false),
        boolStateKey("Filter1_ProcessSampler", false),
        boolStateKey("Filter2Active", false),
        choice("Filter2Mode", 1, numFilterTypes),
        boolStateKey("Filter2_ProcessTable1", false),
        boolStateKey("Filter2_ProcessTable2", false),
        boolStateKey("Filter2_ProcessGrain", false),
        boolStateKey("Filter2_ProcessSmartSub", false),
        boolStateKey("Filter2_ProcessSampler", false),
        choice("Wavetable1ModSource", 1, numModSources),
        modType("Wavetable1ModType"),
        choice("Wavetable2ModSource", 1, numModSources),
        modType("Wavetable2ModType"),
        choice("GranularModSource", 1, numModSources),
        modType("GranularModType"),
        choice("SamplerModSource", 1, numModSources),
        modType("SamplerModType"),
        choice("SmartOscModSource", 1, numModSources),
        modType("SmartOscModType"),
        count("MaxNumVoices", 8, 0, maxVoiceCount),
        boolStateKey("LegatoModeActive", false),
        choice("GlideMode", 0, 3), // "Legato", "Release", "Always"
        boolStateKey("LimitToOneVoicePerNote", false),
        boolStateKey("MPEKeyModsActive", false),
    };
    table.reserve(96);

    addWavetableKeys(table, "Wavetable1");
    addWavetableKeys(table, "Wavetable2");

    const QXVStateKey rest[] = {
        textStateKey("GranularSampleName", {}),
        textStateKey("GranularSampleUUID", {}),
        count("GranularSampleRootNote", 0, 0, highestRootNote),
        choice("GranularTuningMode", 0, numTuningModes),
        choice("GranularPlaybackMode", 0, 7),       // free, then three playhead modes twice (with edge fades)
        choice("GranularGrainDirectionMode", 0, 3), // forward, backward, random
        boolStateKey("GranularReverse", false),
        boolStateKey("GranularFirstGrainRect", true),
        withChoiceRange(intStateKey("GranularLayerMode", 1), 1, 5), // menu item ids "Even" .. "Strike"
        boolStateKey("GranularBipolarSpanActive", false),
        choice("GranularFilterMode", 1, 5), // off, high-pass, low-pass, band-pass, notch
        level("GranularGain", 6.0, -36.0, 36.0),
        boolStateKey("GranularDirectOutActive", false),
        boolStateKey("GranularSoloActive", false),

        textStateKey("SamplerSampleName", {}),
        textStateKey("SamplerSampleUUID", {}),
        count("SamplerSampleRootNote", 0, 0, highestRootNote),
        choice("SamplerTuningMode", 0, numTuningModes),
        boolStateKey("SamplerSyncStandardAndLoopPhases", true),
        boolStateKey("SamplerReverse", false),
        choice("SamplerPlaybackMode", 0, 3), // one-shot, loop, ping-pong
        choice("SamplerFilterMode", 1, 5),
        choice("SamplerWarpMode", 0, 2),           // repitch, flex
        choice("SamplerFlexProcessingMode", 0, 3), // clean, drum, bass
        count("SamplerFlexSourceBPM", 120, 0, highestSourceTempo),
        level("SamplerGain", 6.0, -36.0, 36.0),
        boolStateKey("SamplerDirectOutActive", false),
        boolStateKey("SamplerSoloActive", false),
        choice("SmartOscConfigType", 0, 7), // the seven partial tables
        choice("SmartOscDriveType", 1, 7),  // off and six drives
        boolStateKey("SmartOscSubRangeActive", false),
        count("SmartOscSubRangeWrapNote", 24, 0, highestSubRangeWrapNote),
        level("SmartOscSubGainDB", 0.0, -60.0, 0.0),
        level("SmartOscPartialsGainDB", 0.0, -60.0, 0.0),
        choice("SmartOscTuningMode", 0, numTuningModes),
        boolStateKey("SmartOscAlwaysMono", false),
        choice("SmartOscSpectrumMode", 0, 5), // tilt, flat, even, odd, mix
        boolStateKey("SmartOscDirectOutActive", false),
        boolStateKey("SmartOscSoloActive", false),
        boolStateKey("OutputProcessedMidi", true),
        boolStateKey("AddModWheelToMPESlide", false),
    };
    table.insert(table.end(), std::begin(rest), std::end(rest));
    jassert(table.size() == static_cast<size_t>(QXVSynthKeys::numStateRows));
    return table;
}

QXVNodeKindConstants build()
{
    return makeNodeKindConstants({"GranularRate", "GranularStereoOffset", "GranularSpeed", "SamplerFlexSpeed",
                                  "Filter1Cutoff", "Filter1NormResonance", "Filter1Morph", "Filter2Cutoff",
                                  "Filter2NormResonance", "Filter2Morph"},
                                 makeStateKeys, QXVParameterNames::modulatable(QXVParameterNames::synth),
                                 inputLayout(), outputLayout());
}
} // namespace

QXV_DEFINE_NODE_KIND_ACCESSORS(build)
} // namespace QXVSynthKeys

namespace QXVSynthOutputKeys
{
QXVChannelLayout inputLayout()
{
    // The effect rack's output, then the synth's direct sub-oscillator outputs.
    return {{"AudioIn0", "AudioIn1", "SubOscDirectIn0", "SubOscDirectIn1"},
            QXVParameterNames::modulatable(QXVParameterNames::synthOutput)};
}

QXVChannelLayout outputLayout()
{
    return {{"AudioOut0", "AudioOut1"}, {}};
}

namespace
{
QXVNodeKindConstants build()
{
    return makeNodeKindConstants(
        {}, [] { return QXVStateKeyTable{intStateKey("LimitingOption", 0)}; },
        QXVParameterNames::modulatable(QXVParameterNames::synthOutput), inputLayout(), outputLayout());
}
} // namespace

QXV_DEFINE_NODE_KIND_ACCESSORS(build)
} // namespace QXVSynthOutputKeys
