#pragma once

#include "dsp/base/QXVAlignedChannelBuffer.h"
#include "dsp/wavetables/QXVRawWavetableFrames.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <memory>
#include <vector>

// References for the wavetable frame tests: a naive double-precision DFT of a
// 2048-sample frame and the test frames.
namespace tessaly::test::wavetable
{
constexpr int frameSize = 2048;
constexpr int numBins = 1025;
constexpr double pi = 3.14159265358979323846;

using Spectrum = std::vector<std::complex<double>>;

// Bins 0..1024 of sum x[i] e^(-2 pi j k i / 2048), in double.
inline Spectrum naiveDFT(const float* x)
{
    static const auto twiddles = []
    {
        std::array<std::complex<double>, frameSize> w{};
        for (int i = 0; i < frameSize; ++i)
            w[static_cast<size_t>(i)] = std::polar(1.0, -2.0 * pi * i / frameSize);
        return w;
    }();
    Spectrum bins(numBins);
    for (int k = 0; k < numBins; ++k)
    {
        std::complex<double> sum;
        for (int i = 0; i < frameSize; ++i)
            sum += static_cast<double>(x[i]) * twiddles[static_cast<size_t>((k * i) & (frameSize - 1))];
        bins[static_cast<size_t>(k)] = sum;
    }
    return bins;
}

// The rational sine of JUCE's DSP module, in double with its coefficients rounded to single precision.
inline double fastSine(double x)
{
    const auto c = [](double v) { return static_cast<double>(static_cast<float>(v)); };
    const double x2 = x * x;
    return x *
           (c(11511339840.0) - c(1640635920.0) * x2 + c(52785432.0) * x2 * x2 - c(479249.0) * x2 * x2 * x2) /
           (c(11511339840.0) + c(277920720.0) * x2 + c(3177720.0) * x2 * x2 + c(18361.0) * x2 * x2 * x2);
}

// The largest sample magnitude of a frame.
inline double peakOf(const std::vector<float>& x)
{
    double m = 0.0;
    for (float v : x)
        m = std::max(m, std::abs(static_cast<double>(v)));
    return m;
}

inline double largest(const Spectrum& bins)
{
    double m = 0.0;
    for (const auto& b : bins)
        m = std::max(m, std::abs(b));
    return m;
}

// A one-channel frame of 2050 floats holding the samples (the rest zero).
inline QXVAlignedChannelBuffer frameOf(const std::vector<float>& samples)
{
    QXVAlignedChannelBuffer frame;
    frame.setSize(1, frameSize + 2);
    float* data = frame.buffer.getWritePointer(0);
    std::fill(data, data + frameSize + 2, 0.0f);
    std::copy(samples.begin(), samples.begin() + std::min<size_t>(samples.size(), frameSize), data);
    return frame;
}

inline std::vector<float> frameSamples(const QXVAlignedChannelBuffer& frame)
{
    const float* data = frame.buffer.getReadPointer(0);
    return std::vector<float>(data, data + frameSize);
}

// One rising ramp from -1 to just below 1.
inline std::vector<float> sawFrame()
{
    std::vector<float> x(frameSize);
    for (int i = 0; i < frameSize; ++i)
        x[static_cast<size_t>(i)] = static_cast<float>(2.0 * i / frameSize - 1.0);
    return x;
}

inline std::vector<float> sineFrame(double cycles = 1.0, double amplitude = 1.0)
{
    std::vector<float> x(frameSize);
    for (int i = 0; i < frameSize; ++i)
        x[static_cast<size_t>(i)] =
            static_cast<float>(amplitude * std::sin(2.0 * pi * cycles * i / frameSize));
    return x;
}

// Frames of a test wavetable, one per shape of 2048 samples.
inline std::shared_ptr<QXVRawWavetableFrames> framesOf(const std::vector<std::vector<float>>& shapes)
{
    auto frames = std::make_shared<QXVRawWavetableFrames>();
    for (const auto& shape : shapes)
    {
        auto& frame = frames->frames.emplace_back(1, frameSize);
        for (int i = 0; i < frameSize; ++i)
            frame.setSample(0, i, shape[static_cast<size_t>(i)]);
    }
    return frames;
}

inline std::vector<float> squareFrame()
{
    std::vector<float> x(frameSize);
    for (int i = 0; i < frameSize; ++i)
        x[static_cast<size_t>(i)] = i < frameSize / 2 ? 1.0f : -1.0f;
    return x;
}
} // namespace tessaly::test::wavetable
