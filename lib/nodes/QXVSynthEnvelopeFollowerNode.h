#pragma once

#include "constants/QXVEngineNodeKeys.h"
#include "dsp/base/QXVLevelDetector.h"
#include "dsp/modulators/QXVNoteLevelModulationInfo.h"
#include "dsp/modulators/QXVVoiceNoteOnState.h"
#include "nodes/QXVEngineNode.h"

#include <array>
#include <atomic>

// A modulation slot's envelope follower: the level of a signal as a value in
// 0..1 with attack and release times and a level (0..2, negated by
// "InvertLevel"). Each voice follows the peaks of its own signal, which the
// synth node picks by "FollowerSource" and hands over at every control period;
// the node's own follower listens to the loudest voice, or for the sidechain
// sources (11 and up) to the node's two audio inputs.
class QXVSynthEnvelopeFollowerNode final : public QXVEngineNode
{
public:
    static constexpr int nodeTypeNumber = 14;
    static constexpr int numVoices = QXVNodeHandler_VoicedMods::maxVoices;

    enum Row
    {
        attackRow = 0,
        releaseRow,
        levelRow,
        numRows
    };

    QXVSynthEnvelopeFollowerNode(int moduleNumber, QXVProcessorInterface* processorInterface);

    // What the synth node follows for this follower, from the cached setting
    // (never the tree): 0 .. 11, or 12 for any larger stored value.
    // Any thread, the audio thread included.
    int getSourceForSynth() const noexcept
    {
        return juce::jmin(cachedState.getInt(sourceRow), QXVFollowerKeys::unfollowedSource);
    }
    bool isLevelInverted() const noexcept { return cachedState.getBool(invertRow); }

    const QXVEnvelopeFollowerCore& getGlobalFollower() const noexcept { return globalFollower; }
    const QXVEnvelopeFollowerCore* voiceFollowerOf(int voice) const noexcept
    {
        return voice >= 0 && voice < numVoices ? &voiceFollowers[static_cast<size_t>(voice)] : nullptr;
    }
    float getGlobalOutputValue() const noexcept { return globalOutput; }

    // A tempo-synced time (index 0 is no time, index k the main list's entry
    // k - 1) in whole samples at the rate, as seconds.
    static float syncedSeconds(float index, double sampleRate, double bpm) noexcept;

    void resyncToHost() override;
    // At rest (no voice running, the input silent) the follower moves on as a
    // block of silence moves it.
    bool restsWhileIdle() const noexcept override;
    void advanceAtRest(int numSamples) noexcept override;

    // Set by the synth node: the gain of the voice levels it follows, and
    // whether the selected source is one of the voices' (below 11).
    std::atomic<float> voiceLevelGain{1.0f};
    std::atomic<bool> followsVoiceSource{true};

protected:
    void prepareNode(double sampleRate, int maximumBlockSize) override;
    void renderBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) noexcept override;

private:
    // The largest last input level of the running voices' followers.
    void voiceSourceLevels(float& left, float& right) const noexcept;
    void installVoiceCallbacks();
    void updateFollowerSettings(bool force) noexcept;
    float effectiveLevel() const noexcept;
    static void clearState(QXVEnvelopeFollowerCore& follower) noexcept;
    QXVEnvelopeFollowerCore* voiceFollower(int voice) noexcept
    {
        return voice >= 0 && voice < numVoices ? &voiceFollowers[static_cast<size_t>(voice)] : nullptr;
    }

    const int sourceRow;
    const int invertRow;
    QXVEnvelopeFollowerCore globalFollower;
    std::array<QXVEnvelopeFollowerCore, numVoices> voiceFollowers{};
    int voiceFollowerCount = 0;
    float globalOutput = 0.0f;
    float preparedRate = 44100.0f;
    // The times and level last handed to the followers.
    float appliedAttack = -1.0f, appliedRelease = -1.0f, appliedLevel = 0.0f;
};
