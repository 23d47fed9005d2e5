#pragma once

#include "core/QXVRealtime.h"
#include "dsp/samples/QXVAudioPlayer.h"
#include "managers/session/QXVMessageManager.h"
#include "nodes/QXVEngineNode.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

// The browser's preview player (module 173, type 26): plays one sample held in
// memory on its two outputs, which run to the host's output beside the output
// stage, at the session's level "BROWSER_PREVIEW_PLAYER_LEVEL_DB" (-30 .. 0
// dB; a stored value outside that plays at the default).
//
// AUDIO_PREVIEW_NODE_PLAY_CONTENT (uuid, kind number) queues one "Preview
// Load" job that finds the record's file, reads and converts it to the node's
// rate; the finished sample reaches the audio thread through a command queue
// taken at the start of the next block. Only the newest request plays.
//
// Threads: requests (play, stop, seek) and every getter come from the message
// thread, which never takes the node's lock. The audio thread swaps samples,
// jumps through the player's fade capture and reports starts and ends as
// sequence numbers; the message thread turns them into the bus messages
// (with the uuid) and frees the samples the audio thread handed back.
class QXVAudioPreviewNode final : public QXVEngineNode,
                                  public QXVMessageListener,
                                  private juce::ValueTree::Listener,
                                  private juce::Timer
{
public:
    QXVAudioPreviewNode(int moduleNumber, QXVProcessorInterface* processorInterface);
    ~QXVAudioPreviewNode() override;

    // What a preview is of, by the content kind numbers; picks the pair of
    // level-map entries it writes.
    enum class ContentKind
    {
        sample = 0,
        wavetable = 1,
        preset = 2
    };

    // Message thread: plays decoded audio (at the node's rate) from its start,
    // at the next block, replacing a preview in progress without a finish
    // notice; its start is posted with `contentId`.
    void play(juce::AudioBuffer<float> audio, const juce::String& contentId, ContentKind kind);
    // Message thread: fades out a preview in progress (its finish notice
    // follows) and drops a load still running.
    void stop();
    // Message thread: while playing, moves the play position to fraction x the
    // sample's length at the next block (clamped to 0 .. 1; NaN does nothing).
    void seekToFraction(double fraction);

    // Message thread (the flag and the numbers from any thread).
    bool isPlaying() const noexcept { return playing.load(std::memory_order_acquire); }
    juce::String getContentId() const { return contentId; }
    int getPlayPosition() const noexcept { return playPosition.load(std::memory_order_relaxed); }
    int getSampleLength() const noexcept { return sampleLength.load(std::memory_order_relaxed); }
    // At rest while nothing plays, fades or waits to be taken.
    bool isSilentForSilentInput() const noexcept override;
    // The preview level in dB as the node last read it from the session.
    float getLevelDb() const noexcept { return levelDb.load(std::memory_order_relaxed); }
    QXVAudioPlayer* getPlayer() const noexcept { return player.get(); }

    // The player's callbacks, run on the audio thread: they queue the start
    // or end of the sequence in hand for the message thread.
    std::function<void()> onPlaybackFinished;
    std::function<void()> onPlaybackStarted;

    // The longest preview kept (longer files are cut, with a WARN).
    static constexpr double maxPreviewSeconds = 600.0;
    static constexpr float minLevelDb = -30.0f;
    static constexpr float maxLevelDb = 0.0f;

    const juce::String wavetablesLeftKey{"PREVIEW_WAVETABLES_LEFT"};
    const juce::String wavetablesRightKey{"PREVIEW_WAVETABLES_RIGHT"};
    const juce::String soundsLeftKey{"PREVIEW_SOUNDS_LEFT"};
    const juce::String soundsRightKey{"PREVIEW_SOUNDS_RIGHT"};
    const juce::String presetsLeftKey{"PREVIEW_PRESETS_LEFT"};
    const juce::String presetsRightKey{"PREVIEW_PRESETS_RIGHT"};

    void handleMessage(const QXVMessage* message) override;

    // Message thread: hands the result of a load over (tests call it to hand
    // over directly). A sample of a request no longer the newest is dropped.
    void deliverLoadedSample(std::uint32_t sequence, std::unique_ptr<QXVInMemorySample> sample);
    // Message thread: a load that failed (its WARN already written).
    void loadFailed(std::uint32_t sequence);

    // The level in dB a stored value gives: a number (or a number's text)
    // within -30 .. 0 as it is, anything else (beyond the range, not finite,
    // no number) the default -6.
    static float sanitisedLevelDb(const juce::var& value);

protected:
    void prepareNode(double sampleRate, int maximumBlockSize) override;
    void renderBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) noexcept override;

private:
    struct Command
    {
        enum class Type
        {
            play,
            stop,
            seek
        };
        Type type = Type::stop;
        QXVInMemorySample* sample = nullptr; // owned by the command (play)
        std::uint32_t sequence = 0;
        int kind = 0;
        double fraction = 0.0;
    };
    struct Notice
    {
        bool started = false;
        std::uint32_t sequence = 0;
    };
    struct Request
    {
        juce::String uuid;
        int kind = 0;
    };

    static constexpr int commandCapacity = 32;
    static constexpr int returnCapacity = 40;

    void valueTreePropertyChanged(juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeRedirected(juce::ValueTree& tree) override;
    void timerCallback() override;
    void readLevel();
    void listenToSession();
    void playContent(const QXVMessage& message);
    void queueLoad(std::uint32_t sequence, const juce::String& uuid, int kind);
    bool pushCommand(const Command& command);
    void startPump();
    // Message thread: posts the queued starts and ends, frees returned samples.
    void pumpNotices();
    void postFinished(const juce::String& uuid);
    void warn(const juce::String& text);

    // Audio thread.
    void takeCommands() noexcept;
    void startFade() noexcept;
    void endPlayback(bool notify) noexcept;
    void returnSample(std::unique_ptr<QXVInMemorySample> sample) noexcept;
    void setPreviewing(bool previewing) noexcept;

    std::unique_ptr<QXVAudioPlayer> player;
    QXVFixedFifo<Command, commandCapacity> commands;
    QXVFixedFifo<QXVInMemorySample*, returnCapacity> returned;
    QXVFixedFifo<Notice, commandCapacity * 2> notices;

    // Message thread.
    std::uint32_t latestSequence = 0;
    std::map<std::uint32_t, Request> requests; // queued or playing, by sequence
    int samplesOut = 0;                        // handed to the audio thread, not yet back
    juce::String contentId;
    juce::ValueTree sessionTree;
    std::shared_ptr<std::atomic<std::uint32_t>> newestLoad = std::make_shared<std::atomic<std::uint32_t>>(0);

    // Written by the audio thread (and prepare), read anywhere.
    std::atomic<bool> playing{false};
    std::atomic<bool> busy{false}; // playing or fading: the block must run
    std::atomic<bool> levelsShown{false};
    std::atomic<int> playPosition{0};
    std::atomic<int> sampleLength{0};
    std::atomic<float> levelDb{-6.0f};
    std::atomic<double> preparedRate{0.0};

    // Audio thread.
    // The empty sample the player holds while idle; null while the player holds it.
    std::unique_ptr<QXVInMemorySample> spare;
    bool sounding = false; // the player plays its sample
    std::uint32_t audioSequence = 0;
    int playingKind = 0;
    bool fading = false;   // the captured audio fades out
    bool fadingIn = false; // the audio after a jump fades in
    int fadePosition = 0;
    juce::SmoothedValue<float> gain{0.5f};
    // The level entries by content kind: left and right.
    std::array<std::array<std::atomic<float>*, 2>, 3> levels{};

    JUCE_DECLARE_WEAK_REFERENCEABLE(QXVAudioPreviewNode)
};
