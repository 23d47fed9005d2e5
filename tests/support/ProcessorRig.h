#pragma once

#include "TessalyAudioProcessor.h"
#include "graph/QXVAudioGraphManager.h"
#include "managers/session/QXVGlobalProperties.h"
#include "support/HostSimulator.h"
#include "support/TestProcessor.h"

namespace tessaly::test
{
// Sets one of the processor's per-project audio settings (as the settings page does).
inline void setAudioSetting(QXVProcessorBase& processor, const char* key, int value)
{
    processor.getGlobalProperties()->tree.setProperty(juce::Identifier(key), value, nullptr);
}

// A processor whose graph is a chain graph with one test node, and a host driving it.
template <typename Processor = TessalyAudioProcessor> struct BasicProcessorRig
{
    struct Setup
    {
        double sampleRate = 48000.0;
        int blockSize = 512;
        int maxBlockSize = 0; // largest block the host may send (defaults to blockSize)
        int oversampling = 0; // "OversamplingFactor"
        int internalBlockSize = 5;
        int nodeLatency = 0;
        TestProcessor::AudioMode mode = TestProcessor::AudioMode::passThrough;
        bool prepare = true;
    };

    explicit BasicProcessorRig(const Setup& s)
        : setup(s), node(TestProcessor::addTo(TestProcessor::makeChainGraph(*processor.getGraph()), 1,
                                              s.nodeLatency, s.mode)),
          host(processor, s.sampleRate, s.blockSize, s.maxBlockSize)
    {
        setAudioSetting(processor, "OversamplingFactor", s.oversampling);
        setAudioSetting(processor, "InternalBlockSize", s.internalBlockSize);
        if (s.prepare)
            host.prepare();
    }

    int factor() const { return 1 << juce::jmax(0, setup.oversampling); }

    Setup setup;
    Processor processor;
    TestProcessor& node;
    HostSimulator host;
};

using ProcessorRig = BasicProcessorRig<>;
} // namespace tessaly::test
