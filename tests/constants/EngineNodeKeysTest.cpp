/*
 * Checks channel names, modulation-setting stems, reset values and follower sources for the
 * engine's node kinds. A test asks sharedGroup for a kind by name and gets its constants together
 * with the module numbers that the global channel lookups take, so tables and lookups can be
 * compared with each other. The two parameterized suites run one body over a list of kinds,
 * against expected values written out as literals. Tests that need a stored state build their own
 * juce::ValueTree, fill it through the key tables or by hand, and read it back.
 */
#include "SharedGroups.h"

#include "constants/QXVEngineNodeKeys.h"
#include "parameters/QXVChannelLookup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using tessaly::test::sharedGroup;
using tessaly::test::sharedGroups;
using tessaly::test::text;

namespace
{
// A kind's name as a test name ("morphing LFO" -> "morphing_LFO").
std::string caseName(const char* kind)
{
    auto name = std::string(kind);
    // GoogleTest accepts only letters, digits and underscores in a parameterized test's name.
    // Spaces are the one character replaced here, so a kind with a hyphen, for example, would be
    // refused.
    std::replace(name.begin(), name.end(), ' ', '_');
    return name;
}

//==============================================================================
// The four channel lookups, by module number, for the engine's node kinds.

struct NameAt
{
    // One expected answer of an index-to-name lookup, where "ERROR" stands for an index without a
    // channel. Braced lists fill the fields and structured bindings unpack them in declaration
    // order, so reordering them affects both the case tables and the loops.
    int index;
    const char* name;
};

// The opposite direction, name to index, with the fields swapped to match. An index of -1 is the
// answer for a name the module does not have.
struct IndexOf
{
    const char* name;
    int index;
};

struct LookupCase
{
    const char* kind; // the group in SharedGroups.h
    // The four lists hold samples from the edges of a layout, not whole channel tables: first and
    // last channels, the first index past the end, and names that must be refused.
    std::vector<NameAt> inputNames;
    std::vector<IndexOf> inputIndexes;
    std::vector<NameAt> outputNames;
    std::vector<IndexOf> outputIndexes;
};

class EngineChannelLookup : public ::testing::TestWithParam<LookupCase>
{
};

TEST_P(EngineChannelLookup, AnswersForEveryModuleOfTheKind)
{
    const auto& c = GetParam();
    const auto& modules = sharedGroup(c.kind).modules;
    // Without this check a kind with no modules would skip the loop and pass without testing
    // anything.
    ASSERT_FALSE(modules.empty());
    for (const int module : modules)
    {
        // One test covers several modules, so the trace is what tells which of them failed.
        SCOPED_TRACE("module " + std::to_string(module));
        for (const auto& [index, name] : c.inputNames)
            EXPECT_EQ(getInputChannelName(module, index), name) << index;
        for (const auto& [name, index] : c.inputIndexes)
            EXPECT_EQ(getInputChannelIndex(module, name), index) << name;
        for (const auto& [index, name] : c.outputNames)
            EXPECT_EQ(getOutputChannelName(module, index), name) << index;
        for (const auto& [name, index] : c.outputIndexes)
            EXPECT_EQ(getOutputChannelIndex(module, name), index) << name;

        // The MIDI channel sits at 4096 for inputs and outputs alike, far above the contiguous
        // channels, and must be found in both directions even in kinds that have no other channel
        // on that side.
        EXPECT_EQ(getInputChannelIndex(module, "MidiChannelIndex"), 4096);
        EXPECT_EQ(getOutputChannelIndex(module, "MidiChannelIndex"), 4096);
        EXPECT_EQ(getInputChannelName(module, 4096), "MidiChannelIndex");
        EXPECT_EQ(getOutputChannelName(module, 4096), "MidiChannelIndex");
    }
}

// Each modulatable parameter takes 94 inputs: 47 ModIn channels (0 to 46), then 47 ModDepthIn
// channels. Audio and sidechain inputs come first and shift the rest. The follower has 2 audio
// inputs, so Attack starts at 2, Release at 2 + 94 = 96 and Level at 2 + 188 = 190, and the first
// free index is 2 + 3 * 94 = 284. Names must match exactly: a wrong case, a leading zero as in
// "ModWheelModIn05", or a number above 46 gives -1.
INSTANTIATE_TEST_SUITE_P(
    Kinds, EngineChannelLookup,
    ::testing::Values(
        LookupCase{"keyboard state",
                   {{46, "PitchbendModIn46"},
                    {47, "PitchbendModDepthIn0"},
                    {94, "ModWheelModIn0"},
                    {187, "ModWheelModDepthIn46"},
                    {188, "ERROR"},
                    {4095, "ERROR"}},
                   {{"ModWheelModIn47", -1}, {"ModWheelModIn05", -1}, {"modwheelmodin0", -1}},
                   {{0, "ERROR"}},
                   {{"ModOut", -1}}},
        LookupCase{"stereo send",
                   {{0, "AudioIn0"}, {1, "AudioIn1"}, {2, "ERROR"}},
                   {{"AudioOut0", -1}},
                   {{0, "AudioOut0"}, {1, "AudioOut1"}, {2, "ERROR"}},
                   {{"AudioOut0", 0}, {"AudioOut1", 1}}},
        LookupCase{
            "morphing LFO",
            {{0, "RateModIn0"}, {375, "LevelModDepthIn46"}, {376, "ERROR"}},
            {{"ShapeModIn0", 94}, {"RandomizeModIn0", 188}, {"LevelModDepthIn46", 375}, {"AudioIn0", -1}},
            {{0, "ModOut"}, {1, "ERROR"}},
            {{"ModOut", 0}}},
        LookupCase{
            "drawn envelope",
            {{0, "RateModIn0"}, {188, "ERROR"}},
            {{"LevelModIn0", 94}, {"RateModDepthIn46", 93}, {"LevelModDepthIn46", 187}, {"AudioIn0", -1}},
            {{0, "ModOut"}, {1, "ERROR"}},
            {{"ModOut", 0}}},
        LookupCase{"follower",
                   {{0, "AudioIn0"}, {283, "LevelModDepthIn46"}, {284, "ERROR"}},
                   {{"AttackModIn0", 2},
                    {"ReleaseModIn0", 96},
                    {"LevelModIn0", 190},
                    {"EnvLevelModIn0", -1},
                    {"LevelModIn47", -1},
                    {"LevelModIn01", -1}},
                   {{0, "ModOut"}, {1, "ERROR"}},
                   {{"ModOut", 0}}},
        LookupCase{"reverb",
                   {{0, "AudioIn0"}, {2, "InputGainModIn0"}, {1130, "ERROR"}},
                   {{"LowpassModIn0", 1036},
                    {"LowpassModDepthIn46", 1129},
                    {"WidthModIn0", -1},
                    {"DiffusionSendAmountModIn0", -1},
                    {"SidechainIn0", -1}},
                   {{0, "AudioOut0"}, {2, "ERROR"}},
                   {{"AudioOut1", 1}}},
        LookupCase{"shifter",
                   {{2, "SidechainIn0"},
                    {3, "SidechainIn1"},
                    {4, "InputGainModIn0"},
                    {1789, "FeedbackFilterBandWidthModDepthIn46"},
                    {1790, "ERROR"}},
                   {{"InputGainModIn0", 4}, {"SidechainIn1", 3}},
                   {{1, "AudioOut1"}, {2, "ERROR"}},
                   {{"SidechainIn0", -1}}}),
    [](const auto& testCase) { return caseName(testCase.param.kind); });

// The same channel name must resolve per module: 566 in module 7, but 96 in module 11, which is
// the follower's layout. This plain TEST can share its suite name with the parameterized fixture
// because the instantiated suite is registered under the prefix "Kinds/".
TEST(EngineChannelLookup, TheEnvelopeKeepsItsOwnReleaseChannel)
{
    EXPECT_EQ(getInputChannelIndex(7, "ReleaseModIn0"), 566);
    EXPECT_EQ(getInputChannelIndex(11, "ReleaseModIn0"), 96);
}

// Whether a module answers exactly from a group: every pair in both directions
// and nothing right after the contiguous input channels.
bool answersExactlyFrom(int module, const QXVNodeKindConstants& group)
{
    // Both directions are compared, since a name lookup and an index lookup could disagree about
    // the same channel.
    for (const auto& [index, name] : group.inputChannels.names)
        if (getInputChannelName(module, index) != name || getInputChannelIndex(module, name) != index)
            return false;
    for (const auto& [index, name] : group.outputChannels.names)
        if (getOutputChannelName(module, index) != name || getOutputChannelIndex(module, name) != index)
            return false;
    // The names include the MIDI entry at 4096, which is not part of the contiguous run, hence the
    // minus one. A keyboard state has 188 contiguous inputs plus that entry, so 189 - 1 = 188 is
    // the first free index. Without this probe, a module whose longer layout merely begins with
    // the group's channels would count as an exact match.
    const int pastTheEnd = static_cast<int>(group.inputChannels.names.size()) - 1;
    return getInputChannelName(module, pastTheEnd) == "ERROR";
}

// Tried against each neighbouring module below, so a new kind has to be added here to be covered
// by that test.
const char* const engineKinds[] = {"keyboard state", "stereo send",  "reverb", "drawn envelope",
                                   "follower",       "morphing LFO", "shifter"};

TEST(EngineChannelLookup, NeighbouringModulesSelectNoneOfTheEngineKinds)
{
    // Slot 1's envelope, slot 2's envelope, slot A's chorus, compressor and flanger.
    for (const int module : {8, 12, 56, 63, 65})
        for (const char* kind : engineKinds)
            EXPECT_FALSE(answersExactlyFrom(module, sharedGroup(kind).get())) << module << " " << kind;

    // The positive half shows that the helper can return true at all; otherwise the EXPECT_FALSE
    // checks above would prove little.
    for (const char* kind : engineKinds)
        for (const int module : sharedGroup(kind).modules)
            EXPECT_TRUE(answersExactlyFrom(module, sharedGroup(kind).get())) << module << " " << kind;
}

//==============================================================================
// Modulation-setting stems.

TEST(EngineNodeKeys, StemsOfTheModulatableParameters)
{
    // The expected counts are five stems per modulatable parameter: 2 parameters give 10 for the
    // keyboard state, and 19 give 95 for the shifter. The stereo send is left out because it has
    // no modulation channels.
    const struct
    {
        const char* kind;
        int stems;
        const char* first;
        const char* last;
    } cases[] = {
        {"keyboard state", 10, "PitchbendModAmount", "ModWheelDepthModRange"},
        {"drawn envelope", 10, "RateModAmount", "LevelDepthModRange"},
        {"follower", 15, "AttackModAmount", "LevelDepthModRange"},
        {"morphing LFO", 20, "RateModAmount", "LevelDepthModRange"},
        {"reverb", 60, "InputGainModAmount", "LowpassDepthModRange"},
        {"shifter", 95, "InputGainModAmount", "FeedbackFilterBandWidthDepthModRange"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.kind);
        const auto& group = sharedGroup(c.kind).get();
        // An assertion rather than an expectation, so that a wrong count ends the test before
        // front() and back() are used.
        ASSERT_EQ(group.numStems(), c.stems);
        EXPECT_EQ(group.modulationStems.front().amount, c.first);
        EXPECT_EQ(group.modulationStems.back().depthRange, c.last);
    }

    // These reverb parameters cannot be modulated, so looking up their stems gives null. This
    // agrees with the channel cases, where "WidthModIn0" and "DiffusionSendAmountModIn0" answer
    // -1.
    const auto& reverb = sharedGroup("reverb").get();
    for (const char* fixed :
         {"DiffusionSendAmount", "HighShelfFreq", "HighShelfGain", "PredelayFeedback", "Width"})
        EXPECT_EQ(reverb.findStems(fixed), nullptr) << fixed;
    EXPECT_NE(reverb.findStems("Damping"), nullptr);
}

//==============================================================================
// What a state reset writes: the settings and the mapping rows that carry a
// reset range index, with exact types.

enum class Kind
{
    // The exact juce::var type a reset must store. The distinction matters because a var converts
    // freely between types when read, which would hide a boolean stored as an integer.
    boolean,
    integer,
    real,
    text
};

struct Written
{
    const char* key;
    Kind kind;
    juce::var value;
};

// Tests the stored type itself, without conversion: integer 1 is not accepted as a boolean, nor as
// a real.
bool hasKind(const juce::var& value, Kind kind)
{
    switch (kind)
    {
    case Kind::boolean:
        return value.isBool();
    case Kind::integer:
        return value.isInt();
    case Kind::real:
        return value.isDouble();
    case Kind::text:
        return value.isString();
    }
    // Reached only by a value outside the enumerators; it gives the function a result on that path
    // too.
    return false;
}

// Writes the kind's settings and then its mapping resets into one tree, so that a property count
// on the result covers both tables. The second table is passed as a function and is fetched when a
// test body runs.
juce::ValueTree resetState(const tessaly::test::SharedGroup& entry,
                           const QXVStateKeyTable& (*mappingResets)())
{
    juce::ValueTree state("Node");
    writeInitialState(state, entry.get().stateKeys);
    writeInitialState(state, mappingResets());
    return state;
}

struct ResetCase
{
    const char* kind;
    const QXVStateKeyTable& (*mappingResets)();
    // Everything the two tables together should write. Entries are found by key, so their order
    // does not matter.
    std::vector<Written> written;
};

class EngineNodeReset : public ::testing::TestWithParam<ResetCase>
{
};

TEST_P(EngineNodeReset, WritesEachDefaultWithItsType)
{
    const auto& c = GetParam();
    const auto state = resetState(sharedGroup(c.kind), c.mappingResets);
    // The loop below finds missing or wrong properties, while this count finds extra ones. For
    // kinds with an empty list it is the whole check: a reset must write nothing.
    EXPECT_EQ(state.getNumProperties(), static_cast<int>(c.written.size()));
    for (const auto& w : c.written)
    {
        SCOPED_TRACE(w.key);
        const auto* stored = state.getPropertyPointer(juce::Identifier(w.key));
        // Stops the test on a missing property, because the pointer is dereferenced next.
        ASSERT_NE(stored, nullptr);
        EXPECT_TRUE(hasKind(*stored, w.kind)) << stored->toString();
        // Reals are compared as exact doubles, not through their text form. Other types are
        // compared as text, where true and 1 both read "1", so the type check above is needed to
        // tell them apart.
        if (w.kind == Kind::real)
        {
            EXPECT_EQ(static_cast<double>(*stored), static_cast<double>(w.value));
        }
        else
            EXPECT_EQ(stored->toString(), w.value.toString());
    }

    // Each reset row names a mapping key of the kind.
    const auto& group = sharedGroup(c.kind).get();
    for (const auto& row : c.mappingResets())
        EXPECT_NE(std::find(group.mappingKeys.begin(), group.mappingKeys.end(), row.id),
                  group.mappingKeys.end())
            << text(row.id.toString());
}

// PredelayTimeSeconds is 0.01 rounded to float and widened to double. The comparison is exact, so
// writing 0.01 here would fail. Defaults belong to a kind: InputSendMode starts true for the
// reverb and false for the shifter.
INSTANTIATE_TEST_SUITE_P(
    Kinds, EngineNodeReset,
    ::testing::Values(ResetCase{"reverb",
                                &QXVReverbKeys::mappingResets,
                                {{"DuckAmount", Kind::real, 0.0},
                                 {"DuckTime", Kind::real, 0.5},
                                 {"PredelaySync", Kind::boolean, false},
                                 {"PredelayTimeSeconds", Kind::real, 0.009999999776482582},
                                 {"PredelayTimeSyncRate", Kind::integer, 1},
                                 {"InputSendMode", Kind::boolean, true},
                                 {"OutputLimiterMode", Kind::integer, 0}}},
                      ResetCase{"morphing LFO",
                                &QXVMorphingLfoKeys::mappingResets,
                                {{"RateTessalyMapping", Kind::integer, 1},
                                 {"ShapeTessalyMapping", Kind::integer, 1},
                                 {"TriggerMode", Kind::integer, 1},
                                 {"PhaseOffset", Kind::real, 0.0},
                                 {"TriggerFade", Kind::real, 31.0}}},
                      ResetCase{"drawn envelope",
                                &QXVDrawnEnvelopeKeys::mappingResets,
                                {{"RateTessalyMapping", Kind::integer, 1},
                                 {"TriggerMode", Kind::integer, 1},
                                 {"EnvelopeName", Kind::text, "DEFAULT"}}},
                      ResetCase{"follower",
                                &QXVFollowerKeys::mappingResets,
                                {{"FollowerSource", Kind::integer, 0}, {"InvertLevel", Kind::integer, 0}}},
                      ResetCase{"shifter",
                                &QXVShifterKeys::mappingResets,
                                {{"ModRateTessalyMapping", Kind::integer, 1},
                                 {"ModShapeTessalyMapping", Kind::integer, 1},
                                 {"FrequencyTessalyMapping", Kind::integer, 0},
                                 {"DelayTimeTessalyMapping", Kind::integer, 0},
                                 {"ShiftMode", Kind::integer, 0},
                                 {"MidSideActive", Kind::boolean, false},
                                 {"FMSource", Kind::integer, 0},
                                 {"LeftInvertActive", Kind::boolean, false},
                                 {"RightInvertActive", Kind::boolean, false},
                                 {"SoftSyncActive", Kind::boolean, false},
                                 {"CrossFeedbackActive", Kind::boolean, false},
                                 {"ModBypassActive", Kind::boolean, false},
                                 {"StereoRandomizeActive", Kind::boolean, false},
                                 {"InputSendMode", Kind::boolean, false},
                                 {"OutputLimiterMode", Kind::integer, 0}}},
                      ResetCase{"keyboard state", &QXVKeyboardStateKeys::mappingResets, {}},
                      ResetCase{"stereo send", &QXVStereoSendKeys::mappingResets, {}}),
    [](const auto& testCase) { return caseName(testCase.param.kind); });

// Compares an empty state with a reset one. For the morphing LFO, "RateTessalyMapping" reads 0
// while absent and 1 after a reset.
TEST(EngineNodeKeys, AStateWithoutAMappingSelectsRangeZero)
{
    const struct
    {
        const char* kind;
        const QXVStateKeyTable& (*mappingResets)();
    } kinds[] = {
        {"morphing LFO", &QXVMorphingLfoKeys::mappingResets},
        {"drawn envelope", &QXVDrawnEnvelopeKeys::mappingResets},
        {"follower", &QXVFollowerKeys::mappingResets},
        {"shifter", &QXVShifterKeys::mappingResets},
    };
    for (const auto& k : kinds)
    {
        SCOPED_TRACE(k.kind);
        const auto& entry = sharedGroup(k.kind);
        const auto reset = resetState(entry, k.mappingResets);
        for (const auto& key : entry.get().mappingKeys)
        {
            EXPECT_EQ(readActiveMappingIndex(juce::ValueTree("Node"), key), 0) << text(key.toString());
            // Not every mapping key needs a reset row. A key without one is expected to read 0
            // even after the reset.
            const auto* row = findStateKey(k.mappingResets(), key);
            EXPECT_EQ(readActiveMappingIndex(reset, key),
                      row != nullptr ? static_cast<int>(row->initial) : 0);
        }
    }

    // Stored values are converted to int and not limited: "3" gives 3, text that is no number
    // gives 0, 1.9 is cut to 1, and -1 comes back as -1. A caller that uses the result as an array
    // index must check its range itself.
    juce::ValueTree state("Node");
    const juce::Identifier rate("RateTessalyMapping");
    for (const auto& [stored, index] :
         {std::pair<juce::var, int>{"3", 3}, {"x", 0}, {7, 7}, {-1, -1}, {1.9, 1}})
    {
        state.setProperty(rate, stored, nullptr);
        EXPECT_EQ(readActiveMappingIndex(state, rate), index) << stored.toString();
    }
}

//==============================================================================
// The follower's source selector.

TEST(FollowerSource, MenuPositionsAndItemIds)
{
    using namespace QXVFollowerKeys;
    const auto& texts = sourceMenuTexts();
    // Must hold before the fixed positions up to 11 are read.
    ASSERT_EQ(texts.size(), numSources);
    EXPECT_EQ(texts[0], "Engine out");
    EXPECT_EQ(texts[1], "  Osc A Post");
    EXPECT_EQ(texts[6], "Osc A Pre");
    EXPECT_EQ(texts[11], "Sidechain");
    EXPECT_EQ(sourceSubmenuNames(), juce::StringArray({"Post Level", "Pre Level"}));

    // Item ids are the source plus one, as far as source 10 with id 11. The sidechain, source 11,
    // has id 13, so id 12 belongs to no source. Sources outside 0 to 11 give 0, meaning no item.
    const struct
    {
        int source;
        int itemId;
    } items[] = {{0, 1}, {5, 6}, {6, 7}, {10, 11}, {11, 13}, {12, 0}, {40, 0}, {-1, 0}};
    for (const auto& item : items)
    {
        EXPECT_EQ(sourceMenuItemId(item.source), item.itemId) << item.source;
        // Id 0 is shared by all unknown sources and cannot lead back to one, so the round trip is
        // tested for real items only.
        if (item.itemId != 0)
        {
            EXPECT_EQ(sourceForMenuItemId(item.itemId), item.source) << item.itemId;
        }
    }
    // Covers both sides of the valid ids and the gap at 12.
    for (const int unused : {0, 12, 14, -3})
        EXPECT_EQ(sourceForMenuItemId(unused), -1) << unused;
}

TEST(FollowerSource, StoredValuesAsTheEditorAndTheSynthReadThem)
{
    using namespace QXVFollowerKeys;
    // The two readers treat bad values differently. Both turn a negative into 0, but readSource
    // passes large numbers through, while sourceForSynth caps them at 12: a stored 99 reads as 99
    // and reaches the synth as 12. That is one past the sidechain, so an unknown source is not
    // mistaken for it. Neither the sidechain nor an unknown source is followed per voice.
    const struct
    {
        const char* name;
        juce::var stored; // void: absent
        int read;
        int synth;
        bool perVoice;
    } cases[] = {
        {"absent", {}, 0, 0, true},       {"engine out", 0, 0, 0, true},
        {"osc A pre", 6, 6, 6, true},     {"sampler pre", 10, 10, 10, true},
        {"sidechain", 11, 11, 11, false}, {"first unknown", 12, 12, 12, false},
        {"far out", 99, 99, 12, false},   {"negative", -4, 0, 0, true},
        {"text", "7", 7, 7, true},        {"no number", "abc", 0, 0, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        juce::ValueTree state("Node");
        // A void value stands for a missing property. Setting it would create the property with a
        // void value, which is a different case.
        if (!c.stored.isVoid())
            state.setProperty("FollowerSource", c.stored, nullptr);
        EXPECT_EQ(readSource(state), c.read);
        EXPECT_EQ(sourceForSynth(state), c.synth);
        EXPECT_EQ(isFollowedPerVoice(sourceForSynth(state)), c.perVoice);
    }
}

TEST(FollowerSource, InvertLevelReadsAsASwitchInEitherForm)
{
    // A reset stores this setting as integer 0, but a boolean or text form must read the same.
    const struct
    {
        juce::var stored;
        bool inverted;
    } cases[] = {{0, false}, {false, false}, {"0", false}, {1, true}, {true, true}, {"1", true}};
    for (const auto& c : cases)
    {
        juce::ValueTree state("Node");
        state.setProperty("InvertLevel", c.stored, nullptr);
        EXPECT_EQ(QXVFollowerKeys::readInvertLevel(state), c.inverted) << c.stored.toString();
    }
    // An absent setting counts as not inverted.
    EXPECT_FALSE(QXVFollowerKeys::readInvertLevel(juce::ValueTree("Node")));
}
} // namespace
