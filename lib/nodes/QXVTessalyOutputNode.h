#pragma once

#include "dsp/analysis/QXVPeakMeter.h"
#include "dsp/base/QXVGain.h"
#include "dsp/effects/tone/QXVSoftClipLimiter.h"
#include "nodes/QXVEngineNode.h"

class QXVTessalyNode;

// The output stage (module 172, type 1): the effect rack's mix on inputs 0
// and 1, the synth's direct-out pair on 2 and 3 (added while a sound source of
// the synth sends there), the global output gain (its one parameter, in dB),
// the limiter chosen by "LimitingOption" and the output meter, published as
// "OUTPUT_AMP_LEFT" and "OUTPUT_AMP_RIGHT".
class QXVTessalyOutputNode final : public QXVEngineNode
{
public:
    static constexpr int outputModuleNumber = 172;

    QXVTessalyOutputNode(int moduleNumber, QXVProcessorInterface* processorInterface);

    QXVTessalyNode* getSynthNode() const noexcept { return synthNode; }

    // Gain and limiter give silence for silence; the node rests once its meter has fallen to 0.
    bool isSilentForSilentInput() const noexcept override
    {
        return meterAtRest.load(std::memory_order_relaxed);
    }

    const juce::String leftLevelKey{"OUTPUT_AMP_LEFT"};
    const juce::String rightLevelKey{"OUTPUT_AMP_RIGHT"};

    QXVGain gain;
    QXVSoftClipLimiter limiter;
    // The published peaks are the maxima of the last 0.1 s.
    QXVPeakMeter outputMeter{0.1f};
    float outputGainDb = 0.0f;

protected:
    void prepareNode(double sampleRate, int maximumBlockSize) override;
    void renderBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) noexcept override;
    // A playback start: the gain jumps to the parameter's value, and it fades
    // to silence over the 12 dB above the parameter's lowest value (at most -24 dB).
    void resyncToHost() override;

private:
    QXVTessalyNode* synthNode = nullptr;
    std::atomic<bool> meterAtRest{false};
    std::atomic<float>* leftLevel = nullptr;
    std::atomic<float>* rightLevel = nullptr;
    int limitingOptionRow = -1;
};
