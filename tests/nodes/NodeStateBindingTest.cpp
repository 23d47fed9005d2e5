// The node state binding on the constructed engine's nodes: the keys each
// kind binds, their defaults after a reset or a preset without the node's
// state, presets from elsewhere limited to the keys' legal ranges, the
// per-block refresh of the parameter value array and the synth's mapping
// switches following its state.

#include "TessalyAudioProcessor.h"
#include "constants/QXVEngineNodeKeys.h"
#include "core/QXVRealtime.h"
#include "dsp/filters/QXVVoiceFilterCutoff.h"
#include "graph/QXVAudioGraphManager.h"
#include "graph/QXVNodeHandler_Parameters.h"
#include "managers/modulation/QXVParameter.h"
#include "managers/modulation/QXVParameterManager.h"
#include "nodes/EngineNodeRig.h"
#include "nodes/QXVEngineNode.h"
#include "nodes/QXVSynthEnvelopeFollowerNode.h"
#include "nodes/QXVTessalyNode.h"
#include "nodes/QXVVoiceFilterMappings.h"
#include "support/AllocationCounter.h"
#include "support/MessageLoop.h"
#include "support/ScopedTestFolders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tessaly::test;

namespace
{
// Modules of slot 1 and effect slot A.
constexpr int keyboardModule = 50, lfoModule = 9, curveModule = 10, followerModule = 11;
constexpr int reverbModule = 62, shifterModule = 64, synthModule = 52;

using Engine = EngineNodeRig;

// The cached value of a key as the node's audio code reads it.
juce::var cached(const QXVEngineNode& node, const char* key)
{
    // The tree and the cache can differ on purpose: with 99 stored for OutputLimiterMode the tree
    // still says 99 while this returns 2. Checks on what the audio code gets must come through
    // here, and checks on what is stored must read nodeState.
    return cachedStateValue(node, key);
}

// Counts changes, not writes: a ValueTree sends no callback when a property is set to the value it
// already holds. Adding or removing a property does count.
struct PropertyCounter : juce::ValueTree::Listener
{
    void valueTreePropertyChanged(juce::ValueTree&, const juce::Identifier&) override { ++changes; }
    int changes = 0;
};
} // namespace

// The order matters as much as the names, because cached values are also read by row number, as
// CachedReadsAllocateNothing does. A key inserted in the middle would shift the rows after it.
TEST(NodeStateBinding, EachKindBindsItsKeysInOrder)
{
    Engine e;
    const std::pair<int, std::vector<const char*>> kinds[] = {
        {keyboardModule, {}},
        {reverbModule,
         {"DuckAmount", "DuckTime", "PredelaySync", "PredelayTimeSeconds", "PredelayTimeSyncRate",
          "InputSendMode", "OutputLimiterMode"}},
        {shifterModule,
         {"ShiftMode", "MidSideActive", "FMSource", "LeftInvertActive", "RightInvertActive", "SoftSyncActive",
          "CrossFeedbackActive", "ModBypassActive", "StereoRandomizeActive", "InputSendMode",
          "OutputLimiterMode"}},
        {lfoModule, {"TriggerMode", "PhaseOffset", "TriggerFade"}},
        {curveModule, {"TriggerMode", "EnvelopeName"}},
        {followerModule, {"FollowerSource", "InvertLevel"}},
    };
    for (const auto& [module, keys] : kinds)
    {
        const auto& set = e.node(module).getCachedState();
        // Has to stop the test on a mismatch, since the loop below indexes getKeys() by the
        // expected count and would run past a shorter set.
        ASSERT_EQ(set.size(), static_cast<int>(keys.size())) << module;
        for (size_t i = 0; i < keys.size(); ++i)
            EXPECT_EQ(set.getKeys()[i].id.toString(), juce::String(keys[i])) << module;
    }
    // One key name can have different defaults per node kind: the send mode starts on for the
    // reverb and off for the shifter.
    EXPECT_TRUE(cached(e.node(reverbModule), "InputSendMode"));
    EXPECT_FALSE(cached(e.node(shifterModule), "InputSendMode"));
}

// Both ways back to the defaults are checked, resetState() and bindCachedState(). Each time a
// value other than the default is stored first, so that a call which did nothing would show.
TEST(NodeStateBinding, ResetAndABindingWithoutStoredStateGoBackToTheDefaults)
{
    Engine e;
    for (const int module : {reverbModule, shifterModule})
    {
        SCOPED_TRACE(module);
        auto& node = e.node(module);
        node.nodeState.setProperty("OutputLimiterMode", 2, nullptr);
        EXPECT_EQ(cached(node, "OutputLimiterMode"), juce::var(2));
        node.resetState();
        EXPECT_EQ(cached(node, "OutputLimiterMode"), juce::var(0));

        // What the preset loader does for a node the preset holds no state for.
        node.nodeState.setProperty("OutputLimiterMode", 2, nullptr);
        // Binding does not adopt what the tree holds at this moment: the 2 written just above is
        // replaced by 0 in the cache and in the tree. Calling it on a node with live settings
        // therefore loses them.
        node.bindCachedState();
        EXPECT_EQ(cached(node, "OutputLimiterMode"), juce::var(0));
        EXPECT_EQ(static_cast<int>(node.nodeState.getProperty("OutputLimiterMode")), 0);
    }

    auto& curve = e.node(curveModule);
    // The passes bind, reset and bind again, so a text key is seen to recover on a first binding,
    // after a reset, and on a binding that follows a reset.
    for (int pass = 0; pass < 3; ++pass)
    {
        curve.nodeState.setProperty("EnvelopeName", "My Curve", nullptr);
        EXPECT_EQ(cached(curve, "EnvelopeName").toString(), "My Curve");
        if (pass == 1)
            curve.resetState();
        else
            curve.bindCachedState();
        EXPECT_EQ(cached(curve, "EnvelopeName").toString(), "DEFAULT") << pass;
    }
}

TEST(NodeStateBinding, WrittenAndCachedTypes)
{
    Engine e;
    auto& reverb = e.node(reverbModule);
    const auto written = reverb.nodeState.getProperty("PredelayTimeSeconds");
    EXPECT_TRUE(written.isDouble());
    // This is 0.01f widened to a double, so the default is written from the float. The double 0.01
    // would differ by about 2e-10 and fail this exact comparison.
    EXPECT_EQ(static_cast<double>(written), 0.009999999776482582);
    EXPECT_EQ(static_cast<float>(cached(reverb, "PredelayTimeSeconds")), 0.01f);

    auto& follower = e.node(followerModule);
    const auto invert = follower.nodeState.getProperty("InvertLevel");
    // The flag's default is stored as the integer 0, not as a bool, though the cache reads it as
    // false. Code that compares stored types has to expect an int here.
    EXPECT_TRUE(invert.isInt());
    EXPECT_EQ(static_cast<int>(invert), 0);
    EXPECT_FALSE(cached(follower, "InvertLevel"));
    // Any of these forms may turn up in a stored state: an int other than 0, a real bool, or a
    // number as text. All read as true.
    const juce::var stored[] = {1, 7, true, "1"};
    for (const auto& value : stored)
    {
        follower.nodeState.setProperty("InvertLevel", value, nullptr);
        EXPECT_TRUE(cached(follower, "InvertLevel")) << value.toString();
        // Going back to 0 between the values makes each one turn the flag on by itself. Otherwise
        // a true left by the previous value would hide one that was not understood.
        follower.nodeState.setProperty("InvertLevel", 0, nullptr);
        EXPECT_FALSE(cached(follower, "InvertLevel"));
    }
}

TEST(NodeStateBinding, TheKeyboardStateBindsNothing)
{
    Engine e;
    auto& keyboard = e.node(keyboardModule);
    const int properties = keyboard.nodeState.getNumProperties();
    // The listener is attached only around the binding, so the count holds nothing from the
    // engine's construction.
    PropertyCounter counter;
    keyboard.nodeState.addListener(&counter);
    keyboard.bindCachedState();
    // The tree keeps a plain pointer to its listener and outlives the local counter, so the
    // counter must be detached before it goes out of scope.
    keyboard.nodeState.removeListener(&counter);
    EXPECT_EQ(counter.changes, 0);
    EXPECT_EQ(keyboard.nodeState.getNumProperties(), properties);
    EXPECT_EQ(keyboard.getCachedState().size(), 0);
}

TEST(NodeStateBinding, CachedValuesFollowTheirPropertiesAfterBinding)
{
    Engine e;
    auto& reverb = e.node(reverbModule);
    EXPECT_FALSE(cached(reverb, "PredelaySync"));
    reverb.nodeState.setProperty("PredelaySync", true, nullptr);
    EXPECT_TRUE(cached(reverb, "PredelaySync"));
    // Removing the property is enough to bring the default back; no new binding is needed.
    reverb.nodeState.removeProperty("PredelaySync", nullptr);
    EXPECT_FALSE(cached(reverb, "PredelaySync"));
}

namespace
{
// One stored value as a preset might hold it, with what the audio code should then read. The
// expected value is a double so that menu indexes, times and amounts fit one table.
struct OutsideValue
{
    int module;
    const char* key;
    juce::var stored;
    double expected;
};
} // namespace

// Values from presets made elsewhere: limited to each key's legal range, or
// the default where they are no finite number; the tree keeps what it got.
TEST(NodeStateBinding, OutsideValuesAreLimitedOrFallBackToTheDefault)
{
    Engine e;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Limiting and falling back are different outcomes. TriggerFade shows both: 500 is a number
    // and stops at 62, while "abc" is none and gives the default 31. Infinity counts as no finite
    // number, so DuckAmount reads 0, whereas the finite 1.0e30 for the predelay time stops at its
    // top, 0.5. Text holding a number, such as "1", is read as that number.
    const OutsideValue cases[] = {
        {reverbModule, "OutputLimiterMode", "x", 0},
        {reverbModule, "OutputLimiterMode", 99, 2},
        {reverbModule, "OutputLimiterMode", -1, 0},
        {reverbModule, "OutputLimiterMode", "1", 1},
        {shifterModule, "OutputLimiterMode", 99, 2},
        {shifterModule, "ShiftMode", 5, 2},
        {shifterModule, "FMSource", 40, 6},
        {reverbModule, "PredelayTimeSeconds", nan, 0.01f},
        {reverbModule, "PredelayTimeSeconds", "nan", 0.01f},
        {reverbModule, "PredelayTimeSeconds", 1.0e30, 0.5},
        {reverbModule, "PredelayTimeSeconds", -3.0, 0.0},
        {reverbModule, "PredelayTimeSyncRate", 1.0e30, 22},
        {reverbModule, "DuckAmount", std::numeric_limits<double>::infinity(), 0.0},
        {reverbModule, "DuckTime", 4.0, 1.0},
        {lfoModule, "TriggerFade", 500, 62},
        {lfoModule, "TriggerFade", -500, 0},
        {lfoModule, "TriggerFade", "abc", 31},
        {lfoModule, "TriggerMode", 9, 2},
        {lfoModule, "PhaseOffset", 1.5, 1.0},
        {curveModule, "TriggerMode", -4, 0},
    };
    for (const auto& c : cases)
    {
        auto& node = e.node(c.module);
        node.nodeState.setProperty(c.key, c.stored, nullptr);
        EXPECT_NEAR(static_cast<double>(cached(node, c.key)), c.expected, 1.0e-7)
            << c.module << " " << c.key << " = " << c.stored.toString();
        // NaN never equals itself, so comparing the stored value with the case would fail even
        // when the tree kept it. The second condition lets doubles that are not finite pass.
        EXPECT_TRUE(node.nodeState.getProperty(c.key).equalsWithSameType(c.stored) ||
                    (c.stored.isDouble() && !std::isfinite(static_cast<double>(c.stored))))
            << c.key;
    }

    // A preset's node state: every key read through the same rule.
    auto& lfo = e.node(lfoModule);
    // The table above left 1.5 stored for PhaseOffset, which reads as 1. The 0 expected below thus
    // shows that loading replaced the old state and did not merge into it.
    juce::ValueTree preset(lfo.nodeState.getType());
    preset.setProperty("TriggerFade", "500", nullptr);
    preset.setProperty("TriggerMode", "x", nullptr);
    lfo.loadState(preset, true);
    EXPECT_EQ(static_cast<float>(cached(lfo, "TriggerFade")), 62.0f);
    EXPECT_EQ(static_cast<int>(cached(lfo, "TriggerMode")), 1);
    EXPECT_EQ(static_cast<float>(cached(lfo, "PhaseOffset")), 0.0f) << "absent: the default";
}

// The stored source and the followed source are separate: 99 stays in the tree, the synth is given
// 12, and the menu finds no item for it.
TEST(NodeStateBinding, AFollowerSourcePastTheMenuStaysAndTheSynthFollowsNothing)
{
    Engine e;
    auto* follower = dynamic_cast<QXVSynthEnvelopeFollowerNode*>(&e.node(followerModule));
    ASSERT_NE(follower, nullptr);
    EXPECT_EQ(follower->getSourceForSynth(), 0);

    const std::pair<juce::var, int> cases[] = {{5, 5}, {11, 11}, {12, 12}, {99, 12}, {-3, 0}, {"x", 0}};
    for (const auto& [stored, followed] : cases)
    {
        follower->nodeState.setProperty("FollowerSource", stored, nullptr);
        EXPECT_EQ(follower->getSourceForSynth(), followed) << stored.toString();
        // The cached route and the direct read of the tree must apply the same limits, or two
        // callers would follow different sources for one stored value.
        EXPECT_EQ(follower->getSourceForSynth(), QXVFollowerKeys::sourceForSynth(follower->nodeState));
    }
    follower->nodeState.setProperty("FollowerSource", 99, nullptr);
    EXPECT_EQ(static_cast<int>(follower->nodeState.getProperty("FollowerSource")), 99);
    EXPECT_EQ(QXVFollowerKeys::readSource(follower->nodeState), 99);
    // Menu item ids in JUCE start above 0, and 0 stands for no item, so an unknown source leaves
    // the menu without a selection.
    EXPECT_EQ(QXVFollowerKeys::sourceMenuItemId(QXVFollowerKeys::readSource(follower->nodeState)), 0);

    follower->nodeState.setProperty("InvertLevel", 3, nullptr);
    EXPECT_TRUE(follower->isLevelInverted());
}

// Each row's value comes from one handler call with the block: a row's
// parameter ramps over 1,000 samples and a block of 100 moves it a tenth of
// the way, so a second call, a skipped row or a row stored in another's
// element shows. Nothing allocates.
TEST(NodeStateBinding, TheBlockRefreshTakesEachRowOnceInLocalOrder)
{
    Engine e;
    // Each pair is a module and its number of rows. A parameter added to a node kind must be
    // counted here too.
    const std::pair<int, int> nodes[] = {{reverbModule, 17}, {shifterModule, 19}, {lfoModule, 4},
                                         {curveModule, 2},   {followerModule, 3}, {keyboardModule, 2}};
    for (const auto& [module, rows] : nodes)
    {
        SCOPED_TRACE(module);
        auto& node = e.node(module);
        auto& handler = *node.parameterHandler;
        ASSERT_EQ(handler.getNumRows(), rows);

        juce::AudioBuffer<float> block(1, 100);
        block.clear();
        std::vector<float> from(static_cast<size_t>(rows)), to(static_cast<size_t>(rows));
        for (int i = 0; i < rows; ++i)
        {
            auto* p = handler.parameters[static_cast<size_t>(i)];
            ASSERT_NE(p, nullptr);
            // Start and target differ from row to row so that swapped rows show. Row 3 runs from
            // 0.06 to 0.81 and is expected at 0.06 + 0.1 x 0.75 = 0.135 after one block; a second
            // call would bring it to 0.21.
            from[static_cast<size_t>(i)] = 0.02f * static_cast<float>(i);
            to[static_cast<size_t>(i)] = 0.9f - 0.03f * static_cast<float>(i);
            // With no ramp the value holds at once, so the refresh that follows settles the row on
            // its start value. The measured ramp then begins from a known point.
            p->setRampLength(0);
            p->setValue(from[static_cast<size_t>(i)]);
        }
        node.refreshParameterValuesForBlock(block);
        for (int i = 0; i < rows; ++i)
        {
            auto* p = handler.parameters[static_cast<size_t>(i)];
            p->setRampLength(1000);
            p->setValue(to[static_cast<size_t>(i)]);
        }

        {
            // The scope and the counter cover only the refresh and its check. They end before the
            // comparisons below, whose failure messages may allocate.
            const QXVRealtimeScope realtime;
            const ScopedAllocationCount allocations;
            node.refreshParameterValuesForBlock(block);
            EXPECT_EQ(allocations.count(), 0u);
        }
        for (int i = 0; i < rows; ++i)
        {
            const auto* p = handler.parameters[static_cast<size_t>(i)];
            const auto& range = p->getActiveRange().range;
            const double normalised = from[static_cast<size_t>(i)] +
                                      0.1 * (to[static_cast<size_t>(i)] - from[static_cast<size_t>(i)]);
            // The handler delivers plain values, so the normalised position is converted through
            // the active range and then snapped. For a row with steps the expected value is a
            // step, not the point between two.
            const double expected = range.snapToLegalValue(range.convertFrom0to1(normalised));
            // The tolerance follows the width of the range: a row from 0 to 1,000 may be off by
            // 0.1, a row from 0 to 1 by 0.0001.
            EXPECT_NEAR(node.getParameterValueArrayEntry(i), expected, 1.0e-4 * (range.end - range.start))
                << i;
        }
        EXPECT_EQ(node.getParameterValueArrayEntry(rows), 0.0f) << "past the last row";
    }
}

TEST(NodeStateBinding, CachedReadsAllocateNothing)
{
    Engine e;
    auto* follower = dynamic_cast<QXVSynthEnvelopeFollowerNode*>(&e.node(followerModule));
    const auto& reverb = e.node(reverbModule).getCachedState();
    // The engine is built and the follower looked up before this point, because both may allocate
    // and only the reads are to be counted.
    const QXVRealtimeScope realtime;
    const ScopedAllocationCount allocations;
    // The reads are added up so that their results are used. Each reverb row is read as an int, a
    // bool and a float whatever its own type, and none of the three may allocate.
    int sum = follower->getSourceForSynth() + (follower->isLevelInverted() ? 1 : 0);
    for (int row = 0; row < reverb.size(); ++row)
        sum += reverb.getInt(row) + (reverb.getBool(row) ? 1 : 0) + static_cast<int>(reverb.getFloat(row));
    EXPECT_GE(sum, 0);
    EXPECT_EQ(allocations.count(), 0u);
}

//==============================================================================
namespace
{
// These are the engine's own parameter indexes, as e.parameter() takes them, not row numbers
// within the synth node.
constexpr int samplerSpeed = 294, filter1Cutoff = 298, filter1Resonance = 299, filter1Morph = 301;
}

TEST(SynthMappingFollow, TheSpeedFollowsItsPropertyWithIndexesLimited)
{
    Engine e;
    auto& synth = e.node(synthModule);
    auto& speed = e.parameter(samplerSpeed);
    EXPECT_EQ(speed.getActiveRangeIndex(), 0);
    // The speed has ranges 0 and 1, and other indexes stop at the nearer end; text without a
    // number gives 0. The expected results alternate between 1 and 0, starting from range 0, so
    // every write has to move the index and none can pass by leaving it alone.
    const std::pair<juce::var, int> writes[] = {{2, 1}, {-1, 0}, {99, 1}, {"abc", 0}, {1, 1}, {0, 0}};
    for (const auto& [stored, mapping] : writes)
    {
        synth.nodeState.setProperty("SamplerFlexSpeedTessalyMapping", stored, nullptr);
        EXPECT_EQ(speed.getActiveRangeIndex(), mapping) << stored.toString();
    }
}

// The properties are switched one after another, with a neighbour checked after the first two
// writes, so a write that moved more than its own row would show.
TEST(SynthMappingFollow, FilterMappingsSwitchAtOnceAndAlone)
{
    Engine e;
    auto& synth = e.node(synthModule);
    synth.nodeState.setProperty("Filter1NormResonanceTessalyMapping", 1, nullptr);
    EXPECT_EQ(e.parameter(filter1Resonance).getActiveRangeIndex(), 1);
    EXPECT_EQ(e.parameter(filter1Morph).getActiveRangeIndex(), 0);

    synth.nodeState.setProperty("Filter1MorphTessalyMapping", 1, nullptr);
    EXPECT_EQ(e.parameter(filter1Morph).getActiveRangeIndex(), 1);
    EXPECT_EQ(e.parameter(filter1Cutoff).getActiveRangeIndex(), 0);
    EXPECT_EQ(e.parameter(303).getActiveRangeIndex(), 0) << "filter 2 untouched";

    synth.nodeState.setProperty("Filter1CutoffTessalyMapping", 1, nullptr);
    EXPECT_EQ(e.parameter(filter1Cutoff).getActiveRangeIndex(), 1);

    // A loaded state without the three properties puts all three on range 0
    // (the loader syncs the ranges after replacing the tree).
    juce::ValueTree preset(synth.nodeState.getType());
    // The ranges follow the mapping properties and not the mode: picking mode 40 in the filter
    // panel puts the resonance on range 1, yet a state that merely stores mode 40 leaves it on 0.
    preset.setProperty("Filter1Mode", 40, nullptr);
    synth.loadState(preset, true);
    synth._syncParameterRangesFromState();
    for (const int index : {filter1Cutoff, filter1Resonance, filter1Morph})
        EXPECT_EQ(e.parameter(index).getActiveRangeIndex(), 0) << index;
}

TEST(SynthMappingFollow, AResetWritesEachSwitchableRowsDefaultRange)
{
    Engine e;
    auto& synth = e.node(synthModule);
    // Each key is first moved off its own default, which is 0 for the first two and 1 for the
    // granular rate. A reset that skipped one of them would leave it visibly wrong.
    for (const char* key :
         {"SamplerFlexSpeedTessalyMapping", "Filter2MorphTessalyMapping", "GranularRateTessalyMapping"})
        synth.nodeState.setProperty(key, key[0] == 'G' ? 0 : 1, nullptr);
    ASSERT_EQ(e.parameter(samplerSpeed).getActiveRangeIndex(), 1);

    synth.resetState();
    EXPECT_EQ(e.parameter(samplerSpeed).getActiveRangeIndex(), 0);
    // Index 306 is the row behind Filter2MorphTessalyMapping, and 194 the one behind
    // GranularRateTessalyMapping.
    EXPECT_EQ(e.parameter(306).getActiveRangeIndex(), 0);
    EXPECT_EQ(e.parameter(194).getActiveRangeIndex(), 1) << "the granular rate resets to its synced range";
    EXPECT_EQ(static_cast<int>(synth.nodeState.getProperty("SamplerFlexSpeedTessalyMapping")), 0);
    EXPECT_EQ(static_cast<int>(synth.nodeState.getProperty("GranularRateTessalyMapping")), 1);
    EXPECT_FLOAT_EQ(e.parameter(samplerSpeed).getPlainValue(), 1.0f);
}

// The filter panel's mode pick: the mode's ranges, each property written only
// when it changes, the kept resonance and the synth's pending flags.
TEST(SynthMappingFollow, AFilterModePickSwitchesResonanceAndMorph)
{
    Engine e;
    auto* synth = dynamic_cast<QXVTessalyNode*>(&e.node(synthModule));
    ASSERT_NE(synth, nullptr);
    float kept = 0.0f;

    // A mode to pick, the range index each row should be on afterwards, and whether the pick
    // should raise that row's pending flag.
    struct Step
    {
        int mode, resonance, morph;
        bool resonanceRaised, morphRaised;
    };
    // A flag rises only when its range changes. Mode 40 moves the resonance alone, 55 moves the
    // morph while the resonance stays on 1, 57 moves neither, and the return to 10 moves both
    // back. The steps depend on this order, since each one starts from the ranges the last one
    // left.
    const Step steps[] = {
        {10, 0, 0, false, false}, {40, 1, 0, true, false}, {55, 1, 1, false, true},
        {57, 1, 1, false, false}, {10, 0, 0, true, true},
    };
    for (const auto& s : steps)
    {
        SCOPED_TRACE(s.mode);
        // Only the last step gets here, as the first pick of mode 10 finds the resonance on range
        // 0. The value must be set before the pick, while range 1 is still active, and setValue()
        // takes it normalised, hence the conversion.
        if (s.mode == 10 && e.parameter(filter1Resonance).getActiveRangeIndex() == 1)
            e.parameter(filter1Resonance)
                .setValue(e.parameter(filter1Resonance).getActiveRange().range.convertTo0to1(-0.4));
        ASSERT_TRUE(QXVVoiceFilterMappings::applyFilterMode(*synth, 1, s.mode));
        EXPECT_EQ(e.parameter(filter1Resonance).getActiveRangeIndex(), s.resonance);
        EXPECT_EQ(e.parameter(filter1Morph).getActiveRangeIndex(), s.morph);
        EXPECT_EQ(e.parameter(filter1Cutoff).getActiveRangeIndex(), 0);
        // Taking a flag also clears it, so each step starts with none pending and a flag seen here
        // comes from this step's pick.
        EXPECT_EQ(synth->takePendingResonance(1, kept), s.resonanceRaised);
        EXPECT_EQ(synth->takePendingMorph(1), s.morphRaised);
        // Filter 2 has flags of its own. These calls share the variable with filter 1, so one that
        // returns false must leave it untouched, or the check of the kept value below would fail.
        EXPECT_FALSE(synth->takePendingResonance(2, kept));
        EXPECT_FALSE(synth->takePendingMorph(2));
        if (s.resonanceRaised && s.mode == 10)
        {
            EXPECT_NEAR(kept, -0.4f, 1.0e-5f) << "kept before the switch";
        }
    }
    EXPECT_FALSE(synth->takePendingMorph(1)) << "taken once";
    // There is no third filter: the pick is refused by its return value.
    EXPECT_FALSE(QXVVoiceFilterMappings::applyFilterMode(*synth, 3, 40));
}

// A relative cutoff counts semitones from the played note, with note 69 at 440 Hz. Twelve above
// note 57 is 69 again, and twelve above note 60 is 72, three semitones over 440 Hz, or about
// 523.25 Hz.
TEST(SynthMappingFollow, ARelativeCutoffIsSemitonesFromTheNote)
{
    EXPECT_FALSE(QXVVoiceFilterCutoff::isRelative(0));
    EXPECT_TRUE(QXVVoiceFilterCutoff::isRelative(1));
    EXPECT_NEAR(QXVVoiceFilterCutoff::hertz(0.0f, true, 69), 440.0, 1.0e-3);
    EXPECT_NEAR(QXVVoiceFilterCutoff::hertz(12.0f, true, 57), 440.0, 1.0e-3);
    EXPECT_NEAR(QXVVoiceFilterCutoff::hertz(12.0f, true, 60), 440.0 * std::pow(2.0, 3.0 / 12.0), 1.0e-2);
    // An absolute cutoff is already in hertz and comes back unchanged, whatever the note.
    EXPECT_EQ(QXVVoiceFilterCutoff::hertz(2500.0f, false, 60), 2500.0f);
}
