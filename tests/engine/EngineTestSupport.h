#pragma once

// The engine's module plan as the tests know it, written from the plan's own
// table (not from the product's code), and helpers to look at a constructed
// processor's graph.

#include "TessalyAudioProcessor.h"
#include "graph/QXVAudioGraphManager.h"
#include "graph/QXVNodeHandler_Parameters.h"
#include "graph/QXVProcessorNodeBase.h"
#include "parameters/QXVParameterTable.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace tessaly::test::engine
{
constexpr int midi = BrenvikAudio::midiChannelIndex;
using IO = BrenvikAudio::AudioProcessorGraph::AudioGraphIOProcessor;

// Node type number by module; -1 for the graph's four ends.
inline int plannedType(int module)
{
    if (module >= 3 && module <= 6)
        return 16;
    if (module == 7)
        return 15;
    for (int s = 1; s <= 9; ++s)
    {
        if (module == 4 * s + 4)
            return 15;
        if (module == 4 * s + 5)
            return 17;
        if (module == 4 * s + 6)
            return 13;
        if (module == 4 * s + 7)
            return 14;
    }
    switch (module)
    {
    case 44:
        return 18;
    case 45:
        return 19;
    case 46:
        return 21;
    case 47:
        return 20;
    case 48:
        return 22;
    case 49:
        return 23;
    case 50:
        return 24;
    case 51:
        return 25;
    case 52:
        return 0;
    case 53:
    case 171:
        return 2;
    case 172:
        return 1;
    case 173:
        return 26;
    default:
        break;
    }
    for (int k = 0; k < 9; ++k)
    {
        const int input = 54 + 13 * k;
        if (module == input || module == input + 1 || module == input + 12)
            return 2;
        // chorus, delay, filter, EQ, distortion, phaser, reverb, compressor, shifter, flanger
        const int effects[] = {4, 8, 12, 11, 6, 7, 3, 10, 9, 5};
        for (int e = 0; e < 10; ++e)
            if (module == input + 2 + e)
                return effects[e];
    }
    return -1;
}

// Audio inputs in front of the modulation inputs, by node type.
inline int plannedAudioInputs(int type)
{
    switch (type)
    {
    case 1:
    case 9:
        return 4; // output stage (mix and direct out), shifter (audio and sidechain)
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
    case 10:
    case 11:
    case 12:
    case 14:
    case 15:
        return 2;
    default:
        return 0;
    }
}

// Modulatable definitions of a module, from the parameter table.
inline int modulatableDefinitions(int module)
{
    int count = 0;
    for (int g = 0; g < 1533; ++g)
    {
        const auto definition = getParameterDefinition(g);
        count += definition.moduleNumber == module && definition.isModulatable ? 1 : 0;
    }
    return count;
}

inline std::string classNameOf(const juce::AudioProcessor& processor)
{
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> name(
        abi::__cxa_demangle(typeid(processor).name(), nullptr, nullptr, &status), &std::free);
    return status == 0 && name != nullptr ? std::string(name.get()) : std::string();
}

using Link = std::tuple<int, int, int, int>; // source, channel, destination, channel

inline std::set<Link> linksOf(const std::vector<BrenvikAudio::AudioProcessorGraph::Connection>& connections)
{
    std::set<Link> links;
    for (const auto& c : connections)
        links.insert({static_cast<int>(c.source.nodeID), c.source.channelIndex,
                      static_cast<int>(c.destination.nodeID), c.destination.channelIndex});
    return links;
}

// The resulting topology of the construction: 42 stereo pairs and 10 MIDI links.
inline std::set<Link> plannedLinks(bool withPluginInput = true)
{
    std::set<Link> links;
    const auto pair = [&links](int s, int sc, int d, int dc)
    {
        links.insert({s, sc, d, dc});
        links.insert({s, sc + 1, d, dc + 1});
    };
    pair(52, 0, 53, 0);
    pair(53, 0, 54, 0);
    for (int k = 0; k < 9; ++k)
        pair(54 + 13 * k, 0, 66 + 13 * k, 0);
    for (int k = 0; k < 8; ++k)
        pair(66 + 13 * k, 0, 67 + 13 * k, 0);
    pair(170, 0, 171, 0);
    pair(171, 0, 172, 0);
    pair(52, 2, 172, 2);
    pair(172, 0, 174, 0);
    pair(173, 0, 174, 0);
    if (withPluginInput)
    {
        for (int s = 1; s <= 9; ++s)
            pair(1, 0, 4 * s + 7, 0);
        for (int k = 0; k < 9; ++k)
            pair(1, 0, 64 + 13 * k, 2);
    }
    links.insert({2, midi, 50, midi});
    for (int module : {44, 45, 46, 47, 48, 49})
        links.insert({50, midi, module, midi});
    links.insert({49, midi, 51, midi});
    links.insert({51, midi, 52, midi});
    // The host's MIDI into every slot's LFO and drawn curve.
    for (int slot = 1; slot <= 9; ++slot)
        for (int module : {4 * slot + 5, 4 * slot + 6})
            links.insert({2, midi, module, midi});
    links.insert({51, midi, 175, midi});
    return links;
}
} // namespace tessaly::test::engine
