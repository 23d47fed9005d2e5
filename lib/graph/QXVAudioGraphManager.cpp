#include "QXVAudioGraphManager.h"

QXVAudioGraphManager::QXVAudioGraphManager(QXVProcessorInterface* processorInterface)
    : juce::AudioProcessor(BusesProperties()
                               .withInput("Input", juce::AudioChannelSet::stereo(), true)
                               .withOutput("Output", juce::AudioChannelSet::stereo(), true)),
      QXVProcessorAccess(processorInterface)
{
}

QXVAudioGraphManager::~QXVAudioGraphManager()
{
    cancelPendingUpdate();
}

bool QXVAudioGraphManager::addNode(std::unique_ptr<juce::AudioProcessor> processor, int nodeId)
{
    if (processor == nullptr || nodeId <= 0 || nodes.count(nodeId) != 0)
        return false;
    if (prepared)
        processor->prepareToPlay(getSampleRate(), getBlockSize());
    {
        const juce::SpinLock::ScopedLockType sl(renderLock);
        nodes.emplace(nodeId, std::move(processor));
    }
    rebuildIfNeeded();
    return true;
}

juce::AudioProcessor* QXVAudioGraphManager::getNodeProcessor(int nodeId) const
{
    auto it = nodes.find(nodeId);
    return it != nodes.end() ? it->second.get() : nullptr;
}

int QXVAudioGraphManager::getNumNodes() const
{
    return static_cast<int>(nodes.size());
}

void QXVAudioGraphManager::markAllActiveNodesRefreshPending() noexcept {}

void QXVAudioGraphManager::markDirtyAllActiveNodes(int kind) noexcept
{
    juce::ignoreUnused(kind);
}

void QXVAudioGraphManager::rebuildNow()
{
    int latency = 0;
    for (auto& [id, node] : nodes)
        latency += node->getLatencySamples();
    setLatencySamples(latency);
    renderLatency.store(latency, std::memory_order_release);
    rebuildRequested = false;
    sequenceRebuilt = true;
}

void QXVAudioGraphManager::rebuildIfNeeded()
{
    if (!prepared)
        return;
    if (updatesSuspended > 0)
    {
        rebuildPendingWhileSuspended = true;
        return;
    }
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    if (mm != nullptr && mm->isThisTheMessageThread())
        rebuildNow();
    else
        triggerAsyncUpdate();
}

void QXVAudioGraphManager::requestRebuild()
{
    rebuildRequested = true;
}

void QXVAudioGraphManager::setGraphUpdatesEnabled(bool enabled)
{
    updatesSuspended += enabled ? -1 : 1;
    if (updatesSuspended == 0 && rebuildPendingWhileSuspended)
    {
        rebuildPendingWhileSuspended = false;
        rebuildIfNeeded();
    }
}

void QXVAudioGraphManager::handleAsyncUpdate()
{
    rebuildNow();
}

void QXVAudioGraphManager::resetAllNodes()
{
    const juce::SpinLock::ScopedLockType sl(renderLock);
    for (auto& [id, node] : nodes)
        node->reset();
}

void QXVAudioGraphManager::prepareToPlay(double sampleRate, int blockSize)
{
    setRateAndBufferSizeDetails(sampleRate, blockSize);
    subBlockMidiIn.ensureSize(2048);
    subBlockMidiOut.ensureSize(2048);
    {
        const juce::SpinLock::ScopedLockType sl(renderLock);
        for (auto& [id, node] : nodes)
        {
            node->setRateAndBufferSizeDetails(sampleRate, blockSize);
            node->prepareToPlay(sampleRate, blockSize);
        }
    }
    prepared = true;
    rebuildNow();
}

void QXVAudioGraphManager::releaseResources()
{
    const juce::SpinLock::ScopedLockType sl(renderLock);
    for (auto& [id, node] : nodes)
        node->releaseResources();
    prepared = false;
}

void QXVAudioGraphManager::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const juce::SpinLock::ScopedTryLockType sl(renderLock);
    if (!sl.isLocked() || nodes.empty())
    {
        buffer.clear();
        midi.clear();
        return;
    }
    // Nodes run in sub-blocks of the prepared block size.
    const int total = buffer.getNumSamples();
    const int step = juce::jmax(1, getBlockSize());
    if (total <= step)
    {
        for (auto& [id, node] : nodes)
            node->processBlock(buffer, midi);
        return;
    }

    subBlockMidiOut.clear();
    for (int start = 0; start < total; start += step)
    {
        const int length = juce::jmin(step, total - start);
        juce::AudioBuffer<float> piece(buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, length);
        subBlockMidiIn.clear();
        subBlockMidiIn.addEvents(midi, start, length, -start);
        for (auto& [id, node] : nodes)
            node->processBlock(piece, subBlockMidiIn);
        subBlockMidiOut.addEvents(subBlockMidiIn, 0, length, start);
    }
    midi.swapWith(subBlockMidiOut);
}

void QXVAudioGraphManager::reset()
{
    // Called on the audio thread: never wait for the message thread's edits.
    const juce::SpinLock::ScopedTryLockType sl(renderLock);
    if (!sl.isLocked())
        return;
    for (auto& [id, node] : nodes)
        node->reset();
}

void QXVAudioGraphManager::setNonRealtime(bool isNonRealtime) noexcept
{
    juce::AudioProcessor::setNonRealtime(isNonRealtime);
    for (auto& [id, node] : nodes)
        node->setNonRealtime(isNonRealtime);
}
