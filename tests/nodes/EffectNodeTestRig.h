#pragma once

// Shared steps of the effect node tests: a node of the constructed engine
// prepared on its own, its parameters and settings set directly, and stereo
// signals rendered through its processBlock in blocks.

#include "core/QXVRealtime.h"
#include "graph/QXVNodeHandler_Parameters.h"
#include "managers/modulation/QXVParameter.h"
#include "nodes/EngineNodeRig.h"
#include "nodes/QXVEffectNode.h"
#include "support/AllocationCounter.h"
#include "support/HostSimulator.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <thread>
#include <vector>

namespace tessaly::test
{
struct Stereo
{
    std::vector<float> left, right;
};

template <typename Node> struct EffectEngine : EngineNodeRig
{
    explicit EffectEngine(int firstModule) : first(firstModule) {}

    Node& effect(int slot = 0)
    {
        auto* found = dynamic_cast<Node*>(processor.getGraph()->getNode(first + 13 * slot));
        EXPECT_NE(found, nullptr);
        return *found;
    }
    Node& prepared(int slot = 0, double rate = 48000.0, int block = 512)
    {
        auto& node = effect(slot);
        node.prepareToPlay(rate, block);
        return node;
    }

    const int first;
};

inline void setPlain(QXVEngineNode& node, int row, float value)
{
    auto* parameter = node.parameterHandler->parameters[static_cast<size_t>(row)];
    parameter->setPlainValue(value);
    parameter->jumpSmootherToValue();
}

inline void setState(QXVEngineNode& node, const char* key, const juce::var& value)
{
    node.nodeState.setProperty(juce::Identifier(key), value, nullptr);
}

// The node's output for a stereo input, in blocks of `block` samples.
inline Stereo render(QXVEngineNode& node, const std::vector<float>& left, const std::vector<float>& right,
                     int block = 512)
{
    Stereo out{left, right};
    juce::AudioBuffer<float> buffer(2, block);
    juce::MidiBuffer midi;
    for (size_t start = 0; start < left.size(); start += static_cast<size_t>(block))
    {
        const int n = static_cast<int>(std::min<size_t>(static_cast<size_t>(block), left.size() - start));
        juce::AudioBuffer<float> view(buffer.getArrayOfWritePointers(), 2, n);
        for (int i = 0; i < n; ++i)
        {
            view.setSample(0, i, left[start + static_cast<size_t>(i)]);
            view.setSample(1, i, right[start + static_cast<size_t>(i)]);
        }
        node.processBlock(view, midi);
        for (int i = 0; i < n; ++i)
        {
            out.left[start + static_cast<size_t>(i)] = view.getSample(0, i);
            out.right[start + static_cast<size_t>(i)] = view.getSample(1, i);
        }
    }
    return out;
}

inline Stereo render(QXVEngineNode& node, const std::vector<float>& mono, int block = 512)
{
    return render(node, mono, mono, block);
}

inline std::vector<float> sineWave(double frequency, double rate, int length, double amplitude = 0.5)
{
    std::vector<float> out(static_cast<size_t>(length));
    for (int i = 0; i < length; ++i)
        out[static_cast<size_t>(i)] = static_cast<float>(
            amplitude * std::sin(2.0 * juce::MathConstants<double>::pi * frequency * i / rate));
    return out;
}

// Uniform noise in [-0.5, 0.5) from a seed.
inline std::vector<float> randomNoise(int length, int seed)
{
    juce::Random random(seed);
    std::vector<float> out(static_cast<size_t>(length));
    for (auto& v : out)
        v = random.nextFloat() - 0.5f;
    return out;
}

inline bool allFinite(const Stereo& s)
{
    for (const auto* channel : {&s.left, &s.right})
        for (const float v : *channel)
            if (!std::isfinite(v))
                return false;
    return true;
}

// Block lengths of the realtime tests: nine each of 1, 64, 512 and 4096, then 1,000 random ones.
inline std::vector<int> realtimeBlockLengths(juce::int64 seed)
{
    std::vector<int> lengths;
    for (const int n : {1, 64, 512, 4096})
        for (int k = 0; k < 9; ++k)
            lengths.push_back(n);
    juce::Random random(seed);
    for (int k = 0; k < 1000; ++k)
        lengths.push_back(1 + random.nextInt(4096));
    return lengths;
}

struct RealtimeRun
{
    std::size_t allocations = 0;
    bool finite = true;
    int rounds = 0;
};

// Renders the nodes in turn on an audio thread of its own (a sine in, blocks
// of the given lengths, each node warmed up first), while this thread runs
// change(round) between short sleeps until the audio thread is done.
inline RealtimeRun renderWhileChanging(const std::vector<QXVEngineNode*>& nodes,
                                       const std::vector<int>& lengths,
                                       const std::function<void(int)>& change)
{
    RealtimeRun run;
    std::atomic<bool> done{false};
    std::thread audio(
        [&]
        {
            juce::AudioBuffer<float> storage(2, 4096);
            juce::MidiBuffer midi;
            for (auto* node : nodes)
            {
                juce::AudioBuffer<float> warm(storage.getArrayOfWritePointers(), 2, 512);
                warm.clear();
                node->processBlock(warm, midi);
            }
            const QXVRealtimeScope realtime;
            const ScopedAllocationCount counter;
            for (size_t b = 0; b < lengths.size(); ++b)
            {
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < lengths[b]; ++i)
                        storage.setSample(
                            c, i, 0.3f * std::sin(0.01f * static_cast<float>(i + c) + static_cast<float>(b)));
                juce::AudioBuffer<float> view(storage.getArrayOfWritePointers(), 2, lengths[b]);
                nodes[b % nodes.size()]->processBlock(view, midi);
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < lengths[b]; ++i)
                        run.finite = run.finite && std::isfinite(view.getSample(c, i));
            }
            run.allocations = counter.count();
            done = true;
        });
    while (!done.load())
    {
        change(run.rounds++);
        std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    audio.join();
    return run;
}
// What a host render of `total` samples in blocks of `block` gave: whether
// every output sample was finite, the loudest one, and the heap calls made.
struct HostRenderResult
{
    bool finite = true;
    float loudest = 0.0f;
    std::size_t allocations = 0;
};

inline HostRenderResult renderCountingAllocations(HostSimulator& host, int total, int block)
{
    HostRenderResult result;
    const ScopedAllocationCount counter;
    for (int done = 0; done < total; done += block)
    {
        host.runBlock(block);
        const auto& out = host.lastBlock();
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < out.getNumSamples(); ++i)
            {
                const float v = out.getSample(c, i);
                result.finite = result.finite && std::isfinite(v);
                result.loudest = std::max(result.loudest, std::abs(v));
            }
    }
    result.allocations = counter.count();
    return result;
}
} // namespace tessaly::test
