#include "QXVTessalySynthVoice.h"

#include "nodes/QXVADSRNode.h"
#include "nodes/QXVMidiManipulatorNode.h"
#include "nodes/QXVNodeLookup.h"
#include "nodes/QXVSynthEnvelopeFollowerNode.h"
#include "nodes/QXVTessalyNode.h"
#include "services/QXVProcessorInterface.h"

#include <algorithm>

QXVTessalySynthVoice::QXVTessalySynthVoice(QXVProcessorInterface* processor, int index, bool displayVoice)
    : QXVProcessorAccess(processor), isDisplayVoice(displayVoice), wavetable1Module(displayVoice),
      wavetable2Module(displayVoice)
{
    envelopeFollowerNodes.reserve(9);
    voiceIndex = index;
}

QXVTessalySynthVoice::~QXVTessalySynthVoice() = default;

int QXVTessalySynthVoice::controlStepsForRateIndex(int rateIndex) noexcept
{
    static constexpr int steps[] = {8, 16, 32, 64, 128, 256};
    return rateIndex >= 0 && rateIndex <= 5 ? steps[rateIndex] : 256;
}

int QXVTessalySynthVoice::controlIntervalFor(int rateIndex, double sampleRate) noexcept
{
    const float rate = std::max(44100.0f, static_cast<float>(sampleRate));
    return static_cast<int>(static_cast<float>(controlStepsForRateIndex(rateIndex)) * rate / 44100.0f);
}

void QXVTessalySynthVoice::applyControlRate(int rateIndex) noexcept
{
    if (rateIndex == controlRateIndex)
        return;
    controlInterval = controlIntervalFor(rateIndex, getSampleRate());
    controlCounter = 0;
    controlRateIndex = rateIndex;
}

void QXVTessalySynthVoice::prepare(float sampleRate, int blockSize)
{
    setCurrentSampleRate(static_cast<double>(sampleRate));

    if (nodeLookup != nullptr)
    {
        ampEnvelopeNode = nodeLookup->nodeAs<QXVADSRNode>(7, "QXVADSRNode");
        envelopeFollowerNodes.clear();
        synthNode = nodeLookup->nodeAs<QXVTessalyNode>(QXVTessalyNode::synthModuleNumber, "QXVTessalyNode");
        for (int k = 0; k < numModulationSources; ++k)
        {
            auto* source = nodeLookup->node(firstModulationSource + k);
            modulationSources[static_cast<size_t>(k)] = source;
            if (auto* follower = dynamic_cast<QXVSynthEnvelopeFollowerNode*>(source))
                envelopeFollowerNodes.push_back(follower);
        }
        midiManipulatorNode = nodeLookup->nodeAs<QXVMidiManipulatorNode>(51, "QXVMidiManipulatorNode");
    }

    // The band limit follows the host's rate, which differs while the graph runs oversampled.
    auto* host = processorInterface != nullptr ? processorInterface->getProcessor() : nullptr;
    const auto hostRate = host != nullptr ? static_cast<float>(host->getSampleRate()) : 0.0f;
    for (auto* module : {&wavetable1Module, &wavetable2Module})
    {
        if (hostRate > 0.0f)
            module->oscillator.hostRate = hostRate;
        module->oscillator.prepare(sampleRate, static_cast<float>(blockSize));
    }

    // The interval follows the rate; the state keeps only the index.
    controlInterval = controlIntervalFor(controlRateIndex, sampleRate);
    controlCounter = 0;
}

void QXVTessalySynthVoice::noteStarted()
{
    controlCounter = 0;
    noteNumber = getCurrentlyPlayingNote().initialNote;
    releasing = false;
    // A voice that was never prepared knows no node: the note start ends here.
    if (synthNode == nullptr)
        return;
    noteActive = true;
}

void QXVTessalySynthVoice::noteStopped(bool allowTailOff)
{
    if (!isActive())
        return;
    if (!allowTailOff)
        clearNote();
    else
        releasing = true;
}

void QXVTessalySynthVoice::renderNextBlock(juce::AudioBuffer<float>&, int, int)
{
    // The voice makes no sound yet: a released note has reached silence at once.
    if (releasing || !noteActive)
        clearNote();
}

void QXVTessalySynthVoice::clearNote() noexcept
{
    clearCurrentNote();
    noteActive = false;
    releasing = false;
}
