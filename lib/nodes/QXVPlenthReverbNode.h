#pragma once

#include "core/QXVPublishedSnapshot.h"
#include "dsp/effects/space/QXVPlenthReverb.h"
#include "dsp/effects/tone/QXVDynamics.h"
#include "nodes/QXVEffectNode.h"

#include <array>
#include <cstdint>
#include <functional>

// The reverb effect of an effect slot (type 3, module 62 + 13k): the frame
// around a predelay with feedback, a modulated early-reflection diffuser and a
// plate tail, with balance and width, and a ducker that lowers the reverb
// while the dry input plays. Its reset clears the plate in place (no
// allocation); only prepare creates the plate, and a prepare whose creation
// fails keeps the plate there was (without any, the late path is silent and
// one warning is logged).
class QXVPlenthReverbNode final : public QXVEffectNode
{
public:
    static constexpr int nodeTypeNumber = 3;

    enum Row : int
    {
        inputGain,
        outputGain,
        dryWet,
        size,
        decay,
        earlyLateBalance,
        diffusionSendAmount,
        damping,
        attack,
        modDepth,
        modRate,
        highpass,
        lowpass,
        highShelfFreq,
        highShelfGain,
        predelayFeedback,
        width,
        numRows
    };

    // What the reverb view draws: the settings the diffusion display shapes its
    // bars with, the early-reflection diffuser's geometry and the high shelf's
    // design. Line l of stage k is delayed by ratios[k][l] x stageFactors[k] x
    // sizeSamples; referenceSamples is the longest size the diffuser is built
    // for (its maximum size at the running rate), against which the view
    // measures arrival times.
    struct ViewState
    {
        float decay = 0.5f;
        float damping = 0.25f;
        float attack = 0.0f;
        std::array<std::array<float, 8>, 4> ratios{};
        std::array<float, 4> stageFactors{};
        float sizeSamples = 0.0f;
        float referenceSamples = 1.0f;
        QXVIIRResponse shelf;
        // The diffuser's modulation of the block before its depth (its four
        // sines), from which a record built from the settings places the stages.
        std::array<float, 4> diffusionLfo{};
        // The settings stamp the block started from (QXVEffectDisplayFeed).
        QXVSettingsStamp madeFrom;
    };

    QXVPlenthReverbNode(int moduleNumber, QXVProcessorInterface* processorInterface);
    ~QXVPlenthReverbNode() override;

    // A start sets the gains and the mix at once, places the chorus's LFOs on
    // the host position and clears the reverb when "NODE_START_RESET" is on
    // or a reset is latched; the reverb's own values keep their ramps.
    void resyncToHost() override;
    // A reactivation clears the reverb and the ducker and re-phases the chorus; a jump changes nothing.
    void onReset(bool positionJumped) override;

    // The running reverb (audio thread, or tests while nothing processes).
    const QXVPlenthReverb& getReverb() const noexcept { return reverb; }
    QXVPlenthReverb& getReverbForTesting() noexcept { return reverb; }
    // The predelay time of the last block, seconds.
    float getPredelaySeconds() const noexcept { return predelaySeconds; }
    // Test hook: the reverb output skips the ducker.
    bool duckerOffForTesting = false;

    //==============================================================================
    // The view's side (any thread). Published at the end of a block whenever
    // a drawn setting changed (and for 100 ms after, while the diffuser's
    // ramps settle), and on every block while the modulation depth is above 0.
    const QXVPublishedSnapshot<ViewState>& getViewSnapshot() const noexcept { return viewSnapshot; }
    // The record as the running reverb holds it now (audio thread, or tests).
    ViewState makeViewState() const noexcept;
    // Test hook: publishes a record as the audio thread would (stamped with the present settings).
    void publishViewStateForTesting(ViewState state) noexcept
    {
        state.madeFrom = getSettingsStamp();
        viewSnapshot.publish(state);
    }
    // Message thread: the record of the present settings, the diffuser's
    // stages where its ramps arrive under the last block's modulation and the
    // shelf designed at once (for QXVEffectDisplayFeed).
    bool buildViewFromSettings(ViewState& state) const noexcept;

protected:
    void prepareEffect(double sampleRate, int maximumBlockSize) override;
    void processEffect(float* left, float* right, int numSamples, bool inputClear) noexcept override;
    void clearEffect() noexcept override;
    void clearEffectForRest() noexcept override;
    // The DSP's parameters from the node's values (the predelay's seconds stored too).
    QXVPlenthReverb::Parameters makeParameters() noexcept;
    void advanceEffectAtRest(int numSamples) noexcept override;
    void alignToHostPosition(double positionInSamples) noexcept override;
    int getTailSamples() const noexcept override;

private:
    float predelaySecondsFrom(const QXVEffectValues& rows) const noexcept;
    QXVPlenthReverb::Parameters parametersFrom(const QXVEffectValues& rows) const noexcept;
    void publishViewState(const QXVPlenthReverb::Parameters& p, int numSamples) noexcept;

    QXVPlenthReverb reverb;
    QXVDynamicsAmp ducker;
    float predelaySeconds = 0.0f;
    bool warnedWithoutPlate = false;
    QXVPlenthReverb::Parameters drawnSettings;
    bool drawnSettingsValid = false;
    int settleSamples = 0;
    QXVPublishedSnapshot<ViewState> viewSnapshot;
};
