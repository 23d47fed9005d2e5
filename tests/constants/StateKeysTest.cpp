/*
 * Checks how a node's state is written to a ValueTree and read back through the key tables of the
 * shared groups. A table row has an initial value, the type it is written in and the type it is
 * read as, and the last two may differ. The tests fill a tree with writeInitialState(), sometimes
 * change it or pass it through XML, and then read it with readState(). Looking at
 * tree.getProperty() shows the type actually stored, while read() shows the converted value.
 */
#include "SharedGroups.h"

#include "constants/QXVStateKeys.h"

#include <gtest/gtest.h>

#include <limits>
#include <tuple>
#include <vector>

using tessaly::test::sharedGroup;
using tessaly::test::sharedGroups;
using tessaly::test::text;

namespace
{
// Records the order of property changes of one tree.
struct ChangeRecorder : juce::ValueTree::Listener
{
    // JUCE keeps listeners with the ValueTree object they were added to, not with the data it
    // shares, so the recorder holds a reference to that same object for removal. The tree must
    // outlive the recorder.
    explicit ChangeRecorder(juce::ValueTree& t) : tree(t) { tree.addListener(this); }
    ~ChangeRecorder() override { tree.removeListener(this); }

    void valueTreePropertyChanged(juce::ValueTree&, const juce::Identifier& property) override
    {
        changes.push_back(property);
    }

    juce::ValueTree& tree;
    std::vector<juce::Identifier> changes;
};

// Asks which type the var holds, not whether it could be converted: the text "1" is neither Bool
// nor Int here.
bool hasType(const juce::var& value, QXVValueType type)
{
    switch (type)
    {
    case QXVValueType::Bool:
        return value.isBool();
    case QXVValueType::Int:
        return value.isInt();
    case QXVValueType::Real:
        return value.isDouble();
    case QXVValueType::Text:
        return value.isString();
    }
    // Reached only for a value outside the enumeration.
    return false;
}

// Returns a new, independent tree at each call, filled with the group's initial values.
juce::ValueTree initialTree(const char* group)
{
    juce::ValueTree tree("Node");
    writeInitialState(tree, sharedGroup(group).get().stateKeys);
    return tree;
}

// Reads through the key table, so the result has the row's read type whatever the tree holds.
juce::var read(const juce::ValueTree& tree, const char* group, const char* key)
{
    const auto* row = sharedGroup(group).get().findStateKey(juce::Identifier(key));
    if (row == nullptr)
    {
        // An unknown key is reported without stopping, since gtest's fatal checks cannot be used
        // in a function that returns a value. The caller then gets a void var.
        ADD_FAILURE() << group << " has no key " << key;
        return {};
    }
    return readState(tree, *row);
}

// The tree as the plug-in state holds it after a save and restore: every property a text.
juce::ValueTree throughXml(const juce::ValueTree& tree)
{
    return juce::ValueTree::fromXml(tree.toXmlString());
}
} // namespace

TEST(StateKeys, InitialValuesHaveTheirWrittenType)
{
    // Only the written type is checked here; a row's read type may be another one.
    for (const auto& entry : sharedGroups())
        for (const auto& row : entry.get().stateKeys)
            EXPECT_TRUE(hasType(row.initial, row.writtenType))
                << entry.name << ": " << text(row.id.toString());
}

TEST(StateKeys, WritesEveryKeyInTableOrder)
{
    for (const auto& entry : sharedGroups())
    {
        SCOPED_TRACE(entry.name);
        const auto& table = entry.get().stateKeys;
        juce::ValueTree tree("Node");
        ChangeRecorder recorder(tree);
        writeInitialState(tree, table);

        // Fatal, because the loop below indexes the recorded changes by table position.
        ASSERT_EQ(recorder.changes.size(), table.size());
        for (size_t i = 0; i < table.size(); ++i)
            EXPECT_EQ(recorder.changes[i], table[i].id);
        // Two rows with the same id would share one property and make this count too small.
        EXPECT_EQ(tree.getNumProperties(), static_cast<int>(table.size()));

        // A second set-up from nothing finds every value in place.
        recorder.changes.clear();
        writeInitialState(tree, table);
        // JUCE reports no change when a property is set to the value and type it already has, so
        // an empty list means that nothing was altered.
        EXPECT_TRUE(recorder.changes.empty());
    }
}

TEST(StateKeys, SynthSetUpFromNothing)
{
    const auto tree = initialTree("synth");
    const std::pair<const char*, bool> switches[] = {
        {"GranularActive", false}, {"Wavetable1Active", true}, {"Wavetable2Active", false},
        {"SmartSubActive", false}, {"SamplerActive", false},   {"Filter1Active", false},
        {"Filter2Active", false},
    };
    for (const auto& [key, on] : switches)
        EXPECT_EQ(static_cast<bool>(read(tree, "synth", key)), on) << key;

    // Of the ten filter and source pairs only one may be on. The check inside the loop names a
    // wrong flag, and the count afterwards catches the case where none is on.
    int sourceFlagsOn = 0;
    for (const char* filter : {"Filter1_Process", "Filter2_Process"})
        for (const char* source : {"Table1", "Table2", "Grain", "SmartSub", "Sampler"})
        {
            const auto key = juce::String(filter) + source;
            if (static_cast<bool>(read(tree, "synth", key.toRawUTF8())))
            {
                ++sourceFlagsOn;
                EXPECT_EQ(key, "Filter1_ProcessTable1");
            }
        }
    EXPECT_EQ(sourceFlagsOn, 1);

    // Comparing two vars converts between number types, so 8.0 would pass as well. That is why the
    // stored types are checked separately below.
    EXPECT_EQ(read(tree, "synth", "MaxNumVoices"), juce::var(8));
    EXPECT_EQ(read(tree, "synth", "VoiceControlRate"), juce::var(3));
    EXPECT_TRUE(static_cast<bool>(read(tree, "synth", "OutputProcessedMidi")));
    // Taken straight from the tree, because read() would convert the value and hide its stored
    // type.
    EXPECT_TRUE(tree.getProperty("GranularGain").isDouble());
    EXPECT_EQ(static_cast<double>(tree.getProperty("GranularGain")), 6.0);
    EXPECT_TRUE(tree.getProperty("MaxNumVoices").isInt());
    EXPECT_TRUE(tree.getProperty("GranularSampleName").isString());
    EXPECT_TRUE(tree.getProperty("GranularSampleName").toString().isEmpty());
    for (const char* oscillator : {"Wavetable1", "Wavetable2"})
    {
        EXPECT_EQ(tree.getProperty(juce::String(oscillator) + "Name").toString(), "Saw Square Sine");
        EXPECT_EQ(tree.getProperty(juce::String(oscillator) + "UUID").toString(),
                  "31731208-35fa-fce8-9d01-5be16dbc5df7");
    }
}

TEST(StateKeys, EffectAndMacroInitialValues)
{
    const auto compressor = initialTree("compressor");
    // Five crossover frequencies separate the six bands whose gains are checked next.
    const double crossovers[] = {100, 2500, 5000, 10000, 20000};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(compressor.getProperty("CrossoverFreq_" + juce::String(i)), juce::var(crossovers[i])) << i;
    for (int band = 0; band < 6; ++band)
    {
        const auto value = compressor.getProperty("OutputGain_" + juce::String(band));
        EXPECT_TRUE(value.isDouble());
        EXPECT_EQ(static_cast<double>(value), 3.0);
    }

    const auto filter = initialTree("filter");
    EXPECT_EQ(read(filter, "filter", "FilterMode"), juce::var(18));
    // This is 0.005 rounded to float and widened to double. The comparison is exact, so an initial
    // value written as the double 0.005 would fail.
    EXPECT_EQ(static_cast<double>(read(filter, "filter", "FollowAttack")), 0.004999999888241291);

    const auto chorus = initialTree("chorus");
    juce::StringArray trueFlags;
    // Flags are gathered in table order and the lists are compared in order, so moving these rows
    // within the table fails the test too.
    for (const auto& row : sharedGroup("chorus").get().stateKeys)
        if (row.readType == QXVValueType::Bool && static_cast<bool>(readState(chorus, row)))
            trueFlags.add(row.id.toString());
    EXPECT_EQ(trueFlags, juce::StringArray({"SmoothModeActive", "FilterBypass", "CrossoverModeActive"}));

    EXPECT_EQ(read(initialTree("macro"), "macro", "MacroName").toString(), "Untitled");
    EXPECT_EQ(read(initialTree("glide pitch"), "glide pitch", "PitchBendRangeSemitone"), juce::var(2));
}

TEST(StateKeys, MidiModulatorCurvePointsAreWrittenAsIntsAndReadAsReals)
{
    auto tree = initialTree("key track");
    // The stored end point is an int, yet the read below returns the real 1.0.
    EXPECT_TRUE(tree.getProperty("CurveEnd").isInt());
    const auto end = read(tree, "key track", "CurveEnd");
    EXPECT_TRUE(end.isDouble());
    EXPECT_EQ(static_cast<double>(end), 1.0);
    // Not all keys of this group are converted: this one stays an int when read.
    EXPECT_TRUE(read(tree, "key track", "CurveMidiMax").isInt());

    // A fraction shows that the read really is real, since an int read would cut 0.5 to 0.
    tree.setProperty("CurveStart", 0.5, nullptr);
    EXPECT_EQ(static_cast<double>(read(tree, "key track", "CurveStart")), 0.5);
    tree.setProperty("CurveStart", "0.5", nullptr);
    EXPECT_EQ(static_cast<double>(read(tree, "key track", "CurveStart")), 0.5);
}

TEST(StateKeys, DelayRoutingIsWrittenAsARealAndReadAsAnInt)
{
    const auto tree = initialTree("delay");
    // The opposite of the curve points: stored as a double, then read as the int 2.
    EXPECT_TRUE(tree.getProperty("EffectsRouting").isDouble());
    const auto routing = read(tree, "delay", "EffectsRouting");
    EXPECT_TRUE(routing.isInt());
    EXPECT_EQ(static_cast<int>(routing), 2);
}

// Trees hold whatever type was last stored (texts after XML, a double where an
// int was written through an undo manager, which compares across types), so
// reads convert by the declared type only.
TEST(StateKeys, ReadsConvertWhateverTypeTheTreeHolds)
{
    juce::ValueTree tree("Node");
    // These properties are deliberately set in a type other than their read type, so the
    // conversion cannot be skipped unnoticed.
    tree.setProperty("MaxNumVoices", 8.0, nullptr);
    tree.setProperty("VoiceControlRate", "3", nullptr);
    tree.setProperty("OutputProcessedMidi", "1", nullptr);
    tree.setProperty("GranularGain", 6, nullptr);
    tree.setProperty("Wavetable1Name", 12, nullptr);

    const auto voices = read(tree, "synth", "MaxNumVoices");
    EXPECT_TRUE(voices.isInt());
    EXPECT_EQ(static_cast<int>(voices), 8);
    const auto rate = read(tree, "synth", "VoiceControlRate");
    EXPECT_TRUE(rate.isInt());
    EXPECT_EQ(static_cast<int>(rate), 3);
    const auto midi = read(tree, "synth", "OutputProcessedMidi");
    EXPECT_TRUE(midi.isBool());
    EXPECT_TRUE(static_cast<bool>(midi));
    const auto gain = read(tree, "synth", "GranularGain");
    EXPECT_TRUE(gain.isDouble());
    EXPECT_EQ(static_cast<double>(gain), 6.0);
    const auto name = read(tree, "synth", "Wavetable1Name");
    EXPECT_TRUE(name.isString());
    EXPECT_EQ(name.toString(), "12");

    // The text "0" has to read as false, although it is not empty.
    tree.setProperty("OutputProcessedMidi", "0", nullptr);
    EXPECT_FALSE(static_cast<bool>(read(tree, "synth", "OutputProcessedMidi")));
}

// After a save and restore every property is a text; each reads back as its
// initial value in its read type.
TEST(StateKeys, EveryKindReadsBackThroughXml)
{
    for (const auto& entry : sharedGroups())
    {
        SCOPED_TRACE(entry.name);
        juce::ValueTree tree("Node");
        writeInitialState(tree, entry.get().stateKeys);
        // The expected values come from the table and not from the first tree, so an error in
        // writing shows up here too.
        const auto restored = throughXml(tree);
        for (const auto& row : entry.get().stateKeys)
        {
            const auto value = readState(restored, row);
            EXPECT_TRUE(hasType(value, row.readType)) << text(row.id.toString());
            // The initial value is converted in the same way before comparing, because its written
            // type can differ from the read type. The type needs its own check above, as equality
            // of vars ignores it.
            EXPECT_EQ(value, convertStateValue(row.initial, row.readType)) << text(row.id.toString());
            if (row.readType == QXVValueType::Real)
            {
                // Compared as plain doubles, so digits lost on the way through the XML text would
                // show.
                EXPECT_EQ(static_cast<double>(value), static_cast<double>(row.initial))
                    << text(row.id.toString());
            }
        }
    }
}

TEST(StateKeys, AbsentPropertyReadsAsTheInitialValue)
{
    // The tree is valid but has no properties, so the values below can only come from the table,
    // already in their read type.
    const juce::ValueTree empty("Node");
    const auto end = read(empty, "strike velocity", "CurveEnd");
    EXPECT_TRUE(end.isDouble());
    EXPECT_EQ(static_cast<double>(end), 1.0);
    EXPECT_EQ(read(empty, "synth", "Wavetable2Name").toString(), "Saw Square Sine");
}

TEST(StateKeys, SlotsKeepTheirOwnState)
{
    auto slotA = initialTree("chorus");
    // Built separately on purpose: copying a ValueTree shares its data, so a copy of slotA would
    // change along with it.
    const auto slotI = initialTree("chorus");
    slotA.setProperty("FilterBypass", false, nullptr);
    EXPECT_FALSE(static_cast<bool>(read(slotA, "chorus", "FilterBypass")));
    EXPECT_TRUE(static_cast<bool>(read(slotI, "chorus", "FilterBypass")));
}

// A choice reads its number truncated; outside its range, or no number, it
// reads as its initial value. A count is limited instead.
TEST(StateKeys, AChoiceOutsideItsRangeReadsAsItsInitialValueACountIsLimited)
{
    // Both keys have the range 0 to 2 and the initial value 1, so they differ only in how they
    // treat numbers outside it.
    const auto choice = withChoiceRange(intStateKey("Mode", 1), 0, 2);
    const auto count = withLegalRange(intStateKey("Count", 1), 0, 2);
    EXPECT_TRUE(choice.outsideReadsInitial);
    EXPECT_FALSE(count.outsideReadsInitial);
    // The columns are the stored value, its reading as a choice and its reading as a count. For 3
    // the choice returns to 1 and the count stops at 2; for -1 they give 1 and 0. Truncation comes
    // before the range check, so 2.7 becomes 2 and -0.5 becomes 0, both inside. 1.0e12 is too
    // large for an int but still counts as above the range. NaN and "x" give 1 for both, as there
    // is no number to limit.
    const std::tuple<juce::var, int, int> cases[] = {
        {0, 0, 0},    {2, 2, 2},
        {2.7, 2, 2},  {3, 1, 2},
        {-1, 1, 0},   {"2", 2, 2},
        {"x", 1, 1},  {1.0e12, 1, 2},
        {-0.5, 0, 0}, {std::numeric_limits<double>::quiet_NaN(), 1, 1},
    };
    for (const auto& [stored, asChoice, asCount] : cases)
    {
        juce::ValueTree tree("Node");
        tree.setProperty("Mode", stored, nullptr);
        tree.setProperty("Count", stored, nullptr);
        EXPECT_EQ(static_cast<int>(readState(tree, choice)), asChoice) << stored.toString();
        EXPECT_EQ(static_cast<int>(readState(tree, count)), asCount) << stored.toString();
        EXPECT_TRUE(readState(tree, choice).isInt());
    }
}
