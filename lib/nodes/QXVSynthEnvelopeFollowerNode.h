#pragma once

#include "constants/QXVEngineNodeKeys.h"
#include "nodes/QXVNodeStub.h"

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

private:
    const int sourceRow;
    const int invertRow;
};
