#pragma once

#include "graph/QXVAudioGraphManagerInterface.h"
#include "processor/QXVProcessorAccess.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
#include <memory>

// The processor's graph. Nodes are keyed by node ID and, until the full graph
// exists, rendered one after another in node-ID order over the buffer.
class QXVAudioGraphManager : public juce::AudioProcessor,
                             public QXVAudioGraphManagerInterface,
                             public QXVProcessorAccess,
                             private juce::AsyncUpdater
{
public:
    explicit QXVAudioGraphManager(QXVProcessorInterface* processorInterface);
    ~QXVAudioGraphManager() override;

    // Adds a node; false when the ID is taken or invalid (the processor is then destroyed).
    bool addNode(std::unique_ptr<juce::AudioProcessor> processor, int nodeId);
    juce::AudioProcessor* getNodeProcessor(int nodeId) const;
    int getNumNodes() const;

    // Builds the fixed engine graph of the product.
    void _buildEngineGraph();

    // Audio-thread helpers over the processing nodes; they allocate nothing.
    void markAllActiveNodesRefreshPending() noexcept;
    void markDirtyAllActiveNodes(int kind) noexcept;

    bool isPrepared() const noexcept { return prepared; }

    // Latency of the render sequence in samples of the graph's rate (any thread).
    int getRenderLatency() const noexcept { return renderLatency.load(std::memory_order_acquire); }

    // QXVAudioGraphManagerInterface
    void rebuildIfNeeded() override;
    void requestRebuild() override;
    void setGraphUpdatesEnabled(bool enabled) override;
    void resetAllNodes() override;

    // juce::AudioProcessor
    const juce::String getName() const override { return "QXVAudioGraph"; }
    void prepareToPlay(double sampleRate, int blockSize) override;
    void releaseResources() override;
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void reset() override;
    void setNonRealtime(bool isNonRealtime) noexcept override;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return true; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    const juce::String getProgramName(int) override { return {}; }
    void changeProgramName(int, const juce::String&) override {}
    void getStateInformation(juce::MemoryBlock&) override {}
    void setStateInformation(const void*, int) override {}

private:
    void handleAsyncUpdate() override;
    void rebuildNow();

    std::map<int, std::unique_ptr<juce::AudioProcessor>> nodes;
    juce::SpinLock renderLock;
    std::atomic<int> renderLatency{0};
    juce::MidiBuffer subBlockMidiIn, subBlockMidiOut;
    bool prepared = false;
    int updatesSuspended = 0;
    bool rebuildPendingWhileSuspended = false;
};
