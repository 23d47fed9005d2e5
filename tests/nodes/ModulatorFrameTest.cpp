// What every modulator shares, seen from the voices: the per-voice lists
// before any note, the control period, which modulators the voices advance,
// a note restarted on a voice already in the order, and the per-voice ramps
// of the MIDI modulators.

#include "engine/EngineTestSupport.h"

#include "dsp/modulators/QXVPerVoiceSmoother.h"
#include "managers/modulation/QXVParameter.h"
#include "nodes/QXVTessalyNode.h"
#include "support/AllocationCounter.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <array>

using namespace tessaly::test;

namespace
{
// The wrapped callbacks capture this object's address, so it must stay where it was constructed;
// after a copy or a move they would still count into the old one.
struct Rig
{
    Rig()
    {
        runMessageLoopFor(20);
        for (int module = 3; module <= 49; ++module)
            node(module)->prepareToPlay(48000.0, 512);
        synth().prepareToPlay(48000.0, 512);
        for (int module = 3; module <= 49; ++module)
        {
            // Wrapped after prepareToPlay, so the callback kept is the one in place once the node
            // is prepared. The count goes up first, then the original runs unchanged; an empty one
            // is skipped.
            auto& mods = *node(module)->voicedModsHandler;
            auto original = mods.onAdvanceVoice;
            mods.onAdvanceVoice = [this, module, original](int v, const QXVNoteLevelModulationInfo& info)
            {
                ++advances[static_cast<size_t>(module)];
                if (original)
                    original(v, info);
            };
        }
    }

    QXVProcessorNodeBase* node(int module) { return processor.getGraph()->getNode(module); }
    QXVTessalyNode& synth() { return *dynamic_cast<QXVTessalyNode*>(node(52)); }
    QXVTessalyNode_VoiceHandler& handler() { return synth().getVoiceHandler(); }
    // Goes straight to the MPE instrument on channel 2, without MIDI or a render, then finds the
    // voice by its initial note. Null when no active voice plays the note, the first match when
    // several do.
    QXVTessalySynthVoice* noteOn(int note)
    {
        handler().instrument->noteOn(2, note, juce::MPEValue::from7BitInt(100));
        for (auto* voice : handler().voices)
            if (voice->isActive() && voice->getCurrentlyPlayingNote().initialNote == note)
                return voice;
        return nullptr;
    }
    // Runs the synth node alone, so the advances counted come from its voices and not from the
    // modulators' own blocks. The buffer is allocated here, so keep this call out of an allocation
    // count.
    void render(int samples)
    {
        juce::AudioBuffer<float> buffer(synth().getTotalNumOutputChannels(), samples);
        juce::MidiBuffer midi;
        synth().processBlock(buffer, midi);
    }
    // A modulation input channel of the synth node.
    int synthModInput()
    {
        for (auto* parameter : synth().parameterHandler->parameters)
            if (parameter != nullptr && parameter->isModulatable())
                return parameter->getModInputChannel();
        return -1;
    }

    TessalyAudioProcessor processor;
    // Indexed by module number; entries 0 to 2 stay zero.
    std::array<int, 50> advances{};
};
} // namespace

TEST(ModulatorFrame, PerVoiceListsBeforeAnyNote)
{
    Rig rig;
    for (int module = 3; module <= 49; ++module)
    {
        const auto& mods = *rig.node(module)->voicedModsHandler;
        ASSERT_EQ(mods.voiceValues.size(), 41u) << module;
        for (size_t v = 0; v < 41; ++v)
        {
            EXPECT_EQ(mods.voiceValues[v], -10000.0f) << module << " " << v;
            EXPECT_EQ(mods.voiceStartValues[v], -10000.0f) << module << " " << v;
            EXPECT_EQ(mods.lastVoiceValues[v], 0.0f) << module << " " << v;
        }
    }
}

TEST(ModulatorFrame, ControlPeriodFollowsRateAndSetting)
{
    // The periods fit 8 * 2^setting samples at 44.1 kHz, scaled by the rate and cut to a whole
    // number: setting 3 at 48 kHz is 64 * 48000 / 44100 = 69.66, so 69; setting 5 at 96 kHz is
    // 557.3, so 557. Setting 0 at 22.05 kHz would come to 4 but is held at 8. Settings 9 and -1
    // both give 256, the value of setting 5 at that rate.
    const struct
    {
        int setting;
        double rate;
        int period;
    } cases[] = {{3, 48000.0, 69}, {0, 22050.0, 8}, {5, 96000.0, 557}, {9, 44100.0, 256}, {-1, 44100.0, 256}};
    for (const auto& c : cases)
        EXPECT_EQ(QXVTessalySynthVoice::controlIntervalFor(c.setting, c.rate), c.period)
            << c.setting << " at " << c.rate;
}

TEST(ModulatorFrame, MacrosLfosAndCurvesAdvanceOnlyWhileTheyFeedTheSynth)
{
    Rig rig;
    auto* voice = rig.noteOn(60);
    ASSERT_NE(voice, nullptr);
    const auto v = static_cast<size_t>(voice->voiceIndex);
    rig.render(2048);
    for (int module = 3; module <= 49; ++module)
    {
        auto* source = rig.node(module);
        const int type = source->nodeType;
        const bool linkOnly = type == 13 || type == 16 || type == 17;
        if (module == 7)
            continue; // the amp envelope runs per sample
        SCOPED_TRACE(testing::Message() << "module " << module << " type " << type);
        if (linkOnly)
        {
            EXPECT_EQ(rig.advances[static_cast<size_t>(module)], 0);
            EXPECT_EQ(source->voicedModsHandler->lastVoiceValues[v], 0.0f);
            // The note start has replaced the -10000 of an untouched voice with 0, although no
            // advance followed.
            EXPECT_EQ(source->voicedModsHandler->voiceValues[v], 0.0f);
        }
        else
            EXPECT_GT(rig.advances[static_cast<size_t>(module)], 0);
    }

    // A macro wired into the synth node is advanced from then on, and no longer once unwired.
    auto* graph = rig.processor.getGraph();
    const int input = rig.synthModInput();
    ASSERT_GE(input, 0);
    graph->addConnection(3, 0, 52, input, false);
    ASSERT_TRUE(rig.node(3)->modOutFeedsSynth.load());
    // The first note is still held, so the new connection has to reach a voice that is already
    // playing.
    rig.render(512);
    EXPECT_GT(rig.advances[3], 0);
    graph->removeConnection(3, 0, 52, input, false);
    EXPECT_FALSE(rig.node(3)->modOutFeedsSynth.load());
    const int before = rig.advances[3];
    rig.render(512);
    EXPECT_EQ(rig.advances[3], before);
}

TEST(ModulatorFrame, UnpreparedModulatorHearsFromNoVoice)
{
    Rig rig;
    auto* slotEnvelope = rig.node(8);
    slotEnvelope->releaseResources();
    int started = 0;
    auto& mods = *slotEnvelope->voicedModsHandler;
    auto original = mods.onNoteStarted;
    mods.onNoteStarted = [&](int a, const juce::MPENote& n, const QXVVoiceNoteOnState& s)
    {
        ++started;
        original(a, n, s);
    };
    rig.noteOn(60);
    rig.render(1024);
    rig.handler().instrument->noteOff(2, 60, juce::MPEValue::from7BitInt(64));
    rig.render(1024);
    EXPECT_EQ(started, 0);
    EXPECT_EQ(rig.advances[8], 0);
    // Module 12 is still prepared, so its count shows that the voices did run and that the zeros
    // above come from the release.
    EXPECT_GT(rig.advances[12], 0);
}

TEST(ModulatorFrame, NoteRestartedOnItsVoiceKeepsOneEntryAtTheEnd)
{
    Rig rig;
    rig.synth().nodeState.setProperty("LimitToOneVoicePerNote", true, nullptr);
    rig.render(64);
    auto* first = rig.noteOn(60);
    // The second note puts another voice behind the first in the order. Without it the restarted
    // voice would be last already, and the check on the end of the list would pass even if nothing
    // moved.
    auto* second = rig.noteOn(64);
    ASSERT_TRUE(first != nullptr && second != nullptr);
    rig.render(256);
    // The same note again takes the same voice (one voice per note), in the order already.
    std::size_t allocations = 0;
    {
        const ScopedAllocationCount count;
        rig.handler().instrument->noteOn(2, 60, juce::MPEValue::from7BitInt(90));
        allocations = count.count();
    }
    EXPECT_EQ(allocations, 0u);
    for (int module : {7, 8, 44})
    {
        const auto& order = rig.node(module)->voicedModsHandler->voiceOrder;
        int restarted = -1;
        for (auto* voice : rig.handler().voices)
            if (voice->isActive() && voice->getCurrentlyPlayingNote().initialNote == 60)
                restarted = voice->voiceIndex;
        ASSERT_GE(restarted, 0);
        int entries = 0;
        for (int v : order)
            entries += v == restarted ? 1 : 0;
        EXPECT_EQ(entries, 1) << module;
        EXPECT_EQ(order.back(), restarted) << module;
    }
}

TEST(PerVoiceSmoother, RampsJumpsAndHeldTargets)
{
    QXVPerVoiceSmoother smoother;
    // Valid voices are 0 to 40, so 41 and -1 below lie just outside.
    smoother.setNumVoices(41);
    // Ramp length 0: straight to the target.
    EXPECT_EQ(smoother.setTargetAndAdvance(0, 0.75f, 1), 0.75f);
    EXPECT_EQ(smoother.rampOf(0).stepsLeft, 0);

    // A ramp of 10 samples from 0 to 1 moves a tenth per sample.
    smoother.setRampLength(1, 10);
    EXPECT_NEAR(smoother.setTargetAndAdvance(1, 1.0f, 3), 0.3f, 1e-6f);
    EXPECT_EQ(smoother.rampOf(1).stepsLeft, 7);
    // The same target only advances: no new ramp.
    EXPECT_NEAR(smoother.setTargetAndAdvance(1, 1.0f, 2), 0.5f, 1e-6f);
    // A ramp begun anew at 0.3 would move 0.07 per sample, reaching 0.44 with 8 steps left;
    // carrying on with the old one gives 0.3 + 2 * 0.1 = 0.5 and 5 left.
    EXPECT_EQ(smoother.rampOf(1).stepsLeft, 5);
    // Five steps were left, so 50 samples run past the end and must land on the target itself,
    // without overshoot or rounding residue.
    EXPECT_EQ(smoother.setTargetAndAdvance(1, 1.0f, 50), 1.0f);
    // 3 + 2 + 50: samples after the end of the ramp count too.
    EXPECT_EQ(smoother.elapsedSamples(1), 55);

    // Out of range: values held to 0..1; voices outside ignored.
    EXPECT_EQ(smoother.setTargetAndAdvance(2, 3.0f, 1), 1.0f);
    EXPECT_EQ(smoother.setTargetAndAdvance(2, -3.0f, 1), 0.0f);
    // A voice outside the range gets 0 back, not the target it asked for.
    EXPECT_EQ(smoother.setTargetAndAdvance(41, 0.5f, 1), 0.0f);
    EXPECT_EQ(smoother.setTargetAndAdvance(-1, 0.5f, 1), 0.0f);
}
