#pragma once

#include "constants/QXVEngineNodeKeys.h"
#include "nodes/QXVNodeStub.h"

#include <atomic>

// Stand-in of a slot's envelope follower (audio on inputs 0 and 1): its output is silent.
class QXVSynthEnvelopeFollowerNode final : public QXVNodeStub<14, QXVStubOutput::silence>
{
public:
    QXVSynthEnvelopeFollowerNode(int moduleNumber, QXVProcessorInterface* processorInterface)
        : QXVNodeStub(moduleNumber, processorInterface),
          sourceRow(cachedState.indexOf(juce::Identifier("FollowerSource"))),
          invertRow(cachedState.indexOf(juce::Identifier("InvertLevel")))
    {
    }

    // What the synth node follows for this follower, from the cached setting
    // (never the tree): 0 .. 11, or 12 (no signal) for any larger stored value.
    // Any thread, the audio thread included.
    int getSourceForSynth() const noexcept
    {
        return juce::jmin(cachedState.getInt(sourceRow), QXVFollowerKeys::unfollowedSource);
    }
    bool isLevelInverted() const noexcept { return cachedState.getBool(invertRow); }

    // Set by the synth node: the gain of the voice levels it follows, and
    // whether the selected source is one of the voices' (below 11).
    std::atomic<float> voiceLevelGain{1.0f};
    std::atomic<bool> followsVoiceSource{true};

private:
    const int sourceRow;
    const int invertRow;
};
