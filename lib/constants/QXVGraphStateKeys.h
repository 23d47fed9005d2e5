#pragma once

#include <juce_core/juce_core.h>

// Names of the saved graph state, of the processor's per-project audio
// settings, of the browser's cloud-search flag and of the profiling flag.
struct QXVGraphStateKeys
{
    // One "Connection" element per graph connection, its four text attributes:
    // module IDs and channel names of both ends.
    juce::Identifier Connection;
    juce::Identifier SourceNode;
    juce::Identifier SourceChannel;
    juce::Identifier DestinationNode;
    juce::Identifier DestinationChannel;
    // Session tree: whether the browser searches the cloud (bool, default true).
    juce::Identifier CLOUD_SEARCH_MODE_ACTIVE;
    // "Global_Properties": oversampling 0 .. 2 (int, default 0) and the
    // internal block size index 0 .. 5 (int, default 5; others mean 256).
    juce::Identifier OversamplingFactor;
    juce::Identifier InternalBlockSize;
    // Developer flag of the CPU meter (bool).
    juce::Identifier PROCESSOR_PROFILING;
};
const QXVGraphStateKeys& graphStateKeys();

// Defaults of the per-project values above.
namespace QXVGraphStateDefaults
{
inline constexpr bool cloudSearchModeActive = true;
inline constexpr int oversamplingFactor = 0;
inline constexpr int internalBlockSize = 5;
inline constexpr int maxOversamplingFactor = 2;
} // namespace QXVGraphStateDefaults

// Builds the keys (at load, from initSharedConstants).
void initGraphStateKeys();
