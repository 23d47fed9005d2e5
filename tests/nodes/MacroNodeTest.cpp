// The macro node: its display name from the user's name, its output from its
// one parameter, and its per-voice values when it feeds only effects.

#include "nodes/EngineNodeRig.h"
#include "nodes/ModulatorVoiceDriver.h"

#include "nodes/QXVMacroNode.h"
#include "nodes/QXVTessalyNode.h"

#include <gtest/gtest.h>

using namespace tessaly::test;

TEST(MacroNode, DisplayNameShowsTheUsersName)
{
    // Module 3 is the first macro; the number in the name is the module's minus 2.
    ModulatorVoiceDriver<QXVMacroNode> rig(3, {0});
    EXPECT_EQ(rig.node.getModuleDisplayName(), "Macro 1 - Untitled");
    // Names are trimmed and each word capitalised. A name that then equals the module's own is
    // shown once, while a blank one keeps the dash with nothing after it.
    const struct
    {
        const char* name;
        const char* shown;
    } cases[] = {{"macro 1", "Macro 1"},
                 {"  MACRO 1 ", "Macro 1"},
                 {"   ", "Macro 1 - "},
                 {"lead cutoff", "Macro 1 - Lead Cutoff"},
                 {"", "Macro 1 - "}};
    for (const auto& c : cases)
    {
        rig.set("MacroName", c.name);
        EXPECT_EQ(rig.node.getModuleDisplayName(), c.shown) << c.name;
    }
    // A missing property is not the same as an empty one: it drops the dash as well.
    rig.node.nodeState.removeProperty("MacroName", nullptr);
    EXPECT_EQ(rig.node.getModuleDisplayName(), "Macro 1") << "no name: the module's";

    // A name of 100002 characters must still be handled; only its start is compared.
    rig.set("MacroName", juce::String::repeatedString("ab ", 33334));
    EXPECT_TRUE(rig.node.getModuleDisplayName().startsWith("Macro 1 - Ab Ab"));
}

TEST(MacroNode, EngineConstructionNamesTheMacros)
{
    EngineNodeRig rig;
    for (int m = 0; m < 4; ++m)
        EXPECT_EQ(rig.node(3 + m).getModuleDisplayName(), "Macro " + juce::String(m + 1));
}

TEST(MacroNode, OutputFollowsTheParameterBlockByBlock)
{
    ModulatorVoiceDriver<QXVMacroNode> rig(4, {1});
    for (const float amount : {0.25f, 0.9f, 0.0f, 0.6f})
    {
        rig.parameter(0).setPlainValue(amount);
        rig.block(300);
        const auto* out = rig.audio.getReadPointer(0);
        // Checking from sample 0 rules out a glide from the previous amount, for example from 0.9
        // down to 0.0.
        for (int i = 0; i < 300; ++i)
            ASSERT_FLOAT_EQ(out[i], amount) << i;
        // The voices take the same value at a note start and at each period.
        rig.noteOn(5, makeNote(60));
        EXPECT_FLOAT_EQ(rig.start(5), amount);
        EXPECT_FLOAT_EQ(rig.advance(5, makeNote(60)), amount);
    }
}

TEST(MacroNode, RoutedOnlyToEffectsItsVoicesReadZeroButStartAtItsValue)
{
    EngineNodeRig rig;
    auto* graph = rig.processor.getGraph();
    auto& macro = rig.node(3);
    auto& chorus = rig.node(56);
    // Takes the chorus's first modulatable parameter as the target. If there is none, input stays
    // -1 and the assertion below stops the test before a connection is made.
    int input = -1;
    for (auto* parameter : chorus.parameterHandler->parameters)
        if (parameter != nullptr && parameter->isModulatable())
        {
            input = parameter->getModInputChannel();
            break;
        }
    ASSERT_GE(input, 0);
    graph->addConnection(3, 0, 56, input, false);
    EXPECT_FALSE(macro.modOutFeedsSynth.load());

    auto& synth = dynamic_cast<QXVTessalyNode&>(rig.node(52));
    // The nodes are prepared and run by hand here, the macro's block before the synth's, so that
    // the starting voices find its value of 0.7.
    for (int module = 3; module <= 49; ++module)
        rig.node(module).prepareToPlay(48000.0, 512);
    synth.prepareToPlay(48000.0, 512);
    rig.parameter(0).setPlainValue(0.7f);
    juce::AudioBuffer<float> macroBuffer(macro.getTotalNumInputChannels(), 512);
    juce::AudioBuffer<float> out(synth.getTotalNumOutputChannels(), 512);
    juce::MidiBuffer midi;
    macro.processBlock(macroBuffer, midi);
    EXPECT_FLOAT_EQ(macroBuffer.getSample(0, 0), 0.7f);

    auto& handler = synth.getVoiceHandler();
    // The channels come out as 2, 3 and 3, so two of the notes share one.
    for (const int note : {60, 64, 67})
        handler.instrument->noteOn(2 + note % 3, note, juce::MPEValue::from7BitInt(100));
    synth.processBlock(out, midi);
    const auto& mods = *macro.voicedModsHandler;
    int rendering = 0;
    for (auto* voice : handler.voices)
    {
        if (!voice->isActive())
            continue;
        ++rendering;
        const auto v = static_cast<size_t>(voice->voiceIndex);
        // With no route into the synth the running values stay 0, but the start value is still
        // filled in.
        EXPECT_EQ(mods.voiceValues[v], 0.0f) << v;
        EXPECT_EQ(mods.lastVoiceValues[v], 0.0f) << v;
        EXPECT_FLOAT_EQ(mods.voiceStartValues[v], 0.7f) << v;
    }
    // Without this count the loop would also pass if no voice had started.
    EXPECT_EQ(rendering, 3);
}
