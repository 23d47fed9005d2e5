/*
 * Adds the synth's direct outs to the main mix, then applies gain, limiter and peak meter in
 * place. The constructor finds the synth node, the limiter option's row and the level slots;
 * prepareNode readies the processors, and renderBlock reads the present gain and option again for
 * each block. Peaks and the resting flag leave the audio thread through relaxed atomics.
 */
#include "QXVTessalyOutputNode.h"

#include "graph/QXVNodeHandler_Parameters.h"
#include "managers/modulation/QXVParameter.h"
#include "nodes/QXVTessalyNode.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "services/QXVProcessorInterface.h"

QXVTessalyOutputNode::QXVTessalyOutputNode(int module, QXVProcessorInterface* processor)
    : QXVEngineNode(module, 1, processor)
{
    limitingOptionRow = cachedState.indexOf(juce::Identifier("LimitingOption"));
    bindCachedState();
    // The synth node is in the graph before this node is made.
    if (processor != nullptr)
        if (auto* graph = processor->getAudioGraphManager())
            synthNode = dynamic_cast<QXVTessalyNode*>(graph->getNode(QXVTessalyNode::synthModuleNumber));
    jassert(synthNode != nullptr);
    leftLevel = &addAmplitudeKey(leftLevelKey);
    rightLevel = &addAmplitudeKey(rightLevelKey);
}

void QXVTessalyOutputNode::prepareNode(double sampleRate, int maximumBlockSize)
{
    const auto rate = static_cast<float>(sampleRate);
    const auto block = static_cast<float>(maximumBlockSize);
    gain.prepare(rate, block);
    // The block's prepare leaves its smoothed value at 1 (dB) while its linear
    // gain still says 0 dB; the present setting is taken at once instead.
    gain.setGain(outputGainDb, true);
    limiter.prepare(rate, block);
    outputMeter.prepare(rate, block);
    // Cleared so that the node does not count as silent until a rendered block has measured both
    // peaks at 0.
    meterAtRest.store(false, std::memory_order_relaxed);
}

void QXVTessalyOutputNode::renderBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) noexcept
{
    const int n = buffer.getNumSamples();
    auto* left = outputChannel(buffer, 0);
    auto* right = outputChannel(buffer, 1);

    // The direct outs join before the gain stage, so the output gain, limiter and meter act on
    // them too.
    if (synthNode != nullptr && synthNode->isAnyDirectOutActive())
    {
        juce::FloatVectorOperations::add(left, outputChannel(buffer, 2), n);
        juce::FloatVectorOperations::add(right, outputChannel(buffer, 3), n);
    }

    outputGainDb = parameterValues.empty() ? 0.0f : parameterValues[0];
    gain.setGain(outputGainDb, false);
    const int limitingOption = cachedState.getInt(limitingOptionRow);
    limiter.setMode(limitingOption);
    // The processor is told whether limiting is on.
    if (processorInterface != nullptr)
        processorInterface->setOutputClampEnabled(limitingOption != 0);
    gain.processStereo(left, right, n);
    limiter.process(left, right, n);

    outputMeter.process(buffer);
    leftLevel->store(outputMeter.peaks[0], std::memory_order_relaxed);
    rightLevel->store(outputMeter.peaks[1], std::memory_order_relaxed);
    // Taken after the limiter and compared with exactly 0, so a fading tail keeps the node awake.
    meterAtRest.store(outputMeter.peaks[0] == 0.0f && outputMeter.peaks[1] == 0.0f,
                      std::memory_order_relaxed);
}

void QXVTessalyOutputNode::resyncToHost()
{
    outputGainDb = parameterValues.empty() ? 0.0f : parameterValues[0];
    gain.setGain(outputGainDb, true);
    float lowest = -60.0f;
    if (parameterHandler != nullptr && !parameterHandler->parameters.empty() &&
        parameterHandler->parameters[0] != nullptr)
        lowest = parameterHandler->parameters[0]->getAudioRange().start;
    // A range starting at -60 dB fades from -48 down to -60 dB; one starting at -12 dB is held to
    // -24, so it fades from -12 to -24 dB.
    gain.minimumDecibels = std::min(-24.0f, lowest);
    gain.fadeStartDecibels = gain.minimumDecibels + 12.0f;
}
