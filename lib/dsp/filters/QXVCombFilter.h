#pragma once

#include "dsp/base/QXVDSPBase.h"
#include "dsp/base/QXVZeroPageAllocator.h"
#include "dsp/filters/QXVMultiFilter.h"

#include <juce_core/juce_core.h>

#include <array>
#include <complex>
#include <vector>

// A stereo comb whose delay is one period of a frequency (fractional, read by
// linear interpolation): as a feedback comb y(n) = g x(n) + fb y(n - D), as a
// feed-forward comb (flange) y(n) = g x(n) + fb g x(n - D). The input level g
// comes from a level in dB scaled by the size of the feedback.
// Parameters: 0 left and 1 right frequency in Hz (multiplicative), 2 the
// feedback, 3 the level as a linear factor. Audio thread only, but for prepare.
class QXVSimpleCombFilter : public QXVDSPBase<4>
{
public:
    QXVSimpleCombFilter() noexcept;
    QXVSimpleCombFilter(const QXVSimpleCombFilter&) = delete;
    QXVSimpleCombFilter& operator=(const QXVSimpleCombFilter&) = delete;

    // Base steps; sizes the delay line for the lowest frequency with 12.5 % to
    // spare (allocates; a new line is zero pages that take memory only once
    // written or committed) and clears it; both frequencies 20 kHz and feedback 0 at once.
    void prepare(float newSampleRate, float newBlockSize) override;

    // Frequencies are held to lowestCutoff .. Nyquist; the level in dB applies in
    // full at a feedback of size 1 and not at all at 0 (late for a positive feedback).
    void setParameters(float leftFrequency, float rightFrequency, float feedback, float levelDecibels,
                       bool isFlange, bool immediate) noexcept;

    void processSample(float& left, float& right) noexcept;

    // Runs the samples just written to the line (both channels) through `filter`
    // and writes them back: a filter inside the comb's loop.
    void filterLastWritten(QXVMultiFilter<0, QXVIIRFilter>& filter) noexcept;

    // Zeroes the delay line unless it is still clear; positions stay.
    void reset() noexcept;
    // Off the audio thread: makes the line's memory resident ahead of use (its content stays).
    void commitLine() noexcept;

    // Takes over another comb's rate, values, positions and delay line. With
    // lines of equal length the line is copied as it stands; otherwise this
    // comb keeps its own length and takes the most recent samples that fit.
    void copyStateFrom(const QXVSimpleCombFilter& other) noexcept;

    // The level as a linear factor for a level in dB and a feedback.
    float levelGainFor(float levelDecibels, float feedback) noexcept;

    float lowestCutoff = 8.17f;
    bool responseChanged = false;
    std::vector<float, QXVZeroPageAllocator<float>>
        delayLine; // left channel, then right, delayLength samples each
    bool delayLineClear = true;
    int writePosition = 0;
    int lastWritePosition = 0;
    int delayLength = 0;
    float presentFeedback = 0.0f;
    float presentGain = 1.0f;
    float presentDelayLeft = 0.0f;
    float presentDelayRight = 0.0f;
    bool flange = false;
    juce::NormalisableRange<float> levelRange{0.0f, 1.0f};

private:
    float read(const float* line, float delay) const noexcept;
};

// What a response view needs of a comb bank.
struct QXVCombBankResponse
{
    struct Comb
    {
        float feedback = 0.0f;
        float gain = 1.0f;
        bool flange = false;
    };

    std::array<std::array<QXVIIRCoefficients, 2>, 7> bankFilters{}; // [filter][left, right]
    std::array<Comb, 2> combs{};
    float sampleRate = 44100.0f;
    float delayLeft = 2.0f; // the combs' delays in samples
    float delayRight = 2.0f;
    float outputGain = 1.0f;
    int bankMode = 5;
    bool dcBlockerOn = false;

    // Each channel's response with exact (not interpolated) delays.
    void getComplexResponse(float frequency, std::complex<float>& left,
                            std::complex<float>& right) const noexcept;
};

// Two combs in series (A then B), seven biquad sections that sit before a comb
// or inside its loop, an output gain and an optional 5 Hz high-pass after both.
// Bank filters: 0 and 2 in A's loop, 1 and 3 in B's, 4 before A, 5 before B, 6
// the high-pass. bankMode picks the wiring: 1 one loop filter each, 2 two loop
// filters each, 3 an input filter before A and one loop filter each, 4 an input
// filter before each and one loop filter each, anything else two bare combs.
// The multi-model filter writes the public fields and calls the configurations.
class QXVCombFilterBank : public QXVDSPBase<0>
{
public:
    using Section = QXVMultiFilter<0, QXVIIRFilter>;
    static constexpr int noCombMode = 13;

    // Base steps, both combs and the bank filters; filter 6 becomes the 5 Hz high-pass.
    void prepare(float newSampleRate, float newBlockSize) override;

    // Clears both delay lines and the bank filters' states.
    void reset() noexcept;
    // Off the audio thread: both delay lines resident ahead of use.
    void commitLines() noexcept
    {
        combA.commitLine();
        combB.commitLine();
    }

    void processSample(float& left, float& right) noexcept;

    // The configurations of the comb modes 6/7, 9/10, 11/12 and 4/5. They read
    // combMode, cutoffLeft and cutoffRight, which the caller sets first.
    void setLowpassCombs(float cutoff, float feedback, float morph, float spread, bool isFlange,
                         bool immediate) noexcept;
    void setHighpassCombs(float cutoff, float feedback, float morph, float spread, bool isFlange,
                          bool immediate) noexcept;
    void setBandpassCombs(float cutoff, float feedback, float morph, float spread, bool isFlange,
                          bool immediate) noexcept;
    void setShiftCombs(float cutoff, float feedback, float morph, float spread, bool isFlange,
                       bool immediate) noexcept;

    // Both combs at the bank's comb frequencies: two feedback combs at
    // `feedback`, or for a flange A feed-forward at `flangeSign` (+1 or -1) and
    // B a feedback comb at `feedback`. combFeedback becomes `feedback`.
    void setCombPair(float feedback, float levelDecibels, bool isFlange, float flangeSign,
                     bool immediate) noexcept;

    // The level in dB of a comb mode at a feedback.
    static float combLevel(int mode, float feedback) noexcept;

    void getComplexResponse(float frequency, std::complex<float>& left,
                            std::complex<float>& right) const noexcept;
    QXVCombBankResponse makeResponse() const noexcept;

    void copyStateFrom(const QXVCombFilterBank& other) noexcept;

    bool hasResponseChanged() const noexcept;
    void clearResponseChanged() noexcept;

    int bankMode = 5;
    QXVSimpleCombFilter combA;
    QXVSimpleCombFilter combB;
    std::array<Section, 7> bankFilters;
    bool dcBlockerOn = false;
    float combFeedback = 0.0f;
    float outputGain = 1.0f;
    float cutoffLeft = 650.0f;
    float cutoffRight = 650.0f;
    int combMode = noCombMode;

private:
    // The common start of the four configurations: output gain 1, the mode's
    // level, the comb frequencies moved down by the morph, and with `invert` the
    // frequencies doubled and the feedback inverted (high- and band-pass combs).
    void configureCombs(float feedback, float morph, bool invert, bool isFlange, bool immediate) noexcept;
    void applyMorphFactor(float morph) noexcept;
    void setDcBlockerDesign() noexcept;
};
