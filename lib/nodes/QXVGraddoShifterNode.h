#pragma once

#include "core/QXVPublishedSnapshot.h"
#include "dsp/effects/common/QXVLatencyLine.h"
#include "dsp/effects/common/QXVOversampler.h"
#include "dsp/effects/motion/QXVGraddoShifter.h"
#include "nodes/QXVEffectNode.h"

#include <array>
#include <vector>

// The shifter effect of an effect slot (type 9, module 64 + 13k): the frame
// around a frequency shifter, ring or amplitude modulator whose shift is set
// in Hz, as a note or on the tempo grid, moved by two morphing LFOs and
// frequency-modulated by an oscillator, noise, the input, the output or the
// side-chain (inputs 2 and 3), with a saturating, band-passed feedback delay.
// The effect runs at about 88.2 kHz (2x at 44.1 and 48 kHz): the node reports
// the oversampler's whole-sample latency and delays the dry path by as much.
//
// The oversampler is built for four channels at prepare; a switch of the
// modulation source to or from the side-chain only changes the channels it
// passes and clears its state in place. Views read a snapshot published once
// per block (or one built from the settings while no block runs) and two
// history channels (the LFO positions).
class QXVGraddoShifterNode final : public QXVEffectNode
{
public:
    static constexpr int nodeTypeNumber = 9;
    static constexpr int targetRate = 88200;

    enum Row : int
    {
        inputGain,
        outputGain,
        dryWet,
        modDepth,
        modRate,
        modShape,
        modRandomize,
        modPhaseOffset,
        frequency,
        frequencySpread,
        stereoPhaseOffset,
        fmAmount,
        fmRatio,
        fmFilter,
        depth, // stored and modulatable, read by nothing
        feedback,
        delayTime,
        feedbackFilterFrequency,
        feedbackFilterBandWidth,
        numRows
    };

    // The node's settings, in key-table order.
    enum StateRow : int
    {
        ShiftMode,
        MidSideActive,
        FMSource,
        LeftInvertActive,
        RightInvertActive,
        SoftSyncActive,
        CrossFeedbackActive,
        ModBypassActive,
        StereoRandomizeActive,
        InputSendMode,
        OutputLimiterMode,
        numStateRows
    };

    // What the shifter view draws, published when any of it changes.
    struct ViewState
    {
        float centreHz = 0.0f;
        float leftHz = 0.0f;
        float rightHz = 0.0f;
        int frequencyMapping = 0;
        float axisHalfWidth = 7500.0f; // 1.5 x the top of the active frequency mapping
        float scaleConstant = 2.0f;
        float feedback = 0.0f;
        float stereoPhaseOffset = 0.0f;
        bool crossFeedback = false;
        int shiftMode = 0;
        // The two LFOs' outputs (0..1) the shifts were moved by.
        std::array<float, 2> lfoOutputs{0.5f, 0.5f};
        // The settings stamp the block started from (QXVEffectDisplayFeed).
        QXVSettingsStamp madeFrom;
    };

    // The last values pushed into the engine, compared at the next update.
    struct LastSettings
    {
        int shiftMode = 3; // no valid mode: the first update resets the engine's phases
        int fmSource = 0;
        bool softSync = false;
        bool leftInvert = false;
        bool rightInvert = false;
        bool crossFeedback = false;
        bool stereoRandomize = false;
    };

    QXVGraddoShifterNode(int moduleNumber, QXVProcessorInterface* processorInterface);
    ~QXVGraddoShifterNode() override;

    // A reactivation re-phases everything; a position jump only the LFOs,
    // unless the shift itself is on the tempo grid.
    void onReset(bool positionJumped) override;

    // Signed note n (+-1 is note 0, 0 is 0 Hz, between -1 and 1 towards 0 Hz) in Hz.
    static double noteToHz(double note) noexcept;
    // The centre shift in Hz for a frequency value and its mapping (0..3), and the mapping's top.
    static double centreFrequency(float value, int mapping, double bpm, double& top) noexcept;
    // The feedback gain for a Feedback value and shift mode: 0 at none, at most 0.999999.
    static float feedbackGain(float feedback, int shiftMode) noexcept;
    // The feedback saturation amount: 0 up to Feedback 1, 1 at 1.5.
    static float saturationAmount(float feedback) noexcept;
    // Position of a frequency on the 20 Hz .. 20 kHz scale (0..1).
    static float audioScalePosition(float hz) noexcept;

    //==============================================================================
    // The view's side (any thread).
    const QXVPublishedSnapshot<ViewState>& getViewSnapshot() const noexcept { return viewSnapshot; }
    // Test hook: publishes a record as the audio thread would (stamped with the present settings).
    void publishViewStateForTesting(ViewState state) noexcept
    {
        state.madeFrom = getSettingsStamp();
        viewSnapshot.publish(state);
    }
    // Message thread: the record of the present settings, the shifts moved by
    // the LFO outputs of the record given (for QXVEffectDisplayFeed), and the
    // two feedback stages' designs the settings give at once.
    bool buildViewFromSettings(ViewState& state) const noexcept;
    bool buildFeedbackDesigns(std::array<QXVIIRResponse, 2>& designs) const noexcept;
    // The two shift frequencies in Hz: the centre on the display's log scale
    // about `top`, moved by the LFO positions and the spread, signs applied,
    // held to +-nyquist (0 for what is not a number).
    static void shiftFrequencies(double centre, double top, double lfoLeft, double lfoRight, double spread,
                                 float signLeft, float signRight, double nyquist, float& left,
                                 float& right) noexcept;

    //==============================================================================
    // The running engine (audio thread, or tests while nothing processes).
    const QXVGraddoShifter& getShifter() const noexcept { return shifter; }
    QXVGraddoShifter& getShifterForTesting() noexcept { return shifter; }
    const QXVOversampler& getOversampler() const noexcept { return oversampler; }
    int getLatency() const noexcept { return latency; }
    float getLfoLeft() const noexcept { return lfoLeft; }
    float getLfoRight() const noexcept { return lfoRight; }
    // The analyser's display gain: sin(pi/2 x Feedback / 1.5).
    float getDisplayGain() const noexcept { return displayGain; }
    float getFeedbackGain() const noexcept { return lastFeedbackGain; }
    float getSaturationAmount() const noexcept { return lastSaturation; }
    float getDelaySeconds() const noexcept { return lastDelaySeconds; }

    // The spectrum of the output after the output stage, for the effect's view.
    QXVFrequencyAnalyzer& getAnalyser() noexcept { return analyser; }

protected:
    void prepareEffect(double sampleRate, int maximumBlockSize) override;
    void processEffect(float* left, float* right, int numSamples, bool inputClear) noexcept override;
    void updateEffect(bool immediate, int numSamples) noexcept override;
    void clearEffect() noexcept override;
    void alignToHostPosition(double positionInSamples) noexcept override;
    void writeLevelHistories() noexcept override;
    int getTailSamples() const noexcept override;

private:
    int activeMapping(int row) const noexcept;
    void partialReset() noexcept;
    void syncPhases(double hostPosition, bool includeOscillators) noexcept;
    void delayDry(int numSamples) noexcept;

    QXVGraddoShifter shifter;
    QXVOversampler oversampler{4};
    juce::AudioBuffer<float> work; // L, R, side-chain L, side-chain R at the host rate
    QXVLatencyLine dryLine;        // the dry copy, by the latency
    int latency = 0;
    double hostRate = 0.0;
    int blockCapacity = 0;
    float top = 5000.0f;
    int rememberedFrequencyMapping = -1;
    int rememberedDelayMapping = -1;
    bool phaseSyncPending = false;
    LastSettings last;
    float lfoLeft = 0.0f;
    float lfoRight = 0.0f;
    std::array<float, 2> lfoOutputs{0.5f, 0.5f};
    float displayGain = 0.0f;
    float lastFeedbackGain = 0.0f;
    float lastSaturation = 0.0f;
    float lastDelaySeconds = 0.0f;
    ViewState shownState;
    QXVPublishedSnapshot<ViewState> viewSnapshot;
    QXVFrequencyAnalyzer analyser;
};
