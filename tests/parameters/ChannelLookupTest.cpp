/*
 * Checks the lookup between channel indexes and channel names for the modules of the graph, in
 * both directions and for inputs and outputs. Two tables pin chosen answers, and later tests walk
 * the shared groups to show that the modules they list answer from the maps of their group. The
 * module registry is state shared by the whole test program. The last test swaps the maps of one
 * module and therefore has to put them back, or the tests that walk the groups would fail when run
 * after it.
 */
#include "../constants/SharedGroups.h"

#include "constants/QXVModuleIds.h"
#include "parameters/QXVChannelLookup.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

using tessaly::test::sharedGroups;

TEST(ChannelLookup, NamesByIndex)
{
    struct Case
    {
        bool input;
        int module, index;
        const char* name;
    };
    // Modules 1 and 175 have no maps and answer with the index as text, while a mapped module
    // answers "ERROR" for an index it lacks. A modulated parameter takes 94 inputs, 47 ModIn
    // followed by 47 ModDepthIn: in module 172 OutputGain starts at 4, its depths at 4 + 47 = 51,
    // and it ends at 97. Index 4096 is the MIDI channel even in module 52, whose numbered inputs
    // run past it. There 4095 is ModDepthIn6 and 4097 is ModDepthIn8, so ModDepthIn7 can't be
    // reached by index.
    const Case cases[] = {
        {true, 57, 2, "InputGainModIn0"},
        {true, 57, 4096, "MidiChannelIndex"},
        {true, 56, 96, "OutputGainModIn0"},
        {true, 56, 1035, "LPFreqModDepthIn46"},
        {true, 56, 1036, "ERROR"},
        {true, 56, 4095, "ERROR"},
        {true, 172, 2, "SubOscDirectIn0"},
        {true, 172, 4, "OutputGainModIn0"},
        {true, 172, 51, "OutputGainModDepthIn0"},
        {true, 172, 97, "OutputGainModDepthIn46"},
        {true, 172, 98, "ERROR"},
        {true, 3, 0, "MacroModIn0"},
        {true, 6, 93, "MacroModDepthIn46"},
        {true, 51, 563, "CHORD_StrumModDepthIn46"},
        {true, 173, 0, "ERROR"},
        {true, 173, 4096, "MidiChannelIndex"},
        {true, 46, 0, "ERROR"},
        {true, 1, 5, "5"},
        {true, 175, 0, "0"},
        {true, 1, -1, "-1"},
        {true, 52, 0, "GranularLevelModIn0"},
        {true, 52, 7331, "EngineOutputGainModDepthIn46"},
        {true, 52, 7332, "ERROR"},
        {true, 52, 4095, "Wavetable2UnisonDetuneModDepthIn6"},
        {true, 52, 4096, "MidiChannelIndex"},
        {true, 52, 4097, "Wavetable2UnisonDetuneModDepthIn8"},
        {false, 51, 0, "ERROR"},
        {false, 51, 4096, "MidiChannelIndex"},
        {false, 57, 1, "AudioOut1"},
        {false, 57, 2, "ERROR"},
        {false, 7, 0, "ModOut"},
        {false, 7, 1, "ERROR"},
        {false, 40, 0, "ModOut"},
        {false, 3, 0, "MacroOut"},
        {false, 45, 0, "ModOut"},
        {false, 173, 1, "Output1"},
        {false, 52, 3, "SubOscDirectOut1"},
        {false, 52, 4, "ERROR"},
        {false, 172, 1, "AudioOut1"},
        {false, 174, 12, "12"},
    };
    for (const auto& c : cases)
    {
        const auto name =
            c.input ? getInputChannelName(c.module, c.index) : getOutputChannelName(c.module, c.index);
        EXPECT_EQ(name, c.name) << (c.input ? "in(" : "out(") << c.module << ", " << c.index << ")";
    }
}

TEST(ChannelLookup, IndexesByName)
{
    struct Case
    {
        bool input;
        int module;
        const char* name;
        int index;
    };
    // Names must match exactly, including case. In module 52 two names lead to 4096, the MIDI
    // channel and the ModDepthIn7 it hides, so name to index is not a strict inverse of index to
    // name. Modules without maps accept a number only in the form it would be printed in: "5" and
    // "-5" are read, but "05", "+5", " 5", "5x", an empty text and a number too large for an int
    // give -1.
    const Case cases[] = {
        {true, 63, "ReleaseSecModDepthIn46", 1035},
        {true, 172, "SubOscDirectIn1", 3},
        {true, 172, "MidiChannelIndex", 4096},
        {true, 3, "AudioIn0", -1},
        {true, 3, "MacroModIn0", 0},
        {true, 52, "MidiChannelIndex", 4096},
        {true, 52, "Wavetable2UnisonDetuneModDepthIn7", 4096},
        {true, 52, "AudioIn0", -1},
        {true, 1, "5", 5},
        {true, 1, "0", 0},
        {true, 2, "4096", 4096},
        {true, 1, "05", -1},
        {true, 1, "5x", -1},
        {true, 1, "-5", -5},
        {true, 1, "+5", -1},
        {true, 1, " 5", -1},
        {true, 1, "", -1},
        {true, 1, "99999999999", -1},
        {true, 57, "inputgainmodin0", -1},
        {false, 52, "SubOscDirectOut1", 3},
        {false, 52, "MidiChannelIndex", 4096},
        {false, 57, "AudioOut1", 1},
        {false, 57, "AudioOut2", -1},
        {false, 7, "ModOut", 0},
        {false, 173, "Output0", 0},
        {false, 51, "MidiChannelIndex", 4096},
        {false, 175, "7", 7},
    };
    for (const auto& c : cases)
    {
        const int index =
            c.input ? getInputChannelIndex(c.module, c.name) : getOutputChannelIndex(c.module, c.name);
        EXPECT_EQ(index, c.index) << (c.input ? "inIx(" : "outIx(") << c.module << ", \"" << c.name << "\")";
    }
}

TEST(ChannelLookup, ModuleNumbersOutsideTheGraphFail)
{
    // These lie just outside 1 to 175. Unlike modules 1, 2, 174 and 175, they do not fall back to
    // plain numbers, so index 0 gives "ERROR" and the text "0" gives -1.
    for (const int module : {0, 176, -1})
    {
        EXPECT_EQ(getInputChannelName(module, 0), "ERROR");
        EXPECT_EQ(getOutputChannelName(module, 0), "ERROR");
        EXPECT_EQ(getInputChannelIndex(module, "0"), -1);
        EXPECT_EQ(getOutputChannelIndex(module, "AudioOut0"), -1);
    }
}

TEST(ChannelLookup, EveryModuleButTheGraphEndsHasMaps)
{
    // Collecting the numbers in a set makes a failure print which modules gained or lost their
    // maps, not just that one did.
    std::set<int> unmapped;
    for (int module = 1; module <= 175; ++module)
        if (!hasModuleChannelMaps(module))
            unmapped.insert(module);
    EXPECT_EQ(unmapped, (std::set<int>{1, 2, 174, 175}));

    // Each module is claimed by exactly one kind.
    std::map<int, int> claims;
    for (const auto& entry : sharedGroups())
        for (const int module : entry.modules)
            ++claims[module];
    // operator[] creates a count of 0 for a module that no group lists, so a gap fails here just
    // as a double claim (count 2) does.
    for (int module = 3; module <= 173; ++module)
        EXPECT_EQ(claims[module], 1) << module;
}

TEST(ChannelLookup, EveryModuleAnswersFromItsKindsGroup)
{
    // Both maps of each direction are walked because they differ in size where two names share an
    // index, as at 4096 in module 52. ASSERT ends the test at the first mismatch, since one wrong
    // group would otherwise fail for thousands of channels.
    for (const auto& entry : sharedGroups())
    {
        const auto& group = entry.get();
        for (const int module : entry.modules)
        {
            SCOPED_TRACE(juce::String(entry.name) + " " + juce::String(module));
            for (const auto& [index, name] : group.inputChannels.names)
                ASSERT_EQ(getInputChannelName(module, index), name);
            for (const auto& [name, index] : group.inputChannels.indexes)
                ASSERT_EQ(getInputChannelIndex(module, name), index);
            for (const auto& [index, name] : group.outputChannels.names)
                ASSERT_EQ(getOutputChannelName(module, index), name);
            for (const auto& [name, index] : group.outputChannels.indexes)
                ASSERT_EQ(getOutputChannelIndex(module, name), index);
        }
    }
}

TEST(ChannelLookup, RegisteringAgainReplacesAModulesMaps)
{
    // Static, so the maps outlive the registration however the registry holds them. The second
    // list names modulated parameters, which expand into numbered inputs ("Probe" gives
    // "ProbeModIn0" at 0). Entries of the first list keep their name, as "ProbeOut" does.
    static const QXVChannelMaps inputs = makeChannelMaps({{}, {"Probe"}});
    static const QXVChannelMaps outputs = makeChannelMaps({{"ProbeOut"}, {}});
    const auto& keyboard = QXVKeyboardStateKeys::get();
    // Puts the keyboard group's maps back on module 50 when the test's scope ends, on an early
    // exit too. It is created before the first registration below, so module 50 is never left with
    // the probe maps or with none.
    struct Restore
    {
        const QXVNodeKindConstants& group;
        ~Restore() { registerModuleChannelMaps(50, group.inputChannels, group.outputChannels); }
    } restore{keyboard};

    registerModuleChannelMaps(50, inputs, outputs);
    EXPECT_EQ(getInputChannelName(50, 0), "ProbeModIn0");
    EXPECT_EQ(getOutputChannelIndex(50, "ProbeOut"), 0);
    // The old name is gone, so registering replaces the earlier maps and does not merge with them.
    EXPECT_EQ(getInputChannelIndex(50, "PitchbendModIn0"), -1);

    // A module whose maps were removed fails outright: index 0 gives "ERROR" and not "0", and even
    // the MIDI channel is unknown. The number fallback of modules 1, 2, 174 and 175 therefore does
    // not follow from hasModuleChannelMaps being false.
    unregisterModuleChannelMaps(50);
    EXPECT_FALSE(hasModuleChannelMaps(50));
    EXPECT_EQ(getInputChannelName(50, 0), "ERROR");
    EXPECT_EQ(getOutputChannelIndex(50, "MidiChannelIndex"), -1);
}
