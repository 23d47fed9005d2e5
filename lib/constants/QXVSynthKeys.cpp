#include "QXVSynthKeys.h"

#include "constants/QXVDefaultContent.h"
#include "constants/QXVParameterNames.h"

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
// The nine keys of one wavetable oscillator ("Wavetable1" or "Wavetable2").
void addWavetableKeys(QXVStateKeyTable& table, const juce::String& oscillator)
{
    const auto key = [&oscillator](const char* suffix) { return oscillator + suffix; };
    table.push_back(textStateKey(key("Name"), QXVDefaultContent::defaultWavetableName()));
    table.push_back(textStateKey(key("UUID"), QXVDefaultContent::defaultWavetableUuid()));
    table.push_back(intStateKey(key("TimeWarpMode"), 1));
    table.push_back(intStateKey(key("SpectralWarpMode"), 7));
    table.push_back(intStateKey(key("TuningMode"), 0));
    table.push_back(boolStateKey(key("FundamentalActive"), true));
    table.push_back(boolStateKey(key("InterpolateFrames"), true));
    table.push_back(boolStateKey(key("DirectOutActive"), false));
    table.push_back(boolStateKey(key("SoloActive"), false));
}

QXVStateKeyTable makeStateKeys()
{
    QXVStateKeyTable table{
        intStateKey("VoiceControlRate", 3),
        boolStateKey("GranularActive", false),
        boolStateKey("Wavetable1Active", true),
        boolStateKey("Wavetable2Active", false),
        boolStateKey("SmartSubActive", false),
        boolStateKey("SamplerActive", false),
        boolStateKey("VoiceFiltersParallel", false),
        boolStateKey("FMActive", true),
        boolStateKey("Filter1Active", false),
        intStateKey("Filter1Mode", 1),
        boolStateKey("Filter1_ProcessTable1", true),
        boolStateKey("Filter1_ProcessTable2", false),
        boolStateKey("Filter1_ProcessGrain", false),
        boolStateKey("Filter1_ProcessSmartSub", false),
        boolStateKey("Filter1_ProcessSampler", false),
        boolStateKey("Filter2Active", false),
        intStateKey("Filter2Mode", 1),
        boolStateKey("Filter2_ProcessTable1", false),
        boolStateKey("Filter2_ProcessTable2", false),
        boolStateKey("Filter2_ProcessGrain", false),
        boolStateKey("Filter2_ProcessSmartSub", false),
        boolStateKey("Filter2_ProcessSampler", false),
        intStateKey("Wavetable1ModSource", 1),
        intStateKey("Wavetable1ModType", 0),
        intStateKey("Wavetable2ModSource", 1),
        intStateKey("Wavetable2ModType", 0),
        intStateKey("GranularModSource", 1),
        intStateKey("GranularModType", 0),
        intStateKey("SamplerModSource", 1),
        intStateKey("SamplerModType", 0),
        intStateKey("SmartOscModSource", 1),
        intStateKey("SmartOscModType", 0),
        intStateKey("MaxNumVoices", 8),
        boolStateKey("LegatoModeActive", false),
        intStateKey("GlideMode", 0),
        boolStateKey("LimitToOneVoicePerNote", false),
        boolStateKey("MPEKeyModsActive", false),
    };
    table.reserve(96);

    addWavetableKeys(table, "Wavetable1");
    addWavetableKeys(table, "Wavetable2");

    const QXVStateKey rest[] = {
        textStateKey("GranularSampleName", {}),
        textStateKey("GranularSampleUUID", {}),
        intStateKey("GranularSampleRootNote", 0),
        intStateKey("GranularTuningMode", 0),
        intStateKey("GranularPlaybackMode", 0),
        intStateKey("GranularGrainDirectionMode", 0),
        boolStateKey("GranularReverse", false),
        boolStateKey("GranularFirstGrainRect", true),
        intStateKey("GranularLayerMode", 1),
        boolStateKey("GranularBipolarSpanActive", false),
        intStateKey("GranularFilterMode", 1),
        realStateKey("GranularGain", 6.0),
        boolStateKey("GranularDirectOutActive", false),
        boolStateKey("GranularSoloActive", false),

        textStateKey("SamplerSampleName", {}),
        textStateKey("SamplerSampleUUID", {}),
        intStateKey("SamplerSampleRootNote", 0),
        intStateKey("SamplerTuningMode", 0),
        boolStateKey("SamplerSyncStandardAndLoopPhases", true),
        boolStateKey("SamplerReverse", false),
        intStateKey("SamplerPlaybackMode", 0),
        intStateKey("SamplerFilterMode", 1),
        intStateKey("SamplerWarpMode", 0),
        intStateKey("SamplerFlexProcessingMode", 0),
        intStateKey("SamplerFlexSourceBPM", 120),
        realStateKey("SamplerGain", 6.0),
        boolStateKey("SamplerDirectOutActive", false),
        boolStateKey("SamplerSoloActive", false),
        intStateKey("SmartOscConfigType", 0),
        intStateKey("SmartOscDriveType", 1),
        boolStateKey("SmartOscSubRangeActive", false),
        intStateKey("SmartOscSubRangeWrapNote", 24),
        realStateKey("SmartOscSubGainDB", 0.0),
        realStateKey("SmartOscPartialsGainDB", 0.0),
        intStateKey("SmartOscTuningMode", 0),
        boolStateKey("SmartOscAlwaysMono", false),
        intStateKey("SmartOscSpectrumMode", 0),
        boolStateKey("SmartOscDirectOutActive", false),
        boolStateKey("SmartOscSoloActive", false),
        boolStateKey("OutputProcessedMidi", true),
        boolStateKey("AddModWheelToMPESlide", false),
    };
    table.insert(table.end(), std::begin(rest), std::end(rest));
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
