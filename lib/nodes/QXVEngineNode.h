#pragma once

#include "graph/QXVProcessorNodeBase.h"
#include "nodes/QXVCachedStateSet.h"
#include "nodes/QXVNodeKinds.h"

#include <atomic>
#include <cstdint>
#include <vector>

// The common frame of the engine's nodes: the bus layout, MIDI sides and state
// keys of the node's kind, the parameter value array with the four refresh
// operations, the cached state values with bindCachedState, and the block
// contract of the node base (the node lock, then _preProcessBlock, then the
// node's own renderBlock). Concrete classes call bindCachedState at the end of
// their constructors.
class QXVEngineNode : public QXVProcessorNodeBase
{
public:
    QXVEngineNode(int moduleNumber, int nodeType, QXVProcessorInterface* processorInterface);
    ~QXVEngineNode() override;

    const QXVNodeKind& getKind() const noexcept { return kind; }

    //==============================================================================
    // juce::AudioProcessor
    bool acceptsMidi() const override { return kind.acceptsMidi; }
    bool producesMidi() const override { return kind.producesMidi; }
    // The node base's steps, the node's own prepareNode, then the voiced-modulation reset.
    void prepareToPlay(double sampleRate, int maximumBlockSize) override;
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using QXVProcessorNodeBase::processBlock;
    // Blocks skipped (outputs cleared) because another thread held the node's
    // lock: editor actions must never cause one. Any thread.
    std::uint64_t getFailedLockTries() const noexcept
    {
        return failedLockTries.load(std::memory_order_relaxed);
    }

    //==============================================================================
    // Node state binding: element i of the value array is row i's value as
    // the parameter handler computes it.
    void refreshParameterValues() override;
    void refreshParameterValuesForBlock(const juce::AudioBuffer<float>& buffer) override;
    void refreshParameterValuesForVoiceStart(int voice) override;
    void refreshParameterValuesForVoice(int voice) override;
    // Writes every state key's default into the node state and binds its
    // cached value, then runs the block-start hook; a kind without keys does nothing.
    void bindCachedState() override;

    float getParameterValueArrayEntry(int row) const noexcept;
    const QXVCachedStateSet& getCachedState() const noexcept { return cachedState; }

    //==============================================================================
    // The node base's remaining operations, empty unless a node needs them.
    void writeStateToTree() override {}
    void applyStateTree(bool) override {}
    void resyncToHost() override {}
    void onTransportStopped() override {}
    void onReset(bool) override {}
    void updateDerivedState() override {}

protected:
    // An "Inputs" bus when the kind has inputs and an "Outputs" bus when it has
    // outputs, each of discrete channels and enabled.
    static BusesProperties busLayoutOf(const QXVNodeKind& kind);

    // The node's own preparation (allocation allowed; not on the audio thread).
    virtual void prepareNode(double sampleRate, int maximumBlockSize);
    // The node's block after _preProcessBlock, under the node lock; allocates nothing.
    virtual void renderBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) noexcept = 0;

    // Output channel `channel` of the block in hand (the channel table covers
    // every channel, the buffer only the first 31).
    float* outputChannel(juce::AudioBuffer<float>& buffer, int channel) noexcept;
    // Zeros output channels [first, outputs); from 0, the block wrote silence.
    void clearOutputs(juce::AudioBuffer<float>& buffer, int first = 0) noexcept;

    // Called by a node's block before its voices refresh: the first voice
    // refresh of the block then computes every row, the following ones only
    // the rows that modulation reaches (the others give every voice the same
    // value within a block). Nodes that never call it refresh every row each time.
    void startVoiceRefreshBlock() noexcept
    {
        voiceRefreshCached = true;
        voiceRowsStale = true;
    }
    // A node that rewrites entries of parameterValues in place calls this, so
    // that the next block reads every row again.
    void markParameterValuesRewritten() noexcept { blockValuesCurrent = false; }
    // The last block found every row at rest (none modulated or gliding): with
    // no parameter change, the next block keeps the values as they are.
    bool rowsAtRest() const noexcept { return blockValuesCurrent; }

    const QXVNodeKind& kind;
    std::vector<float> parameterValues;
    QXVCachedStateSet cachedState;

private:
    std::atomic<std::uint64_t> failedLockTries{0};
    // parameterValues hold the block values of a pass that found every row at
    // rest, taken at this parameter change count.
    bool blockValuesCurrent = false;
    std::uint32_t blockValuesChangeCount = 0;
    bool voiceRefreshCached = false;
    bool voiceRowsStale = true;
    // The rows a voice refresh computes after the block's first (reserved for every row).
    std::vector<int> voiceModulatedRows;
};
