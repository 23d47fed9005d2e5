// The rows of the ten effect kinds in the nine effect slots, checked field by
// field against a transcription of the effects' own tables, audited as a
// whole, then their texts, positions and read-backs through the converters
// and the host parameter.

#include "ParameterTestSupport.h"

#include "constants/QXVDelayKeys.h"
#include "constants/QXVEffectKeys.h"
#include "constants/QXVEngineNodeKeys.h"
#include "managers/modulation/QXVParameter.h"
#include "parameters/QXVParameterLayout.h"
#include "support/AllocationCounter.h"
#include "support/FakeProcessorInterface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace
{
using tessaly::test::utf8;

// One mapping of a parameter as the test expects it. A row that can be read in several ways, such
// as a rate in Hz or in synced note lengths, has one Range for each way, and their order in the
// row is the mapping index that the tests pass around.
struct Range
{
    // The converter's name as the parameter table stores it. It also steers the test: a mapping
    // named "Hz" is checked for a logarithmic middle, the others for a linear middle when their
    // skew is 1.
    const char* converter;
    // An interval of 0 means continuous. The skew is the usual exponent on the normalised
    // proportion, so 0.5 on 0.001..2 puts 0.125 at sqrt(0.124 / 1.999). On "Hz" mappings it is the
    // number of decades of the curve instead: 3 over 20..20000 gives 20 + 19980 * (1000^p - 1) /
    // 999 at position p.
    float start, end, interval, skew, defaultValue;
    // Set on two mappings of the shifter's Frequency row, the tuned one and the synced one. The
    // skew then works outwards from the middle of the range rather than up from its start, which
    // keeps the zero shift at position 0.5.
    bool symmetric = false;
};

// One parameter of an effect, without its slot. Its place in Kind::rows matters as much as its
// fields, because the index, the local index and the modulation channel are all computed from that
// position.
struct Row
{
    // The local name. It ends the parameter ID, and it begins the modulation stems and the mapping
    // key, so a change here shows up in seven expected strings for a modulatable row with several
    // mappings.
    const char* name;
    // What the host shows as the short name. The long name puts the effect's name, the slot letter
    // and namePrefix in front: label "Amount" with prefix "FM " becomes "Graddo Shifter A FM
    // Amount", while the short name stays "Amount".
    const char* label;
    // Indexed by mapping. More than one entry makes the row a mapping choice, which is what the
    // test uses to decide whether a mapping key must exist.
    std::vector<Range> ranges;
    // The index into ranges that a new parameter starts in. The phaser's ModRate has 1, so it
    // starts at the synced "2 Bar" and not at 0.25 Hz.
    int defaultRange = 0;
    // A row with false here has channel -1 and empty modulation stems, and it takes up no
    // channels, so the modulatable rows after it move down by 94 channels compared with their
    // position.
    bool modulatable = true;
    const char* namePrefix = ""; // before the label in the display name
};

// One effect with the numbers that place its nine copies in the parameter table. Case combines
// these with a slot and a row position to work out the expected values.
struct Kind
{
    const char* classWord;
    const char* effectName;
    int firstIndex; // slot A
    int firstModule;
    std::vector<Row> rows;
    // Distance between the same row in two neighbouring slots. Eight kinds lie together in one
    // block per slot, and their rows add up to 11 + 14 + 11 + 8 + 12 + 14 + 17 + 13 = 100. The
    // shifter and the flanger have blocks of their own after those, so their strides equal their
    // own row counts, 19 and 17. Adding a row to a kind means changing its stride and the first
    // indexes behind it.
    int slotStride = 100;
    // Also the channel where the first modulatable parameter's modulation input begins, since the
    // audio channels come first. The shifter has 4, so its InputGain sits at channel 4 where the
    // other kinds have 2.
    int audioInputs = 2;
    // The hint that goes with the parameter ID. It is 1 for the eight kinds in the shared blocks,
    // 4 for the shifter and 5 for the flanger.
    int versionHint = 1;
};

// Gives the modulatable column a readable word: a row ending in "0, fixed" starts in mapping 0 and
// takes no modulation.
constexpr bool fixed = false; // not modulatable

// Returns the expected table by reference to one shared object. Case keeps pointers into it, so
// its address must stay the same for the whole run, and a copy returned by value would leave those
// pointers dangling.
const std::vector<Kind>& kinds()
{
    // Built on the first call, which also makes it usable while the parameterised suite is being
    // set up. Row order is part of the data: swapping two rows swaps their indexes, and changing a
    // row to fixed moves the channels of the rows behind it. Numbers are written as floats on
    // purpose, because the parameter table is compared with the single precision values.
    static const std::vector<Kind> all{
        {"TarvoChorus",
         "Tarvo Chorus",
         307,
         56,
         {
             {"InputGain", "Input", {{"Decibel", -60, 12, 0, 1, 0}}},
             {"OutputGain", "Output", {{"Decibel", -60, 12, 0, 1, 0}}},
             {"DryWet", "Dry Wet", {{"Percent", 0, 1, 0, 1, 0.5f}}},
             {"TimeNorm", "Time", {{"Percent", 0, 1, 0, 1, 0.5f}}},
             {"ModDepth", "Mod Depth", {{"Percent", 0, 1, 0, 1, 0.5f}}},
             {"ModRate", "Rate", {{"Hz", 0.01f, 20, 0, 3, 0.25f}, {"SyncRateInverted", 0, 27, 1, 1, 7}}},
             {"ModRandomize", "Randomize", {{"Percent", 0, 1, 0, 1, 0}}},
             {"Width", "Width", {{"Percent", 0, 1, 0, 1, 1}}},
             {"Feedback", "Feedback", {{"PercentScaled", 0, 0.99f, 0, 1, 0}}},
             {"HPFreq", "Highpass", {{"Hz", 20, 2500, 0, 2, 160}}},
             {"LPFreq", "Lowpass", {{"Hz", 160, 20000, 0, 2, 5000}}},
         }},
        {"NimbrelDelay",
         "Nimbrel Delay",
         318,
         57,
         {
             {"InputGain", "Input", {{"Decibel", -60, 12, 0, 1, 0}}},
             {"OutputGain", "Output", {{"Decibel", -60, 12, 0, 1, 0}}},
             {"DryWet", "Dry Wet", {{"PercentScaled", 0, 1, 0, 1, 0.5f}}},
             {"DelayTime",
              "Time",
              {{"Time", 0.001f, 2, 0, 0.5f, 0.125f},
               {"SyncRate", 0, 22, 1, 1, 12},
               {"SyncRateWhole", 0, 7, 1, 1, 4},
               {"SyncRateTriplet", 0, 7, 1, 1, 4},
               {"SyncRateDotted", 0, 7, 1, 1, 4}},
              1},
             {"Feedback", "Feedback", {{"Percent", 0, 0.999f, 0, 1, 0.4995f}}},
             {"Crossfeed", "Crossfeed", {{"Percent", 0, 1, 0, 1, 0}}},
             {"Spread",
              "Spread",
              {{"Percent", -1, 1, 0, 1, 0}, {"StereoPercentPlusOne", -1, 1, 0.125f, 1, 0}}},
             {"Lowpass", "Lowpass", {{"Hz", 20, 20000, 0, 3, 5000}}},
             {"Highpass", "Highpass", {{"Hz", 5, 10000, 0, 3, 40}}},
             {"TapSpray", "Scatter", {{"Percent", -1, 1, 0, 1, 0}}},
             {"TapSpacing", "Spacing", {{"Percent", -1, 1, 0, 1, 0}}},
             {"TapRamp", "Ramp", {{"Percent", -1, 1, 0, 1, 0}}},
             {"EffectDepth", "Depth", {{"Percent", 0, 1, 0, 1, 0.5f}}},
             {"EffectRate",
              "Rate",
              {{"Hz", 0.01f, 20, 0, 3, 0.5f},
               {"SyncRateInverted", 0, 27, 1, 1, 7},
               {"Percent", 0, 1, 0, 1, 0},
               {"Hz", -1000, 1000, 0, 3, 0}}},
         }},
        {"DorrelFilter",
         "Dorrel Filter",
         332,
         58,
         {
             {"InputGain", "Input", {{"Decibel", -60, 12, 0, 1, 0}}},
             {"OutputGain", "Output", {{"Decibel", -60, 12, 0, 1, 0}}},
             {"DryWet", "Dry Wet", {{"Percent", 0, 1, 0, 1, 1}}},
             {"Cutoff", "Cutoff", {{"Hz", 20, 20000, 0, 3, 2500}, {"NoteNameToMidiNote", 0, 127, 1, 1, 96}}},
             {"NormResonance",
              "Resonance",
              {{"Percent", 0, 1, 0, 1, 0.25f}, {"Percent", -1, 1, 0, 1, 0.25f}}},
             {"Spread", "Spread", {{"Percent", -1, 1, 0, 1, 0}}},
             {"Morph", "Morph", {{"Percent", 0, 1, 0, 1, 0}, {"Percent", -1, 1, 0, 1, 0}}},
             {"AmpMod", "Amp Mod", {{"Percent", 0, 1, 0, 1, 0}}},
             {"LowCrossoverFreq", "Low Band", {{"Hz", 20, 20000, 0, 3, 160}}},
             {"CutoffFollow", "Cutoff Mod", {{"Percent", -2, 2, 0, 1, 0}}},
             {"MorphFollow", "Morph Mod", {{"Percent", -2, 2, 0, 1, 0}}},
         }},
        {"VelkorEQ",
         "Velkor EQ",
         343,
         59,
         {
             {"InputGain", "Input", {{"Decibel", -60, 12, 0, 1, 0}}},
             {"OutputGain", "Output", {{"Decibel", -60, 12, 0, 1, 0}}},
             {"WetDry", "Dry Wet", {{"Percent", 0, 1, 0, 1, 1}}},
             {"Morph", "Morph", {{"Percent", 0, 1, 0, 1, 0}}},
             {"Offset", "Shift", {{"Percent", -0.5f, 0.5f, 0, 1, 0}}},
             {"Pinch", "Pinch", {{"Percent", -1, 1, 0, 1, 0}}},
             {"Spread", "Spread", {{"Percent", -1, 1, 0, 1, 0}}},
             {"Scale", "Scale", {{"Percent", -2, 2, 0, 1, 1}}},
         }},
        {"MultiJorvinDistortion",
         "Jorvin Distortion",
         351,
         60,
         {
             {"InputGain", "Input", {{"Decibel", -60, 12, 0, 1, 0}}},
             {"OutputGain", "Output", {{"Decibel", -60, 12, 0, 1, 0}}},
             {"DryWet", "Dry Wet", {{"Percent", 0, 1, 0, 1, 1}}},
             {"DriveGain", "Drive", {{"Decibel", -36, 36, 0, 1, 0}}},
             {"PositiveShape", "Positive Shape", {{"Percent", 0, 1, 0, 1, 0}}},
             {"NegativeShape", "Negative Shape", {{"Percent", 0, 1, 0, 1, 0}}},
             {"BlendPosition", "Blend", {{"Generic", -1, 1, 0, 1, 0}}},
             {"ResonanceGain", "Resonance", {{"DecibelNoSilence", -24, 24, 0, 1, 0}}},
             {"ResonanceFreq",
              "Frequency",
              {{"Hz", 40, 8000, 0, 3, 600}, {"NoteNameToMidiNote", 0, 127, 1, 1, 72}}},
             {"Damping", "Damping", {{"PercentScaled", 0, 1, 0, 1, 0}}},
             {"BassBoost", "Bass Boost", {{"PercentScaled", 0, 1, 0, 1, 0}}},
             {"Squash", "Squash", {{"PercentScaled", 0, 1, 0, 1, 0}}},
         }},
        {"PardunePhaser",
         "Pardune Phaser",
         363,
         61,
         {
             {"InputGain", "Input", {{"Decibel", -60, 12, 0, 1, 0}}},
             {"OutputGain", "Output", {{"Decibel", -60, 12, 0, 1, 0}}},
             {"DryWet", "Dry Wet", {{"PercentScaled", 0, 1, 0, 1, 1}}},
             {"ModDepth", "Mod Depth", {{"Percent", -1, 1, 0, 1, 0.5f}}},
             {"ModRate", "Rate", {{"Hz", 0.01f, 20, 0, 3, 0.25f}, {"SyncRateInverted", 0, 27, 1, 1, 7}}, 1},
             {"ModRandomize", "Randomize", {{"Percent", 0, 1, 0, 1, 0}}},
             {"ModShape", "Shape", {{"PercentScaled", 0, 1, 0, 1, 0}, {"LFOShapes", 0, 3, 1, 1, 0}}, 1},
             {"ModPhaseOffset", "Offset", {{"Degrees", -0.5f, 0.5f, 0, 1, 0.25f}}},
             {"ModBalance", "Mod Balance", {{"Percent", -1, 1, 0, 1, 0}}},
             {"Feedback", "Feedback", {{"PercentScaled", 0, 0.999f, 0, 1, 0.4995f}}},
             {"Bend", "Bend", {{"Percent", -1, 1, 0, 1, 0}}},
             {"CenterFreq", "Center", {{"Hz", 40, 10000, 0, 3, 650}}},
             {"Spread", "Spread", {{"Percent", -1, 1, 0, 1, 0}}},
             {"CenterSpread", "Stereo", {{"Percent", -1, 1, 0, 1, 0}}},
         }},
        {"PlenthReverb",
         "Plenth Reverb",
         377,
         62,
         {
             {"InputGain", "Input", {{"Decibel", -60, 12, 0, 1, -12}}},
             {"OutputGain", "Output", {{"Decibel", -60, 12, 0, 1, 0}}},
             {"DryWet", "Dry Wet", {{"Percent", 0, 1, 0, 1, 0.5f}}},
             {"Size", "Size", {{"Percent", 0, 1, 0, 1, 0.5f}}},
             {"Decay", "Decay", {{"Percent", 0, 1, 0, 1, 0.5f}}},
             {"EarlyLateBalance", "Balance", {{"Percent", 0, 1, 0, 1, 0.5f}}},
             {"DiffusionSendAmount", "Diffusion", {{"Percent", 0, 1, 0, 1, 1}}, 0, fixed},
             {"Damping", "Damping", {{"Percent", 0, 1, 0, 1, 0.25f}}},
             {"Attack", "Attack", {{"PercentScaled", -1, 1, 0, 1, 0}}},
             {"ModDepth", "Depth", {{"Percent", 0, 1, 0, 1, 0.25f}}},
             {"ModRate", "Rate", {{"Hz", 0.01f, 20, 0, 3, 0.25f}}},
             {"Highpass", "Highpass", {{"Hz", 10, 10000, 0, 3, 120}}},
             {"Lowpass", "Lowpass", {{"Hz", 20, 20000, 0, 2, 18000}}},
             {"HighShelfFreq", "High Shelf Freq", {{"Hz", 100, 15000, 0, 2, 5000}}, 0, fixed},
             {"HighShelfGain", "High Shelf Gain", {{"DecibelNoSilence", -36, 0, 0, 1, -6}}, 0, fixed},
             {"PredelayFeedback", "Feedback", {{"PercentScaled", 0, 0.99f, 0, 1, 0}}, 0, fixed},
             {"Width", "Width", {{"Percent", 0, 1, 0, 1, 1}}, 0, fixed},
         }},
        {"QuillaneCompressor",
         "Quillane Compressor",
         394,
         63,
         {
             {"InputGain", "Input", {{"Decibel", -60, 12, 0, 1, 0}}},
             {"OutputGain", "Output", {{"Decibel", -60, 12, 0, 1, 0}}},
             {"DryWet", "Dry Wet", {{"Percent", 0, 1, 0, 1, 1}}},
             {"UpwardRatioScalar", "Up Ratio", {{"Percent", 0, 2, 0, 1, 1}}},
             {"DownwardRatioScalar", "Down Ratio", {{"Percent", 0, 2, 0, 1, 1}}},
             {"UpwardThresholdOffset", "Up Threshold", {{"Percent", -1, 1, 0, 1, 0}}},
             {"DownwardThresholdOffset", "Down Threshold", {{"Percent", -1, 1, 0, 1, 0}}},
             {"MakeupGainDB", "Makeup", {{"DecibelNoSilence", -24, 24, 0, 1, 0}}},
             {"ThresholdTiltDB", "Tilt", {{"DecibelNoSilence", -24, 24, 0, 1, 0}}},
             {"AttackSec", "Attack", {{"Time", 0.0001f, 0.5f, 0, 0.25f, 0.001f}}},
             {"ReleaseSec", "Release", {{"Time", 0.001f, 2, 0, 0.25f, 0.05f}}},
             {"SoftKneeDB", "Soft Knee", {{"DecibelNoSilence", 0, 60, 0, 0.5f, 6}}, 0, fixed},
             {"ChannelLinkAmount", "Channel Link", {{"Percent", 0, 1, 0, 1, 1}}, 0, fixed},
         }},
        {"GraddoShifter",
         "Graddo Shifter",
         1209,
         64,
         {
             {"InputGain", "Input", {{"Decibel", -60, 12, 0, 1, 0}}},
             {"OutputGain", "Output", {{"Decibel", -60, 12, 0, 1, 0}}},
             {"DryWet", "Dry Wet", {{"Percent", 0, 1, 0, 1, 0.5f}}},
             {"ModDepth", "Mod Depth", {{"Percent", -1, 1, 0, 1, 0}}},
             {"ModRate", "Rate", {{"Hz", 0.01f, 20, 0, 3, 0.25f}, {"SyncRateInverted", 0, 27, 1, 1, 7}}, 1},
             {"ModShape", "Shape", {{"PercentScaled", 0, 1, 0, 1, 0}, {"LFOShapes", 0, 3, 1, 1, 0}}, 1},
             {"ModRandomize", "Randomize", {{"Percent", 0, 1, 0, 1, 0}}},
             {"ModPhaseOffset", "Offset", {{"Degrees", -0.5f, 0.5f, 0, 1, 0}}},
             {"Frequency",
              "Frequency",
              {{"Hz", -5000, 5000, 0, 2, 0},
               {"NoteNameToMidiNoteBipolar", -109, 109, 1, 1, 0, true},
               {"Hz", -50, 50, 0, 2, 0},
               {"SyncRateBipolar", 0, 56, 1, 0.75f, 28, true}}},
             {"FrequencySpread", "Spread", {{"Percent", -1, 1, 0, 1, 0}}},
             {"StereoPhaseOffset", "Stereo", {{"Percent", -1, 1, 0, 1, 0}}},
             {"FMAmount", "Amount", {{"PercentScaled", 0, 2, 0, 1, 0}}, 0, true, "FM "},
             {"FMRatio", "Ratio", {{"FreqRatio", -7, 7, 1, 1, 0}}, 0, true, "FM "},
             {"FMFilter", "Lowpass", {{"Hz", 20, 20000, 0, 3, 10000}}, 0, true, "FM "},
             {"Depth", "Depth", {{"PercentScaled", 0, 1, 0, 1, 0.5f}}},
             {"Feedback", "Feedback", {{"Percent", 0, 1.5f, 0, 1, 0}}},
             {"DelayTime",
              "Time",
              {{"Time", 0, 2, 0, 0.2f, 0}, {"SyncRateZeroStart", 0, 24, 1, 1, 0}},
              0,
              true,
              "Feedback "},
             {"FeedbackFilterFrequency", "Frequency", {{"Hz", 25, 17500, 0, 3, 1000}}, 0, true, "Feedback "},
             {"FeedbackFilterBandWidth", "Band Width", {{"Percent", 0, 1, 0, 1, 1}}, 0, true, "Feedback "},
         },
         19,
         4,
         4},
        {"SarnetFlanger",
         "Sarnet Flanger",
         1380,
         65,
         {
             {"InputGain", "Input", {{"Decibel", -60, 12, 0, 1, 0}}},
             {"OutputGain", "Output", {{"Decibel", -60, 12, 0, 1, 0}}},
             {"DryWet", "Dry Wet", {{"Percent", 0, 1, 0, 1, 0.5f}}},
             {"NumVoices", "Voices", {{"Generic", 1, 8, 1, 1, 2}}, 0, fixed},
             {"VoiceSpread", "Span", {{"Percent", -1, 1, 0, 1, 0}}},
             {"Frequency",
              "Frequency",
              {{"Hz", 20, 20000, 0, 3, 650}, {"NoteNameToMidiNote", 0, 127, 1, 1, 72}}},
             {"PitchOffset",
              "Pitch",
              {{"ScaleDegrees", -28, 28, 1, 1, 0}, {"GenericSigned", -48, 48, 1, 1, 0}},
              1},
             {"ModDepth", "Mod Depth", {{"Percent", -1, 1, 0, 1, 0.5f}}},
             {"ModRate", "Rate", {{"Hz", 0.01f, 20, 0, 3, 0.25f}, {"SyncRateInverted", 0, 27, 1, 1, 7}}, 1},
             {"ModShape", "Shape", {{"PercentScaled", 0, 1, 0, 1, 0}, {"LFOShapes", 0, 3, 1, 1, 0}}, 1},
             {"ModRandomize", "Randomize", {{"Percent", 0, 1, 0, 1, 0}}},
             {"ModPhaseOffset", "Offset", {{"Degrees", -0.5f, 0.5f, 0, 1, 0}}},
             {"WidthAmount", "Stereo", {{"Percent", -1, 1, 0, 1, 0}}},
             {"FeedbackNorm", "Feedback", {{"Percent", 0, 1, 0, 1, 0.5f}}},
             {"DampingAmount", "Damping", {{"Percent", 0, 1, 0, 1, 0}}},
             {"NoteRate", "Note Rate", {{"SyncRateZeroStartFree", 0, 24, 1, 1, 0}}},
             {"RootNote", "Scale Root", {{"NoteNameToMidiNote", 0, 11, 1, 1, 0}}, 0, fixed},
         },
         17,
         2,
         5},
    };
    return all;
}

// One row of one slot.
struct Case
{
    // Points into the static table of kinds(), as does row, so a Case is cheap to copy and stays
    // valid until the program ends.
    const Kind* kind;
    const Row* row;
    int slot;     // 0 for A .. 8 for I
    int position; // index in node
    std::string label;

    int index() const { return kind->firstIndex + kind->slotStride * slot + position; }
    // Audio inputs, then 94 channels per modulatable parameter before this one.
    int modulationChannel() const
    {
        // Checked first because a fixed row has no channel of its own, even though a count of the
        // rows before it could still be made.
        if (!row->modulatable)
            return -1;
        // Counts modulatable rows rather than using the position. The reverb's Damping is at
        // position 7, but DiffusionSendAmount before it is fixed, so 6 rows count and the channel
        // is 2 + 94 * 6 = 566. Without a fixed row before it, position 7 gives 660, as for the
        // chorus's Width.
        int before = 0;
        for (int p = 0; p < position; ++p)
            before += kind->rows[static_cast<size_t>(p)].modulatable ? 1 : 0;
        return kind->audioInputs + 94 * before;
    }
    juce::String letter() const
    {
        return juce::String::charToString(static_cast<juce::juce_wchar>('A' + slot));
    }
};

// GoogleTest finds this overload through the argument's namespace and uses it in failure messages.
// Without it a failing case would be printed as raw bytes.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.label;
}

std::vector<Case> allCases()
{
    std::vector<Case> cases;
    // The loop variable has to be a reference. The addresses of kind and of its rows are stored in
    // the Case, and a copy would be gone after its iteration.
    for (const auto& kind : kinds())
        for (int slot = 0; slot < 9; ++slot)
            for (size_t p = 0; p < kind.rows.size(); ++p)
            {
                Case c{&kind, &kind.rows[p], slot, static_cast<int>(p), {}};
                // Filled in after construction because index() and letter() need the other
                // members. A label reads "307_TarvoChorus_A_InputGain". The index in front makes
                // it unique, as GoogleTest demands of parameter names, and it holds just letters,
                // digits and underscores.
                c.label = std::to_string(c.index()) + "_" + kind.classWord + "_" + c.letter().toStdString() +
                          "_" + kind.rows[p].name;
                cases.push_back(c);
            }
    return cases;
}

// Picks the key constants that belong to a kind, so the test can compare a row's mapping key with
// the shared constant itself and not just with its text.
const QXVNodeKindConstants& constantsOf(const Kind& kind)
{
    const juce::String word(kind.classWord);
    if (word == "TarvoChorus")
        return QXVChorusKeys::get();
    if (word == "NimbrelDelay")
        return QXVDelayKeys::get();
    if (word == "DorrelFilter")
        return QXVFilterKeys::get();
    if (word == "VelkorEQ")
        return QXVEQKeys::get();
    if (word == "MultiJorvinDistortion")
        return QXVDistortionKeys::get();
    if (word == "PardunePhaser")
        return QXVPhaserKeys::get();
    if (word == "PlenthReverb")
        return QXVReverbKeys::get();
    if (word == "QuillaneCompressor")
        return QXVCompressorKeys::get();
    if (word == "GraddoShifter")
        return QXVShifterKeys::get();
    // The flanger is what remains after the nine comparisons. A new kind needs its own branch
    // above this line, or its mapping keys would be looked up among the flanger's.
    return QXVFlangerKeys::get();
}

// Both functions hold their own converter of the class the kind names.
bool holdsOwnConvertersOfItsKind(const QXVParameterRange& m)
{
    // Gets the addresses of the converter objects inside the value-to-text and the text-to-value
    // function. Null means that no converter was found there, and two equal addresses mean that
    // both functions share one object; either makes the check fail.
    const auto [shown, read] = tessaly::test::converterAddressesOf(m);
    return shown != nullptr && read != nullptr && shown != read;
}

class EffectRow : public ::testing::TestWithParam<Case>
{
};
} // namespace

// Compares one parameter of one slot with the transcription. The identity fields come first, then
// modulation, then the mapping choice, and at the end the mappings one by one. The expected values
// are computed from the Case, so the same code serves all 1224 instances.
TEST_P(EffectRow, MatchesItsEffectsTable)
{
    const auto& c = GetParam();
    // Kept as a named copy, because the references to its mappings taken further down point into
    // it.
    const auto d = getParameterDefinition(c.index());
    const juce::String name(c.row->name);

    EXPECT_NE(findParameterRow(c.index()), nullptr);
    // For index 307 this builds "QXVTarvoChorusNode_SlotA_InputGain". Saved sessions and host
    // automation find a parameter by its ID, so the exact spelling counts.
    EXPECT_EQ(d.parameterID, "QXV" + juce::String(c.kind->classWord) + "Node_Slot" + c.letter() + "_" + name);
    EXPECT_EQ(d.displayName,
              juce::String(c.kind->effectName) + " " + c.letter() + " " + c.row->namePrefix + c.row->label);
    EXPECT_EQ(d.shortName, juce::String(c.row->label));
    // 13 modules per slot, although ten of them are the effect kinds checked here. The chorus in
    // slot F has 56 + 13 * 5 = 121.
    EXPECT_EQ(d.moduleNumber, c.kind->firstModule + 13 * c.slot);
    EXPECT_EQ(d.localIndex, c.position);
    EXPECT_EQ(d.localName, name);
    EXPECT_EQ(d.versionHint, c.kind->versionHint);
    EXPECT_EQ(d.isModulatable, c.row->modulatable);
    EXPECT_EQ(d.modInputChannel, c.modulationChannel());
    // Five empty stems when not modulatable.
    const auto stemOf = [&](const char* setting)
    { return c.row->modulatable ? name + setting : juce::String(); };
    // The stems start with the local name and hold neither slot nor effect. The chorus and the
    // phaser therefore both have "ModRateModAmount", and slot B's stems equal slot A's.
    EXPECT_EQ(d.modAmountID, stemOf("ModAmount"));
    EXPECT_EQ(d.modBypassID, stemOf("ModBypass"));
    EXPECT_EQ(d.modBiPolarID, stemOf("ModBiPolar"));
    EXPECT_EQ(d.modRemapSkewID, stemOf("ModRemapSkew"));
    EXPECT_EQ(d.depthModRangeID, stemOf("DepthModRange"));

    // Derived from the number of ranges, so the transcription needs no flag that could disagree
    // with its own list.
    const bool choice = c.row->ranges.size() > 1;
    EXPECT_EQ(d.hasMappingChoice, choice);
    EXPECT_EQ(d.defaultMappingIndex, c.row->defaultRange);
    if (choice)
    {
        // The kind's shared key, the same in every slot.
        const auto* key = constantsOf(*c.kind).findMappingKey(name);
        // Has to stop the test on null, since the key is dereferenced in the next check. The
        // comparison with the constant and the one with the text complement each other: the first
        // ties the row to the shared key, the second pins the key's spelling, such as
        // "CutoffTessalyMapping".
        ASSERT_NE(key, nullptr);
        EXPECT_EQ(d.mappingStateID, *key);
        EXPECT_EQ(d.mappingStateID.toString(), name + "TessalyMapping");
    }
    else
    {
        // A row with a single mapping has nothing to remember about its choice, so a key here
        // would mean that the row is treated as switchable.
        EXPECT_TRUE(d.mappingStateID.isNull());
    }

    // An assertion rather than an expectation, because getReference() in the loop needs a valid
    // index. With fewer mappings than expected the loop would read past the end of the array.
    ASSERT_EQ(d.mappings.size(), static_cast<int>(c.row->ranges.size()));
    for (size_t i = 0; i < c.row->ranges.size(); ++i)
    {
        SCOPED_TRACE("mapping " + std::to_string(i));
        const auto& x = c.row->ranges[i];
        const auto& m = d.mappings.getReference(static_cast<int>(i));
        // Decides which rule the middle of the range has to follow. The skew cannot decide it,
        // since on Hz mappings that number counts decades and is no exponent.
        const bool curve = juce::String(x.converter) == "Hz";
        tessaly::test::expectMappingIs(m, x.converter, x.start, x.end, x.interval, x.skew, x.defaultValue,
                                       x.symmetric);
        // The curve's two functions on the Hz mappings, none elsewhere.
        const double mid = m.range.convertFrom0to1(0.5);
        const double plainMid =
            x.interval > 0 ? m.range.snapToLegalValue(0.5 * (x.start + x.end)) : 0.5 * (x.start + x.end);
        if (curve)
        {
            // Absolute values cover the ranges that run through zero. On -1000..1000 both middles
            // are 0, and the small 1.0e-9 is what lets a strict "less than" pass there.
            EXPECT_LT(std::abs(mid), std::abs(plainMid) + 1.0e-9) << "a logarithmic middle";
        }
        else if (x.skew == 1.0f)
        {
            // The conversion does not snap to the interval, so a stepped range is held to its
            // exact middle as well: 13.5 on the 0..27 of SyncRateInverted.
            EXPECT_NEAR(mid, 0.5 * (x.start + x.end), 1.0e-6);
        }
        EXPECT_TRUE(holdsOwnConvertersOfItsKind(m)) << x.converter;
    }
}

INSTANTIATE_TEST_SUITE_P(TenKindsInNineSlots, EffectRow, ::testing::ValuesIn(allCases()),
                         tessaly::test::NameFromLabel());

// Checks the transcription itself. If a row were left out of the table above, the parameterised
// test would simply have fewer instances and still pass, so the counts and the set of indexes are
// pinned here.
TEST(EffectRows, TheTranscriptionCoversTenKindsInNineSlots)
{
    // 136 rows per slot, which is the 100 of the shared block plus 19 for the shifter and 17 for
    // the flanger, times nine slots.
    EXPECT_EQ(allCases().size(), 1224u);
    int choices = 0;
    for (const auto& c : allCases())
        choices += c.row->ranges.size() > 1 ? 1 : 0;
    // 18 rows with a choice per slot: chorus 1, delay 3, filter 3, distortion 1, phaser 2, shifter
    // 4 and flanger 4, times nine.
    EXPECT_EQ(choices, 162);

    // Every effect index once: 307 .. 1206 and 1209 .. 1532.
    std::set<int> written;
    // insert() reports false for an index already in the set, so two rows that land on the same
    // index, for example after a wrong stride, are named here.
    for (const auto& c : allCases())
        EXPECT_TRUE(written.insert(c.index()).second) << c.index();
    std::set<int> effectIndexes;
    // The hole at 1207 and 1208 lies between the two layouts: 307 + 9 * 100 = 1207 ends the shared
    // blocks, and the shifter's first block starts at 1209.
    for (int index = 307; index <= 1532; ++index)
        if (index != 1207 && index != 1208)
            effectIndexes.insert(index);
    EXPECT_EQ(written, effectIndexes);
}

TEST(EffectRows, NoEffectRowIsAPlaceholder)
{
    for (int index = 307; index <= 1532; ++index)
    {
        if (index == 1207 || index == 1208)
            continue; // the output stage's and the synth's output gains
        // A null row is what this test takes as a placeholder, so the loop asks the row lookup
        // directly instead of examining a definition.
        EXPECT_NE(findParameterRow(index), nullptr) << index;
    }
}

// The table's own effect rows, counted without the transcription.
TEST(EffectRows, AuditOfAllEffectRows)
{
    using Counts = std::map<std::string, int>;
    // How often each converter occurs in one slot, counted over mappings and not over rows.
    // Decibel is 21, for example, because ten kinds have an input and an output gain and the
    // distortion adds its drive. The counts add up to 161.
    const Counts perSlot{
        {"Percent", 65},
        {"Hz", 23},
        {"Decibel", 21},
        {"PercentScaled", 14},
        {"SyncRateInverted", 5},
        {"DecibelNoSilence", 5},
        {"Time", 4},
        {"NoteNameToMidiNote", 4},
        {"LFOShapes", 3},
        {"Degrees", 3},
        {"Generic", 2},
        {"SyncRate", 1},
        {"SyncRateWhole", 1},
        {"SyncRateTriplet", 1},
        {"SyncRateDotted", 1},
        {"StereoPercentPlusOne", 1},
        {"NoteNameToMidiNoteBipolar", 1},
        {"SyncRateBipolar", 1},
        {"FreqRatio", 1},
        {"SyncRateZeroStart", 1},
        {"SyncRateZeroStartFree", 1},
        {"ScaleDegrees", 1},
        {"GenericSigned", 1},
    };
    std::vector<Counts> kindsBySlot(9);
    std::vector<int> rowsBySlot(9), choicesBySlot(9);
    int rows = 0, choices = 0, mappings = 0;
    std::vector<std::string> symmetric;
    for (int index = 307; index <= 1532; ++index)
    {
        if (index == 1207 || index == 1208)
            continue;
        const auto d = getParameterDefinition(index);
        // Recovers the slot from the module number alone, which keeps this audit independent of
        // firstIndex and slotStride. Module 121 gives (121 - 56) / 13 = 5, slot F, and the ten
        // kinds differ by at most 9, so they fall into the same slot.
        const int slot = (d.moduleNumber - 56) / 13;
        // These two assertions guard the vectors of nine indexed below. A module number outside
        // the effect slots has to end the test before it is used as an index.
        ASSERT_GE(slot, 0) << index;
        ASSERT_LT(slot, 9) << index;
        ++rows;
        ++rowsBySlot[static_cast<size_t>(slot)];
        if (d.mappings.size() > 1)
        {
            ++choices;
            ++choicesBySlot[static_cast<size_t>(slot)];
        }
        for (int m = 0; m < d.mappings.size(); ++m)
        {
            const auto& mapping = d.mappings.getReference(m);
            ++mappings;
            // The map's operator[] starts a new converter name at zero, so a name that the
            // expected table lacks gets an entry of its own and makes the comparison fail.
            ++kindsBySlot[static_cast<size_t>(slot)][mapping.converterName.toString().toStdString()];
            if (mapping.range.symmetricSkew)
                symmetric.push_back(d.parameterID.toStdString() + "/" + std::to_string(m));
        }
    }
    EXPECT_EQ(rows, 1224);
    EXPECT_EQ(choices, 162);
    // 161 mappings per slot times nine slots. That is 25 more per slot than the 136 rows, from the
    // second and later mappings of the 18 rows with a choice.
    EXPECT_EQ(mappings, 1449);
    for (size_t slot = 0; slot < 9; ++slot)
    {
        SCOPED_TRACE("slot " + std::to_string(slot));
        EXPECT_EQ(rowsBySlot[slot], 136);
        EXPECT_EQ(choicesBySlot[slot], 18);
        // Compares whole maps, keys as well as counts. Swapping one converter for another changes
        // two counts at once, which the total number of mappings would not reveal.
        EXPECT_EQ(kindsBySlot[slot], perSlot);
    }
    int perSlotTotal = 0;
    for (const auto& [kind, count] : perSlot)
        perSlotTotal += count;
    // Checks the hand-written counts against the total of 1449 / 9, so a slip in the list above is
    // told apart from a wrong row.
    EXPECT_EQ(perSlotTotal, 161);

    // Symmetric skews only on the shifter's tuned and synced frequencies.
    ASSERT_EQ(symmetric.size(), 18u);
    for (int slot = 0; slot < 9; ++slot)
    {
        const std::string id =
            "QXVGraddoShifterNode_Slot" + std::string(1, static_cast<char>('A' + slot)) + "_Frequency";
        // The order is predictable because the indexes are walked upwards and the shifter's nine
        // slots follow one another. Slot s therefore fills places 2s and 2s + 1, with mapping 1
        // before mapping 3.
        EXPECT_EQ(symmetric[static_cast<size_t>(2 * slot)], id + "/1");
        EXPECT_EQ(symmetric[static_cast<size_t>(2 * slot + 1)], id + "/3");
    }
}

// Checks chosen rows against values written out in full. EffectRow computes its expectations from
// a slot and a position; here the strings, modules and channels are literals, so a mistake in
// those formulas cannot hide. The picks include first and last rows of kinds, slots at both ends,
// and rows that follow a fixed one.
TEST(EffectRows, SpotChecks)
{
    struct Spot
    {
        int index;
        const char* id;
        const char* displayName;
        const char* shortName;
        // A channel of -1 stands for a parameter that cannot be modulated, and the loop derives
        // the expected isModulatable and the empty stems from it. The last number is how many
        // mappings the row has.
        int module, local, channel, mappings;
        const char* mappingKey;
        int version = 1;
    };
    const Spot spots[] = {
        {307, "QXVTarvoChorusNode_SlotA_InputGain", "Tarvo Chorus A Input", "Input", 56, 0, 2, 1, ""},
        {407, "QXVTarvoChorusNode_SlotB_InputGain", "Tarvo Chorus B Input", "Input", 69, 0, 2, 1, ""},
        {812, "QXVTarvoChorusNode_SlotF_ModRate", "Tarvo Chorus F Rate", "Rate", 121, 5, 472, 2,
         "ModRateTessalyMapping"},
        {714, "QXVTarvoChorusNode_SlotE_Width", "Tarvo Chorus E Width", "Width", 108, 7, 660, 1, ""},
        {318, "QXVNimbrelDelayNode_SlotA_InputGain", "Nimbrel Delay A Input", "Input", 57, 0, 2, 1, ""},
        {331, "QXVNimbrelDelayNode_SlotA_EffectRate", "Nimbrel Delay A Rate", "Rate", 57, 13, 1224, 4,
         "EffectRateTessalyMapping"},
        {1131, "QXVNimbrelDelayNode_SlotI_EffectRate", "Nimbrel Delay I Rate", "Rate", 161, 13, 1224, 4,
         "EffectRateTessalyMapping"},
        {332, "QXVDorrelFilterNode_SlotA_InputGain", "Dorrel Filter A Input", "Input", 58, 0, 2, 1, ""},
        {342, "QXVDorrelFilterNode_SlotA_MorphFollow", "Dorrel Filter A Morph Mod", "Morph Mod", 58, 10, 942,
         1, ""},
        {1135, "QXVDorrelFilterNode_SlotI_Cutoff", "Dorrel Filter I Cutoff", "Cutoff", 162, 3, 284, 2,
         "CutoffTessalyMapping"},
        {345, "QXVVelkorEQNode_SlotA_WetDry", "Velkor EQ A Dry Wet", "Dry Wet", 59, 2, 190, 1, ""},
        {1150, "QXVVelkorEQNode_SlotI_Scale", "Velkor EQ I Scale", "Scale", 163, 7, 660, 1, ""},
        {351, "QXVMultiJorvinDistortionNode_SlotA_InputGain", "Jorvin Distortion A Input", "Input", 60, 0, 2,
         1, ""},
        {362, "QXVMultiJorvinDistortionNode_SlotA_Squash", "Jorvin Distortion A Squash", "Squash", 60, 11,
         1036, 1, ""},
        {1159, "QXVMultiJorvinDistortionNode_SlotI_ResonanceFreq", "Jorvin Distortion I Frequency",
         "Frequency", 164, 8, 754, 2, "ResonanceFreqTessalyMapping"},
        {363, "QXVPardunePhaserNode_SlotA_InputGain", "Pardune Phaser A Input", "Input", 61, 0, 2, 1, ""},
        {367, "QXVPardunePhaserNode_SlotA_ModRate", "Pardune Phaser A Rate", "Rate", 61, 4, 378, 2,
         "ModRateTessalyMapping"},
        {369, "QXVPardunePhaserNode_SlotA_ModShape", "Pardune Phaser A Shape", "Shape", 61, 6, 566, 2,
         "ModShapeTessalyMapping"},
        {1176, "QXVPardunePhaserNode_SlotI_CenterSpread", "Pardune Phaser I Stereo", "Stereo", 165, 13, 1224,
         1, ""},
        {377, "QXVPlenthReverbNode_SlotA_InputGain", "Plenth Reverb A Input", "Input", 62, 0, 2, 1, ""},
        {383, "QXVPlenthReverbNode_SlotA_DiffusionSendAmount", "Plenth Reverb A Diffusion", "Diffusion", 62,
         6, -1, 1, ""},
        {384, "QXVPlenthReverbNode_SlotA_Damping", "Plenth Reverb A Damping", "Damping", 62, 7, 566, 1, ""},
        {389, "QXVPlenthReverbNode_SlotA_Lowpass", "Plenth Reverb A Lowpass", "Lowpass", 62, 12, 1036, 1, ""},
        {390, "QXVPlenthReverbNode_SlotA_HighShelfFreq", "Plenth Reverb A High Shelf Freq", "High Shelf Freq",
         62, 13, -1, 1, ""},
        {1193, "QXVPlenthReverbNode_SlotI_Width", "Plenth Reverb I Width", "Width", 166, 16, -1, 1, ""},
        {394, "QXVQuillaneCompressorNode_SlotA_InputGain", "Quillane Compressor A Input", "Input", 63, 0, 2,
         1, ""},
        {404, "QXVQuillaneCompressorNode_SlotA_ReleaseSec", "Quillane Compressor A Release", "Release", 63,
         10, 942, 1, ""},
        {1205, "QXVQuillaneCompressorNode_SlotI_SoftKneeDB", "Quillane Compressor I Soft Knee", "Soft Knee",
         167, 11, -1, 1, ""},
        {1206, "QXVQuillaneCompressorNode_SlotI_ChannelLinkAmount", "Quillane Compressor I Channel Link",
         "Channel Link", 167, 12, -1, 1, ""},
        {1209, "QXVGraddoShifterNode_SlotA_InputGain", "Graddo Shifter A Input", "Input", 64, 0, 4, 1, "", 4},
        {1217, "QXVGraddoShifterNode_SlotA_Frequency", "Graddo Shifter A Frequency", "Frequency", 64, 8, 756,
         4, "FrequencyTessalyMapping", 4},
        {1220, "QXVGraddoShifterNode_SlotA_FMAmount", "Graddo Shifter A FM Amount", "Amount", 64, 11, 1038, 1,
         "", 4},
        {1221, "QXVGraddoShifterNode_SlotA_FMRatio", "Graddo Shifter A FM Ratio", "Ratio", 64, 12, 1132, 1,
         "", 4},
        {1222, "QXVGraddoShifterNode_SlotA_FMFilter", "Graddo Shifter A FM Lowpass", "Lowpass", 64, 13, 1226,
         1, "", 4},
        {1223, "QXVGraddoShifterNode_SlotA_Depth", "Graddo Shifter A Depth", "Depth", 64, 14, 1320, 1, "", 4},
        {1225, "QXVGraddoShifterNode_SlotA_DelayTime", "Graddo Shifter A Feedback Time", "Time", 64, 16, 1508,
         2, "DelayTimeTessalyMapping", 4},
        {1226, "QXVGraddoShifterNode_SlotA_FeedbackFilterFrequency", "Graddo Shifter A Feedback Frequency",
         "Frequency", 64, 17, 1602, 1, "", 4},
        {1227, "QXVGraddoShifterNode_SlotA_FeedbackFilterBandWidth", "Graddo Shifter A Feedback Band Width",
         "Band Width", 64, 18, 1696, 1, "", 4},
        {1228, "QXVGraddoShifterNode_SlotB_InputGain", "Graddo Shifter B Input", "Input", 77, 0, 4, 1, "", 4},
        {1374, "QXVGraddoShifterNode_SlotI_FMFilter", "Graddo Shifter I FM Lowpass", "Lowpass", 168, 13, 1226,
         1, "", 4},
        {1379, "QXVGraddoShifterNode_SlotI_FeedbackFilterBandWidth", "Graddo Shifter I Feedback Band Width",
         "Band Width", 168, 18, 1696, 1, "", 4},
        {1380, "QXVSarnetFlangerNode_SlotA_InputGain", "Sarnet Flanger A Input", "Input", 65, 0, 2, 1, "", 5},
        {1383, "QXVSarnetFlangerNode_SlotA_NumVoices", "Sarnet Flanger A Voices", "Voices", 65, 3, -1, 1, "",
         5},
        {1384, "QXVSarnetFlangerNode_SlotA_VoiceSpread", "Sarnet Flanger A Span", "Span", 65, 4, 284, 1, "",
         5},
        {1386, "QXVSarnetFlangerNode_SlotA_PitchOffset", "Sarnet Flanger A Pitch", "Pitch", 65, 6, 472, 2,
         "PitchOffsetTessalyMapping", 5},
        {1395, "QXVSarnetFlangerNode_SlotA_NoteRate", "Sarnet Flanger A Note Rate", "Note Rate", 65, 15, 1318,
         1, "", 5},
        {1396, "QXVSarnetFlangerNode_SlotA_RootNote", "Sarnet Flanger A Scale Root", "Scale Root", 65, 16, -1,
         1, "", 5},
        {1397, "QXVSarnetFlangerNode_SlotB_InputGain", "Sarnet Flanger B Input", "Input", 78, 0, 2, 1, "", 5},
        {1532, "QXVSarnetFlangerNode_SlotI_RootNote", "Sarnet Flanger I Scale Root", "Scale Root", 169, 16,
         -1, 1, "", 5},
    };
    for (const auto& s : spots)
    {
        SCOPED_TRACE(s.index);
        const auto d = getParameterDefinition(s.index);
        // Declared before the parameter that receives its address, so it is destroyed after it.
        tessaly::test::FakeProcessorInterface processor;
        // Built from a second definition, which leaves d free for comparison. The checks below
        // then look at both ends: what the table says and what the host parameter passes on.
        const QXVParameter p(&processor, s.index, getParameterDefinition(s.index));
        EXPECT_EQ(d.parameterID, juce::String(s.id));
        EXPECT_EQ(p.getParameterID(), juce::String(s.id));
        EXPECT_EQ(d.displayName, juce::String(s.displayName));
        // The argument is the maximum length the host asks for; 1024 is far more than these names
        // need, so nothing is cut off.
        EXPECT_EQ(p.getName(1024), juce::String(s.displayName));
        EXPECT_EQ(d.shortName, juce::String(s.shortName));
        EXPECT_EQ(d.moduleNumber, s.module);
        EXPECT_EQ(d.localIndex, s.local);
        EXPECT_EQ(d.modInputChannel, s.channel);
        EXPECT_EQ(d.isModulatable, s.channel >= 0);
        if (s.channel < 0)
        {
            // Goes through pointers to the five members so that one loop covers them without
            // copying the strings.
            for (const auto* stem :
                 {&d.modAmountID, &d.modBypassID, &d.modBiPolarID, &d.modRemapSkewID, &d.depthModRangeID})
                EXPECT_TRUE(stem->isEmpty());
        }
        EXPECT_EQ(d.versionHint, s.version);
        EXPECT_EQ(p.getVersionHint(), s.version);
        EXPECT_EQ(d.mappings.size(), s.mappings);
        EXPECT_EQ(p.getMappingStateId().toString(), juce::String(s.mappingKey));
    }

    // Index 307: one Decibel mapping from -60 to 12 with default 0.
    const auto input = getParameterDefinition(307);
    ASSERT_EQ(input.mappings.size(), 1);
    EXPECT_EQ(input.mappings[0].converterName.toString(), "Decibel");
    EXPECT_EQ(input.mappings[0].range.start, -60.0);
    EXPECT_EQ(input.mappings[0].range.end, 12.0);
    EXPECT_EQ(input.mappings[0].defaultValue, 0.0f);

    // Slot B's input is slot A's in everything but the letter and the module.
    const auto b = getParameterDefinition(407);
    EXPECT_EQ(b.parameterID, input.parameterID.replace("_SlotA_", "_SlotB_"));
    EXPECT_EQ(b.displayName, input.displayName.replace(" A ", " B "));
    // One slot is 13 modules, so 56 becomes 69. The modulation channel stays at 2, because
    // channels are counted within the effect's own node.
    EXPECT_EQ(b.moduleNumber, input.moduleNumber + 13);
    EXPECT_EQ(b.shortName, input.shortName);
    EXPECT_EQ(b.localIndex, input.localIndex);
    EXPECT_EQ(b.localName, input.localName);
    EXPECT_EQ(b.modInputChannel, input.modInputChannel);
    EXPECT_EQ(b.modAmountID, input.modAmountID);
    EXPECT_EQ(b.depthModRangeID, input.depthModRangeID);
    ASSERT_EQ(b.mappings.size(), 1);
    EXPECT_EQ(b.mappings[0].converterName, input.mappings[0].converterName);
    EXPECT_EQ(b.mappings[0].range.start, input.mappings[0].range.start);
    EXPECT_EQ(b.mappings[0].range.end, input.mappings[0].range.end);

    // The EQ's mix: "WetDry" in its stems.
    const auto wetDry = getParameterDefinition(345);
    EXPECT_EQ(wetDry.modAmountID, "WetDryModAmount");
    EXPECT_EQ(wetDry.modBypassID, "WetDryModBypass");
    EXPECT_EQ(wetDry.modBiPolarID, "WetDryModBiPolar");
    EXPECT_EQ(wetDry.modRemapSkewID, "WetDryModRemapSkew");
    EXPECT_EQ(wetDry.depthModRangeID, "WetDryDepthModRange");
    // Walks the eight EQ rows in all nine slots, 343..350 in slot A up to 1143..1150 in slot I, so
    // the other spelling cannot slip into a single slot.
    for (int slot = 0; slot < 9; ++slot)
        for (int index = 343; index <= 350; ++index)
            EXPECT_FALSE(getParameterDefinition(index + 100 * slot).parameterID.endsWith("DryWet"));
}

// The ranges are stored as doubles but come from float constants. 0.01f widened is
// 0.009999999776482582, which is not the double 0.01, and EXPECT_EQ compares exactly. Writing a
// constant as a double in the table would therefore fail here, although it would look the same on
// screen.
TEST(EffectRows, FloatConstantsAreTheSinglePrecisionValuesWidened)
{
    EXPECT_EQ(getParameterDefinition(312).mappings[0].range.start, 0.009999999776482582);  // chorus rate
    EXPECT_EQ(getParameterDefinition(315).mappings[0].range.end, 0.9900000095367432);      // chorus feedback
    EXPECT_EQ(getParameterDefinition(321).mappings[0].range.start, 0.0010000000474974513); // delay time
    EXPECT_EQ(getParameterDefinition(322).mappings[0].range.end, 0.9990000128746033);      // delay feedback
    // Half of the range's end. Dividing a float by 2 changes just its exponent, so the result is
    // exact and equals the 0.4995f of the transcription.
    EXPECT_EQ(getParameterDefinition(322).mappings[0].defaultValue, 0.999f / 2);
    EXPECT_EQ(getParameterDefinition(331).mappings[0].range.start, 0.009999999776482582); // delay effect rate
    EXPECT_EQ(getParameterDefinition(367).mappings[0].range.start, 0.009999999776482582); // phaser rate
    EXPECT_EQ(getParameterDefinition(372).mappings[0].range.end, 0.9990000128746033);     // phaser feedback
    EXPECT_EQ(getParameterDefinition(372).mappings[0].defaultValue, 0.999f / 2);
    EXPECT_EQ(getParameterDefinition(387).mappings[0].range.start, 0.009999999776482582); // reverb rate
    EXPECT_EQ(getParameterDefinition(392).mappings[0].range.end, 0.9900000095367432);     // predelay feedback
    EXPECT_EQ(getParameterDefinition(403).mappings[0].range.start, 9.999999747378752e-05); // attack
    EXPECT_EQ(getParameterDefinition(404).mappings[0].range.start, 0.0010000000474974513); // release
    EXPECT_EQ(getParameterDefinition(1213).mappings[0].range.start, 0.009999999776482582); // shifter rate
    // This one is the skew, not a limit: the feedback time uses the exponent 0.2f, which gives
    // short times most of the travel.
    EXPECT_EQ(getParameterDefinition(1225).mappings[0].range.skew, 0.20000000298023224);   // feedback time
    EXPECT_EQ(getParameterDefinition(1388).mappings[0].range.start, 0.009999999776482582); // flanger rate
}

// The floor is the value that a decibel converter shows as minus infinity. It has to equal the
// start of the mapping's range, -60 for the input and output gains and -36 for the distortion's
// drive (354 in slot A, 1154 in slot I). The list takes all ten kinds and adds rows of later
// slots.
TEST(EffectRows, DecibelConvertersKeepTheSilenceFloorOfTheirStart)
{
    struct Floor
    {
        int index;
        float floor;
    };
    const Floor cases[] = {
        {307, -60},  {308, -60},  {318, -60},  {319, -60},  {332, -60},  {333, -60}, {343, -60},
        {344, -60},  {1107, -60}, {1143, -60}, {351, -60},  {352, -60},  {354, -36}, {1154, -36},
        {363, -60},  {364, -60},  {377, -60},  {378, -60},  {394, -60},  {395, -60}, {1209, -60},
        {1210, -60}, {1361, -60}, {1380, -60}, {1381, -60}, {1516, -60},
    };
    for (const auto& c : cases)
    {
        const auto d = getParameterDefinition(c.index);
        const auto& m = d.mappings.getReference(0);
        // Both directions hold a converter of their own, so the floor is checked twice. One with a
        // different floor would show a value as silence that the other reads back as a number.
        const auto* shown = tessaly::test::valueToTextConverterOf<QXVTextToValue_Decibel>(m);
        const auto* read = tessaly::test::textToValueConverterOf<QXVTextToValue_Decibel>(m);
        // The pointers are dereferenced below, so a mapping that holds no decibel converter has to
        // end the test here.
        ASSERT_NE(shown, nullptr) << c.index;
        ASSERT_NE(read, nullptr) << c.index;
        EXPECT_EQ(shown->silenceFloor, c.floor) << c.index;
        EXPECT_EQ(read->silenceFloor, c.floor) << c.index;
    }
}

//==============================================================================
namespace
{
// Returns a reference into the definition it is given. Callers keep the definition in a named
// variable, since one from a temporary would be gone by the next statement.
const QXVParameterRange& mappingOf(const QXVParameterDefinition& d, int mapping)
{
    return d.mappings.getReference(mapping);
}

// A host parameter of an index with one of its mappings active.
std::unique_ptr<QXVParameter> hostParameter(int index, int mapping)
{
    // Static so that it outlives the parameters handed out, which receive its address. The tests
    // that use this helper share the one object.
    static tessaly::test::FakeProcessorInterface processor;
    auto p = std::make_unique<QXVParameter>(&processor, index, getParameterDefinition(index));
    // A new parameter starts in its default mapping, so the wanted one has to be set before
    // anything is read. The callers that look at values or texts of several mappings assert
    // getActiveRangeIndex() first, because a text or position from another mapping would be
    // meaningless.
    p->setTessalyMappingSkipModel(mapping);
    return p;
}
} // namespace

// Plain value to text, straight through the converters. Each case gives the full text and, where
// it is checked, the short one without its unit.
TEST(EffectRowTexts, ValuesShowTheirTexts)
{
    struct Shown
    {
        // The parameter index and the mapping within it. The same parameter appears with several
        // mappings, since 312 shows "0.25 Hz" in mapping 0 and "2 Bar" in mapping 1.
        int index, mapping;
        float plain;
        const char* full;
        // Dropping the unit can leave the space in front of it: "2 Bar" becomes "2 ", and that
        // trailing space is expected.
        const char* shortText; // null: not checked
    };
    // PercentScaled shows the position in the range, so 0.99 on 0..0.99 reads "100%" and 0 on
    // -1..1 reads "50%". StereoPercentPlusOne adds one: 0.5 is "150% R". Degrees count turns, 0.25
    // being 90. Some literals are split before a digit because a \x escape takes in the hex digits
    // that follow it, so the "3" of a note name would otherwise become part of the escape.
    const Shown cases[] = {
        // Chorus.
        {307, 0, -60, "-\xe2\x88\x9e dB", "-\xe2\x88\x9e"},
        {307, 0, 0, "0.0 dB", "0.0"},
        {308, 0, -60, "-\xe2\x88\x9e dB", nullptr},
        {312, 0, 0.25f, "0.25 Hz", "0.25"},
        {312, 1, 0, "32 Bar", "32 "},
        {312, 1, 7, "2 Bar", "2 "},
        {312, 1, 15, "1/4", "1/4"},
        {312, 1, 27, "1/64", "1/64"},
        {315, 0, 0.99f, "100%", "100"},
        {315, 0, 0, "0%", nullptr},
        {316, 0, 160, "160 Hz", "160"},
        {317, 0, 5000, "5.00 kHz", "5.00"},
        {714, 0, 1, "100%", nullptr},
        // Delay.
        {321, 0, 0.125f, "125 ms", "125"},
        {321, 0, 2, "2.00 sec", "2.00"},
        {321, 0, 0.001f, "1.00 ms", nullptr},
        {321, 1, 0, "1/128", nullptr},
        {321, 1, 12, "1/8", "1/8"},
        {321, 1, 22, "1 Bar D", "1 "},
        {321, 2, 0, "1/128", nullptr},
        {321, 2, 4, "1/8", nullptr},
        {321, 2, 7, "1 Bar", nullptr},
        {321, 3, 0, "1/128 T", nullptr},
        {321, 3, 4, "1/8 T", nullptr},
        {321, 3, 7, "1 Bar T", "1 "},
        {321, 4, 0, "1/128 D", nullptr},
        {321, 4, 4, "1/8 D", nullptr},
        {321, 4, 7, "1 Bar D", nullptr},
        {320, 0, 0.5f, "50%", nullptr},
        {322, 0, 0.999f, "100%", nullptr},
        {324, 1, 0.5f, "150% R", "150% R"},
        {324, 1, -0.5f, "150% L", "150% L"},
        {324, 1, 0, "100%", "100%"},
        {324, 1, 1, "200% R", nullptr},
        {325, 0, 5000, "5.00 kHz", nullptr},
        {326, 0, 40, "40.0 Hz", nullptr},
        {331, 0, 0.5f, "0.50 Hz", nullptr},
        {331, 1, 7, "2 Bar", nullptr},
        {331, 3, -1000, "-1.00 kHz", nullptr},
        {1131, 1, 7, "2 Bar", nullptr},
        // Filter.
        {335, 0, 2500, "2.50 kHz", nullptr},
        {335, 0, 20000, "20.0 kHz", nullptr},
        {335, 1, 96, "C6", "C6"},
        {335, 1, 69, "A3", nullptr},
        {335, 1, 0, "C-2", nullptr},
        {335, 1, 61,
         "C\xe2\x99\xaf"
         "3",
         "C\xe2\x99\xaf"
         "3"},
        {335, 1, 127, "G8", nullptr},
        {340, 0, 160, "160 Hz", nullptr},
        {341, 0, -2, "-200%", "-200"},
        {341, 0, 2, "200%", nullptr},
        {342, 0, -2, "-200%", nullptr},
        {336, 1, -1, "-100%", nullptr},
        // EQ.
        {350, 0, 1, "100%", "100"},
        {350, 0, -2, "-200%", nullptr},
        {350, 0, 2, "200%", nullptr},
        {347, 0, -0.5f, "-50%", nullptr},
        {347, 0, 0.5f, "50%", nullptr},
        {348, 0, -1, "-100%", nullptr},
        {349, 0, 1, "100%", nullptr},
        // Distortion: the drive's floor is its silence, the resonance gain's is a number.
        {351, 0, -60, "-\xe2\x88\x9e dB", nullptr},
        {354, 0, -36, "-\xe2\x88\x9e dB", "-\xe2\x88\x9e"},
        {354, 0, -35.9f, "-35.9 dB", "-35.9"},
        {354, 0, 36, "36.0 dB", nullptr},
        {358, 0, -24, "-24.0 dB", "-24.0"},
        {358, 0, 0, "0.0 dB", nullptr},
        {357, 0, 0, "0.00", "0.00"},
        {357, 0, -1, "-1.00", "-1.00"},
        {357, 0, 0.25f, "0.25", nullptr},
        {359, 0, 600, "600 Hz", "600"},
        {359, 0, 8000, "8.00 kHz", nullptr},
        {359, 1, 72, "C4", "C4"},
        {359, 1, 69, "A3", nullptr},
        {360, 0, 1, "100%", nullptr},
        {1159, 1, 72, "C4", nullptr},
        // Phaser.
        {366, 0, 0.5f, "50%", nullptr},
        {366, 0, -1, "-100%", nullptr},
        {367, 1, 7, "2 Bar", "2 "},
        {367, 0, 0.25f, "0.25 Hz", nullptr},
        {369, 1, 0, "Sine", "Sine"},
        {369, 1, 1, "Triangle", nullptr},
        {369, 1, 2, "Ramp", nullptr},
        {369, 1, 3, "Square", nullptr},
        {369, 0, 0.5f, "50%", nullptr},
        {370, 0, 0.25f, "90\xc2\xb0", "90"},
        {370, 0, -0.5f, "-180\xc2\xb0", nullptr},
        {370, 0, 0.5f, "180\xc2\xb0", nullptr},
        {372, 0, 0.4995f, "50%", nullptr},
        {372, 0, 0.999f, "100%", nullptr},
        {365, 0, 1, "100%", nullptr},
        {374, 0, 650, "650 Hz", nullptr},
        {376, 0, 1, "100%", nullptr},
        // Reverb.
        {377, 0, -12, "-12.0 dB", "-12.0"},
        {391, 0, -36, "-36.0 dB", "-36.0"},
        {391, 0, -6, "-6.0 dB", nullptr},
        {385, 0, 0, "50%", "50"},
        {385, 0, -1, "0%", nullptr},
        {385, 0, 1, "100%", nullptr},
        {392, 0, 0.99f, "100%", nullptr},
        {392, 0, 0, "0%", nullptr},
        {379, 0, 0.5f, "50%", nullptr},
        {384, 0, 0.25f, "25%", nullptr},
        {383, 0, 1, "100%", nullptr},
        {389, 0, 18000, "18.0 kHz", nullptr},
        {390, 0, 5000, "5.00 kHz", nullptr},
        {388, 0, 120, "120 Hz", nullptr},
        // Compressor.
        {403, 0, 0.0001f, "0.10 ms", "0.10"},
        {403, 0, 0.001f, "1.00 ms", "1.00"},
        {403, 0, 0.5f, "500 ms", "500"},
        {404, 0, 0.05f, "50.0 ms", "50.0"},
        {404, 0, 2, "2.00 sec", "2.00"},
        {405, 0, 6, "6.0 dB", nullptr},
        {405, 0, 0, "0.0 dB", nullptr},
        {401, 0, -24, "-24.0 dB", nullptr},
        {397, 0, 1, "100%", nullptr},
        {397, 0, 2, "200%", nullptr},
        {399, 0, -1, "-100%", nullptr},
        // Shifter: the tuned frequency is a signed note + 1.
        {1217, 0, 0, "0.00 Hz", nullptr},
        {1217, 0, -5000, "-5.00 kHz", nullptr},
        {1217, 1, 0, "0", "0"},
        {1217, 1, 61, "C3", "C3"},
        {1217, 1, -61, "-C3", nullptr},
        {1217, 1, 62,
         "C\xe2\x99\xaf"
         "3",
         nullptr},
        {1217, 2, 50, "50.0 Hz", nullptr},
        {1217, 3, 28, "0 Bar", "0 "},
        {1217, 3, 0, "-1/128", nullptr},
        {1217, 3, 56, "1/128", nullptr},
        {1217, 3, 37, "1/1 T", nullptr},
        {1217, 3, 34, "1.5 Bar", nullptr},
        {1217, 3, 19, "-1 Bar T", nullptr},
        {1217, 3, 22, "-1 Bar D", nullptr},
        {1225, 0, 0.0015f, "1.50 ms", "1.50"},
        {1225, 0, 0.25f, "250 ms", "250"},
        {1225, 0, 1.5f, "1.50 sec", "1.50"},
        {1225, 1, 0, "0", nullptr},
        {1225, 1, 1, "1/128", nullptr},
        {1225, 1, 24, "2 Bar", "2 "},
        {1221, 0, -7, "1/8", "1/8"},
        {1221, 0, 0, "1", nullptr},
        {1221, 0, 7, "8", nullptr},
        {1214, 1, 0, "Sine", nullptr},
        {1214, 1, 3, "Square", nullptr},
        {1216, 0, 0.25f, "90\xc2\xb0", "90"},
        {1213, 1, 7, "2 Bar", nullptr},
        {1224, 0, 1.5f, "150%", nullptr},
        {1220, 0, 2, "100%", nullptr},
        {1374, 0, 10000, "10.0 kHz", nullptr},
        // Flanger.
        {1383, 0, 2, "2", "2"},
        {1383, 0, 8, "8", nullptr},
        {1386, 1, 0, "0", "0"},
        {1386, 1, 12, "+12", "+12"},
        {1386, 1, -48, "-48", nullptr},
        {1386, 0, 0, "Root", "Root"},
        {1386, 0, 1, "+2nd", nullptr},
        {1386, 0, -1, "-2nd", nullptr},
        {1386, 0, 7, "+Oct", nullptr},
        {1386, 0, 28, "+4 Oct", nullptr},
        {1386, 0, -28, "-4 Oct", nullptr},
        {1385, 1, 72, "C4", nullptr},
        {1385, 0, 650, "650 Hz", nullptr},
        {1388, 1, 7, "2 Bar", nullptr},
        {1389, 1, 0, "Sine", nullptr},
        {1389, 1, 2, "Ramp", nullptr},
        {1391, 0, 0, "0\xc2\xb0", "0"},
        {1395, 0, 0, "Free", "Free"},
        {1395, 0, 1, "1/128", nullptr},
        {1395, 0, 24, "2 Bar", "2 "},
        {1396, 0, 0, "C-2", "C-2"},
        {1396, 0, 1,
         "C\xe2\x99\xaf"
         "-2",
         nullptr},
        {1396, 0, 11, "B-2", nullptr},
        {1532, 0, 0, "C-2", nullptr},
    };
    for (const auto& c : cases)
    {
        const auto d = getParameterDefinition(c.index);
        const auto& m = mappingOf(d, c.mapping);
        // The expected bytes go through utf8() because juce::String's constructor from a plain
        // char pointer is meant for ASCII, and several of these texts hold other characters.
        EXPECT_EQ(m.valueToText(c.plain, true), utf8(c.full))
            << c.index << "/" << c.mapping << " " << c.plain;
        if (c.shortText != nullptr)
        {
            EXPECT_EQ(m.valueToText(c.plain, false), utf8(c.shortText))
                << c.index << "/" << c.mapping << " " << c.plain << " short";
        }
    }
}

// The way back from typed text to a value. It covers exact texts, loose spelling such as " 1 / 4
// ", values beyond the range and texts that cannot be read, where the converters have their own
// fallback: "junk" gives -109 in the shifter's tuned mapping and 0 in its synced one.
TEST(EffectRowTexts, TextsGiveTheirValues)
{
    // `host`: through the host parameter, which snaps and limits what the
    // converter reads; otherwise the converter alone.
    struct Read
    {
        int index, mapping;
        const char* text;
        // The expected value in the mapping's own units, also on the host path, where the
        // normalised result is converted back before the comparison.
        float plain;
        bool host;
    };
    // Some numbers worked out: "50" on 0..0.99 is 0.5 * 0.99 = 0.495, and "45" degrees is 45 / 360
    // = 0.125. "160% R" is 0.6, and the host's snapping to steps of 0.125 makes it 0.625. A ratio
    // of "3" is 2 and "1/4" is -3, since 1 sits at 0. On 0..127 "G#8" would be note 128, one past
    // the end, and reads as 0.
    const Read cases[] = {
        // Chorus.
        {312, 1, "1/4", 15, false},
        {312, 1, " 1 / 4 ", 15, false},
        {312, 1, "2 BAR", 7, true},
        {312, 1, "1/128", 27, true}, // list entry 30, past the range's end
        {315, 0, "50", 0.495f, false},
        {315, 0, "50", 0.495f, true},
        {317, 0, "5k", 5000, false},
        {317, 0, "5K", 5000, false},
        {317, 0, "5.00 kHz", 5000, true},
        {316, 0, "160 Hz", 160, true},
        {307, 0, "-6.5 dB", -6.5f, true},
        {307, 0, "-100", -60, true},
        // Delay.
        {321, 0, "2 sec", 2, false},
        {321, 0, "125 ms", 0.125f, false},
        {321, 0, "250", 0.25f, false},
        {321, 0, "5 sec", 2, true},
        {321, 1, "1/8", 12, true},
        {321, 1, "1 bar d", 22, true},
        {321, 3, "1/8 T", 4, true},
        {321, 4, "1/8 D", 4, true},
        {324, 1, "150% L", -0.5f, false},
        {324, 1, "150% R", 0.5f, true},
        {324, 1, "160% R", 0.625f, true}, // to the nearest eighth
        {331, 3, "-500", -500, true},
        // Filter.
        {335, 1, "A3", 69, false},
        {335, 1, "Db3", 61, false},
        {335, 1, "c#3", 61, false},
        {335, 1, " C#3 ", 61, false},
        {335, 1,
         "C\xe2\x99\xaf"
         "3",
         61, false},
        {335, 1, "G#8", 0, false},
        {335, 1, "A9", 0, false},
        {335, 1, "x", 0, false},
        {335, 1, "C6", 96, true},
        {335, 0, "2.5k", 2500, true},
        {341, 0, "-200", -2, true},
        // EQ.
        {350, 0, "100%", 1, true},
        {347, 0, "80", 0.5f, true},
        // Distortion.
        {357, 0, "5", 1, false},
        {357, 0, "abc", 0, false},
        {357, 0, "-0.5", -0.5f, true},
        {354, 0, "-50", -36, true},
        {359, 1, "C4", 72, true},
        {359, 0, "2k", 2000, true},
        // Phaser: shapes by their names, turns by degrees.
        {369, 1, "Sawtooth", 2, false},
        {369, 1, "pulse", 3, false},
        {369, 1, "Noise", 0, false},
        {369, 1, "sine saw", 0, false},
        {369, 1, "Triangle", 1, true},
        {370, 0, "45", 0.125f, false},
        {370, 0, "720\xc2\xb0", 0.5f, false},
        {370, 0, "90\xc2\xb0", 0.25f, true},
        {367, 1, "2 Bar", 7, true},
        // Reverb.
        {391, 0, "5", 0, false},
        {391, 0, "-50", -36, false},
        {391, 0, "-12 dB", -12, true},
        {385, 0, "25", -0.5f, false},
        {385, 0, "25", -0.5f, true},
        {392, 0, "50", 0.495f, false},
        // Compressor: typed numbers are milliseconds.
        {403, 0, "250", 0.25f, false},
        {403, 0, "1000", 0.5f, false},
        {404, 0, "1000", 1, false},
        {404, 0, "2 sec", 2, false},
        {404, 0, "50.0 ms", 0.05f, true},
        {405, 0, "12", 12, true},
        // Shifter.
        {1217, 1, "C3", 61, false},
        {1217, 1, "-C#3", -62, false},
        {1217, 1,
         "-C\xe2\x99\xaf"
         "3",
         -62, false},
        {1217, 1, "junk", -109, false},
        {1217, 1, "0", 0, true},
        {1217, 1, "-C3", -61, true},
        {1217, 3, "1/4 T", 43, false},
        {1217, 3, "1/4t", 43, false},
        {1217, 3, " 1 / 4 T ", 43, false},
        {1217, 3, "junk", 0, false},
        {1217, 3, "0 Bar", 28, true},
        {1217, 0, "-2k", -2000, true},
        {1225, 0, "250", 0.25f, false},
        {1225, 0, "5000", 2, false},
        {1225, 0, "1.50 ms", 0.0015f, true},
        {1225, 1, "1/16 T", 8, false},
        {1225, 1, "2 Bar", 24, true},
        {1221, 0, "1/4", -3, false},
        {1221, 0, "3", 2, false},
        {1221, 0, "1", 0, true},
        {1216, 0, "90", 0.25f, false},
        // Flanger.
        {1383, 0, "9", 8, false},
        {1383, 0, "0", 1, false},
        {1383, 0, "4", 4, true},
        {1386, 0, "3", 2, false},
        {1386, 0, "-3", -2, false},
        {1386, 0, "Root", 0, true},
        {1386, 1, "+12", 12, true},
        {1395, 0, "1/16 T", 8, false},
        {1395, 0, "1/16t", 8, false},
        {1395, 0, "FREE", 0, false},
        {1395, 0, "2 Bar", 24, true},
        {1389, 1, "saw", 2, false},
        {1396, 0, "C#-2", 1, false},
        {1396, 0, "c#-2", 1, false},
        {1396, 0,
         "C\xe2\x99\xaf"
         "-2",
         1, false},
        {1396, 0, "C3", 0, false},
        {1396, 0, "B-2", 11, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.index) + "/" + std::to_string(c.mapping) + " \"" + c.text + "\"");
        if (c.host)
        {
            const auto p = hostParameter(c.index, c.mapping);
            ASSERT_EQ(p->getActiveRangeIndex(), c.mapping);
            // The host parameter answers with a normalised value, so the active range is needed to
            // turn it back into the plain one.
            const float normalised = p->getValueForText(utf8(c.text));
            // The tolerance grows with the value, since the result passed through a normalised
            // float: 0.5 at 5000 Hz. Below 1 it stays at 1.0e-4, so an expected 0 does not demand
            // exact equality.
            EXPECT_NEAR(QXVParameter::toPlain(p->getActiveRange(), normalised), c.plain,
                        1.0e-4f * std::max(1.0f, std::abs(c.plain)));
        }
        else
        {
            const auto d = getParameterDefinition(c.index);
            // Without the host there is no normalised detour, so the converter's result has to
            // match to within a few float steps. Limits seen on this path are the converter's own,
            // such as "1000" ms giving 0.5 s for the compressor's attack.
            EXPECT_FLOAT_EQ(mappingOf(d, c.mapping).textToValue(utf8(c.text)), c.plain);
        }
    }
}

// Pins where a plain value sits on the 0..1 scale, the number that hosts store and automate. A
// changed skew or curve would keep texts and limits intact but move these positions.
TEST(EffectRowTexts, PlainValuesSitAtTheirNormalisedPositions)
{
    struct Position
    {
        int index, mapping;
        float plain;
        double normalised;
    };
    // Where 0 dB lies on -60..12: (0 + 60) / 72.
    const double gain = 5.0 / 6.0;
    // Stepped mappings are index over span, such as 7 / 27. The skewed ones apply their exponent:
    // the knee's 6 of 60 gives sqrt(0.1), and 0.25 s of 2 s with skew 0.2 gives 0.125^0.2. For the
    // filter's 2500 Hz the curve is solved backwards: 2500 / 20 = 125, and log10(125) / 3 =
    // 0.69897.
    const Position cases[] = {
        // Chorus.
        {307, 0, 0, gain},
        {308, 0, 0, gain},
        {312, 0, 0.25f, 0.3712},
        {316, 0, 160, 0.4094},
        {317, 0, 5000, 0.7003},
        {316, 0, 20, 0},
        {316, 0, 2500, 1},
        {315, 0, 0.495f, 0.5},
        // Delay.
        {318, 0, 0, gain},
        {319, 0, 0, gain},
        {320, 0, 0.5f, 0.5},
        {321, 1, 12, 12.0 / 22},
        {321, 0, 0.125f, std::sqrt((0.125 - 0.001) / (2 - 0.001))},
        {322, 0, 0.4995f, 0.5},
        {323, 0, 0, 0},
        {324, 0, 0, 0.5},
        {324, 1, 0, 0.5},
        {325, 0, 5000, 0.7993},
        {326, 0, 40, 0.2177},
        {327, 0, 0, 0.5},
        {328, 0, 0, 0.5},
        {329, 0, 0, 0.5},
        {330, 0, 0.5f, 0.5},
        {331, 0, 0.5f, 0.4688},
        {331, 1, 7, 7.0 / 27},
        {331, 3, 0, 0.5},
        {331, 3, -1000, 0},
        {331, 3, 1000, 1},
        // Filter.
        {332, 0, 0, gain},
        {334, 0, 1, 1},
        {335, 0, 2500, 0.69897},
        {335, 0, 20, 0},
        {335, 0, 20000, 1},
        {335, 1, 96, 96.0 / 127},
        {336, 0, 0.25f, 0.25},
        {336, 1, 0.25f, 0.625},
        {337, 0, 0, 0.5},
        {338, 0, 0, 0},
        {338, 1, 0, 0.5},
        {339, 0, 0, 0},
        {340, 0, 160, 0.30103},
        {341, 0, 0, 0.5},
        {342, 0, 0, 0.5},
        // EQ.
        {343, 0, 0, gain},
        {345, 0, 1, 1},
        {346, 0, 0, 0},
        {347, 0, 0, 0.5},
        {348, 0, 0, 0.5},
        {349, 0, 0, 0.5},
        {350, 0, 1, 0.75},
        // Distortion.
        {351, 0, 0, gain},
        {353, 0, 1, 1},
        {354, 0, 0, 0.5},
        {355, 0, 0, 0},
        {357, 0, 0, 0.5},
        {358, 0, 0, 0.5},
        {359, 0, 600, 0.6177},
        {359, 0, 284.0f, 0.5},
        {359, 0, 40, 0},
        {359, 0, 8000, 1},
        {359, 1, 72, 72.0 / 127},
        {362, 0, 0, 0},
        // Phaser.
        {365, 0, 1, 1},
        {366, 0, 0.5f, 0.75},
        {367, 1, 7, 7.0 / 27},
        {367, 0, 0.25f, 0.3712},
        {369, 1, 0, 0},
        {370, 0, 0.25f, 0.75},
        {372, 0, 0.4995f, 0.5},
        {374, 0, 650, 0.5979},
        {376, 0, 0, 0.5},
        // Reverb.
        {377, 0, -12, 2.0 / 3},
        {378, 0, 0, gain},
        {383, 0, 1, 1},
        {384, 0, 0.25f, 0.25},
        {385, 0, 0, 0.5},
        {387, 0, 0.25f, 0.3712},
        {388, 0, 120, 0.3597},
        {389, 0, 18000, 0.9773},
        {390, 0, 5000, 0.7629},
        {391, 0, -6, 5.0 / 6},
        {392, 0, 0, 0},
        {393, 0, 1, 1},
        // Compressor: the skewed times and knee.
        {397, 0, 1, 0.5},
        {401, 0, 0, 0.5},
        {403, 0, 0.001f, 0.2060},
        {404, 0, 0.05f, 0.3957},
        {405, 0, 6, std::sqrt(0.1)},
        {406, 0, 1, 1},
        // Shifter: each frequency mapping is 0 at its middle.
        {1209, 0, 0, gain},
        {1213, 1, 7, 7.0 / 27},
        {1214, 1, 0, 0},
        {1217, 0, 0, 0.5},
        {1217, 1, 0, 0.5},
        {1217, 2, 0, 0.5},
        {1217, 3, 28, 0.5},
        {1217, 0, 5000, 1},
        {1217, 0, -5000, 0},
        {1217, 1, -109, 0},
        {1217, 1, 109, 1},
        {1221, 0, 0, 0.5},
        {1222, 0, 10000, 0.8997},
        {1223, 0, 0.5f, 0.5},
        {1225, 0, 0, 0},
        {1225, 0, 0.25f, std::pow(0.125, 0.2)},
        {1226, 0, 1000, 0.5846},
        {1227, 0, 1, 1},
        // Flanger.
        {1383, 0, 2, 1.0 / 7},
        {1385, 0, 650, 0.50396},
        {1385, 1, 72, 72.0 / 127},
        {1386, 1, 0, 0.5},
        {1386, 0, 0, 0.5},
        {1387, 0, 0.5f, 0.75},
        {1388, 1, 7, 7.0 / 27},
        {1391, 0, 0, 0.5},
        {1393, 0, 0.5f, 0.5},
        {1395, 0, 0, 0},
        {1396, 0, 0, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.index) + "/" + std::to_string(c.mapping) + " at " +
                     std::to_string(c.plain));
        const auto d = getParameterDefinition(c.index);
        const auto& r = mappingOf(d, c.mapping).range;
        // Both directions are tested, since the Hz mappings have a separate function for each and
        // the two must undo one another.
        EXPECT_NEAR(r.convertTo0to1(c.plain), c.normalised, 1.0e-4);
        // Looser than the line before, because the way back starts from a position written with
        // about four digits, and a steep curve turns that rounding into a larger error in the
        // plain value.
        EXPECT_NEAR(r.convertFrom0to1(c.normalised), c.plain,
                    2.0e-3 * std::max(1.0, std::abs(double(c.plain))));
    }
}

// Checks the Hz curve at several points against its formula, where the other tests look at single
// values. A curve with the right ends but the wrong shape would fail at 0.25, 0.5 or 0.75.
TEST(EffectRowTexts, TheHzCurveFollowsItsDecades)
{
    // 20 x 1000^p Hz over 20..20000, and the 2-decade curve over 20..2500.
    const auto cutoff = getParameterDefinition(335);
    for (const double p : {0.0, 0.25, 0.5, 0.75, 1.0})
    {
        // Start plus span times (1000^p - 1) / 999, which is 0 at p = 0 and 1 at p = 1, so both
        // ends are met exactly. Since 19980 / 999 = 20, it comes to 20 * 1000^p here, about 632.5
        // Hz in the middle.
        const double expected = 20.0 + (20000.0 - 20.0) * (std::pow(1000.0, p) - 1.0) / 999.0;
        EXPECT_NEAR(cutoff.mappings[0].range.convertFrom0to1(p), expected, expected * 1.0e-5) << p;
    }
    const auto highpass = getParameterDefinition(316);
    // Two decades over 20..2500: 20 + 2480 * (sqrt(100) - 1) / 99 = 245.45. The curve is fitted to
    // the ends, so the number of decades need not match the real ratio of 125.
    EXPECT_NEAR(highpass.mappings[0].range.convertFrom0to1(0.5), 245.45, 0.01);
    // The bipolar form: each half logarithmic towards its own end.
    const auto rate = getParameterDefinition(331);
    const auto& shift = rate.mappings.getReference(3).range;
    // Position 0.75 is halfway through the upper half, so the curve is taken at 0.5 and gives
    // about 30.65 Hz. Position 0.25 mirrors it below zero.
    EXPECT_NEAR(shift.convertFrom0to1(0.75), 1000.0 * (std::sqrt(1000.0) - 1.0) / 999.0, 1.0e-3);
    EXPECT_NEAR(shift.convertFrom0to1(0.25), -1000.0 * (std::sqrt(1000.0) - 1.0) / 999.0, 1.0e-3);
}

// What a host sees of a mapping once it is active: the default position, its text and the number
// of steps. All three follow the mapping, so the chorus's rate goes from 0.3712 and "0.25 Hz" to 7
// / 27 and "2 Bar" when it is synced.
TEST(EffectRowHost, DefaultsStepsAndTexts)
{
    struct HostDefault
    {
        int index, mapping;
        double normalised;
        const char* text;
        // For a stepped range this is the span over the interval plus one: 0..27 has 28 steps, and
        // -1..1 in eighths has 2 / 0.125 + 1 = 17.
        int steps; // 0: continuous
    };
    const HostDefault cases[] = {
        {307, 0, 5.0 / 6, "0.0 dB", 0},
        {312, 0, 0.3712, "0.25 Hz", 0},
        {312, 1, 7.0 / 27, "2 Bar", 28},
        {714, 0, 1.0, "100%", 0},
        {321, 1, 12.0 / 22, "1/8", 23},
        {321, 0, std::sqrt((0.125 - 0.001) / (2 - 0.001)), "125 ms", 0},
        {321, 2, 4.0 / 7, "1/8", 8},
        {321, 3, 4.0 / 7, "1/8 T", 8},
        {321, 4, 4.0 / 7, "1/8 D", 8},
        {324, 1, 0.5, "100%", 17},
        {331, 0, 0.4688, "0.50 Hz", 0},
        {331, 3, 0.5, "0.00 Hz", 0},
        {335, 0, 0.69897, "2.50 kHz", 0},
        {335, 1, 96.0 / 127, "C6", 128},
        {336, 1, 0.625, "25%", 0},
        {338, 1, 0.5, "0%", 0},
        {350, 0, 0.75, "100%", 0},
        {1150, 0, 0.75, "100%", 0},
        // Distortion.
        {354, 0, 0.5, "0.0 dB", 0},
        {357, 0, 0.5, "0.00", 0},
        {359, 0, 0.6177, "600 Hz", 0},
        {359, 1, 72.0 / 127, "C4", 128},
        // Phaser.
        {367, 1, 7.0 / 27, "2 Bar", 28},
        {367, 0, 0.3712, "0.25 Hz", 0},
        {369, 1, 0.0, "Sine", 4},
        {369, 0, 0.0, "0%", 0},
        {370, 0, 0.75, "90\xc2\xb0", 0},
        {372, 0, 0.5, "50%", 0},
        {374, 0, 0.5979, "650 Hz", 0},
        // Reverb.
        {377, 0, 2.0 / 3, "-12.0 dB", 0},
        {385, 0, 0.5, "50%", 0},
        {389, 0, 0.9773, "18.0 kHz", 0},
        {391, 0, 5.0 / 6, "-6.0 dB", 0},
        {392, 0, 0.0, "0%", 0},
        // Compressor.
        {403, 0, 0.2060, "1.00 ms", 0},
        {404, 0, 0.3957, "50.0 ms", 0},
        {405, 0, 0.3162, "6.0 dB", 0},
        {406, 0, 1.0, "100%", 0},
        // Shifter.
        {1217, 0, 0.5, "0.00 Hz", 0},
        {1217, 1, 0.5, "0", 219},
        {1217, 2, 0.5, "0.00 Hz", 0},
        {1217, 3, 0.5, "0 Bar", 57},
        {1221, 0, 0.5, "1", 15},
        {1222, 0, 0.8997, "10.0 kHz", 0},
        {1225, 0, 0.0, "0.00 ms", 0},
        {1225, 1, 0.0, "0", 25},
        {1226, 0, 0.5846, "1.00 kHz", 0},
        {1227, 0, 1.0, "100%", 0},
        // Flanger.
        {1383, 0, 1.0 / 7, "2", 8},
        {1385, 0, 0.50396, "650 Hz", 0},
        {1385, 1, 72.0 / 127, "C4", 128},
        {1386, 1, 0.5, "0", 97},
        {1386, 0, 0.5, "Root", 57},
        {1395, 0, 0.0, "Free", 25},
        {1396, 0, 0.0, "C-2", 12},
        {1532, 0, 0.0, "C-2", 12},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.index) + "/" + std::to_string(c.mapping));
        const auto p = hostParameter(c.index, c.mapping);
        ASSERT_EQ(p->getActiveRangeIndex(), c.mapping);
        EXPECT_NEAR(p->getDefaultValue(), c.normalised, 1.0e-4);
        EXPECT_EQ(p->getText(p->getDefaultValue(), 1024), utf8(c.text));
        // A continuous mapping is expected to report JUCE's own default step count, which is how a
        // host tells it from a stepped one.
        EXPECT_EQ(p->getNumSteps(),
                  c.steps > 0 ? c.steps : juce::AudioProcessor::getDefaultNumParameterSteps());
    }
}

// Covers the default mapping, which hostParameter() would hide because it sets one. The delay's
// time, the rates and shapes of phaser, shifter and flanger and the flanger's pitch start in
// mapping 1; the other cases start in mapping 0.
TEST(EffectRowHost, ParametersStartInTheirDefaultMapping)
{
    // A host parameter as the parameter manager builds it, nothing forced.
    struct Start
    {
        int index, mapping;
        float plain;
        double normalised;
        const char* text;
    };
    const Start cases[] = {
        {321, 1, 12, 12.0 / 22, "1/8"},
        {312, 0, 0.25f, 0.3712, "0.25 Hz"},
        {324, 0, 0, 0.5, "0%"},
        {331, 0, 0.5f, 0.4688, "0.50 Hz"},
        {335, 0, 2500, 0.69897, "2.50 kHz"},
        {336, 0, 0.25f, 0.25, "25%"},
        {338, 0, 0, 0, "0%"},
        {1135, 0, 2500, 0.69897, "2.50 kHz"},
        // The LFOs start synced (not at 0.25 Hz, 0.3712) and snapped to shapes.
        {359, 0, 600, 0.6177, "600 Hz"},
        {367, 1, 7, 7.0 / 27, "2 Bar"},
        {369, 1, 0, 0, "Sine"},
        {1213, 1, 7, 7.0 / 27, "2 Bar"},
        {1214, 1, 0, 0, "Sine"},
        {1217, 0, 0, 0.5, "0.00 Hz"},
        {1225, 0, 0, 0, "0.00 ms"},
        {1385, 0, 650, 0.50396, "650 Hz"},
        {1386, 1, 0, 0.5, "0"},
        {1388, 1, 7, 7.0 / 27, "2 Bar"},
        {1389, 1, 0, 0, "Sine"},
        {1524, 1, 7, 7.0 / 27, "2 Bar"},
    };
    tessaly::test::FakeProcessorInterface processor;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.index);
        const QXVParameter p(&processor, c.index, getParameterDefinition(c.index));
        EXPECT_EQ(p.getActiveRangeIndex(), c.mapping);
        // Read right after construction, so this checks that the parameter begins at the default
        // of its starting mapping and not at that of mapping 0.
        EXPECT_NEAR(p.getPlainValue(), c.plain, 1.0e-3f * std::max(1.0f, std::abs(c.plain)));
        EXPECT_NEAR(p.getDefaultValue(), c.normalised, 1.0e-4);
        EXPECT_EQ(p.getText(p.getDefaultValue(), 64), utf8(c.text));
    }
}

// The converter alone writes note 61 with a musical sharp sign, as the table of shown texts
// expects. The host parameter has to give "C#3" in plain ASCII instead, and it must read that
// spelling back as the same note.
TEST(EffectRowHost, NoteTextsReachTheHostWithPlainAccidentals)
{
    const auto cutoff = hostParameter(335, 1);
    const auto& m = cutoff->getActiveRange();
    // getText() takes a normalised value, so the note number is converted first: 61 becomes 61 /
    // 127.
    EXPECT_EQ(cutoff->getText(m.range.convertTo0to1(61.0), 64), "C#3");
    EXPECT_NEAR(QXVParameter::toPlain(m, cutoff->getValueForText("C#3")), 61.0f, 1.0e-4f);
}

// Conversions run on the audio thread, where an allocation can block and cause a dropout. The test
// builds one parameter for each mapping first and counts allocations just while the conversions
// run.
TEST(EffectRowHost, ConvertingValuesThroughEveryMappingAllocatesNothing)
{
    // The effect nodes convert every block: normalised to plain and back,
    // snapping, and the smoothed reading of the active mapping.
    std::vector<std::unique_ptr<QXVParameter>> parameters;
    for (const auto& c : allCases())
        if (c.slot == 0)
            for (int m = 0; m < static_cast<int>(c.row->ranges.size()); ++m)
            {
                parameters.push_back(hostParameter(c.index(), m));
                parameters.back()->setRampLength(64);
            }
    ASSERT_EQ(parameters.size(), 161u);

    double sum = 0.0;
    // Has to come after the parameters are built. Their construction and the growth of the vector
    // allocate, and those allocations would be counted if this stood higher up.
    tessaly::test::ScopedAllocationCount allocations;
    for (auto& p : parameters)
    {
        const auto& m = p->getActiveRange();
        // Seventeen positions from 0 to 1. Sixteenths are exact as floats, so both ends and the
        // middle are hit precisely, where a curve could divide by zero or take the logarithm of
        // zero.
        for (int i = 0; i <= 16; ++i)
        {
            const float x = static_cast<float>(i) / 16.0f;
            const double plain = m.range.convertFrom0to1(x);
            sum += m.range.convertTo0to1(m.range.snapToLegalValue(plain));
            sum += QXVParameter::toNormalised(m, QXVParameter::toPlain(m, x));
            sum += QXVParameter::snapToRange(m, static_cast<float>(plain));
            p->setValue(x);
            sum += p->getNextSmoothedValue(32);
            sum += p->getPlainValue();
        }
    }
    EXPECT_EQ(allocations.count(), 0u);
    // Uses the sum, which keeps the results of the conversions in play, and at the same time shows
    // that none of them was infinite or not a number.
    EXPECT_TRUE(std::isfinite(sum));
}
