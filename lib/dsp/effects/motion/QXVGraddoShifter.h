#pragma once

#include "dsp/base/QXVDSPBase.h"
#include "dsp/base/QXVLevelDetector.h"
#include "dsp/effects/motion/QXVFrequencyShifter.h"
#include "dsp/effects/space/QXVSimpleDelay.h"
#include "dsp/filters/QXVMultiFilter.h"
#include "dsp/modulators/QXVMorphingLFO.h"
#include "dsp/oscillators/QXVOptimizedSineOsc.h"

#include <juce_core/juce_core.h>

#include <array>

// The shifter effect's per-sample engine, run at the oversampled rate: a
// frequency shifter (or an amplitude or ring modulator) whose shift can be
// frequency-modulated in six ways, followed by a feedback delay whose
// returning signal is filtered and saturated. Parameters, read in this order
// per sample: 0 and 1 the left and right shift (Hz), 2 and 3 the phase
// offsets (cycles), 4 the feedback drive, 5 the modulation amount, 6 the
// modulation ratio. The node writes the mode fields once per block.
// Audio thread, but prepare (which draws the Hilbert offsets); reset neither
// locks nor allocates.
class QXVGraddoShifter : public QXVDSPBase<7>
{
public:
    QXVGraddoShifter();
    QXVGraddoShifter(const QXVGraddoShifter&) = delete;
    QXVGraddoShifter& operator=(const QXVGraddoShifter&) = delete;

    void prepare(float newSampleRate, float newBlockSize) override;

    // The seven parameters, ramped (or at once when `immediate` or with smoothing off).
    void setParameters(float shiftLeft, float shiftRight, float offsetLeft, float offsetRight, float drive,
                       float modulationAmount, float modulationRatio, bool immediate) noexcept;

    // Clears the delay (O(1)), the detector, the Hilbert memories, every filter,
    // the oscillator phases and the modulation state.
    void reset() noexcept;

    // One stereo sample in place; the side-chain pair drives shift mode 6 and the sign following there.
    void processSample(float& left, float& right, float sideLeft, float sideRight) noexcept;

    // The delay's returning pair: filtered, then saturated by the drive.
    void processFeedback(float& left, float& right) noexcept;

    // The LFOs (and, with the flag, the modulation, amplitude and shifting
    // oscillators) placed at the host position in samples.
    void syncLFOPhasesToPosition(double position, bool includeOscillators) noexcept;

    QXVFrequencyShifter frequencyShifter;
    QXVAmpModulator ampModulator;
    QXVSimpleDelay delay;
    QXVMultiFilter<0, QXVIIRFilter> feedbackFilter;
    QXVMultiFilter<0, QXVIIRFilter> secondFeedbackFilter;
    QXVMultiFilter<0, QXVIIRFilter> modulationFilter;
    QXVLevelDetector feedbackDetector;
    std::array<QXVMorphingLFO, 2> lfos;
    std::array<QXVOptimizedSineOsc, 2> modulationOscillators;
    bool followInputSign = false;
    int shiftMode = 0;
    int amplitudeMode = 0;
    bool bipolarAmplitude = false;
    bool feedbackFilterOn = false;
    bool secondFeedbackFilterOn = false;
    float driveScale = 1.0f;
    std::array<int, 2> feedbackRouting{0, 1};
    float lastLeft = 0.0f;
    float lastRight = 0.0f;
    std::array<float, 2> modulation{};
    std::array<float, 2> modulationOffsets{};
    std::array<float, 3> modulationLevels{0.125f, 0.25f, 0.5f};
    std::array<float, 2> modulationScale{1.0f, 1.0f};
    juce::Random random;
};
