// The big patch's saved state (benchmarks/states/big-patch.xml, which the
// benchmarks and the console host's cost report load) holds what its name
// promises once a host sets it: oscillators A and B at seven unison voices,
// both through filter 1 (a 12 dB low-pass at 2.5 kHz with resonance), the
// chorus in effect slot A and the reverb in slot B, each switched on. The
// audio shows it: a held note's spectrum falls steeply above the cutoff, and
// a reverb tail still sounds half a second after the release has ended.

#include "TessalyAudioProcessor.h"
#include "graph/QXVAudioGraphManager.h"
#include "graph/QXVProcessorGroup.h"
#include "graph/QXVProcessorNodeBase.h"
#include "managers/QXVParameter.h"
#include "managers/QXVParameterManager.h"
#include "parameters/QXVParameterTable.h"
#include "support/AudioMeasure.h"
#include "support/BigPatchState.h"
#include "support/HostSimulator.h"
#include "support/MessageLoop.h"
#include "support/ScopedTestFolders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

using namespace tessaly::test;

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;

float plainValue(TessalyAudioProcessor& processor, int module, const juce::String& name)
{
    for (int g = 0; g < 1533; ++g)
    {
        const auto definition = getParameterDefinition(g);
        if (definition.moduleNumber == module && definition.localName == name)
            return processor.getParameterManager()->getParameter(g)->getPlainValue();
    }
    ADD_FAILURE() << "no row " << name;
    return 0.0f;
}

// The level in dB of a plain DFT bin of a Hann-windowed stretch, at `hz`.
double levelAt(const std::vector<float>& x, size_t begin, size_t length, double hz)
{
    std::complex<double> sum;
    for (size_t i = 0; i < length; ++i)
    {
        const double w = 0.5 - 0.5 * std::cos(2.0 * juce::MathConstants<double>::pi * double(i) / double(length));
        const double phase = -2.0 * juce::MathConstants<double>::pi * hz * double(i) / rate;
        sum += w * double(x[begin + i]) * std::complex<double>(std::cos(phase), std::sin(phase));
    }
    return 20.0 * std::log10(std::abs(sum) / double(length) + 1.0e-30);
}
} // namespace

TEST(BigPatchState, TheSavedStateHoldsTheRichPatchItIsNamedFor)
{
    const auto blob = bigPatchStateBlob();
    ASSERT_GT(blob.getSize(), 0u) << bigPatchStateFile().getFullPathName();
    ScopedTestFolders folders;
    TessalyAudioProcessor processor;
    HostSimulator host(processor, rate, blockSize);
    runMessageLoopFor(20);
    processor.setStateInformation(blob.getData(), static_cast<int>(blob.getSize()));
    host.prepare();
    runMessageLoopFor(100);

    EXPECT_EQ(plainValue(processor, 52, "Wavetable1UnisonCount"), 7.0f);
    EXPECT_EQ(plainValue(processor, 52, "Wavetable2UnisonCount"), 7.0f);
    EXPECT_NEAR(plainValue(processor, 52, "Filter1Cutoff"), 2500.0f, 1.0f);
    EXPECT_GT(plainValue(processor, 52, "Filter1NormResonance"), 0.0f);
    auto& graph = *processor.getGraph();
    auto& synth = *graph.getNode(52);
    for (const char* key : {"Wavetable1Active", "Wavetable2Active", "Filter1Active", "Filter1_ProcessTable1",
                            "Filter1_ProcessTable2"})
        EXPECT_TRUE(static_cast<bool>(synth.nodeState[key])) << key;
    EXPECT_EQ(static_cast<int>(synth.nodeState["Filter1Mode"]), 1) << "LP 12";
    const struct
    {
        int group;
        int nodeType;
    } slots[] = {{QXVProcessorGroupIds::firstEffectSlot, 4}, {QXVProcessorGroupIds::firstEffectSlot + 1, 3}};
    for (const auto& slot : slots)
    {
        auto* group = graph.getProcessorGroup(slot.group);
        ASSERT_NE(group, nullptr);
        EXPECT_FALSE(group->isBypassed());
        EXPECT_EQ(group->getSelectedNodeType(), slot.nodeType) << "4 the chorus, 3 the reverb";
    }

    // A held A3 (220 Hz) for a second, released, and two seconds more.
    std::vector<float> left;
    const auto run = [&](int blocks, const std::vector<juce::MidiMessage>& events)
    {
        for (int b = 0; b < blocks; ++b)
        {
            host.midi().clear();
            if (b == 0)
                for (const auto& e : events)
                    host.midi().addEvent(e, 0);
            host.runBlock(blockSize);
            const auto& out = host.lastBlock();
            const float* data = out.getReadPointer(out.getNumChannels() - 2);
            left.insert(left.end(), data, data + out.getNumSamples());
        }
    };
    run(94, {juce::MidiMessage::noteOn(1, 57, 0.8f)});
    const size_t released = left.size();
    run(188, {juce::MidiMessage::noteOff(1, 57)});

    // The low-pass: the 4th harmonic (880 Hz) stands far above the 40th (8.8 kHz).
    const size_t begin = released - 16384;
    const double low = levelAt(left, begin, 16384, 880.0);
    const double high = levelAt(left, begin, 16384, 8800.0);
    EXPECT_GT(low - high, 40.0) << "880 Hz " << low << " dB, 8.8 kHz " << high << " dB";
    // The release is 15 ms: what sounds 0.5 s later is the reverb's tail.
    const size_t tail = released + static_cast<size_t>(0.5 * rate);
    const float held = measure::peak(left, released - 4800, released);
    const float later = measure::peak(left, tail, tail + 4800);
    EXPECT_GT(later, held * 0.001f) << "a tail above -60 dB of the held note";
}
