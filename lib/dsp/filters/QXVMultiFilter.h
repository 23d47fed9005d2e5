#pragma once

#include "core/QXVPublishedSnapshot.h"
#include "dsp/base/QXVDSPBase.h"
#include "dsp/filters/QXVIIRFilter.h"

#include <array>
#include <complex>
#include <type_traits>

// What a response view needs of a filter: its designs, rate, type and how many
// identical sections each channel runs in series.
struct QXVIIRResponse
{
    std::array<QXVIIRCoefficients, 2> designs{};
    double sampleRate = 44100.0;
    int filterType = 0;
    int numCascaded = 1;

    // Each channel's transfer function at `frequency` (the cascade's power of one section).
    void getComplexResponse(float frequency, std::complex<float>& left,
                            std::complex<float>& right) const noexcept;
    // The left design's phase at min(Nyquist, frequency) as seconds (negative for
    // a lagging output); 0 at or below 0 Hz.
    float getPhaseShiftTime(float frequency) const noexcept;
};

// The general stereo filter: per channel one section (N = 0) or two identical
// sections in series (N = 1, a fourth-order response with Q, gain and spread
// fixed), with twelve response types (QXVIIRType) and four smoothed
// parameters: 0 cutoff in Hz (multiplicative), 1 Q, 2 gain as a linear factor,
// 3 the stereo spread of the cutoff. While a parameter glides the designs are
// recomputed every sample.
//
// Threads: audio thread only. Response views never read a running filter: the
// owner calls publishResponse once per block, and views copy the published
// designs (getResponseSnapshot().read) and compare publication numbers to see
// a change. copyStateFrom serves the same thread (a voice taking over another's filter).
template <int N, typename Section> class QXVMultiFilter : public QXVDSPBase<4>
{
public:
    static_assert(N == 0 || N == 1, "one section, or two in series");
    static constexpr int numCascaded = N + 1;
    static constexpr float butterworthQ = 0.70710677f;

    QXVMultiFilter() noexcept;
    QXVMultiFilter(const QXVMultiFilter&) = delete;
    QXVMultiFilter& operator=(const QXVMultiFilter&) = delete;

    // Base steps, clear sections; then a 22 kHz low-pass at Q 0.70710677 (limited
    // to 0.995 x Nyquist when designed), designs recomputed at the next sample.
    void prepare(float newSampleRate, float newBlockSize) override;

    // All five values at once, ramped or (immediate, or smoothing off) set at once.
    // Non-finite values keep the previous ones; the cutoff is held to 1 Hz .. Nyquist;
    // -100 dB and below give the linear gain 1e-5.
    template <int M = N, std::enable_if_t<M == 0, int> = 0>
    void setParameters(int type, float cutoff, float q, float spread, float gainDecibels,
                       bool immediate) noexcept
    {
        setAllParameters(type, cutoff, q, spread, gainDecibels, immediate);
    }
    // The cascade's form: Q 0.70710677, gain 0 dB and no spread.
    template <int M = N, std::enable_if_t<M == 1, int> = 0>
    void setParameters(int type, float cutoff, bool immediate) noexcept
    {
        setAllParameters(type, cutoff, butterworthQ, 0.0f, 0.0f, immediate);
    }

    // Advances the four parameters one sample and recomputes both designs.
    void updateCoefficients(bool applySpread) noexcept;

    void processSample(float& left, float& right) noexcept
    {
        if (coefficientsDirty || initState != 1)
        {
            initState = 1;
            updateCoefficients(true);
        }
        if constexpr (N == 0)
        {
            left = sections[0].process(left);
            right = sections[1].process(right);
        }
        else
        {
            const float l = sections[0].process(left);
            const float r = sections[1].process(right);
            left = sections[2].process(l);
            right = sections[3].process(r);
        }
    }

    template <int M = N, std::enable_if_t<M == 0, int> = 0>
    void processStereo(float* left, float* right, int numSamples) noexcept
    {
        // Sample by sample while the designs are due; once they hold (no
        // parameter glides), both sections run on with their states held locally.
        int i = 0;
        for (; i < numSamples && (coefficientsDirty || initState != 1); ++i)
            processSample(left[i], right[i]);
        if (i < numSamples)
            Section::processPair(sections[0], left + i, sections[1], right + i, numSamples - i);
    }

    // The present designs' transfer functions (this thread's view).
    void getComplexResponse(float frequency, std::complex<float>& left,
                            std::complex<float>& right) const noexcept;
    float getPhaseShiftTime(float frequency) const noexcept;

    // Takes over another filter's rate, designs and section states; the
    // parameters return to 1.0 as after prepare, to be set again.
    void copyStateFrom(const QXVMultiFilter& other) noexcept;
    // Clears every section's state (after non-finite input, for instance).
    void reset() noexcept;

    // Once per block on the audio thread: publishes the designs when they changed.
    void publishResponse() noexcept;
    const QXVPublishedSnapshot<QXVIIRResponse>& getResponseSnapshot() const noexcept { return snapshot; }
    // The record a response view reads (what publishResponse publishes).
    QXVIIRResponse makeResponse() const noexcept;

    std::array<QXVIIRCoefficients, 2> designs{};
    std::array<Section, 2 * numCascaded> sections{};
    int filterType = 0;
    bool coefficientsDirty = true;
    bool responseChanged = false;
    int initState = 2;
    float maxCutoff = 22027.95f;

private:
    void setAllParameters(int type, float cutoff, float q, float spread, float gainDecibels,
                          bool immediate) noexcept;
    bool anyParameterSmoothing() const noexcept;

    QXVPublishedSnapshot<QXVIIRResponse> snapshot;
};

extern template class QXVMultiFilter<0, QXVIIRFilter>;
extern template class QXVMultiFilter<1, QXVIIRFilter>;

// The response of one section designed at once at `sampleRate` with these
// settings (what a display draws for settings no block has run yet). Any thread.
QXVIIRResponse designIIRResponse(float sampleRate, int type, float cutoff, float q,
                                 float gainDecibels = 0.0f);
