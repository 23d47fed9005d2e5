#pragma once

#include "WavetableReference.h"
#include "dsp/wavetables/QXVSpectralWarp.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

// References for the spectral warp tests: the fixed tables and curves of the
// modes evaluated in double, the closing band limit, and a prepared warp.
namespace tessaly::test::wavetable
{
// A warp prepared at one rate for playing and band limit.
struct PreparedWarp : QXVSpectralWarp
{
    explicit PreparedWarp(bool capture = false, float rate = 44100.0f) : QXVSpectralWarp(capture)
    {
        prepare(rate, rate);
    }
};

// ---------------------------------------------------------------------------
// The modes' formulas in double.

// Six significant digits, as the tables are kept.
inline double sixDigits(double x)
{
    if (x == 0.0)
        return 0.0;
    const double scale = std::pow(10.0, 5.0 - std::floor(std::log10(std::abs(x))));
    return std::round(x * scale) / scale;
}

inline double logPosition(int k)
{
    return k == 0 ? 0.0 : sixDigits(std::log(1.0 + 999.0 * (k - 1) / 1023.0) / std::log(1000.0));
}

inline double binFrequency(int k)
{
    return sixDigits(k * 22050.0 / 1024.0);
}

inline double sweep(double x)
{
    return (std::pow(1000.0, x) - 1.0) / 999.0;
}

inline double smooth(double w)
{
    return 3.0 * w * w - 2.0 * w * w * w;
}

inline double expand(double x)
{
    return x * (1.0 + 0.31755 * x * x + 0.2033 * std::pow(x, 4));
}

inline int binBelow(double frequency)
{
    return static_cast<int>(std::floor(frequency / 44100.0 * 2048.0));
}

inline int harmonicLimit(double frequency, double referenceRate = 44100.0)
{
    const double x = 44100.0 / referenceRate * frequency;
    return x > 21.5332 ? static_cast<int>(22049.996 / x) : 1024;
}

// The closing band limit: bins above b, DC and (fundamental off) bin 1 vanish.
inline void closeInDouble(Spectrum& X, int b, bool fundamentalOn)
{
    for (int k = b + 1; k < numBins; ++k)
        X[static_cast<size_t>(k)] = 0.0;
    X[0] = 0.0;
    if (!fundamentalOn)
        X[1] = 0.0;
}

// Largest difference between two spectra.
inline double largestDifference(const Spectrum& a, const Spectrum& b)
{
    double worst = 0.0;
    for (size_t k = 0; k < a.size(); ++k)
        worst = std::max(worst, std::abs(a[k] - b[k]));
    return worst;
}

// The real signal of bins 0..1024 (the inverse of naiveDFT), in double.
inline std::vector<double> inverseDFT(const Spectrum& X)
{
    static const auto turns = []
    {
        std::vector<std::complex<double>> w(frameSize);
        for (int i = 0; i < frameSize; ++i)
            w[static_cast<size_t>(i)] = std::polar(1.0, 2.0 * pi * i / frameSize);
        return w;
    }();
    std::vector<double> x(frameSize);
    for (int i = 0; i < frameSize; ++i)
    {
        double sum = X[0].real() + X[1024].real() * ((i & 1) != 0 ? -1.0 : 1.0);
        for (int k = 1; k < 1024; ++k)
        {
            const auto& w = turns[static_cast<size_t>((k * i) & (frameSize - 1))];
            sum += 2.0 * (X[static_cast<size_t>(k)].real() * w.real() -
                          X[static_cast<size_t>(k)].imag() * w.imag());
        }
        x[static_cast<size_t>(i)] = sum / frameSize;
    }
    return x;
}

// The frame circularly shifted by half its length.
inline std::vector<float> halfSwapped(std::vector<float> x)
{
    std::rotate(x.begin(), x.begin() + frameSize / 2, x.end());
    return x;
}

// The bin a logarithmic position maps to.
inline int mappedBin(double u)
{
    return u <= 0 ? 1 : u >= 1 ? 1024 : static_cast<int>(1.0 + 1023.0 * sweep(u));
}

// Bins first, first + stride, ... up to last read at their log position moved
// by `offset` (positive: from lower bins when `upwards`, from higher bins
// otherwise), interpolated and scaled by source / target bin. `copied` holds
// the source bins lo..hi - 1 that the spectrum is read from.
inline void logShiftInDouble(Spectrum& X, double offset, int first, int stride, int last, int lo, int hi,
                             bool upwards)
{
    Spectrum S(numBins);
    for (int i = std::max(lo, 0); i < std::min(hi, numBins); ++i)
        S[static_cast<size_t>(i)] = X[static_cast<size_t>(i)];
    for (int k = first; k <= last; k += stride)
    {
        const double u = logPosition(k) + (upwards ? -offset : offset);
        double v = u <= 0 ? 1.0 : u >= 1 ? 1024.0 : 1.0 + 1023.0 * sweep(u);
        if (!upwards && u > 1)
            v = k % 2 == 1 ? 1023.0 : 1022.0;
        const int i = std::min(static_cast<int>(v), 1024);
        const double r = i == 1024 ? 0.0 : v - i;
        const std::complex<double> c =
            i == 1024 ? S[1024] : (1.0 - r) * S[static_cast<size_t>(i)] + r * S[static_cast<size_t>(i + 1)];
        X[static_cast<size_t>(k)] = c * (((1.0 - r) * i + r * (i + 1)) / k);
    }
}
} // namespace tessaly::test::wavetable
