#pragma once

#include "SpectrumPeaks.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <vector>

// Spectra of test signals by FFTW in double, and spectral peaks refined by a
// parabola through the log magnitudes.
namespace tessaly::test::spectrum
{
// Magnitudes of the windowed signal, zero-padded `padding` times. blackmanHarris false: Hann.
inline std::vector<double> magnitudes(const std::vector<double>& signal, bool blackmanHarris, int padding)
{
    const double pi = 3.14159265358979323846;
    const int n = static_cast<int>(signal.size());
    const int size = n * padding;
    std::vector<double> in(static_cast<size_t>(size), 0.0);
    for (int i = 0; i < n; ++i)
    {
        const double t = 2.0 * pi * i / n;
        const double w = blackmanHarris ? 0.35875 - 0.48829 * std::cos(t) + 0.14128 * std::cos(2 * t) -
                                              0.01168 * std::cos(3 * t)
                                        : 0.5 - 0.5 * std::cos(t);
        in[size_t(i)] = w * signal[size_t(i)];
    }
    std::vector<std::complex<double>> out(static_cast<size_t>(size / 2 + 1));
    fftw_plan plan =
        fftw_plan_dft_r2c_1d(size, in.data(), reinterpret_cast<fftw_complex*>(out.data()), FFTW_ESTIMATE);
    fftw_execute(plan);
    fftw_destroy_plan(plan);
    std::vector<double> m(out.size());
    for (size_t k = 0; k < out.size(); ++k)
        m[k] = std::abs(out[k]);
    return m;
}

// Power (squared magnitude) of the signal under a Kaiser window of this beta,
// unpadded: beta 20 keeps every side lobe below -180 dB, its main lobe 6.5 bins to each side.
inline std::vector<double> kaiserPowers(const std::vector<double>& signal, double beta)
{
    const int n = static_cast<int>(signal.size());
    std::vector<double> in(static_cast<size_t>(n));
    const double norm = std::cyl_bessel_i(0.0, beta);
    for (int i = 0; i < n; ++i)
    {
        const double t = 2.0 * i / (n - 1) - 1.0;
        in[size_t(i)] =
            signal[size_t(i)] * std::cyl_bessel_i(0.0, beta * std::sqrt(std::max(0.0, 1.0 - t * t))) / norm;
    }
    std::vector<std::complex<double>> out(static_cast<size_t>(n / 2 + 1));
    fftw_plan plan =
        fftw_plan_dft_r2c_1d(n, in.data(), reinterpret_cast<fftw_complex*>(out.data()), FFTW_ESTIMATE);
    fftw_execute(plan);
    fftw_destroy_plan(plan);
    std::vector<double> p(out.size());
    for (size_t k = 0; k < out.size(); ++k)
        p[k] = std::norm(out[k]);
    return p;
}

// The strongest peak between two frequencies, refined by a parabola through the log magnitudes.
inline double peakBetween(const std::vector<double>& m, double binHz, double low, double high)
{
    size_t peak = static_cast<size_t>(low / binHz);
    for (size_t k = peak; k < m.size() - 1 && static_cast<double>(k) * binHz < high; ++k)
        if (m[k] > m[peak])
            peak = k;
    const double a = std::log(m[peak - 1]), b = std::log(m[peak]), c = std::log(m[peak + 1]);
    return (static_cast<double>(peak) + 0.5 * (a - c) / (a - 2.0 * b + c)) * binHz;
}

using tessaly::spectrum::fundamentalOfSpectrum;
using tessaly::spectrum::humpCentre;
using tessaly::spectrum::lowestStrongPeak;
using tessaly::spectrum::smoothedOverCents;

inline double cents(double f, double reference)
{
    return 1200.0 * std::log2(f / reference);
}
} // namespace tessaly::test::spectrum
