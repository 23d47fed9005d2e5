// The big patch's saved state (benchmarks/states/big-patch.xml, which the
// benchmarks and the console host's cost report load) holds what its name
// promises once a host sets it: oscillators A and B at seven unison voices,
// both through filter 1 (a 12 dB low-pass at 2.5 kHz with resonance), the
// chorus in effect slot A and the reverb in slot B, each switched on. The
// audio shows it: with the filter the band around 9 kHz lies far below where
// it lies with the filter off while the band below the cutoff stays, and a
// reverb tail still sounds half a second after the release has ended.

#include "support/BigPatchState.h"
#include "TessalyAudioProcessor.h"
#include "graph/QXVAudioGraphManager.h"
#include "graph/QXVProcessorGroup.h"
#include "graph/QXVProcessorNodeBase.h"
#include "managers/modulation/QXVParameter.h"
#include "managers/modulation/QXVParameterManager.h"
#include "parameters/QXVParameterTable.h"
#include "support/AudioMeasure.h"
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
double levelAt(const std::vector<float>& x, size_t begin, size_t length, double hz);

// The power in dB of a band, as the sum of 64 such bins spread across it.
double bandLevel(const std::vector<float>& x, size_t begin, size_t length, double low, double high)
{
    double sum = 0.0;
    for (int k = 0; k < 64; ++k)
        sum += std::pow(10.0, levelAt(x, begin, length, low + (high - low) * (k + 0.5) / 64.0) / 10.0);
    return 10.0 * std::log10(sum + 1.0e-30);
}

double levelAt(const std::vector<float>& x, size_t begin, size_t length, double hz)
{
    std::complex<double> sum;
    for (size_t i = 0; i < length; ++i)
    {
        const double w =
            0.5 - 0.5 * std::cos(2.0 * juce::MathConstants<double>::pi * double(i) / double(length));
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
    const auto render = [](HostSimulator& simulator)
    {
        std::vector<float> out;
        const auto run = [&](int blocks, const juce::MidiMessage& event)
        {
            for (int b = 0; b < blocks; ++b)
            {
                simulator.midi().clear();
                if (b == 0)
                    simulator.midi().addEvent(event, 0);
                simulator.runBlock(blockSize);
                const auto& block = simulator.lastBlock();
                const float* data = block.getReadPointer(block.getNumChannels() - 2);
                out.insert(out.end(), data, data + block.getNumSamples());
            }
        };
        run(94, juce::MidiMessage::noteOn(1, 57, 0.8f));
        run(188, juce::MidiMessage::noteOff(1, 57));
        return out;
    };
    const auto left = render(host);
    const size_t released = 94 * blockSize;

    // The low-pass: against the same state with filter 1 off, the band around
    // 9 kHz falls by far more than the band below the cutoff.
    TessalyAudioProcessor unfilteredProcessor;
    HostSimulator unfilteredHost(unfilteredProcessor, rate, blockSize);
    runMessageLoopFor(20);
    unfilteredProcessor.setStateInformation(blob.getData(), static_cast<int>(blob.getSize()));
    unfilteredHost.prepare();
    unfilteredProcessor.getGraph()->getNode(52)->nodeState.setProperty("Filter1Active", false, nullptr);
    runMessageLoopFor(100);
    const auto unfiltered = render(unfilteredHost);
    const size_t begin = released - 16384;
    const double lowDrop =
        bandLevel(unfiltered, begin, 16384, 500.0, 1000.0) - bandLevel(left, begin, 16384, 500.0, 1000.0);
    const double highDrop =
        bandLevel(unfiltered, begin, 16384, 8000.0, 10000.0) - bandLevel(left, begin, 16384, 8000.0, 10000.0);
    // The unison voices' random phases move either band by up to about 6 dB
    // from run to run (30 runs: -6.0 to +6.0 below the cutoff, 20 to 27 dB above).
    EXPECT_LT(std::abs(lowDrop), 9.0) << "500 Hz to 1 kHz";
    EXPECT_GT(highDrop, 15.0) << "8 to 10 kHz";
    EXPECT_GT(highDrop - lowDrop, 12.0) << "the band above the cutoff falls by far more";
    // The release is 15 ms: what sounds 0.5 s later is the reverb's tail.
    const size_t tail = released + static_cast<size_t>(0.5 * rate);
    const float held = measure::peak(left, released - 4800, released);
    const float later = measure::peak(left, tail, tail + 4800);
    EXPECT_GT(later, held * 0.001f) << "a tail above -60 dB of the held note";
}
