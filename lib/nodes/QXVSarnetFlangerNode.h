#pragma once

#include "core/QXVPublishedSnapshot.h"
#include "core/QXVServiceTicker.h"
#include "dsp/effects/motion/QXVSarnetFlanger.h"
#include "managers/session/QXVMessageManager.h"
#include "nodes/QXVEffectNode.h"
#include "nodes/QXVNodeLookup.h"
#include "nodes/QXVTessalyNodeVoiceHandler.h"

#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <functional>
#include <utility>
#include <vector>

// The flanger effect of an effect slot (type 5, module 65 + 13k): up to eight
// comb voices, free with an LFO sweep or tuned to the notes of a scale and
// triggered on a tempo grid. Each voice mixes its own dry and wet signal, so
// the frame keeps no dry copy; the flanger's own stage applies the input
// gain, the output gain and the limiter. It has no stop fade.
//
// The scale is the node's own (RootNote, "ScaleType") or, with scale linking
// on and a link source installed, the engine's: the source is read once per
// block and hands root and type together. A missing source means unlinked.
//
// PitchOffset counts scale degrees, or semitones with the chromatic scale.
// The audio thread reads its value through the range the effective scale
// type needs from the block of a change; the mapping switch itself and
// "PitchOffsetTessalyMapping" follow on the message thread (a 20 ms timer).
// Two history channels show the left and right LFO.
class QXVSarnetFlangerNode final : public QXVEffectNode, public QXVMessageListener
{
public:
    static constexpr int nodeTypeNumber = 5;
    static constexpr int synthModule = 52;

    enum Row : int
    {
        inputGain,
        outputGain,
        dryWet,
        numVoices,
        voiceSpread,
        frequency,
        pitchOffset,
        modDepth,
        modRate,
        modShape,
        modRandomize,
        modPhaseOffset,
        width,
        feedback,
        damping,
        noteRate,
        rootNote,
        numRows
    };

    // What the view's voice display draws of one block, published at the end
    // of every block: the sounding voices (at most maxVoices, in voice order)
    // with their channel frequencies, level and pan side, the present
    // modulation depth and the style as the block used it (0..2).
    struct ViewState
    {
        struct Voice
        {
            float leftFrequency = 0.0f; // Hz
            float rightFrequency = 0.0f;
            float level = 0.0f;
            // -1 left, 0 centre, +1 right: with an odd voice count voice 0 is
            // centred and the next ones alternate left, right; with an even
            // count they all alternate from the left.
            int panSide = 0;
        };
        int numVoices = 0;
        std::array<Voice, QXVSarnetFlanger::maxVoices> voices{};
        float modDepth = 0.0f;
        int style = 0;
        // The sound LFOs' outputs (0..1) the free voices were swept by.
        std::array<float, 2> lfoOutputs{0.5f, 0.5f};
        // The settings stamp the block started from (QXVEffectDisplayFeed).
        QXVSettingsStamp madeFrom;
    };

    // The pan side of voice `index` among `count` configured voices.
    static int panSideOf(int index, int count) noexcept;

    using LinkedScale = QXVTessalyNode_VoiceHandler::FlangerScale;
    using ScaleLinkSource = std::function<LinkedScale()>;

    QXVSarnetFlangerNode(int moduleNumber, QXVProcessorInterface* processorInterface);
    ~QXVSarnetFlangerNode() override;

    // Playback start or a reset request: every target at once, then the note
    // period and the LFOs on the host position. The voices are not cleared.
    void resyncToHost() override;

    void handleMessage(const QXVMessage*) override {}

    //==============================================================================
    // Scale link. The source is installed off the audio thread while the node
    // does not process (before its first block, or by prepare, which installs
    // the synth node's provider when none is there).
    void setScaleLinkSource(ScaleLinkSource source) { scaleLinkSource = std::move(source); }
    bool hasScaleLinkSource() const noexcept { return static_cast<bool>(scaleLinkSource); }
    // "SCALE_LINKING_ACTIVE_" + module in the global settings, false when absent (message thread).
    bool getScaleModeState() const;
    // The view's switch: stores the setting and the node's copy (message thread).
    void setScaleLinking(bool active);
    bool isScaleLinkingActive() const noexcept { return scaleLinkingActive.load(std::memory_order_relaxed); }
    const juce::Identifier& getScaleLinkingId() const noexcept { return scaleLinkingId; }

    const std::vector<juce::String>& getLockableParameterIds() const noexcept { return lockableParameterIds; }
    const std::vector<std::pair<int, juce::Identifier>>& getLockableProperties() const noexcept
    {
        return lockableProperties;
    }

    // Message thread, the timer's step: PitchOffset's mapping and
    // "PitchOffsetTessalyMapping" made to match the scale type the audio
    // thread used last (1 for the chromatic type, else 0).
    void applyPitchOffsetMapping();
    // The scale type of the last block (-1..18), or noScaleType before the first.
    static constexpr int noScaleType = -100;
    int getEffectiveScaleType() const noexcept { return effectiveScaleType.load(std::memory_order_acquire); }

    //==============================================================================
    // The running flanger (audio thread, or tests while nothing processes).
    const QXVSarnetFlanger& getFlanger() const noexcept { return flanger; }
    QXVSarnetFlanger& getFlangerForTesting() noexcept { return flanger; }
    // The voice display's record of the last block (any thread reads it).
    const QXVPublishedSnapshot<ViewState>& getViewSnapshot() const noexcept { return viewSnapshot; }
    // Message thread: the record of the present settings, for
    // QXVEffectDisplayFeed: every configured voice at full level where the
    // settings tune it (a free voice swept by the LFO outputs of the record
    // given, a scale voice on its note). `scratch` is a flanger of the
    // caller's that never processes, on which the scale and voicing are
    // worked out.
    bool buildViewFromSettings(ViewState& state, QXVSarnetFlanger& scratch) const noexcept;

    // The record the last refresh handed to the flanger.
    const QXVSarnetFlanger::Settings& getLastSettings() const noexcept { return lastRecord; }

protected:
    void prepareEffect(double sampleRate, int maximumBlockSize) override;
    void processEffect(float* left, float* right, int numSamples, bool inputClear) noexcept override;
    void updateEffect(bool immediate, int numSamples) noexcept override;
    void clearEffect() noexcept override;
    void alignToHostPosition(double positionInSamples) noexcept override;
    void writeLevelHistories() noexcept override;
    int getTailSamples() const noexcept override;

private:
    void publishViewState() noexcept;
    float pitchOffsetFor(const QXVEffectValues& rows, int scaleType) const noexcept;
    // The record handed to the flanger, from the rows.
    QXVSarnetFlanger::Settings settingsFrom(const QXVEffectValues& rows, int numSamples) const noexcept;

    QXVSarnetFlanger flanger;
    ScaleLinkSource scaleLinkSource;
    std::atomic<bool> scaleLinkingActive{true};
    const juce::Identifier scaleLinkingId;
    std::vector<juce::String> lockableParameterIds;
    std::vector<std::pair<int, juce::Identifier>> lockableProperties;
    std::uint64_t lastNumVoices = 0;
    bool lastScaleMode = false;
    int lastScaleType = -1;
    std::atomic<int> effectiveScaleType{noScaleType};
    QXVSarnetFlanger::Settings lastRecord;
    QXVPublishedSnapshot<ViewState> viewSnapshot;
    QXVNodeLookup lookup;
    double hostRate = 0.0;
    float historyLeft = 0.5f;
    float historyRight = 0.5f;
    // The pitch mapping follows the voices and the scale every 20 ms while
    // anything happens, at the service ticker's idle poll otherwise.
    QXVServiceTicker::Duty mappingPoll{20, [this]
                                       {
                                           applyPitchOffsetMapping();
                                           return false;
                                       }};
};
