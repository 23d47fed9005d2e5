#pragma once

#include "core/QXVPublishedSnapshot.h"
#include "dsp/effects/space/QXVNimbrelDelay.h"
#include "dsp/effects/tone/QXVDynamics.h"
#include "nodes/QXVEffectNode.h"

#include <array>
#include <atomic>

// The delay effect of an effect slot (type 8, module 57 + 13k): the frame
// around a stereo multi-tap delay (one to eight tempo-syncable taps with
// spread, spacing, ramp and spray, feedback through band-limiting filters with
// digital or analog saturation, crossfeed), its colour stage before, inside or
// after the feedback loop, mid/side coding and ducking under the dry input.
//
// The lines are reserved at prepare for eight taps of 24 s (zero pages): a
// tap-count change, a routing change or a mapping change never allocates.
// Views never read the running delay: once per block the node publishes a
// ViewState (while no block runs, a view builds one from the settings), and
// a view's reset is a request the next block serves.
class QXVNimbrelDelayNode final : public QXVEffectNode
{
public:
    static constexpr int nodeTypeNumber = 8;

    enum Row : int
    {
        inputGain,
        outputGain,
        dryWet,
        delayTime,
        feedback,
        crossfeed,
        spread,
        lowpass,
        highpass,
        tapSpray,
        tapSpacing,
        tapRamp,
        effectDepth,
        effectRate,
        numRows
    };

    // What the delay view draws, published once per block.
    struct ViewState
    {
        int tapCount = 1;
        float leftTime = 0.0f;
        float rightTime = 0.0f;
        bool snap = false; // tap positions snap to power-of-two divisions
        std::array<float, 2 * QXVNimbrelDelay::maxTaps> tapTimeTargets{}; // left taps, then right
        std::array<float, 2 * QXVNimbrelDelay::maxTaps> tapGainTargets{};
        float delaySeconds = 0.0f;
        float syncUnitSeconds = 0.0f;
        float feedback = 0.0f;  // the loop's present feedback (0..1)
        float crossfeed = 0.0f; // and crossfeed
        // The colour stage: type 0..5, its depth, rate and width, and its
        // activity (0 while bypassed, else the routing + 1).
        int effectType = 0;
        float effectDepth = 0.0f;
        float effectRate = 0.0f;
        float effectWidth = 0.0f;
        int effectActivity = 0;
        // The stage's modulation at the block's end, per channel where it has two.
        std::array<float, 2> wobbleOffset{}; // samples
        float wobbleRange = 0.0f;            // the sample rate the offsets are counted at
        float diffusionLfo = 0.0f;           // -1..1
        std::array<float, 2> chorusLfo{};    // -1..1 each
        float chorusWidth = 0.0f;
        std::array<float, 2> phaserLfo{};
        std::array<float, 2> flangerLfo{};
        std::array<float, 2> shiftHz{};
        // The settings stamp the block started from (QXVEffectDisplayFeed).
        QXVSettingsStamp madeFrom;
    };

    QXVNimbrelDelayNode(int moduleNumber, QXVProcessorInterface* processorInterface);
    ~QXVNimbrelDelayNode() override;

    // A start clears the delay when "NODE_START_RESET" is on or a reset is
    // latched, and places the colour stage's sources on the host position;
    // settings keep their ramps.
    void resyncToHost() override;
    // A reactivation clears the delay and re-phases the stage; a jump changes nothing.
    void onReset(bool positionJumped) override;

    //==============================================================================
    // The view's side (any thread).
    const QXVPublishedSnapshot<ViewState>& getViewSnapshot() const noexcept { return viewSnapshot; }
    // Message thread: the record of the present settings, the colour stage's
    // modulation left as it is (for QXVEffectDisplayFeed).
    bool buildViewFromSettings(ViewState& state) const noexcept;
    // Clears the delay at the start of the next block.
    void requestViewReset() noexcept { viewResetRequested.store(true, std::memory_order_release); }

    //==============================================================================
    // The running delay (audio thread, or tests while nothing processes).
    const QXVNimbrelDelay& getDelay() const noexcept { return delay; }
    QXVNimbrelDelay& getDelayForTesting() noexcept { return delay; }
    float getDelaySeconds() const noexcept { return delaySeconds; }
    float getSyncUnitSeconds() const noexcept { return syncUnitSeconds; }
    // The routing the core ran with in the last block (0 off, 1 input, 2 feedback, 3 output).
    int getActiveRouting() const noexcept { return delay.routing; }

protected:
    void prepareEffect(double sampleRate, int maximumBlockSize) override;
    void processEffect(float* left, float* right, int numSamples, bool inputClear) noexcept override;
    void clearEffect() noexcept override;
    void alignToHostPosition(double positionInSamples) noexcept override;
    int getTailSamples() const noexcept override;

private:
    void updateBlock(int numSamples) noexcept;
    float effectRateValue() noexcept;
    float effectRateHz(const QXVEffectValues& rows) const noexcept;
    // 0 off, else the routing + 1 (1 input, 2 feedback, 3 output).
    int effectRouting() const noexcept;
    // The taps' block settings (but the block length) from the rows and the delay in seconds.
    QXVNimbrelDelay::BlockSettings tapSettings(const QXVEffectValues& rows, float seconds,
                                               bool stereoSpread) const noexcept;
    void publishViewState() noexcept;

    QXVNimbrelDelay delay;
    QXVDynamicsAmp ducker;
    juce::Identifier delayMappingName;
    bool spreadStereoMapping = false;
    float syncUnitSeconds = 0.0f;
    float delaySeconds = 0.0f;
    std::atomic<bool> viewResetRequested{false};
    QXVPublishedSnapshot<ViewState> viewSnapshot;
};
