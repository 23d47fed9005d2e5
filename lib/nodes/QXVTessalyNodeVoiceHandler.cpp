#include "QXVTessalyNodeVoiceHandler.h"

#include "constants/QXVSynthKeys.h"
#include "nodes/QXVMidiManipulatorNode.h"
#include "nodes/QXVMidiModNodes.h"
#include "nodes/QXVTessalyNode.h"
#include "services/QXVProcessorInterface.h"

QXVTessalyNode_VoiceHandler::QXVTessalyNode_VoiceHandler(QXVProcessorInterface* processor,
                                                         QXVTessalyNode* owner)
    : processorInterface(processor), node(owner), lookup(processor, "Synth node")
{
    blockMidi.ensureSize(64);
    carryOverMidi.ensureSize(4);

    midiManipulatorNode = lookup.nodeAs<QXVMidiManipulatorNode>(51, "QXVMidiManipulatorNode");
    glideNode = lookup.nodeAs<QXVMidiModGlidePitchNode>(46, "QXVMidiModGlidePitchNode");
    slideNode = lookup.nodeAs<QXVMidiModSlideModWheelNode>(47, "QXVMidiModSlideModWheelNode");

    instrument = std::make_shared<QXVMPEInstrument>();
    synthesiser = std::make_shared<QXVMPESynthesiser>(*instrument);
    synthesiser->setVoiceStealingEnabled(true);
    synthesiser->setMinimumRenderingSubdivisionSize(1, false);

    zoneLayout.clearAllZones();
    zoneLayout.setLowerZone(15, 48, 2);
    zoneLayout.setUpperZone(0, 48, 2);
    instrument->setZoneLayout(zoneLayout);

    for (int i = 0; i < numPoolVoices; ++i)
    {
        auto voice = std::make_unique<QXVTessalySynthVoice>(processor, i, false);
        voice->setNodeLookup(&lookup);
        voices[static_cast<size_t>(i)] = voice.get();
        synthesiser->addVoice(std::move(voice));
    }

    // The display voice takes every change at once, in the same block.
    displayVoice =
        std::make_unique<QXVTessalySynthVoice>(processor, QXVTessalySynthVoice::displayVoiceIndex, true);
    displayVoice->setNodeLookup(&lookup);
    for (auto* module : {&displayVoice->wavetable1Module, &displayVoice->wavetable2Module})
    {
        module->oscillator.setFrameUpdateInterval(1);
        module->oscillator.smoothingEnabled = false;
    }

    for (auto* voice : voices)
        voice->siblingVoices = voices;
    displayVoice->siblingVoices.fill(nullptr);

    for (int k = 0; k < numModulationSources; ++k)
    {
        auto* source = lookup.node(QXVTessalySynthVoice::firstModulationSource + k);
        modulationSources[static_cast<size_t>(k)] = source;
        if (source != nullptr && source->voicedModsHandler != nullptr)
            source->voicedModsHandler->setVoiceCount(numVoiceSlots);
    }

    startTimer(1000);
}

QXVTessalyNode_VoiceHandler::~QXVTessalyNode_VoiceHandler()
{
    stopTimer();
}

void QXVTessalyNode_VoiceHandler::prepareToPlay(double sampleRate, int blockSize)
{
    for (auto* voice : voices)
        voice->prepare(static_cast<float>(sampleRate), blockSize);
    displayRefreshInterval =
        static_cast<int>(displayRefreshBaseInterval * juce::jmax(44100.0, sampleRate) / 44100.0);
    displayRefreshCounter = displayRefreshInterval;
    displayVoice->prepare(static_cast<float>(sampleRate), blockSize);
    synthesiser->setCurrentPlaybackSampleRate(sampleRate);
}

void QXVTessalyNode_VoiceHandler::applyVoiceCount() noexcept
{
    auto order = noteOrder;
    int active = 0;
    for (const auto* voice : voices)
        active += voice->isActive() ? 1 : 0;
    const int limit = voiceLimitFor(node != nullptr ? node->getStateInt(QXVSynthKeys::MaxNumVoices) : 8);
    while (active > limit && !order.empty())
    {
        auto* oldest = order.front();
        if (oldest->noteStartPending)
            oldest->clearNote();
        else
            oldest->startStealFade();
        order.remove(oldest);
        --active;
    }
}

void QXVTessalyNode_VoiceHandler::applyControlRate(int rateIndex) noexcept
{
    for (auto* voice : voices)
        voice->applyControlRate(rateIndex);
}

void QXVTessalyNode_VoiceHandler::installWavetableFrames(
    int oscillator, const std::shared_ptr<const QXVRawWavetableFrames>& frames)
{
    forEachVoice(
        [&](QXVTessalySynthVoice& voice)
        {
            for (int n : {1, 2})
            {
                if (oscillator != 0 && oscillator != n)
                    continue;
                (n == 1 ? voice.wavetable1Module : voice.wavetable2Module).oscillator.setFrames(frames);
            }
        });
}

void QXVTessalyNode_VoiceHandler::timerCallback()
{
    const auto overflows = instrument->getNumOverflowReleases();
    if (overflows == reportedOverflows)
        return;
    if (processorInterface != nullptr)
        processorInterface->log() << QXVLogLevel::WARN
                                  << "Synth node: " << static_cast<juce::int64>(overflows - reportedOverflows)
                                  << " held notes released to make room for new ones (at most "
                                  << QXVMPEInstrument::maxNotes << " are held)";
    reportedOverflows = overflows;
}
