#pragma once

// Fixtures of the graph tests and benchmarks: a processing node that counts
// its operations, and a graph shaped like the engine (175 nodes with the
// engine's channel counts, its fixed wiring and any number of modulation
// links). Header-only, so that the benchmarks can use them as well.

#include "graph/QXVAudioGraphManager.h"
#include "graph/QXVGraphRenderSequence.h"
#include "graph/QXVNodeHandler_Parameters.h"
#include "graph/QXVProcessorNodeBase.h"
#include "nodes/QXVNodeKinds.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace tessaly::test
{
// A processing node on the node base. It counts each of its operations and
// keeps the order of the first ones it ran; each block it writes outputLevel
// on its outputs (a level of 0 counts as a silent block) and passes its MIDI on. With computeParameterValues
// set, its refresh operations compute every row through the parameter handler, and each block also runs the
// control-rate refresh and the refresh of `voicesPerBlock` voices. Processing allocates nothing.
class TestNode : public QXVProcessorNodeBase
{
public:
    enum class Op
    {
        writeStateToTree,
        applyStateTree,
        resyncToHost,
        onTransportStopped,
        onReset,
        refreshParameterValues,
        refreshParameterValuesForBlock,
        refreshParameterValuesForVoiceStart,
        refreshParameterValuesForVoice,
        bindCachedState,
        updateDerivedState,
        processed, // a block got past _preProcessBlock
        numOps
    };

    struct Shape
    {
        int inputs = 2;
        int outputs = 2;
        bool acceptsMidi = true;
        bool producesMidi = true;
    };

    TestNode(int module, int type, Shape nodeShape, QXVProcessorInterface* processor = nullptr)
        : QXVProcessorNodeBase(module, type, layoutFor(nodeShape), processor), shape(nodeShape)
    {
        for (auto& c : counts)
            c = 0;
    }

    int count(Op op) const noexcept { return counts[static_cast<size_t>(op)].load(); }
    // The operations in the order they ran, up to the first 64.
    std::vector<Op> order() const
    {
        const int n = std::min(orderSize.load(), static_cast<int>(orderLog.size()));
        return {orderLog.begin(), orderLog.begin() + n};
    }
    void clearCounts() noexcept
    {
        for (auto& c : counts)
            c = 0;
        orderSize = 0;
    }

    std::vector<std::thread::id> prepareThreads() const
    {
        const std::lock_guard<std::mutex> guard(recordLock);
        return prepares;
    }
    std::vector<std::thread::id> releaseThreads() const
    {
        const std::lock_guard<std::mutex> guard(recordLock);
        return releases;
    }
    int numPrepares() const { return static_cast<int>(prepareThreads().size()); }
    int numReleases() const { return static_cast<int>(releaseThreads().size()); }

    std::atomic<float> outputLevel{0.5f};
    // Says that silent input gives silent output (the graph then rests it).
    std::atomic<bool> silentForSilentInput{false};
    std::atomic<bool> lastResetJumped{false};
    std::atomic<bool> computeParameterValues{false};
    std::atomic<int> voicesPerBlock{0};
    // The last value of each row (audio thread).
    std::array<float, 128> parameterValues{};
    // Called at the start of every prepare (on the preparing thread).
    std::function<void()> onPrepare;

    using QXVProcessorNodeBase::_preProcessBlock;
    using QXVProcessorNodeBase::_resetVoicedModulation;

    bool isSilentForSilentInput() const noexcept override { return silentForSilentInput.load(); }

    // juce::AudioProcessor
    bool acceptsMidi() const override { return shape.acceptsMidi; }
    bool producesMidi() const override { return shape.producesMidi; }

    void prepareToPlay(double sampleRate, int blockSize) override
    {
        if (onPrepare)
            onPrepare();
        QXVProcessorNodeBase::prepareToPlay(sampleRate, blockSize);
        {
            const std::lock_guard<std::mutex> guard(recordLock);
            prepares.push_back(std::this_thread::get_id());
        }
        _resetVoicedModulation();
    }

    void releaseResources() override
    {
        QXVProcessorNodeBase::releaseResources();
        const std::lock_guard<std::mutex> guard(recordLock);
        releases.push_back(std::this_thread::get_id());
    }

    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
    {
        const juce::ScopedTryLock lock(getCallbackLock());
        if (!lock.isLocked())
        {
            _clearOutputs(buffer);
            return;
        }
        if (!_preProcessBlock(buffer))
            return;
        note(Op::processed);
        if (computeParameterValues.load())
        {
            refreshParameterValues();
            for (int voice = 0; voice < voicesPerBlock.load(); ++voice)
                refreshParameterValuesForVoice(voice);
        }
        const float level = outputLevel.load();
        const int n = buffer.getNumSamples();
        auto* const* table = getChannelTable();
        for (int ch = 0; ch < shape.outputs; ++ch)
        {
            float* data = table != nullptr ? table[ch] : buffer.getWritePointer(ch);
            juce::FloatVectorOperations::fill(data, level, n);
        }
        if (!shape.producesMidi)
            midi.clear();
        if (level == 0.0f)
            markBlockSilent();
    }

    // The node base's operations.
    void writeStateToTree() override { note(Op::writeStateToTree); }
    void applyStateTree(bool) override { note(Op::applyStateTree); }
    // The latest output values are the level it writes (within the reserved room).
    void resyncToHost() override
    {
        note(Op::resyncToHost);
        outputValues.assign(static_cast<size_t>(juce::jmax(0, shape.outputs)), outputLevel.load());
    }
    void onTransportStopped() override { note(Op::onTransportStopped); }
    void onReset(bool positionJumped) override
    {
        lastResetJumped = positionJumped;
        note(Op::onReset);
    }
    void refreshParameterValues() override
    {
        note(Op::refreshParameterValues);
        if (computeParameterValues.load())
            for (int row = 0; row < rows(); ++row)
                parameterValues[static_cast<size_t>(row)] = parameterHandler->getParameterValue(row);
    }
    void refreshParameterValuesForBlock(const juce::AudioBuffer<float>& buffer) override
    {
        note(Op::refreshParameterValuesForBlock);
        if (computeParameterValues.load())
            for (int row = 0; row < rows(); ++row)
                parameterValues[static_cast<size_t>(row)] =
                    parameterHandler->getParameterValueForBlock(row, buffer);
    }
    void refreshParameterValuesForVoiceStart(int voice) override
    {
        note(Op::refreshParameterValuesForVoiceStart);
        if (computeParameterValues.load())
            for (int row = 0; row < rows(); ++row)
                parameterValues[static_cast<size_t>(row)] =
                    parameterHandler->getParameterValueForVoiceStart(row, voice);
    }
    void refreshParameterValuesForVoice(int voice) override
    {
        note(Op::refreshParameterValuesForVoice);
        if (computeParameterValues.load())
            for (int row = 0; row < rows(); ++row)
                parameterValues[static_cast<size_t>(row)] =
                    parameterHandler->getParameterValueForVoice(row, voice);
    }
    void bindCachedState() override { note(Op::bindCachedState); }
    void updateDerivedState() override { note(Op::updateDerivedState); }

    const Shape shape;

private:
    static BusesProperties layoutFor(const Shape& s)
    {
        BusesProperties layout;
        if (s.inputs > 0)
            layout = layout.withInput("Inputs", juce::AudioChannelSet::discreteChannels(s.inputs), true);
        if (s.outputs > 0)
            layout = layout.withOutput("Outputs", juce::AudioChannelSet::discreteChannels(s.outputs), true);
        return layout;
    }

    int rows() const noexcept { return std::min(parameterHandler->getNumRows(), 128); }

    void note(Op op) noexcept
    {
        ++counts[static_cast<size_t>(op)];
        const int index = orderSize++;
        if (index < static_cast<int>(orderLog.size()))
            orderLog[static_cast<size_t>(index)] = op;
    }

    std::array<std::atomic<int>, static_cast<size_t>(Op::numOps)> counts;
    std::array<Op, 64> orderLog{};
    std::atomic<int> orderSize{0};
    mutable std::mutex recordLock;
    std::vector<std::thread::id> prepares, releases;
};

//==============================================================================
// The engine's modules as the node channel layout counts them:
// type number, audio inputs in front of the modulation inputs, input and
// output channel counts, MIDI sides (the product's plan).
struct EngineModuleShape
{
    int nodeType = -1; // -1: one of the graph's ends
    int audioInputs = 0;
    TestNode::Shape shape;

    int numModulatableParameters() const { return (shape.inputs - audioInputs) / 94; }
};

inline EngineModuleShape engineModuleShape(int module)
{
    // The product's module plan and its node kinds.
    const int type = QXVNodeKinds::engineNodeType(module);
    if (type < 0)
        return {};
    const auto& kind = QXVNodeKinds::get(type);
    return {type, kind.audioInputs, {kind.inputs(), kind.outputs, kind.acceptsMidi, kind.producesMidi}};
}

// Fills an empty graph manager with the engine's 175 modules, its fixed wiring
// (MIDI path, synth into the effect rack, rack chain, output stage, preview,
// followers and shifters fed by the audio input), one active effect per slot
// and one active modulator per modulation slot (the others bypassed), and
// `modulationLinks` modulation connections chosen by a fixed seed.
// `beforeModulationLinks` runs once the fixed wiring stands.
inline void buildEngineShapedGraph(QXVAudioGraphManager& graph, int modulationLinks = 200,
                                   QXVProcessorInterface* processor = nullptr,
                                   const std::function<void()>& beforeModulationLinks = {})
{
    using IO = QXVAudioGraphManager::AudioGraphIOProcessor;
    constexpr int midi = BrenvikAudio::midiChannelIndex;

    graph.setRebuildEnabled(false);
    graph.clear();
    for (int module = 1; module <= 175; ++module)
    {
        const auto s = engineModuleShape(module);
        if (module == 1)
            graph.addNode(std::make_unique<IO>(IO::audioInput), 1);
        else if (module == 2)
            graph.addNode(std::make_unique<IO>(IO::midiInput), 2);
        else if (module == 174)
            graph.addNode(std::make_unique<IO>(IO::audioOutput), 174);
        else if (module == 175)
            graph.addNode(std::make_unique<IO>(IO::midiOutput), 175);
        else
            graph.addNode(std::make_unique<TestNode>(module, s.nodeType, s.shape, processor),
                          static_cast<juce::uint32>(module));
    }

    // MIDI: host into the keyboard state, on to the six MIDI modulators, lift
    // into the manipulator, the manipulator into the synth and to the host.
    graph.addConnection(2, midi, 50, midi, false);
    for (int module : {44, 45, 47, 46, 48, 49})
        graph.addConnection(50, midi, module, midi, false);
    graph.addConnection(49, midi, 51, midi, false);
    graph.addConnection(51, midi, 52, midi, false);
    graph.addConnection(51, midi, 175, midi, false);

    // Audio: synth into the rack, direct out past it, rack into the output stage.
    graph.addConnection(52, 0, 53, 0, true);
    graph.addConnection(52, 2, 172, 2, true);
    graph.addConnection(171, 0, 172, 0, true);
    graph.addConnection(172, 0, 174, 0, true);
    graph.addConnection(173, 0, 174, 0, true);

    // The rack: 53 into slot A, each slot into the next, slot I into 171; in
    // each slot one effect plays and the others are bypassed.
    int previous = 53;
    for (int slot = 0; slot < 9; ++slot)
    {
        const int input = 54 + 13 * slot;
        const int output = 66 + 13 * slot;
        const int active = input + 2 + slot % 10;
        graph.addConnection(previous, 0, input, 0, true);
        for (int member = input + 1; member < output; ++member)
            if (member != active)
                graph.setNodeBypassed(member, true);
        graph.addConnection(input, 0, active, 0, true);
        graph.addConnection(active, 0, output, 0, true);
        previous = output;
    }
    graph.addConnection(previous, 0, 171, 0, true);

    // Followers listen to the audio input, shifters take it as their sidechain.
    for (int slot = 1; slot <= 9; ++slot)
        graph.addConnection(1, 0, 4 * slot + 7, 0, true);
    for (int slot = 0; slot < 9; ++slot)
        graph.addConnection(1, 0, 64 + 13 * slot, 2, true);

    // One modulator per modulation slot plays: envelope, LFO, curve or follower.
    static const int activeModulator[] = {0, 0, 1, 1, 1, 2, 2, 2, 3};
    for (int slot = 1; slot <= 9; ++slot)
        for (int position = 0; position < 4; ++position)
            if (position != activeModulator[slot - 1])
                graph.setNodeBypassed(4 * slot + 4 + position, true);

    if (beforeModulationLinks)
        beforeModulationLinks();

    // Modulation: output 0 of source module k + 3 into ModIn k of a parameter.
    std::vector<int> targets;
    for (int module = 3; module <= 173; ++module)
        if (engineModuleShape(module).numModulatableParameters() > 0)
            targets.push_back(module);
    juce::Random random(20240607);
    for (int made = 0; made < modulationLinks;)
    {
        const int k = random.nextInt(47);
        const int target = targets[static_cast<size_t>(random.nextInt(static_cast<int>(targets.size())))];
        const auto s = engineModuleShape(target);
        const int channel = s.audioInputs + 94 * random.nextInt(s.numModulatableParameters()) + k;
        if (target == k + 3 || graph.isConnected(k + 3, 0, target, channel))
            continue;
        graph.addConnection(k + 3, 0, target, channel, false);
        ++made;
    }
    graph.setRebuildEnabled(true);
}

inline TestNode* testNode(QXVAudioGraphManager& graph, int module)
{
    return dynamic_cast<TestNode*>(graph.getNode(module));
}
} // namespace tessaly::test
