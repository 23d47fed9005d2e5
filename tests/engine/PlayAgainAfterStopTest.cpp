// Playing again after the host's transport stopped: the stop fades each node
// out, resets it and fades it back in, and the next play's first note must
// sound as it did the first time. A host exporting a project twice does
// exactly this (play, stop with everything silent, play again from the start):
// the synth and the effects lie skipped on silence when the stop comes.

#include "TessalyAudioProcessor.h"
#include "graph/QXVAudioGraphManager.h"
#include "graph/QXVProcessorGroup.h"
#include "managers/modulation/QXVParameter.h"
#include "managers/modulation/QXVParameterManager.h"
#include "parameters/QXVParameterTable.h"
#include "support/AudioMeasure.h"
#include "support/HostSimulator.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <vector>

using namespace tessaly::test;
using tessaly::test::measure::rms;
using tessaly::test::measure::toDecibels;

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;
constexpr int noteBlocks = 38; // about 0.4 s

struct Rig
{
    // `position`: the effect in slot A, 0 for none.
    explicit Rig(int position) : host(processor, rate, blockSize)
    {
        playHead.setBpm(120.0);
        host.setPlayHead(&playHead);
        runMessageLoopFor(20);
        host.prepare();
        if (position > 0)
        {
            auto* slot = processor.getGraph()->getProcessorGroup(QXVProcessorGroupIds::firstEffectSlot);
            slot->setActiveSlot(position);
            slot->setBypassed(false);
        }
        // Each note draws a random start phase: none here, so two takes compare.
        for (int g = 0; g < 1533; ++g)
        {
            const auto definition = getParameterDefinition(g);
            if (definition.moduleNumber == 52 && definition.localName == "Wavetable1PhaseRandom")
                processor.getParameterManager()->getParameter(g)->setValue(0.0f);
        }
        runMessageLoopFor(50);
    }

    void block(bool noteOn = false, bool noteOff = false)
    {
        auto& midi = host.midi();
        midi.clear();
        if (noteOn)
            midi.addEvent(juce::MidiMessage::noteOn(1, 60, 0.8f), 0);
        if (noteOff)
            midi.addEvent(juce::MidiMessage::noteOff(1, 60), 0);
        host.runBlock(blockSize);
        const auto& out = host.lastBlock();
        const float* left = out.getReadPointer(out.getNumChannels() - 2);
        output.insert(output.end(), left, left + out.getNumSamples());
    }

    // Plays from the start: a note, then `silence` blocks. Returns where the note began in `output`.
    size_t play(int silence)
    {
        playHead.setTimeInSamples(0);
        playHead.setPlaying(true);
        const size_t start = output.size();
        block(true);
        for (int b = 1; b < noteBlocks; ++b)
            block();
        block(false, true);
        for (int b = 0; b < silence; ++b)
            block();
        return start;
    }

    void stop(int blocks)
    {
        playHead.setPlaying(false);
        for (int b = 0; b < blocks; ++b)
            block();
    }

    TessalyAudioProcessor processor;
    FakePlayHead playHead;
    HostSimulator host;
    std::vector<float> output;
};

struct Case
{
    const char* name;
    int position;
};
// The default sound alone and with each effect that fades on a stop.
const Case cases[] = {{"no effect", 0},  {"chorus", 1}, {"delay", 2},  {"EQ", 4},
                      {"distortion", 5}, {"reverb", 7}, {"shifter", 9}};

// The note's level from `skip` samples after its start to its end, in dB.
double noteLevel(const std::vector<float>& output, size_t start, size_t skip)
{
    return toDecibels(rms(output, start + skip, start + static_cast<size_t>(noteBlocks * blockSize)));
}
} // namespace

TEST(PlayAgainAfterStop, TheFirstNoteOfThePlayAfterAStopOnSilenceSoundsAsBefore)
{
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Rig rig(c.position);
        // 3 s after the note: the synth and the effect are silent when the transport stops.
        const int silence = static_cast<int>(3.0 * rate / blockSize);
        const auto first = rig.play(silence);
        rig.stop(20);
        const auto second = rig.play(silence);
        const double before = noteLevel(rig.output, first, 0), after = noteLevel(rig.output, second, 0);
        EXPECT_GT(before, -40.0);
        EXPECT_NEAR(after, before, 0.5) << "the second play's note, against the first's";
    }
}

TEST(PlayAgainAfterStop, APlayThatStartsWhileTheStopsFadeRunsKeepsItsFirstNote)
{
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Rig rig(c.position);
        // The note still sounds when the transport stops, and plays again a block later.
        const auto first = rig.play(4);
        rig.stop(1);
        const auto second = rig.play(0);
        // Past the fade-in of 40 ms the note is as loud as the first time.
        const auto skip = static_cast<size_t>(0.05 * rate);
        const double before = noteLevel(rig.output, first, skip), after = noteLevel(rig.output, second, skip);
        EXPECT_GT(before, -40.0);
        EXPECT_NEAR(after, before, 1.0) << "the note begun during the stop's fade, against the first";
    }
}
