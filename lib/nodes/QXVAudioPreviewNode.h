#pragma once

#include "dsp/QXVAudioPlayer.h"
#include "managers/QXVMessageManager.h"
#include "nodes/QXVEngineNode.h"

#include <array>
#include <atomic>
#include <functional>
#include <memory>

// The browser's preview player (module 173, type 26): plays one sample held in
// memory on its two outputs, which run to the host's output beside the output
// stage, at the level of the global setting "BROWSER_PREVIEW_PLAYER_LEVEL_DB".
//
// Threads: play and stop requests come from the message thread; the block
// renders under the node lock. onPlaybackFinished may run inside the audio
// thread's block (the end of the sample): it then only stops the player under
// the node lock (recursive, already held), clears the analytics' previewing
// flag and queues the finish notice for the message thread.
class QXVAudioPreviewNode final : public QXVEngineNode,
                                  public QXVMessageListener,
                                  private juce::ValueTree::Listener
{
public:
    QXVAudioPreviewNode(int moduleNumber, QXVProcessorInterface* processorInterface);
    ~QXVAudioPreviewNode() override;

    // What a preview is of; picks the pair of level-map entries it writes.
    enum class ContentKind
    {
        wavetable = 0,
        sample = 1,
        preset = 2
    };

    // Message thread: plays the audio from its start (replacing a preview in
    // progress without a finish notice) and tells the bus it started.
    void play(juce::AudioBuffer<float> audio, const juce::String& contentId, ContentKind kind);
    // Message thread: stops a preview in progress (its finish notice follows).
    void stop();

    bool isPlaying() const noexcept { return playing.load(std::memory_order_acquire); }
    // At rest while nothing plays.
    bool isSilentForSilentInput() const noexcept override { return !isPlaying(); }
    juce::String getContentId() const;
    // The preview level in dB as the node last read it from the settings.
    float getLevelDb() const noexcept { return levelDb.load(std::memory_order_relaxed); }
    QXVAudioPlayer* getPlayer() const noexcept { return player.get(); }

    std::function<void()> onPlaybackFinished;
    std::function<void()> onPlaybackStarted;

    const juce::String wavetablesLeftKey{"PREVIEW_WAVETABLES_LEFT"};
    const juce::String wavetablesRightKey{"PREVIEW_WAVETABLES_RIGHT"};
    const juce::String soundsLeftKey{"PREVIEW_SOUNDS_LEFT"};
    const juce::String soundsRightKey{"PREVIEW_SOUNDS_RIGHT"};
    const juce::String presetsLeftKey{"PREVIEW_PRESETS_LEFT"};
    const juce::String presetsRightKey{"PREVIEW_PRESETS_RIGHT"};

    void handleMessage(const QXVMessage* message) override;

protected:
    void prepareNode(double sampleRate, int maximumBlockSize) override;
    void renderBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) noexcept override;

private:
    void valueTreePropertyChanged(juce::ValueTree& tree, const juce::Identifier& property) override;
    void readLevelSetting();
    void listenToSettings();
    // Under the node lock: the player back at its start, nothing playing.
    void stopPlayer() noexcept;

    juce::String contentId;
    std::unique_ptr<QXVAudioPlayer> player;
    std::atomic<bool> playing{false};
    std::atomic<int> playingKind{static_cast<int>(ContentKind::sample)};
    std::atomic<float> levelDb{-6.0f};
    // The level entries by content kind: left and right.
    std::array<std::array<std::atomic<float>*, 2>, 3> levels{};
    juce::ValueTree settingsTree; // the global settings, once listened to (message thread)

    JUCE_DECLARE_WEAK_REFERENCEABLE(QXVAudioPreviewNode)
};
