#pragma once

// Measurements and references for the multi-model filter's tests: prepared
// filters, sine gains by a Goertzel sum over whole periods after settling,
// impulse responses folded onto a fixed length and transformed (the exact
// frequency response at the bins), and closed-form references in double.

#include "FilterReference.h"
#include "dsp/filters/QXVDorrelFilter.h"
#include "support/AudioMeasure.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tessaly::test::filters
{
namespace ref = tessaly::test::reference;
constexpr double pi = 3.14159265358979323846;

inline QXVDorrelFilterSettings settingsFor(int mode, float cutoff, float resonance = 0.0f, float morph = 0.0f,
                                           float spread = 0.0f)
{
    QXVDorrelFilterSettings s;
    s.filterMode = mode;
    s.cutoff = cutoff;
    s.resonance = resonance;
    s.morph = morph;
    s.spread = spread;
    return s;
}

inline std::unique_ptr<QXVDorrelFilter> preparedFilter(float rate, int blockSize = 512)
{
    auto filter = std::make_unique<QXVDorrelFilter>();
    filter->prepare(rate, static_cast<float>(blockSize));
    return filter;
}

inline std::unique_ptr<QXVDorrelFilter> configuredFilter(float rate, const QXVDorrelFilterSettings& settings)
{
    auto filter = preparedFilter(rate);
    filter->updateSettings(settings, true);
    return filter;
}

inline std::vector<double> logSpaced(double low, double high, int count)
{
    std::vector<double> values;
    for (int i = 0; i < count; ++i)
        values.push_back(low * std::pow(high / low, static_cast<double>(i) / (count - 1)));
    return values;
}

struct StereoGain
{
    double left = 0.0;
    double right = 0.0;
};

// Gain of a stereo process at `frequency`: a unit sine on both channels,
// `settle` samples of settling, then the amplitude by a Goertzel sum in double
// over a whole number of periods (at least `minimumLength` samples).
template <typename Process>
StereoGain sineGain(Process&& process, double frequency, double sampleRate, int settle = 8192,
                    int minimumLength = 4096)
{
    const double periods = std::ceil(minimumLength * frequency / sampleRate);
    const auto length = static_cast<size_t>(std::llround(periods * sampleRate / frequency));
    const size_t total = static_cast<size_t>(settle) + length;
    std::vector<float> left(total), right(total);
    for (size_t n = 0; n < total; ++n)
    {
        float l = static_cast<float>(std::sin(2.0 * pi * frequency * static_cast<double>(n) / sampleRate));
        float r = l;
        process(l, r);
        left[n] = l;
        right[n] = r;
    }
    const auto begin = static_cast<size_t>(settle);
    return {measure::toneAmplitude(left, begin, total, frequency, sampleRate),
            measure::toneAmplitude(right, begin, total, frequency, sampleRate)};
}

inline StereoGain sineGain(QXVDorrelFilter& filter, double frequency, double sampleRate, int settle = 8192)
{
    return sineGain([&](float& l, float& r) { filter.processSample(l, r); }, frequency, sampleRate, settle);
}

// The frequency response at the bins k fs / length, measured from the impulse
// response folded modulo `length` (so the result is exact however long the
// response rings, once it has died away). Rendering stops when a block's peak
// is below `threshold` times the largest sample; `settled` is false when the
// decay seen so far would need more than `maximumBlocks` blocks.
struct FoldedResponse
{
    bool settled = false;
    int length = 0;
    int blocks = 0;
    std::vector<std::complex<double>> left, right; // bins 0 .. length / 2

    double frequencyOf(int bin, double sampleRate) const { return bin * sampleRate / length; }
};

inline std::vector<std::complex<double>> realSpectrum(std::vector<double> signal)
{
    const int n = static_cast<int>(signal.size());
    std::vector<std::complex<double>> spectrum(static_cast<size_t>(n / 2 + 1));
    fftw_plan plan = fftw_plan_dft_r2c_1d(n, signal.data(), reinterpret_cast<fftw_complex*>(spectrum.data()),
                                          FFTW_ESTIMATE);
    fftw_execute(plan);
    fftw_destroy_plan(plan);
    return spectrum;
}

template <typename Process>
FoldedResponse foldedImpulseResponse(Process&& process, int length = 16384, int maximumBlocks = 256,
                                     double threshold = 1.0e-9)
{
    FoldedResponse result;
    result.length = length;
    std::vector<double> left(static_cast<size_t>(length)), right(static_cast<size_t>(length));
    double largest = 0.0;
    std::vector<double> blockPeaks;
    for (int block = 0; block < maximumBlocks; ++block)
    {
        double peak = 0.0;
        for (int n = 0; n < length; ++n)
        {
            float l = (block == 0 && n == 0) ? 1.0f : 0.0f;
            float r = l;
            process(l, r);
            left[static_cast<size_t>(n)] += l;
            right[static_cast<size_t>(n)] += r;
            peak = std::max({peak, std::abs(static_cast<double>(l)), std::abs(static_cast<double>(r))});
        }
        result.blocks = block + 1;
        largest = std::max(largest, peak);
        blockPeaks.push_back(peak);
        if (block > 0 && peak <= threshold * largest)
        {
            result.settled = true;
            break;
        }
        // From the decay over the last eight blocks, give up early on a response
        // that would ring for longer than the limit (not in the first blocks, where
        // modes in series may still build up).
        if (block >= 24)
        {
            const double ratio = std::pow(peak / blockPeaks[blockPeaks.size() - 9], 1.0 / 8.0);
            if (ratio < 1.0)
            {
                const double needed = std::log(threshold * largest / peak) / std::log(ratio);
                if (block + 1 + needed > maximumBlocks)
                    break;
            }
            else if (block >= 64)
            {
                break;
            }
        }
    }
    result.left = realSpectrum(left);
    result.right = realSpectrum(right);
    return result;
}

// Butterworth low-pass of order n under the bilinear transform, |H|.
inline double butterworthLowPass(double f, double fc, double fs, int n)
{
    const double ratio = std::tan(pi * f / fs) / std::tan(pi * fc / fs);
    return 1.0 / std::sqrt(1.0 + std::pow(ratio, 2.0 * n));
}

inline double butterworthHighPass(double f, double fc, double fs, int n)
{
    const double ratio = std::tan(pi * fc / fs) / std::tan(pi * f / fs);
    return 1.0 / std::sqrt(1.0 + std::pow(ratio, 2.0 * n));
}

// The TPT state-variable all-pass as designed: g from the rational tangent
// approximation, k = 1/Q, H = (s^2 - k s + 1) / (s^2 + k s + 1) with
// s = (z - 1) / (g (z + 1)).
inline double tptIntegratorGain(double cutoff, double fs)
{
    const double c = std::clamp(cutoff, 5.0, 0.4999 * fs);
    const double w = 2.0 * c / fs;
    const double r = 1.0 - w * w;
    return w * (1.2736578 / r + 0.31583527 - 0.0187108 * r);
}

inline std::complex<double> tptAllPass(double f, double fs, double g, double q)
{
    const auto z = std::polar(1.0, 2.0 * pi * f / fs);
    const auto s = (z - 1.0) / (g * (z + 1.0));
    const double k = 1.0 / q;
    return (s * s - k * s + 1.0) / (s * s + k * s + 1.0);
}

inline double decibels(double gain)
{
    return 20.0 * std::log10(gain);
}

inline std::string describe(int mode, double rate, double cutoff, double frequency)
{
    return "mode " + std::to_string(mode) + " rate " + std::to_string(rate) + " cutoff " +
           std::to_string(cutoff) + " at " + std::to_string(frequency) + " Hz";
}
} // namespace tessaly::test::filters
