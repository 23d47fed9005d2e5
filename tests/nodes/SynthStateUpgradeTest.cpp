// The synth node's repair of states saved by older versions: each setting
// that was absent or meant something else then, by the applied version and
// whether the state is the host's project state; and the same through a
// preset load and a host state restore.

#include "TessalyAudioProcessor.h"
#include "constants/QXVSynthKeys.h"
#include "graph/QXVAudioGraphManager.h"
#include "managers/presets/QXVPresetActions.h"
#include "managers/presets/QXVPresetManager.h"
#include "nodes/QXVTessalyNode.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <tuple>
#include <utility>
#include <vector>

using namespace tessaly::test;

namespace
{
// A whole processor rather than a bare node: the tests write the version into the preset manager's
// meta and then call the repair on the synth, so both have to belong to the same engine.
struct Engine
{
    // The processor member is already built when this body runs, so the message loop handles
    // whatever its construction posted before a test touches the state.
    Engine() { runMessageLoopFor(20); }
    QXVTessalyNode& synth() { return *dynamic_cast<QXVTessalyNode*>(processor.getGraph()->getNode(52)); }
    // Returned by reference, so that assigning a version here changes the manager's own meta and
    // not a copy.
    QXVPresetMeta& meta() { return processor.getPresetManager()->getPresetMeta(); }
    TessalyAudioProcessor processor;
};

using Properties = std::vector<std::pair<const char*, juce::var>>;

// One row of the table. The removals come first and the stored values second, so a name in both
// lists would end up stored. Properties in neither list keep the value of a freshly built engine.
struct UpgradeCase
{
    // Becomes the test's name through the generator at the end of the instantiation, so it has to
    // be unique and made of characters GoogleTest accepts.
    const char* name;
    const char* version;
    bool fromHostState;
    std::vector<const char*> absent; // removed before the upgrade
    Properties stored;               // set before the upgrade
    // Checks the named properties and nothing else; a row says nothing about other properties that
    // the repair changed.
    Properties expected;             // after it, with their types
};

class SynthStateUpgrade : public ::testing::TestWithParam<UpgradeCase>
{
};

TEST_P(SynthStateUpgrade, RepairsWhatTheVersionLacked)
{
    const auto& c = GetParam();
    Engine e;
    // A ValueTree is a handle on shared data, and this is a reference to the node's own, so the
    // edits below are what the repair finds.
    auto& state = e.synth().nodeState;
    for (const char* name : c.absent)
        state.removeProperty(name, nullptr);
    for (const auto& [name, value] : c.stored)
        state.setProperty(name, value, nullptr);
    // The repair's one argument is the host flag, so the version has to be in the meta before the
    // call.
    e.meta().version = c.version;
    e.synth().upgradeState(c.fromHostState);
    for (const auto& [name, value] : c.expected)
    {
        // Stops at an absent property, which would otherwise read as a void var and fail below
        // with a less helpful message.
        ASSERT_TRUE(state.hasProperty(name)) << name;
        // Strict about the type: an int 1 does not pass for a bool true, so a repair that writes a
        // switch as a number fails, as does a count written as a bool.
        EXPECT_TRUE(state.getProperty(name).equalsWithSameType(value))
            << name << " is " << state.getProperty(name).toString() << ", not " << value.toString();
    }
    // A second run changes nothing more.
    const auto once = state.createCopy();
    // The version is not reset in between, and the copy is deep, so the second run cannot alter
    // it. The comparison takes in the whole tree, which also catches a change to a property the
    // row does not list.
    e.synth().upgradeState(c.fromHostState);
    EXPECT_TRUE(state.isEquivalentTo(once));
}

// Bool vars, so that rows with switches demand a bool under the strict comparison, while
// GlideMode, MaxNumVoices and VoiceControlRate are given as ints.
const juce::var yes(true), no(false);

INSTANTIATE_TEST_SUITE_P(
    Cases, SynthStateUpgrade,
    ::testing::Values(
        UpgradeCase{
            "OldControlRate", "0.1.9", false, {}, {{"VoiceControlRate", 5}}, {{"VoiceControlRate", 3}}},
        UpgradeCase{
            "ControlRateKept", "0.2.0", false, {}, {{"VoiceControlRate", 5}}, {{"VoiceControlRate", 5}}},
        UpgradeCase{"ControlRateAbsent", "2.2.0", false, {"VoiceControlRate"}, {}, {{"VoiceControlRate", 3}}},
        UpgradeCase{"DefaultWavetableKey",
                    "2.2.0",
                    false,
                    {},
                    {{"Wavetable2UUID", "default_wavetable_saw_square_sine"},
                     {"Wavetable2Name", "Old"},
                     {"Wavetable1UUID", "0a1b2c3d-0000-1111-2222-333344445555"},
                     {"Wavetable1Name", "Mine"}},
                    {{"Wavetable2UUID", "31731208-35fa-fce8-9d01-5be16dbc5df7"},
                     {"Wavetable2Name", "Saw Square Sine"},
                     {"Wavetable1UUID", "0a1b2c3d-0000-1111-2222-333344445555"},
                     {"Wavetable1Name", "Mine"}}},
        UpgradeCase{"MonophonicMode",
                    "2.2.0",
                    false,
                    {"MaxNumVoices"},
                    {{"MonophonicModeActive", yes}},
                    {{"MaxNumVoices", 1}, {"MonophonicModeActive", yes}}},
        UpgradeCase{"PolyphonicMode",
                    "2.2.0",
                    false,
                    {"MaxNumVoices"},
                    {{"MonophonicModeActive", no}},
                    {{"MaxNumVoices", 8}}},
        UpgradeCase{"NoVoiceSetting", "2.2.0", false, {"MaxNumVoices"}, {}, {{"MaxNumVoices", 8}}},
        UpgradeCase{"VoiceCountKept",
                    "0.1.0",
                    false,
                    {},
                    {{"MaxNumVoices", 3}, {"MonophonicModeActive", yes}},
                    {{"MaxNumVoices", 3}}},
        UpgradeCase{"OneVoicePerNoteBefore122",
                    "1.2.1",
                    false,
                    {"LimitToOneVoicePerNote"},
                    {},
                    {{"LimitToOneVoicePerNote", yes}}},
        UpgradeCase{"OneVoicePerNoteFrom122",
                    "1.2.2",
                    false,
                    {"LimitToOneVoicePerNote"},
                    {},
                    {{"LimitToOneVoicePerNote", no}}},
        UpgradeCase{"OneVoicePerNoteWithoutVersion",
                    "0.0.0",
                    false,
                    {"LimitToOneVoicePerNote"},
                    {},
                    {{"LimitToOneVoicePerNote", yes}}},
        UpgradeCase{"SolosAndDirectOutsBefore123",
                    "1.2.2",
                    false,
                    {"SamplerSoloActive"},
                    {{"GranularSoloActive", yes},
                     {"Wavetable1DirectOutActive", yes},
                     {"SmartOscDirectOutActive", yes},
                     {"SmartOscSoloActive", yes}},
                    {{"GranularSoloActive", no},
                     {"Wavetable1DirectOutActive", no},
                     {"SamplerSoloActive", no},
                     {"SmartOscSoloActive", no},
                     {"SmartOscDirectOutActive", yes}}},
        UpgradeCase{
            "SolosFrom123", "1.2.3", false, {}, {{"GranularSoloActive", yes}}, {{"GranularSoloActive", yes}}},
        UpgradeCase{"GlideSwitchedOff",
                    "2.0.0",
                    false,
                    {"GlideMode"},
                    {{"AlwaysGlide", no}},
                    {{"GlideMode", 0}, {"AlwaysGlide", no}}},
        UpgradeCase{
            "GlideSwitchedOn", "2.0.0", false, {"GlideMode"}, {{"AlwaysGlide", yes}}, {{"GlideMode", 1}}},
        UpgradeCase{"GlideWithoutSwitch", "2.0.0", false, {"GlideMode"}, {}, {{"GlideMode", 1}}},
        UpgradeCase{
            "GlideFrom201", "2.0.1", false, {"GlideMode"}, {{"AlwaysGlide", yes}}, {{"GlideMode", 0}}},
        UpgradeCase{"ModWheelWithMpe",
                    "1.9.9",
                    false,
                    {"AddModWheelToMPESlide"},
                    {{"MPEKeyModsActive", yes}},
                    {{"AddModWheelToMPESlide", yes}}},
        UpgradeCase{"ModWheelWithoutMpe",
                    "1.9.9",
                    false,
                    {"AddModWheelToMPESlide", "MPEKeyModsActive"},
                    {},
                    {{"AddModWheelToMPESlide", no}}},
        UpgradeCase{"ModWheelFrom201",
                    "2.0.1",
                    false,
                    {"AddModWheelToMPESlide"},
                    {{"MPEKeyModsActive", yes}},
                    {{"AddModWheelToMPESlide", no}}},
        UpgradeCase{
            "OldHostProjectMidi", "2.0.3", true, {"OutputProcessedMidi"}, {}, {{"OutputProcessedMidi", no}}},
        UpgradeCase{
            "HostProjectMidi", "2.1.0", true, {"OutputProcessedMidi"}, {}, {{"OutputProcessedMidi", yes}}},
        UpgradeCase{
            "OldPresetMidi", "0.1.0", false, {"OutputProcessedMidi"}, {}, {{"OutputProcessedMidi", yes}}},
        UpgradeCase{"VersionsCompareAsNumbers",
                    "10.0.0",
                    true,
                    {"OutputProcessedMidi", "GlideMode"},
                    {},
                    {{"OutputProcessedMidi", yes}, {"GlideMode", 0}}},
        UpgradeCase{"MalformedVersionIsNotOlder",
                    "2.0.1-beta",
                    true,
                    {"OutputProcessedMidi", "LimitToOneVoicePerNote"},
                    {{"VoiceControlRate", 5}},
                    {{"OutputProcessedMidi", yes}, {"LimitToOneVoicePerNote", no}, {"VoiceControlRate", 5}}},
        UpgradeCase{"ShortVersionIsNotOlder",
                    "1.2",
                    false,
                    {"LimitToOneVoicePerNote"},
                    {},
                    {{"LimitToOneVoicePerNote", no}}},
        UpgradeCase{"EmptyVersionIsNotOlder", "", false, {"GlideMode"}, {}, {{"GlideMode", 0}}}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// GoogleTest lists the rows above under "Cases/SynthStateUpgrade", so these plain tests can share
// the suite name without mixing with them.
TEST(SynthStateUpgrade, TheCachedSettingsAndTheVoicesFollowTheRepair)
{
    Engine e;
    auto& synth = e.synth();
    // Prepared before the repair, so that the voices are already set up for the old settings and
    // have to be updated by it.
    synth.prepareToPlay(44100.0, 512);
    synth.nodeState.setProperty("VoiceControlRate", 5, nullptr);
    synth.nodeState.removeProperty("MaxNumVoices", nullptr);
    // With MaxNumVoices gone, the voice count has to be derived from this switch: true gives 1, as
    // in the MonophonicMode row.
    synth.nodeState.setProperty("MonophonicModeActive", true, nullptr);
    e.meta().version = "0.1.9";
    synth.upgradeState(false);
    // Read through the node's keyed getters, not from the tree, so a repair that wrote the tree
    // but left the cached values behind would fail.
    EXPECT_EQ(synth.getStateInt(QXVSynthKeys::VoiceControlRate), 3);
    EXPECT_EQ(synth.getStateInt(QXVSynthKeys::MaxNumVoices), 1);
    // The interval that goes with rate 3 at 44100 Hz; a voice still on rate 5 would show that the
    // repair stopped at the settings.
    EXPECT_EQ(synth.getVoiceHandler().voices[0]->controlInterval, 64);
}

// A preset file's version reaches the repair; the host's project state is told apart.
TEST(SynthStateUpgrade, PresetLoadsAndHostRestoresRepairByTheirVersion)
{
    Engine e;
    auto& synth = e.synth();
    auto& actions = e.processor.getPresetManager()->getPresetActions();
    // Rate 5 is stored in each round, and 0.1.9 alone turns it into 3. The removed
    // OutputProcessedMidi comes back false for the host state of 2.0.3 and true in the other
    // three. The engine is shared, so the second round also shows that 5 replaces the 3 left by
    // the first.
    for (const auto& [version, fromHost, rate, processedMidi] :
         {std::tuple{"0.1.9", false, 3, true}, std::tuple{"0.2.0", false, 5, true},
          std::tuple{"2.0.3", true, 5, false}, std::tuple{"2.1.0", true, 5, true}})
    {
        SCOPED_TRACE(version);
        juce::ValueTree preset;
        actions.createPresetState(preset, false);
        // The version goes into the preset and not into the manager's meta, so the load itself has
        // to carry it to the repair.
        preset.getChildWithName("Meta").setProperty("VERSION", version, nullptr);
        // The synth's section is found by the type of its own state tree. The result is a handle
        // into the preset, so edits to it are edits to the preset.
        auto section = preset.getChildWithName("App_State")
                           .getChildWithName("Node_Properties")
                           .getChildWithName(synth.nodeState.getType());
        // A name that is not found gives an invalid tree, and the edits below would then be lost
        // without a sign.
        ASSERT_TRUE(section.isValid());
        section.setProperty("VoiceControlRate", 5, nullptr);
        section.removeProperty("OutputProcessedMidi", nullptr);
        actions.applyPresetState(preset, fromHost, {}, "Old", "NA", "User");
        EXPECT_EQ(synth.getStateInt(QXVSynthKeys::VoiceControlRate), rate);
        EXPECT_EQ(synth.getStateBool(QXVSynthKeys::OutputProcessedMidi), processedMidi);
        // This test does not prepare the synth, so the expected interval is worked out from the
        // sample rate the voice itself reports, not from a fixed number.
        EXPECT_EQ(synth.getVoiceHandler().voices[0]->controlInterval,
                  QXVTessalySynthVoice::controlIntervalFor(
                      rate, synth.getVoiceHandler().voices[0]->getSampleRate()));
    }
}
} // namespace
