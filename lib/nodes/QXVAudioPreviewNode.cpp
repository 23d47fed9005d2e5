#include "QXVAudioPreviewNode.h"

#include "constants/QXVDspUnitConstants.h"
#include "constants/QXVMessageNames.h"
#include "managers/QXVAnalyticsManager.h"
#include "managers/QXVGlobalInfo.h"
#include "services/QXVProcessorInterface.h"

#include <cmath>

namespace
{
bool onMessageThread() noexcept
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    return mm != nullptr && mm->currentThreadHasLockedMessageManager();
}

QXVMessageManager* busOf(QXVProcessorInterface* processor) noexcept
{
    return processor != nullptr ? dynamic_cast<QXVMessageManager*>(processor->getMessageManager()) : nullptr;
}
} // namespace

QXVAudioPreviewNode::QXVAudioPreviewNode(int module, QXVProcessorInterface* processor)
    : QXVEngineNode(module, 26, processor), QXVMessageListener(processor)
{
    bindCachedState();

    onPlaybackStarted = [this]
    {
        if (auto* analytics =
                processorInterface != nullptr ? processorInterface->getAnalyticsManager() : nullptr)
            analytics->setAudioPreviewing(true);
        auto* bus = busOf(processorInterface);
        if (bus == nullptr)
            return;
        // The real-time queue carries no text: from the audio thread the notice goes without the ID.
        if (QXVRealtimeScope::isActive())
            bus->postMessageRealtime(QXVMessageNames::AUDIO_PREVIEW_NODE_STARTED_PLAYBACK);
        else
            bus->postMessage(QXVMessageNames::AUDIO_PREVIEW_NODE_STARTED_PLAYBACK, getContentId(), {}, {},
                             {});
    };
    onPlaybackFinished = [this]
    {
        {
            const juce::ScopedLock sl(getCallbackLock());
            stopPlayer();
        }
        if (auto* analytics =
                processorInterface != nullptr ? processorInterface->getAnalyticsManager() : nullptr)
            analytics->setAudioPreviewing(false);
        if (auto* bus = busOf(processorInterface))
            bus->postMessageRealtime(QXVMessageNames::AUDIO_PREVIEW_NODE_FINISHED);
    };

    auto* formats = processor != nullptr ? processor->getAudioFormatManager() : nullptr;
    player = std::make_unique<QXVAudioPlayer>(std::make_unique<QXVInMemorySample>(formats), 0.05,
                                              onPlaybackStarted, onPlaybackFinished);

    listenForMessage(QXVMessageNames::AUDIO_PREVIEW_NODE_PLAY_CONTENT);
    listenForMessage(QXVMessageNames::AUDIO_PREVIEW_NODE_STOP);

    levels[0] = {&addAmplitudeKey(wavetablesLeftKey), &addAmplitudeKey(wavetablesRightKey)};
    levels[1] = {&addAmplitudeKey(soundsLeftKey), &addAmplitudeKey(soundsRightKey)};
    levels[2] = {&addAmplitudeKey(presetsLeftKey), &addAmplitudeKey(presetsRightKey)};

    if (auto* settings = processor != nullptr ? processor->getGlobalInfo() : nullptr)
    {
        settings->setPropertyIfAbsent(playbackSettingsKeys().BROWSER_PREVIEW_PLAYER_LEVEL_DB,
                                      QXVPlaybackSettingDefaults::browserPreviewPlayerLevelDb);
        readLevelSetting();
        if (onMessageThread())
            listenToSettings();
        else
        {
            juce::WeakReference<QXVAudioPreviewNode> weak(this);
            juce::MessageManager::callAsync(
                [weak]
                {
                    if (auto* node = weak.get())
                        node->listenToSettings();
                });
        }
    }
}

QXVAudioPreviewNode::~QXVAudioPreviewNode()
{
    unlistenAll();
    // Through the node's own handle on the settings tree: a host may destroy
    // the processor off the message thread, where the store hands out no tree.
    settingsTree.removeListener(this);
    masterReference.clear();
}

void QXVAudioPreviewNode::listenToSettings()
{
    if (auto* settings = processorInterface != nullptr ? processorInterface->getGlobalInfo() : nullptr)
    {
        settingsTree = settings->getValueTree();
        settingsTree.addListener(this);
        readLevelSetting();
    }
}

void QXVAudioPreviewNode::readLevelSetting()
{
    auto* settings = processorInterface != nullptr ? processorInterface->getGlobalInfo() : nullptr;
    if (settings == nullptr)
        return;
    const auto value = settings->getProperty(playbackSettingsKeys().BROWSER_PREVIEW_PLAYER_LEVEL_DB,
                                             QXVPlaybackSettingDefaults::browserPreviewPlayerLevelDb);
    // Outside input: a stored text that is no finite number keeps the default level.
    const auto text = value.toString().trim();
    const double db = value.isString() && (text.isEmpty() || !text.containsOnly("0123456789+-.eE"))
                          ? QXVPlaybackSettingDefaults::browserPreviewPlayerLevelDb
                          : static_cast<double>(value);
    levelDb.store(std::isfinite(db)
                      ? static_cast<float>(db)
                      : static_cast<float>(QXVPlaybackSettingDefaults::browserPreviewPlayerLevelDb),
                  std::memory_order_relaxed);
}

void QXVAudioPreviewNode::valueTreePropertyChanged(juce::ValueTree&, const juce::Identifier& property)
{
    if (property == playbackSettingsKeys().BROWSER_PREVIEW_PLAYER_LEVEL_DB)
        readLevelSetting();
}

juce::String QXVAudioPreviewNode::getContentId() const
{
    const juce::ScopedLock sl(getCallbackLock());
    return contentId;
}

void QXVAudioPreviewNode::play(juce::AudioBuffer<float> audio, const juce::String& id, ContentKind kind)
{
    auto sample = std::make_unique<QXVInMemorySample>(
        processorInterface != nullptr ? processorInterface->getAudioFormatManager() : nullptr);
    sample->setAudio(std::move(audio));
    {
        // A block that finds the lock taken renders silence.
        const juce::ScopedLock sl(getCallbackLock());
        player->setSample(std::move(sample));
        player->setReadPosition(0);
        contentId = id;
        playingKind.store(static_cast<int>(kind), std::memory_order_relaxed);
        playing.store(true, std::memory_order_release);
    }
    wakeFromRest();
    if (onPlaybackStarted)
        onPlaybackStarted();
}

void QXVAudioPreviewNode::stop()
{
    if (isPlaying() && onPlaybackFinished)
        onPlaybackFinished();
}

void QXVAudioPreviewNode::stopPlayer() noexcept
{
    playing.store(false, std::memory_order_release);
    player->setReadPosition(0);
}

void QXVAudioPreviewNode::handleMessage(const QXVMessage* message)
{
    if (message == nullptr)
        return;
    if (message->name == QXVMessageNames::AUDIO_PREVIEW_NODE_STOP)
        stop();
    else if (message->name == QXVMessageNames::AUDIO_PREVIEW_NODE_PLAY_CONTENT &&
             processorInterface != nullptr)
        // Finding the record's preview file belongs to the content browser, which is not built yet.
        processorInterface->log() << QXVLogLevel::INFO << "Preview of content " << message->value1.toString()
                                  << " is not available yet";
}

void QXVAudioPreviewNode::prepareNode(double sampleRate, int)
{
    player->prepareFadeBuffer(sampleRate);
}

void QXVAudioPreviewNode::renderBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) noexcept
{
    const int n = buffer.getNumSamples();
    auto* left = outputChannel(buffer, 0);
    auto* right = outputChannel(buffer, 1);
    if (!playing.load(std::memory_order_acquire))
    {
        clearOutputs(buffer);
        return;
    }

    const auto& audio = player->getSample().getBuffer();
    const int channels = audio.getNumChannels();
    const int position = juce::jmax(0, player->getReadPosition());
    const int count = channels > 0 ? juce::jlimit(0, n, audio.getNumSamples() - position) : 0;
    const float gain = juce::Decibels::decibelsToGain(levelDb.load(std::memory_order_relaxed));
    if (count > 0)
    {
        juce::FloatVectorOperations::copyWithMultiply(left, audio.getReadPointer(0, position), gain, count);
        juce::FloatVectorOperations::copyWithMultiply(
            right, audio.getReadPointer(juce::jmin(channels, 2) - 1, position), gain, count);
    }
    juce::FloatVectorOperations::clear(left + count, n - count);
    juce::FloatVectorOperations::clear(right + count, n - count);
    player->setReadPosition(position + count);

    const auto& level =
        levels[static_cast<size_t>(juce::jlimit(0, 2, playingKind.load(std::memory_order_relaxed)))];
    const auto peak = [n](const float* data)
    {
        const auto range = juce::FloatVectorOperations::findMinAndMax(data, n);
        return juce::jmax(std::abs(range.getStart()), std::abs(range.getEnd()));
    };
    level[0]->store(peak(left), std::memory_order_relaxed);
    level[1]->store(peak(right), std::memory_order_relaxed);

    if (position + count >= audio.getNumSamples() && onPlaybackFinished)
        onPlaybackFinished();
}
