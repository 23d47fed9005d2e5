// The synth node's 96 settings: every row with its key, cached type,
// default and the kind of value written into the state; what a rebind does to
// a tree that already holds values (one notice per changed property, none for
// an equal one), values from presets made elsewhere (limited or defaulted),
// and the two ways a preset load reaches the node.

#include "TessalyAudioProcessor.h"
#include "constants/QXVSynthKeys.h"
#include "graph/QXVAudioGraphManager.h"
#include "managers/presets/QXVPresetActions.h"
#include "managers/presets/QXVPresetManager.h"
#include "nodes/QXVTessalyNode.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

using namespace tessaly::test;

namespace
{
// Each test builds its own Engine, so a setting changed in one test cannot leak into the next. The
// processor owns the graph that the tests work on, so it has to live as long as the references
// taken from it.
struct Engine
{
    // Members are constructed before this body runs, so the message loop turns with a complete
    // processor. Messages queued while it was being built get a chance to be handled before a test
    // reads any state.
    Engine() { runMessageLoopFor(20); }
    // Tests fetch this reference once and keep it, even across preset loads, so they rely on a
    // load updating the node in place rather than replacing it.
    QXVTessalyNode& synth() { return *dynamic_cast<QXVTessalyNode*>(processor.getGraph()->getNode(52)); }
    TessalyAudioProcessor processor;
};

// The typed slot in which the node's cached state holds a setting. It picks the accessor that
// cachedValue uses and is the key of the per-type tally in the first test.
enum class Cached
{
    Bool,
    Int,
    Float,
    Text
};

// The type of the var stored in the tree. It is kept apart from Cached because the two differ: a
// float is stored as a double, and a modulation type is read as a switch but stored as an integer.
enum class Written
{
    Bool,
    Int,
    Double,
    Text
};

// What is expected of one setting. The same row is checked against the key list, the tree and the
// cache, so a changed default needs an edit in one place only.
struct Row
{
    // Must equal both the row's position in table() and the position of its key in stateKeys; the
    // first test checks the two.
    int index;
    const char* key;
    Cached cached;
    // Compared with ==, which converts between var types, so equality alone says nothing about the
    // stored type; that is what the written field is for.
    juce::var initial;
    Written written;
};

// Builds an ordinary row, whose stored type follows from its cached type. GranularGain, for
// example, is given as Cached::Float with 6.0 and so must be found in the tree as a double.
Row row(int index, const char* key, Cached cached, const juce::var& initial)
{
    const Written written = cached == Cached::Bool    ? Written::Bool
                            : cached == Cached::Int   ? Written::Int
                            : cached == Cached::Float ? Written::Double
                                                      : Written::Text;
    return {index, key, cached, initial, written};
}

// A modulation type: a switch written as the integer 0.
Row modTypeRow(int index, const char* key)
{
    // The default is the bool false although the tree holds the integer 0. The two compare equal
    // as vars, so the value check passes, and Written::Int makes sure that the tree really holds
    // an integer.
    return {index, key, Cached::Bool, false, Written::Int};
}

// The expected settings in index order. A setting inserted in the middle of the key list has to be
// inserted at the same place here, because the rows are matched by position, and the total of 96
// and the per-type counts in the first test change with it.
const std::vector<Row>& table()
{
    // Built on the first call and kept for the rest of the run, so references to its rows stay
    // valid and the tests share one copy.
    static const std::vector<Row> rows{
        row(QXVSynthKeys::VoiceControlRate, "VoiceControlRate", Cached::Int, 3),
        row(QXVSynthKeys::GranularActive, "GranularActive", Cached::Bool, false),
        row(QXVSynthKeys::Wavetable1Active, "Wavetable1Active", Cached::Bool, true),
        row(QXVSynthKeys::Wavetable2Active, "Wavetable2Active", Cached::Bool, false),
        row(QXVSynthKeys::SmartSubActive, "SmartSubActive", Cached::Bool, false),
        row(QXVSynthKeys::SamplerActive, "SamplerActive", Cached::Bool, false),
        row(QXVSynthKeys::VoiceFiltersParallel, "VoiceFiltersParallel", Cached::Bool, false),
        row(QXVSynthKeys::FMActive, "FMActive", Cached::Bool, true),
        row(QXVSynthKeys::Filter1Active, "Filter1Active", Cached::Bool, false),
        row(QXVSynthKeys::Filter1Mode, "Filter1Mode", Cached::Int, 1),
        row(QXVSynthKeys::Filter1_ProcessTable1, "Filter1_ProcessTable1", Cached::Bool, true),
        row(QXVSynthKeys::Filter1_ProcessTable2, "Filter1_ProcessTable2", Cached::Bool, false),
        row(QXVSynthKeys::Filter1_ProcessGrain, "Filter1_ProcessGrain", Cached::Bool, false),
        row(QXVSynthKeys::Filter1_ProcessSmartSub, "Filter1_ProcessSmartSub", Cached::Bool, false),
        row(QXVSynthKeys::Filter1_ProcessSampler, "Filter1_ProcessSampler", Cached::Bool, false),
        row(QXVSynthKeys::Filter2Active, "Filter2Active", Cached::Bool, false),
        row(QXVSynthKeys::Filter2Mode, "Filter2Mode", Cached::Int, 1),
        row(QXVSynthKeys::Filter2_ProcessTable1, "Filter2_ProcessTable1", Cached::Bool, false),
        row(QXVSynthKeys::Filter2_ProcessTable2, "Filter2_ProcessTable2", Cached::Bool, false),
        row(QXVSynthKeys::Filter2_ProcessGrain, "Filter2_ProcessGrain", Cached::Bool, false),
        row(QXVSynthKeys::Filter2_ProcessSmartSub, "Filter2_ProcessSmartSub", Cached::Bool, false),
        row(QXVSynthKeys::Filter2_ProcessSampler, "Filter2_ProcessSampler", Cached::Bool, false),
        row(QXVSynthKeys::Wavetable1ModSource, "Wavetable1ModSource", Cached::Int, 1),
        modTypeRow(QXVSynthKeys::Wavetable1ModType, "Wavetable1ModType"),
        row(QXVSynthKeys::Wavetable2ModSource, "Wavetable2ModSource", Cached::Int, 1),
        modTypeRow(QXVSynthKeys::Wavetable2ModType, "Wavetable2ModType"),
        row(QXVSynthKeys::GranularModSource, "GranularModSource", Cached::Int, 1),
        modTypeRow(QXVSynthKeys::GranularModType, "GranularModType"),
        row(QXVSynthKeys::SamplerModSource, "SamplerModSource", Cached::Int, 1),
        modTypeRow(QXVSynthKeys::SamplerModType, "SamplerModType"),
        row(QXVSynthKeys::SmartOscModSource, "SmartOscModSource", Cached::Int, 1),
        modTypeRow(QXVSynthKeys::SmartOscModType, "SmartOscModType"),
        row(QXVSynthKeys::MaxNumVoices, "MaxNumVoices", Cached::Int, 8),
        row(QXVSynthKeys::LegatoModeActive, "LegatoModeActive", Cached::Bool, false),
        row(QXVSynthKeys::GlideMode, "GlideMode", Cached::Int, 0),
        row(QXVSynthKeys::LimitToOneVoicePerNote, "LimitToOneVoicePerNote", Cached::Bool, false),
        row(QXVSynthKeys::MPEKeyModsActive, "MPEKeyModsActive", Cached::Bool, false),
        row(QXVSynthKeys::Wavetable1Name, "Wavetable1Name", Cached::Text, juce::String("Saw Square Sine")),
        row(QXVSynthKeys::Wavetable1UUID, "Wavetable1UUID", Cached::Text,
            juce::String("31731208-35fa-fce8-9d01-5be16dbc5df7")),
        row(QXVSynthKeys::Wavetable1TimeWarpMode, "Wavetable1TimeWarpMode", Cached::Int, 1),
        row(QXVSynthKeys::Wavetable1SpectralWarpMode, "Wavetable1SpectralWarpMode", Cached::Int, 7),
        row(QXVSynthKeys::Wavetable1TuningMode, "Wavetable1TuningMode", Cached::Int, 0),
        row(QXVSynthKeys::Wavetable1FundamentalActive, "Wavetable1FundamentalActive", Cached::Bool, true),
        row(QXVSynthKeys::Wavetable1InterpolateFrames, "Wavetable1InterpolateFrames", Cached::Bool, true),
        row(QXVSynthKeys::Wavetable1DirectOutActive, "Wavetable1DirectOutActive", Cached::Bool, false),
        row(QXVSynthKeys::Wavetable1SoloActive, "Wavetable1SoloActive", Cached::Bool, false),
        row(QXVSynthKeys::Wavetable2Name, "Wavetable2Name", Cached::Text, juce::String("Saw Square Sine")),
        row(QXVSynthKeys::Wavetable2UUID, "Wavetable2UUID", Cached::Text,
            juce::String("31731208-35fa-fce8-9d01-5be16dbc5df7")),
        row(QXVSynthKeys::Wavetable2TimeWarpMode, "Wavetable2TimeWarpMode", Cached::Int, 1),
        row(QXVSynthKeys::Wavetable2SpectralWarpMode, "Wavetable2SpectralWarpMode", Cached::Int, 7),
        row(QXVSynthKeys::Wavetable2TuningMode, "Wavetable2TuningMode", Cached::Int, 0),
        row(QXVSynthKeys::Wavetable2FundamentalActive, "Wavetable2FundamentalActive", Cached::Bool, true),
        row(QXVSynthKeys::Wavetable2InterpolateFrames, "Wavetable2InterpolateFrames", Cached::Bool, true),
        row(QXVSynthKeys::Wavetable2DirectOutActive, "Wavetable2DirectOutActive", Cached::Bool, false),
        row(QXVSynthKeys::Wavetable2SoloActive, "Wavetable2SoloActive", Cached::Bool, false),
        row(QXVSynthKeys::GranularSampleName, "GranularSampleName", Cached::Text, juce::String("")),
        row(QXVSynthKeys::GranularSampleUUID, "GranularSampleUUID", Cached::Text, juce::String("")),
        row(QXVSynthKeys::GranularSampleRootNote, "GranularSampleRootNote", Cached::Int, 0),
        row(QXVSynthKeys::GranularTuningMode, "GranularTuningMode", Cached::Int, 0),
        row(QXVSynthKeys::GranularPlaybackMode, "GranularPlaybackMode", Cached::Int, 0),
        row(QXVSynthKeys::GranularGrainDirectionMode, "GranularGrainDirectionMode", Cached::Int, 0),
        row(QXVSynthKeys::GranularReverse, "GranularReverse", Cached::Bool, false),
        row(QXVSynthKeys::GranularFirstGrainRect, "GranularFirstGrainRect", Cached::Bool, true),
        row(QXVSynthKeys::GranularLayerMode, "GranularLayerMode", Cached::Int, 1),
        row(QXVSynthKeys::GranularBipolarSpanActive, "GranularBipolarSpanActive", Cached::Bool, false),
        row(QXVSynthKeys::GranularFilterMode, "GranularFilterMode", Cached::Int, 1),
        row(QXVSynthKeys::GranularGain, "GranularGain", Cached::Float, 6.0),
        row(QXVSynthKeys::GranularDirectOutActive, "GranularDirectOutActive", Cached::Bool, false),
        row(QXVSynthKeys::GranularSoloActive, "GranularSoloActive", Cached::Bool, false),
        row(QXVSynthKeys::SamplerSampleName, "SamplerSampleName", Cached::Text, juce::String("")),
        row(QXVSynthKeys::SamplerSampleUUID, "SamplerSampleUUID", Cached::Text, juce::String("")),
        row(QXVSynthKeys::SamplerSampleRootNote, "SamplerSampleRootNote", Cached::Int, 0),
        row(QXVSynthKeys::SamplerTuningMode, "SamplerTuningMode", Cached::Int, 0),
        row(QXVSynthKeys::SamplerSyncStandardAndLoopPhases, "SamplerSyncStandardAndLoopPhases", Cached::Bool,
            true),
        row(QXVSynthKeys::SamplerReverse, "SamplerReverse", Cached::Bool, false),
        row(QXVSynthKeys::SamplerPlaybackMode, "SamplerPlaybackMode", Cached::Int, 0),
        row(QXVSynthKeys::SamplerFilterMode, "SamplerFilterMode", Cached::Int, 1),
        row(QXVSynthKeys::SamplerWarpMode, "SamplerWarpMode", Cached::Int, 0),
        row(QXVSynthKeys::SamplerFlexProcessingMode, "SamplerFlexProcessingMode", Cached::Int, 0),
        row(QXVSynthKeys::SamplerFlexSourceBPM, "SamplerFlexSourceBPM", Cached::Int, 120),
        row(QXVSynthKeys::SamplerGain, "SamplerGain", Cached::Float, 6.0),
        row(QXVSynthKeys::SamplerDirectOutActive, "SamplerDirectOutActive", Cached::Bool, false),
        row(QXVSynthKeys::SamplerSoloActive, "SamplerSoloActive", Cached::Bool, false),
        row(QXVSynthKeys::SmartOscConfigType, "SmartOscConfigType", Cached::Int, 0),
        row(QXVSynthKeys::SmartOscDriveType, "SmartOscDriveType", Cached::Int, 1),
        row(QXVSynthKeys::SmartOscSubRangeActive, "SmartOscSubRangeActive", Cached::Bool, false),
        row(QXVSynthKeys::SmartOscSubRangeWrapNote, "SmartOscSubRangeWrapNote", Cached::Int, 24),
        row(QXVSynthKeys::SmartOscSubGainDB, "SmartOscSubGainDB", Cached::Float, 0.0),
        row(QXVSynthKeys::SmartOscPartialsGainDB, "SmartOscPartialsGainDB", Cached::Float, 0.0),
        row(QXVSynthKeys::SmartOscTuningMode, "SmartOscTuningMode", Cached::Int, 0),
        row(QXVSynthKeys::SmartOscAlwaysMono, "SmartOscAlwaysMono", Cached::Bool, false),
        row(QXVSynthKeys::SmartOscSpectrumMode, "SmartOscSpectrumMode", Cached::Int, 0),
        row(QXVSynthKeys::SmartOscDirectOutActive, "SmartOscDirectOutActive", Cached::Bool, false),
        row(QXVSynthKeys::SmartOscSoloActive, "SmartOscSoloActive", Cached::Bool, false),
        row(QXVSynthKeys::OutputProcessedMidi, "OutputProcessedMidi", Cached::Bool, true),
        row(QXVSynthKeys::AddModWheelToMPESlide, "AddModWheelToMPESlide", Cached::Bool, false),
    };
    return rows;
}

// Asks for the var's own type without converting. The text "8" equals the integer 8 under ==, but
// it is not accepted here as Written::Int.
bool writtenAs(const juce::var& value, Written kind)
{
    switch (kind)
    {
    case Written::Bool:
        return value.isBool();
    case Written::Int:
        // True for 32-bit integers only; JUCE gives a 64-bit integer a type of its own, which
        // would fail this check.
        return value.isInt();
    case Written::Double:
        return value.isDouble();
    case Written::Text:
        return value.isString();
    }
    // Reached only by a value that is none of the enumerators; it keeps a defined result on every
    // path.
    return false;
}

// The cached value of a row, as a var of its cached type; void when the row has another type.
juce::var cachedValue(const QXVCachedStateSet& state, int index, Cached cached)
{
    // Each case first asks the pointer accessor whether the setting has a slot of that type and
    // reads the value only if so. A mismatch therefore shows up as void instead of as a converted
    // value that might happen to equal the default.
    switch (cached)
    {
    case Cached::Bool:
        return state.boolValue(index) != nullptr ? juce::var(state.getBool(index)) : juce::var();
    case Cached::Int:
        return state.intValue(index) != nullptr ? juce::var(state.getInt(index)) : juce::var();
    case Cached::Float:
        // A var stores floating point as double, so the float is widened. Comparing with the
        // default works because 6.0 and 0.0 are exact in both types; a default such as 0.1 would
        // come back slightly different and fail.
        return state.floatValue(index) != nullptr ? juce::var(static_cast<double>(state.getFloat(index)))
                                                  : juce::var();
    case Cached::Text:
        return state.textValue(index) != nullptr ? juce::var(state.getText(index)) : juce::var();
    }
    return {};
}

// Counts property-change notices per property.
struct NoticeCounter : juce::ValueTree::Listener
{
    // The tree argument is ignored, so a counter attached to a parent also counts the changes that
    // JUCE passes up from its children.
    void valueTreePropertyChanged(juce::ValueTree&, const juce::Identifier& property) override
    {
        ++notices[property.toString()];
    }
    // Looking up a missing name with [] adds it with a count of 0, and that entry then counts
    // towards size(). Check the expected names before the size, and look up no others in between.
    std::map<juce::String, int> notices;
};
} // namespace

TEST(SynthStateBinding, NinetySixRowsInDeclarationOrderAtTheirDefaults)
{
    Engine e;
    auto& synth = e.synth();
    const auto& keys = QXVSynthKeys::get().stateKeys;
    const auto& state = synth.getCachedState();
    // The three sizes are asserted before the loop because it uses one position for all of them; a
    // shorter key list would otherwise be read past its end.
    ASSERT_EQ(table().size(), 96u);
    ASSERT_EQ(keys.size(), 96u);
    ASSERT_EQ(state.size(), 96);

    std::map<Cached, int> counts;
    for (size_t i = 0; i < table().size(); ++i)
    {
        const auto& r = table()[i];
        EXPECT_EQ(r.index, static_cast<int>(i)) << r.key;
        EXPECT_EQ(keys[i].id.toString(), r.key) << i;
        // The tree is read by name and the cache below by index, so a key bound to the wrong index
        // shows up as a difference between the two.
        const auto stored = synth.nodeState.getProperty(r.key);
        EXPECT_TRUE(writtenAs(stored, r.written)) << r.key << " is written as " << stored.toString();
        EXPECT_TRUE(stored == r.initial) << r.key;
        const auto cached = cachedValue(state, r.index, r.cached);
        // Stops the test at the first wrong type, since a void value has nothing meaningful to
        // compare with the default.
        ASSERT_FALSE(cached.isVoid()) << r.key << " is cached as another type";
        EXPECT_TRUE(cached == r.initial) << r.key << ": " << cached.toString();
        ++counts[r.cached];
    }
    // The tallies come from the rows, whose cached types were just confirmed against the state.
    // They add up to the whole table: 50 + 34 + 4 + 8 = 96.
    EXPECT_EQ(counts[Cached::Bool], 50);
    EXPECT_EQ(counts[Cached::Int], 34);
    EXPECT_EQ(counts[Cached::Float], 4);
    EXPECT_EQ(counts[Cached::Text], 8);

    // Spot values, typed.
    EXPECT_EQ(state.getInt(QXVSynthKeys::MaxNumVoices), 8);
    EXPECT_EQ(state.getInt(QXVSynthKeys::VoiceControlRate), 3);
    EXPECT_EQ(state.getInt(QXVSynthKeys::Filter1Mode), 1);
    EXPECT_EQ(state.getInt(QXVSynthKeys::Wavetable1SpectralWarpMode), 7);
    EXPECT_EQ(state.getText(QXVSynthKeys::Wavetable1Name), "Saw Square Sine");
    // The same setting in both forms: a double in the tree, a float in the cache.
    EXPECT_TRUE(synth.nodeState.getProperty("GranularGain").isDouble());
    EXPECT_EQ(state.getFloat(QXVSynthKeys::GranularGain), 6.0f);
    EXPECT_EQ(state.getInt(QXVSynthKeys::SamplerFlexSourceBPM), 120);
    EXPECT_EQ(state.getInt(QXVSynthKeys::SmartOscSubRangeWrapNote), 24);
    EXPECT_TRUE(state.getBool(QXVSynthKeys::OutputProcessedMidi));
    EXPECT_TRUE(synth.getStateBool(QXVSynthKeys::Wavetable1Active));
    EXPECT_EQ(state.getText(QXVSynthKeys::GranularSampleUUID), "");
}

TEST(SynthStateBinding, ARebindWritesTheDefaultsOverWhatTheTreeHeldAndNotifiesOnlyChanges)
{
    Engine e;
    auto& synth = e.synth();
    juce::ValueTree parent("Parent");
    // The node's state becomes a child so that the test can also see which notices travel up to a
    // parent.
    parent.appendChild(synth.nodeState, nullptr);
    NoticeCounter onTree, onParent;
    synth.nodeState.addListener(&onTree);
    parent.addListener(&onParent);

    // Prepares four situations for the rebind: a typed value off its default, a text where an
    // integer belongs, and two properties that are not in the table and must survive untouched.
    synth.nodeState.setProperty("MaxNumVoices", 16, nullptr);
    synth.nodeState.setProperty("GlideMode", "2", nullptr);
    synth.nodeState.setProperty("NotASynthSetting", 5, nullptr);
    synth.nodeState.setProperty("Filter1CutoffTessalyMapping", 1, nullptr);
    // The cache follows a change in the tree at once, without a rebind or a turn of the message
    // loop.
    EXPECT_EQ(synth.getStateInt(QXVSynthKeys::MaxNumVoices), 16);
    // The writes above were counted as well; clearing here leaves only the notices of the rebind.
    onTree.notices.clear();
    onParent.notices.clear();

    synth.bindCachedState();
    EXPECT_EQ(static_cast<int>(synth.nodeState.getProperty("MaxNumVoices")), 8);
    EXPECT_EQ(synth.getStateInt(QXVSynthKeys::MaxNumVoices), 8);
    EXPECT_TRUE(synth.nodeState.getProperty("GlideMode").isInt()) << "a text of the value is replaced";
    EXPECT_EQ(synth.getStateInt(QXVSynthKeys::GlideMode), 0);
    // Both counters must see the same two notices. The other 94 settings already hold their typed
    // defaults, so writing those again changes nothing.
    for (auto* counter : {&onTree, &onParent})
    {
        EXPECT_EQ(counter->notices["MaxNumVoices"], 1);
        EXPECT_EQ(counter->notices["GlideMode"], 1);
        EXPECT_EQ(counter->notices.size(), 2u) << "properties already at their defaults send nothing";
    }
    EXPECT_EQ(static_cast<int>(synth.nodeState.getProperty("NotASynthSetting")), 5);
    EXPECT_EQ(static_cast<int>(synth.nodeState.getProperty("Filter1CutoffTessalyMapping")), 1);

    // The text of the default is replaced by the typed default, and notified.
    synth.nodeState.setProperty("MaxNumVoices", "8", nullptr);
    // Cleared after the text was written, so the count below belongs to the rebind alone.
    onTree.notices.clear();
    synth.bindCachedState();
    EXPECT_TRUE(synth.nodeState.getProperty("MaxNumVoices").isInt());
    // ValueTree compares the type as well as the value when a property is set. Going from the text
    // "8" to the integer 8 is therefore a change, although == calls them equal.
    EXPECT_EQ(onTree.notices["MaxNumVoices"], 1);

    // Bound twice, each value listens once: one change, one update.
    synth.nodeState.setProperty("MaxNumVoices", 3, nullptr);
    EXPECT_EQ(synth.getStateInt(QXVSynthKeys::MaxNumVoices), 3);

    // The node's tree outlives these locals, so the listeners have to come off before the counters
    // are destroyed. Detaching the child then leaves the node's state without a parent, as it was
    // at the start.
    synth.nodeState.removeListener(&onTree);
    parent.removeListener(&onParent);
    parent.removeChild(synth.nodeState, nullptr);
}

// Writes 0 and 2 rather than a bool, so the conversion is seen in both directions: 2 reads as
// true, and going back to 0 reads as false again.
TEST(SynthStateBinding, AModulationTypeIsAnIntegerInTheTreeAndASwitchWhenRead)
{
    Engine e;
    auto& synth = e.synth();
    EXPECT_TRUE(synth.nodeState.getProperty("Wavetable1ModType").isInt());
    EXPECT_FALSE(synth.getStateBool(QXVSynthKeys::Wavetable1ModType));
    synth.nodeState.setProperty("Wavetable1ModType", 2, nullptr);
    EXPECT_TRUE(synth.getStateBool(QXVSynthKeys::Wavetable1ModType));
    synth.nodeState.setProperty("Wavetable1ModType", 0, nullptr);
    EXPECT_FALSE(synth.getStateBool(QXVSynthKeys::Wavetable1ModType));
}

namespace
{
// One stored value and what the node should read from it. A var holds the input because the cases
// mix texts, integers and doubles.
struct OutsideValue
{
    const char* key;
    juce::var stored;
    // A double fits integer and float settings alike, so one comparison serves both.
    double expected;
};
} // namespace

// Presets and states from elsewhere: counts and notes are limited, a mode or
// source outside its menu reads as its default, and no number reads as the
// default; the tree keeps what it was given.
TEST(SynthStateBinding, OutsideValuesAreLimitedOrDefaulted)
{
    // NaN fails every comparison with a limit, so a plain range check can let it through; it needs
    // cases of its own, as do the infinities.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // A number beyond a limit moves to that limit: 1.0e9 voices read as 40, and -5 as 0. A choice
    // beyond its menu falls back to its default instead: time warp mode 22 is kept, but 23 reads
    // as 1. The text "12" is parsed, while "abc" gives the default 8 and not the 0 a plain
    // conversion would yield. A tempo of 92.7 is cut to 92, not rounded to 93.
    const OutsideValue cases[] = {
        {"MaxNumVoices", "abc", 8},
        {"MaxNumVoices", 1.0e9, 40},
        {"MaxNumVoices", -5, 0},
        {"MaxNumVoices", "12", 12},
        {"SmartOscSubRangeWrapNote", 1.0e9, 115},
        {"SmartOscSubRangeWrapNote", -50, 0},
        {"GranularSampleRootNote", 500, 11},
        {"SamplerSampleRootNote", 500, 11},
        {"SamplerSampleRootNote", -2, 0},
        {"GranularGain", nan, 6.0},
        {"GranularGain", inf, 6.0},
        {"GranularGain", 100.0, 36.0},
        {"SamplerGain", -inf, 6.0},
        {"SmartOscSubGainDB", -90.0, -60.0},
        {"SamplerFlexSourceBPM", -3, 0},
        {"SamplerFlexSourceBPM", 5000, 999},
        {"SamplerFlexSourceBPM", 92.7, 92},
        {"VoiceControlRate", 1000, 1000},
        {"VoiceControlRate", nan, 3},
        // Choices outside their menus read as their defaults.
        {"GlideMode", 5, 0},
        {"GlideMode", 2, 2},
        {"Wavetable1TuningMode", 4, 0},
        {"SmartOscTuningMode", -1, 0},
        {"Wavetable2ModSource", 10, 1},
        {"SamplerModSource", 9, 9},
        {"Wavetable1TimeWarpMode", 23, 1},
        {"Wavetable1TimeWarpMode", 22, 22},
        {"Wavetable2SpectralWarpMode", 28, 7},
        {"Wavetable2SpectralWarpMode", -3, 7},
        {"Filter1Mode", 59, 1},
        {"Filter2Mode", 58, 58},
        {"GranularFilterMode", 5, 1},
        {"SamplerFilterMode", -1, 1},
        {"SamplerWarpMode", 2, 0},
        {"GranularLayerMode", 0, 1},
        {"GranularLayerMode", 5, 5},
        {"GranularPlaybackMode", 7, 0},
        {"SamplerPlaybackMode", 3, 0},
        {"SamplerFlexProcessingMode", 3, 0},
        {"SmartOscConfigType", 7, 0},
        {"SmartOscDriveType", 7, 1},
        {"SmartOscSpectrumMode", 5, 0},
        {"GranularGrainDirectionMode", 3, 0},
        {"GlideMode", "x", 0},
    };
    Engine e;
    auto& synth = e.synth();
    const auto& keys = QXVSynthKeys::get().stateKeys;
    for (const auto& c : cases)
    {
        synth.nodeState.setProperty(c.key, c.stored, nullptr);
        // The cases name their setting by key only, so the index is looked up in the key list; -1
        // stands for a key that was not found and is caught before it is used as an index.
        int index = -1;
        for (size_t i = 0; i < keys.size(); ++i)
            if (keys[i].id.toString() == c.key)
                index = static_cast<int>(i);
        ASSERT_GE(index, 0) << c.key;
        const auto& state = synth.getCachedState();
        // A setting with a float slot is read from there and everything else as an integer, so the
        // case list may hold only Int and Float settings.
        const double read = state.floatValue(index) != nullptr ? static_cast<double>(state.getFloat(index))
                                                               : static_cast<double>(state.getInt(index));
        // Exact comparison is fine because each expected value is a whole number that float and
        // double both hold exactly.
        EXPECT_EQ(read, c.expected) << c.key << " = " << c.stored.toString();
        const auto kept = synth.nodeState.getProperty(c.key);
        // The type has to match too: the text "12" must still be a text after it was read as 12.
        // Non-finite doubles are excused from this check because NaN does not compare equal even
        // to itself.
        EXPECT_TRUE(kept.equalsWithSameType(c.stored) ||
                    (c.stored.isDouble() && !std::isfinite(static_cast<double>(c.stored))))
            << c.key << ": the tree keeps what it got";
        // Puts the default back, so a case does not start from the value that the one before left
        // under the same key.
        synth.bindCachedState();
    }
}

// The order of the two loads matters. The first moves settings away from their defaults, and the
// second has to bring them back, which would prove nothing on a fresh node.
TEST(SynthStateBinding, WithoutItsSectionAPresetResetsTheSettingsAndWithItKeepsThem)
{
    Engine e;
    auto& synth = e.synth();
    auto& actions = e.processor.getPresetManager()->getPresetActions();
    juce::ValueTree preset;
    actions.createPresetState(preset, false);
    // ValueTree copies refer to the same data, so edits made through nodes and section change the
    // preset itself. A missing child gives an invalid tree whose own lookups are invalid as well,
    // so the one assertion on section covers the whole path.
    auto nodes = preset.getChildWithName("App_State").getChildWithName("Node_Properties");
    auto section = nodes.getChildWithName(synth.nodeState.getType());
    ASSERT_TRUE(section.isValid());

    // A section: its values are taken, the settings it lacks are not written.
    section.setProperty("MaxNumVoices", 4, nullptr);
    section.setProperty("GlideMode", 2, nullptr);
    section.setProperty("GranularGain", -3.5, nullptr);
    section.setProperty("VoiceControlRate", 1, nullptr);
    // Leaves a gap in the section, to tell a setting that is filled in while loading from one that
    // is merely read as its default.
    section.removeProperty("LegatoModeActive", nullptr);
    actions.applyPresetState(preset, false, {}, "With", "NA", "User");
    EXPECT_EQ(synth.getStateInt(QXVSynthKeys::MaxNumVoices), 4);
    EXPECT_EQ(synth.getStateInt(QXVSynthKeys::GlideMode), 2);
    EXPECT_EQ(synth.getStateFloat(QXVSynthKeys::GranularGain), -3.5f);
    // The gap stays open in the tree while the cache still answers, so a missing property must not
    // be taken for a missing setting.
    EXPECT_FALSE(synth.nodeState.hasProperty("LegatoModeActive"));
    EXPECT_FALSE(synth.getStateBool(QXVSynthKeys::LegatoModeActive)) << "absent: its default";
    // Looks at a voice rather than the state: rate 1 has to arrive there as an interval of 16,
    // where the default rate 3 gives the 64 expected at the end.
    EXPECT_EQ(synth.getVoiceHandler().voices[0]->controlInterval, 16) << "the state upgrade applies the rate";

    // No section for the node: every setting is bound anew at its default.
    nodes.removeChild(section, nullptr);
    actions.applyPresetState(preset, false, {}, "Without", "NA", "User");
    for (const auto& r : table())
    {
        // A property that is absent reads as void, which equals none of the defaults. This
        // therefore also shows that LegatoModeActive, missing after the first load, has been
        // written back.
        EXPECT_TRUE(synth.nodeState.getProperty(r.key) == r.initial) << r.key;
        // A slot of the wrong type yields void here and fails in the same way.
        EXPECT_TRUE(cachedValue(synth.getCachedState(), r.index, r.cached) == r.initial) << r.key;
    }
    // The default rate has reached the voice as well, so the reset does not stop at the stored and
    // cached values.
    EXPECT_EQ(synth.getVoiceHandler().voices[0]->controlInterval, 64);
}
