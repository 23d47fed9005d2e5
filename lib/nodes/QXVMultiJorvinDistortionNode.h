#pragma once

#include "core/QXVPublishedSnapshot.h"
#include "core/QXVServiceTicker.h"
#include "dsp/base/QXVGain.h"
#include "dsp/effects/common/QXVLatencyLine.h"
#include "dsp/effects/common/QXVOversampler.h"
#include "dsp/effects/tone/QXVDynamics.h"
#include "dsp/effects/tone/QXVMultiBandBank.h"
#include "dsp/effects/tone/QXVMultiJorvinDistortion.h"
#include "dsp/filters/QXVMultiFilter.h"
#include "nodes/QXVEffectNode.h"

#include <juce_events/juce_events.h>

#include <array>
#include <vector>

// The distortion effect of an effect slot (type 6, module 60 + 13k): the frame
// around a drive, optional resonance and bass-shelf colouring, an optional
// three-band split of which only the middle band is distorted, an upward
// "squash" compressor and one or two two-sided distortion stages run at about
// 88.2 kHz, the drive's automatic compensation and a damping low-pass.
//
// At 44.1 and 48 kHz the node reports the oversampler's whole-sample latency
// and delays the dry path and the outer bands by as much. Views never read the
// running objects: once per block the node publishes a DisplayRecord from
// which a view builds its own display chain (while no block runs, a view
// builds the record from the settings). The shape link runs on the
// message thread (a 20 ms timer); the audio thread only reads the parameters.
class QXVMultiJorvinDistortionNode final : public QXVEffectNode
{
public:
    static constexpr int nodeTypeNumber = 6;
    static constexpr int targetRate = 88200;

    enum Row : int
    {
        inputGain,
        outputGain,
        dryWet,
        driveGain,
        positiveShape,
        negativeShape,
        blendPosition,
        resonanceGain,
        resonanceFreq,
        damping,
        bassBoost,
        squash,
        numRows
    };

    // The squash compressor's settings for a Squash value.
    struct SquashSettings
    {
        float threshold = -24.0f;
        float ratio = 1.0f;
        float knee = 48.0f;
        float link = 1.0f;
    };

    // A bass shelf or a resonance peak's design values.
    struct ShelfSettings
    {
        float frequency = 640.0f;
        float q = 0.9428090f;
        float gain = 0.0f;
    };

    // What the distortion view's single-cycle display is built from, published once per block.
    struct DisplayRecord
    {
        // The stages' algorithms as the DSP numbers them (algorithmOfType of the stored types).
        int positiveAlgorithm =
            QXVMultiJorvinDistortion::waveshape * QXVMultiJorvinDistortion::algorithmsPerFamily;
        int negativeAlgorithm =
            QXVMultiJorvinDistortion::waveshape * QXVMultiJorvinDistortion::algorithmsPerFamily;
        float positiveAmount = 0.0f;
        float negativeAmount = 0.0f;
        float blendPosition = 0.0f;
        bool smoothBlend = false;
        int stageCount = 1;
        SquashSettings squash;
        float driveGain = 1.0f; // linear
        float autoGain = 1.0f;  // linear
        bool autoGainActive = true;
        // The rate the squash and the stages run at: the host's times the oversampling.
        float processingRate = static_cast<float>(targetRate);
        // The settings stamp the block started from (QXVEffectDisplayFeed).
        QXVSettingsStamp madeFrom;
    };

    QXVMultiJorvinDistortionNode(int moduleNumber, QXVProcessorInterface* processorInterface);
    ~QXVMultiJorvinDistortionNode() override;

    // A reactivation clears the sample- and noise-hold states; a jump keeps them.
    void onReset(bool positionJumped) override;

    static SquashSettings squashSettings(float squash) noexcept;
    static ShelfSettings bassShelf(float bassBoost) noexcept;
    static float resonanceQ(float gainDecibels) noexcept;
    static float dampingCutoff(float damping) noexcept;
    // The auto gain's target in dB for a drive in dB: -sqrt(drive) above 0, else 0.
    static float autoGainDecibels(float driveDecibels) noexcept;
    // Stage count from "NumberOfStages": value + 1 held to 1..2.
    static int stageCount(int numberOfStages) noexcept;
    // The DSP's algorithm number for a stored "PositiveDistType" or
    // "NegativeDistType" (held to 0..29): the same algorithm of the same
    // family, whose place among the families differs between the two numberings.
    static int algorithmOfType(int type) noexcept;

    // Message thread: the shape link's step (the timer's tick): the shape that
    // moved since the last tick is copied to the other, PositiveShape winning a tie.
    void applyShapeLink();

    //==============================================================================
    // The view's side (any thread).
    const QXVPublishedSnapshot<DisplayRecord>& getDisplaySnapshot() const noexcept { return displaySnapshot; }
    // Message thread: the record of the present settings, the gains settled
    // at their targets (for QXVEffectDisplayFeed).
    bool buildDisplayFromSettings(DisplayRecord& record) const noexcept;

    //==============================================================================
    // The running objects (audio thread, or tests while nothing processes).
    const QXVMultiJorvinDistortion& getDistortion() const noexcept { return distortion; }
    const QXVOversampler& getOversampler() const noexcept { return oversampler; }
    int getLatency() const noexcept { return latency; }
    float getResonanceHz() const noexcept { return resonanceHz; }
    const QXVMultiBandBank& getBands() const noexcept { return bands; }
    // Builds the display record from the present settings (also what a view would show).
    DisplayRecord makeDisplayRecord() const noexcept;

    // The spectrum of the output after the output stage, for the effect's view.
    QXVFrequencyAnalyzer& getAnalyser() noexcept { return analyser; }
    // The waveform of the output after the output gain, for the effect's view.
    QXVOscilloscope& getOscilloscope() noexcept { return oscilloscope; }

protected:
    void prepareEffect(double sampleRate, int maximumBlockSize) override;
    void processEffect(float* left, float* right, int numSamples, bool inputClear) noexcept override;
    void updateEffect(bool immediate, int numSamples) noexcept override;
    void clearEffect() noexcept override;

private:
    void processStages(float* l, float* r, int n) noexcept;

    QXVMultiJorvinDistortion distortion;
    QXVDynamicsHQ squasher;
    QXVGain drive;
    QXVGain autoGain;
    QXVMultiBandBank bands;
    QXVMBRefilterFilter refilter;
    std::array<QXVGain, 3> bandGains;
    QXVMultiFilter<0, QXVIIRFilter> resonance;
    QXVMultiFilter<0, QXVIIRFilter> dampingFilter;
    QXVMultiFilter<0, QXVIIRFilter> bass;
    QXVOversampler oversampler{2};
    juce::AudioBuffer<float> wet; // the middle band in three-band mode
    QXVLatencyLine dryLine, lowLine, highLine;
    int latency = 0;
    int blockCapacity = 0;
    float resonanceHz = 600.0f;
    float processingRate = static_cast<float>(targetRate);
    float lastPositive = -1.0f;
    float lastNegative = -1.0f;
    QXVPublishedSnapshot<DisplayRecord> displaySnapshot;
    QXVFrequencyAnalyzer analyser;
    QXVOscilloscope oscilloscope;
    // The shape link follows its source every 20 ms while anything happens, at
    // the service ticker's idle poll otherwise.
    QXVServiceTicker::Duty shapeLinkPoll{20, [this]
                                         {
                                             applyShapeLink();
                                             return false;
                                         }};
};
