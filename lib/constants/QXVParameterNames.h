/*
 * Holds one compile-time array per node kind and a template that filters such an array down to its
 * modulatable names. Position is data here: an entry's index fixes its place among the parameters,
 * and the number of true flags before it fixes its modulation channel, so inserting, removing or
 * reordering an entry, or flipping a flag, shifts what stands behind it. The spelling counts as
 * well, since the names go into parameter IDs and setting keys. Being inline constexpr, the arrays
 * can be included by several sources without duplicate definitions and need no start-up order.
 */
#pragma once

#include <cstddef>
#include <vector>

// Parameter names of every node kind, in the order of the parameter table.
// A parameter ID is the module ID, "_" and one of these names; the names of
// the modulatable parameters, in this same order, lay out a node's
// modulation input channels and its modulation-setting key stems.

struct QXVParameterName
{
    // Points to a string literal, which lives as long as the program, so the pointer may be copied
    // freely and is never released. Compare names by their text, not by pointer, since equal
    // literals need not share an address.
    const char* name;
    // False keeps the parameter in the table but out of the list modulatable() builds, so it takes
    // no channel and the next true entry closes the gap. In synth the nine false entries at the
    // start put GranularLevel, index 9, on channel 0; Wavetable1Level, index 43, lands on channel
    // 25.
    bool modulatable;
};

namespace QXVParameterNames
{
// A single entry is still written as an array, so that modulatable() can deduce its size, here N =
// 1, as for the longer lists.
inline constexpr QXVParameterName macro[] = {{"Macro", true}};

// All nine are modulatable, so index and channel agree: EnvLevel is 8 in both. Attack also occurs
// in envelopeFollower and reverb; the module ID in front keeps such IDs apart, so a name must be
// unique only within its own array.
inline constexpr QXVParameterName envelope[] = {
    {"Attack", true},  {"AttackCurve", true},  {"Hold", true},
    {"Decay", true},   {"DecayCurve", true},   {"Sustain", true},
    {"Release", true}, {"ReleaseCurve", true}, {"EnvLevel", true},
};

// These names contain an underscore themselves, so cutting a parameter ID at its last "_" would
// give "Rate" instead of "ARP_Rate".
inline constexpr QXVParameterName midiManipulator[] = {
    {"ARP_Rate", true},  {"ARP_NoteLength", true}, {"ARP_Steps", true},
    {"ARP_Shift", true}, {"ARP_Skip", true},       {"CHORD_Strum", true},
};

// The synth node's 125 parameters: the first 124 stand together in the table,
// "EngineOutputGain" stands alone behind the output node's parameter.
inline constexpr QXVParameterName synth[] = {
    {"GranularOctaveTune", false},
    {"GranularSemitoneTune", false},
    {"GranularFreeTuningNote", false},
    {"GranularRatioTuning", false},
    {"GranularScaleTuningOffset", false},
    {"GranularStartPhase", false},
    {"GranularEndPhase", false},
    {"GranularLoopStartPhase", false},
    {"GranularPerTickLayers", false},
    {"GranularLevel", true},
    {"GranularLevelRandom", true},
    {"GranularRate", true},
    {"GranularRateRandom", true},
    {"GranularSize", true},
    {"GranularSizeRandom", true},
    {"GranularPitch", true},
    {"GranularPitchRandom", true},
    {"GranularFineTune", true},
    {"GranularFineTuneRandom", true},
    {"GranularPan", true},
    {"GranularPanRandom", true},
    {"GranularStereoOffset", true},
    {"GranularStereoOffsetRandom", true},
    {"GranularSpeed", true},
    {"GranularPosition", true},
    {"GranularSpan", true},
    {"GranularSpanRandom", true},
    {"GranularSpray", true},
    {"GranularWindowShape", true},
    {"GranularWindowShapeRandom", true},
    {"GranularWindowSkew", true},
    {"GranularWindowSkewRandom", true},
    {"GranularModAmount", true},
    {"GranularCutoff", true},
    {"Wavetable1UnisonCount", false},
    {"Wavetable1OctaveTune", false},
    {"Wavetable1SemitoneTune", false},
    {"Wavetable1FreeTuningNote", false},
    {"Wavetable1RatioTuning", false},
    {"Wavetable1ScaleTuningOffset", false},
    {"Wavetable1StartPhase", false},
    {"Wavetable1PhaseRandom", false},
    {"Wavetable1WindowShape", false},
    {"Wavetable1Level", true},
    {"Wavetable1Pan", true},
    {"Wavetable1Pitch", true},
    {"Wavetable1FineTune", true},
    {"Wavetable1Pos", true},
    {"Wavetable1TimeWarp", true},
    {"Wavetable1SpectralWarp", true},
    {"Wavetable1ModAmount", true},
    {"Wavetable1UnisonDetune", true},
    {"Wavetable1UnisonSpread", true},
    {"Wavetable2UnisonCount", false},
    {"Wavetable2OctaveTune", false},
    {"Wavetable2SemitoneTune", false},
    {"Wavetable2FreeTuningNote", false},
    {"Wavetable2RatioTuning", false},
    {"Wavetable2ScaleTuningOffset", false},
    {"Wavetable2StartPhase", false},
    {"Wavetable2PhaseRandom", false},
    {"Wavetable2WindowShape", false},
    {"Wavetable2Level", true},
    {"Wavetable2Pan", true},
    {"Wavetable2Pitch", true},
    {"Wavetable2FineTune", true},
    {"Wavetable2Pos", true},
    {"Wavetable2TimeWarp", true},
    {"Wavetable2SpectralWarp", true},
    {"Wavetable2ModAmount", true},
    {"Wavetable2UnisonDetune", true},
    {"Wavetable2UnisonSpread", true},
    {"SmartOscNumPartials", false},
    {"SmartOscOctaveTune", false},
    {"SmartOscSemitoneTune", false},
    {"SmartOscFreeTuningNote", false},
    {"SmartOscRatioTuning", false},
    {"SmartOscScaleTuningOffset", false},
    {"SmartOscStartPhase", false},
    {"SmartOscGain", true},
    {"SmartOscPitch", true},
    {"SmartOscFineTune", true},
    {"SmartOscWidth", true},
    {"SmartOscSpectrum", true},
    {"SmartOscDetuneAmount", true},
    {"SmartOscDetuneModRate", true},
    {"SmartOscPunchAmount", true},
    {"SmartOscPunchDecay", true},
    {"SmartOscDrive", true},
    {"SmartOscModAmount", true},
    {"SamplerOctaveTune", false},
    {"SamplerSemitoneTune", false},
    {"SamplerFreeTuningNote", false},
    {"SamplerRatioTuning", false},
    {"SamplerScaleTuningOffset", false},
    {"SamplerStartPhase", false},
    {"SamplerEndPhase", false},
    {"SamplerLoopStartPhase", false},
    {"SamplerStartPhaseSpray", false},
    {"SamplerFadeIn", false},
    {"SamplerFadeOut", false},
    {"SamplerCrossfade", false},
    {"SamplerUnisonCount", false},
    {"SamplerLevel", true},
    {"SamplerPan", true},
    {"SamplerPitch", true},
    {"SamplerFineTune", true},
    {"SamplerModAmount", true},
    {"SamplerUnisonDetune", true},
    {"SamplerUnisonWidth", true},
    {"SamplerCutoff", true},
    {"SamplerFlexSpeed", true},
    {"GlobalPitch", true},
    {"GlideTime", true},
    {"Filter1DryWet", true},
    {"Filter1Cutoff", true},
    {"Filter1NormResonance", true},
    {"Filter1Spread", true},
    {"Filter1Morph", true},
    {"Filter2DryWet", true},
    {"Filter2Cutoff", true},
    {"Filter2NormResonance", true},
    {"Filter2Spread", true},
    {"Filter2Morph", true},
    {"EngineOutputGain", true},
};

// Number of synth parameters in the synth node's own block of the table.
inline constexpr std::size_t synthMainBlockSize = 124;

inline constexpr QXVParameterName synthOutput[] = {{"OutputGain", true}};

// Arrays that open with InputGain keep one layout for their first three entries: input gain,
// output gain, then the dry/wet amount. All three are modulatable in each of them, so they are
// also channels 0 to 2.
inline constexpr QXVParameterName chorus[] = {
    {"InputGain", true}, {"OutputGain", true}, {"DryWet", true},       {"TimeNorm", true},
    {"ModDepth", true},  {"ModRate", true},    {"ModRandomize", true}, {"Width", true},
    {"Feedback", true},  {"HPFreq", true},     {"LPFreq", true},
};

inline constexpr QXVParameterName delay[] = {
    {"InputGain", true},   {"OutputGain", true}, {"DryWet", true},     {"DelayTime", true},
    {"Feedback", true},    {"Crossfeed", true},  {"Spread", true},     {"Lowpass", true},
    {"Highpass", true},    {"TapSpray", true},   {"TapSpacing", true}, {"TapRamp", true},
    {"EffectDepth", true}, {"EffectRate", true},
};

inline constexpr QXVParameterName filter[] = {
    {"InputGain", true},        {"OutputGain", true},   {"DryWet", true},      {"Cutoff", true},
    {"NormResonance", true},    {"Spread", true},       {"Morph", true},       {"AmpMod", true},
    {"LowCrossoverFreq", true}, {"CutoffFollow", true}, {"MorphFollow", true},
};

// The mix amount is spelled WetDry here and DryWet in the other effect arrays, so a lookup by the
// text "DryWet" finds nothing in this one.
inline constexpr QXVParameterName eq[] = {
    {"InputGain", true}, {"OutputGain", true}, {"WetDry", true}, {"Morph", true},
    {"Offset", true},    {"Pinch", true},      {"Spread", true}, {"Scale", true},
};

inline constexpr QXVParameterName distortion[] = {
    {"InputGain", true},     {"OutputGain", true},    {"DryWet", true},        {"DriveGain", true},
    {"PositiveShape", true}, {"NegativeShape", true}, {"BlendPosition", true}, {"ResonanceGain", true},
    {"ResonanceFreq", true}, {"Damping", true},       {"BassBoost", true},     {"Squash", true},
};

inline constexpr QXVParameterName phaser[] = {
    {"InputGain", true},  {"OutputGain", true},   {"DryWet", true},   {"ModDepth", true},
    {"ModRate", true},    {"ModRandomize", true}, {"ModShape", true}, {"ModPhaseOffset", true},
    {"ModBalance", true}, {"Feedback", true},     {"Bend", true},     {"CenterFreq", true},
    {"Spread", true},     {"CenterSpread", true},
};

// The two fixed parameters stand last, so the first eleven have equal index and channel: 13
// entries, 11 channels. A modulatable entry appended behind them would have index 13 but channel
// 11.
inline constexpr QXVParameterName compressor[] = {
    {"InputGain", true},
    {"OutputGain", true},
    {"DryWet", true},
    {"UpwardRatioScalar", true},
    {"DownwardRatioScalar", true},
    {"UpwardThresholdOffset", true},
    {"DownwardThresholdOffset", true},
    {"MakeupGainDB", true},
    {"ThresholdTiltDB", true},
    {"AttackSec", true},
    {"ReleaseSec", true},
    {"SoftKneeDB", false},
    {"ChannelLinkAmount", false},
};

// NumVoices at index 3 takes no channel, so from there on the channel is one less than the index:
// VoiceSpread is index 4 and channel 3, NoteRate index 15 and channel 14. With RootNote also left
// out, 17 entries give 15 channels.
inline constexpr QXVParameterName flanger[] = {
    {"InputGain", true},   {"OutputGain", true},   {"DryWet", true},        {"NumVoices", false},
    {"VoiceSpread", true}, {"Frequency", true},    {"PitchOffset", true},   {"ModDepth", true},
    {"ModRate", true},     {"ModShape", true},     {"ModRandomize", true},  {"ModPhaseOffset", true},
    {"WidthAmount", true}, {"FeedbackNorm", true}, {"DampingAmount", true}, {"NoteRate", true},
    {"RootNote", false},
};

inline constexpr QXVParameterName morphingLfo[] = {
    {"Rate", true},
    {"Shape", true},
    {"Randomize", true},
    {"Level", true},
};

// Level has a different index in each modulator: 1 here, 2 in envelopeFollower, 3 in morphingLfo.
// Find it by name rather than by a shared position.
inline constexpr QXVParameterName drawnCurve[] = {{"Rate", true}, {"Level", true}};

inline constexpr QXVParameterName envelopeFollower[] = {{"Attack", true}, {"Release", true}, {"Level", true}};

inline constexpr QXVParameterName keyboard[] = {{"Pitchbend", true}, {"ModWheel", true}};

// DiffusionSendAmount leaves a gap at index 6, so Damping is index 7 but channel 6, and Lowpass
// index 12 but channel 11. The last four take no channel, which leaves 12 channels for 17 entries.
inline constexpr QXVParameterName reverb[] = {
    {"InputGain", true},
    {"OutputGain", true},
    {"DryWet", true},
    {"Size", true},
    {"Decay", true},
    {"EarlyLateBalance", true},
    {"DiffusionSendAmount", false},
    {"Damping", true},
    {"Attack", true},
    {"ModDepth", true},
    {"ModRate", true},
    {"Highpass", true},
    {"Lowpass", true},
    {"HighShelfFreq", false},
    {"HighShelfGain", false},
    {"PredelayFeedback", false},
    {"Width", false},
};

// All 19 entries are modulatable, so index and channel are the same number throughout.
inline constexpr QXVParameterName shifter[] = {
    {"InputGain", true},
    {"OutputGain", true},
    {"DryWet", true},
    {"ModDepth", true},
    {"ModRate", true},
    {"ModShape", true},
    {"ModRandomize", true},
    {"ModPhaseOffset", true},
    {"Frequency", true},
    {"FrequencySpread", true},
    {"StereoPhaseOffset", true},
    {"FMAmount", true},
    {"FMRatio", true},
    {"FMFilter", true},
    {"Depth", true},
    {"Feedback", true},
    {"DelayTime", true},
    {"FeedbackFilterFrequency", true},
    {"FeedbackFilterBandWidth", true},
};

// The modulatable names of a kind, in channel order.
template <std::size_t N> std::vector<const char*> modulatable(const QXVParameterName (&names)[N])
{
    // The parameter is a reference to an array, which lets the compiler deduce N; a plain pointer
    // to entries would not compile here.
    std::vector<const char*> result;
    // N is the upper bound, reached when no entry is false, so the pushes below never reallocate.
    // For compressor, room for 13 is reserved and 11 places are used.
    result.reserve(N);
    // Walks the array front to back and neither sorts nor removes duplicates; the channel
    // numbering depends on that.
    for (const auto& entry : names)
        if (entry.modulatable)
            result.push_back(entry.name);
    // Each call builds a new vector that the caller owns. The pointers in it refer to the
    // literals, so they stay valid after the vector is gone.
    return result;
}
} // namespace QXVParameterNames
