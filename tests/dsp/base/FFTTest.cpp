// The FFT wrapper against a naive DFT and double-precision FFTW, its layout
// and scaling, the shared plan registry, and the aligned channel buffer.

#include "dsp/base/QXVAlignedChannelBuffer.h"
#include "dsp/base/QXVFFT.h"
#include "support/AllocationCounter.h"
#include "support/RandomValues.h"

#include <fftw3.h>
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <thread>
#include <vector>

using tessaly::test::randomDoubles;

namespace
{
constexpr double pi = 3.14159265358979323846;

// The transforms work in place. N real samples become N / 2 + 1 bins of two floats each, hence the
// two extra floats: order 8 has 256 samples, 129 bins and 258 floats.
QXVAlignedFloatVector spectrumBuffer(const QXVFFT& fft)
{
    return QXVAlignedFloatVector(static_cast<size_t>(fft.getSize()) + 2, 0.0f);
}

// The forward sum without scaling, straight from the definition. Reducing k * i modulo n keeps the
// angle within one turn, so large products do not cost precision in the sine and cosine.
std::vector<std::complex<double>> naiveDFT(const std::vector<double>& x)
{
    const size_t n = x.size();
    std::vector<std::complex<double>> bins(n / 2 + 1);
    for (size_t k = 0; k < bins.size(); ++k)
        for (size_t i = 0; i < n; ++i)
            bins[k] +=
                x[i] * std::polar(1.0, -2.0 * pi * static_cast<double>((k * i) % n) / static_cast<double>(n));
    return bins;
}

// FFTW_ESTIMATE plans without overwriting the arrays, which is why the input can be filled before
// the plan is made. The input is a copy because the planner takes a non-const pointer, and
// std::complex<double> has the same layout as fftw_complex.
std::vector<std::complex<double>> fftwDouble(const std::vector<double>& x)
{
    const int n = static_cast<int>(x.size());
    std::vector<double> in(x);
    std::vector<std::complex<double>> out(x.size() / 2 + 1);
    fftw_plan plan =
        fftw_plan_dft_r2c_1d(n, in.data(), reinterpret_cast<fftw_complex*>(out.data()), FFTW_ESTIMATE);
    fftw_execute(plan);
    fftw_destroy_plan(plan);
    return out;
}

// Root-mean-square difference over root-mean-square size, over the bins.
double relativeRms(const float* got, const std::vector<std::complex<double>>& want)
{
    double error = 0.0, energy = 0.0;
    for (size_t k = 0; k < want.size(); ++k)
    {
        const std::complex<double> g(got[2 * k], got[2 * k + 1]);
        error += std::norm(g - want[k]);
        energy += std::norm(want[k]);
    }
    return std::sqrt(error / energy);
}
} // namespace

TEST(FFT, RandomInputsAgreeWithANaiveDFTAndDoublePrecisionFFTW)
{
    for (int order = 1; order <= 14; ++order)
    {
        QXVFFT fft(order);
        ASSERT_TRUE(fft.isValid());
        ASSERT_EQ(fft.getSize(), 1 << order);
        const auto signal = randomDoubles(fft.getSize(), order);
        auto data = spectrumBuffer(fft);
        // The samples are narrowed to float here while both references get the doubles, so the
        // bound of 1e-6 also has to cover this rounding.
        std::copy(signal.begin(), signal.end(), data.begin());
        fft.performForward(data.data());
        EXPECT_LE(relativeRms(data.data(), fftwDouble(signal)), 1.0e-6) << order;
        // The naive sum grows with the square of the size: about 8.4 million terms at 4096 and
        // about 134 million at 16384. Larger sizes are therefore compared with FFTW alone.
        if (fft.getSize() <= 4096)
        {
            EXPECT_LE(relativeRms(data.data(), naiveDFT(signal)), 1.0e-6) << order;
        }
    }
}

TEST(FFT, ImpulseAndConstantHaveTheirTextbookSpectra)
{
    QXVFFT fft(8);
    const int n = fft.getSize();
    auto impulse = spectrumBuffer(fft);
    impulse[0] = 1.0f;
    fft.performForward(impulse.data());
    for (int k = 0; k <= n / 2; ++k)
    {
        EXPECT_FLOAT_EQ(impulse[static_cast<size_t>(2 * k)], 1.0f) << k;
        EXPECT_EQ(impulse[static_cast<size_t>(2 * k + 1)], 0.0f) << k;
    }
    auto constant = spectrumBuffer(fft);
    // Only the first n floats are samples. The last two are room for the Nyquist bin.
    std::fill(constant.begin(), constant.begin() + n, 1.0f);
    fft.performForward(constant.data());
    // The forward transform is unscaled, so a constant 1 sums to n in bin 0.
    EXPECT_FLOAT_EQ(constant[0], static_cast<float>(n));
    for (int k = 1; k <= n / 2; ++k)
        EXPECT_NEAR(
            std::hypot(constant[static_cast<size_t>(2 * k)], constant[static_cast<size_t>(2 * k + 1)]), 0.0,
            1.0e-4)
            << k;
}

TEST(FFT, FourCycleSineLandsInBinFourAndComesBack)
{
    QXVFFT fft(10);
    auto data = spectrumBuffer(fft);
    std::vector<float> sine(1024);
    for (int i = 0; i < 1024; ++i)
        sine[static_cast<size_t>(i)] = static_cast<float>(std::sin(2.0 * pi * 4.0 * i / 1024.0));
    std::copy(sine.begin(), sine.end(), data.begin());
    fft.performForward(data.data());
    for (int k = 0; k <= 512; ++k)
    {
        const double magnitude =
            std::hypot(data[static_cast<size_t>(2 * k)], data[static_cast<size_t>(2 * k + 1)]);
        if (k == 4)
        {
            // A real sine of amplitude 1 splits evenly between bins 4 and -4, n / 2 in each, and
            // only the non-negative half is stored: 1024 / 2 = 512.
            EXPECT_NEAR(magnitude, 512.0, 1.0e-3);
        }
        else
        {
            EXPECT_LT(magnitude, 1.0e-3) << k;
        }
    }
    // The inverse carries the whole factor 1 / n, so the unchanged spectrum comes back at its
    // original level.
    fft.performInverse(data.data());
    for (int i = 0; i < 1024; ++i)
        ASSERT_NEAR(data[static_cast<size_t>(i)], sine[static_cast<size_t>(i)], 1.0e-6) << i;
}

TEST(FFT, ForwardThenInverseReturnsTheInputAndClearsTheTail)
{
    for (int order = 1; order <= 14; ++order)
    {
        QXVFFT fft(order);
        const int n = fft.getSize();
        const auto signal = randomDoubles(n, 100 + order);
        auto data = spectrumBuffer(fft);
        std::copy(signal.begin(), signal.end(), data.begin());
        fft.performForward(data.data());
        // Bin 0 and bin n / 2 of a real signal have no imaginary part. Those two parts sit at
        // indices 1 and n + 1.
        EXPECT_EQ(data[1], 0.0f);
        EXPECT_EQ(data[static_cast<size_t>(n + 1)], 0.0f);
        data[1] = 5.0f; // the imaginary parts of DC and Nyquist are ignored
        data[static_cast<size_t>(n + 1)] = -3.0f;
        fft.performInverse(data.data());
        float worst = 0.0f;
        for (int i = 0; i < n; ++i)
            worst = std::max(worst, std::abs(data[static_cast<size_t>(i)] -
                                             static_cast<float>(signal[static_cast<size_t>(i)])));
        EXPECT_LE(worst, 1.0e-6f) << order;
        // Index n held the Nyquist value before the inverse, so a zero here means the transform
        // cleared it and left no stale spectrum behind the samples.
        EXPECT_EQ(data[static_cast<size_t>(n)], 0.0f);
        EXPECT_EQ(data[static_cast<size_t>(n + 1)], 0.0f);
    }
}

TEST(FFT, ANyquistOnlySpectrumSurvivesTheInverse)
{
    QXVFFT fft(6);
    const int n = fft.getSize();
    auto data = spectrumBuffer(fft);
    // The real part of bin n / 2 sits at index n. This bin has no mirrored partner and counts
    // once: 64 scaled by 1 / 64 gives samples of +1 and -1, where counting it twice would give 2.
    data[static_cast<size_t>(n)] = static_cast<float>(n);
    fft.performInverse(data.data());
    for (int i = 0; i < n; ++i)
        ASSERT_FLOAT_EQ(data[static_cast<size_t>(i)], i % 2 == 0 ? 1.0f : -1.0f) << i;
}

TEST(FFT, ArraysThatAreNotAlignedStillTransformCorrectly)
{
    QXVFFT fft(9);
    const int n = fft.getSize();
    // The start moves by one float, which is 4 bytes and breaks the alignment. The third extra
    // float makes up for that, so n + 2 floats remain behind the shifted pointer.
    QXVAlignedFloatVector storage(static_cast<size_t>(n) + 3, 0.0f);
    float* data = storage.data() + 1;
    const auto signal = randomDoubles(n, 77);
    std::copy(signal.begin(), signal.end(), data);
#if JUCE_DEBUG
    // The skip returns from the test, so nothing after it runs in a debug build.
    GTEST_SKIP() << "a debug build asserts on unaligned arrays";
#endif
    fft.performForward(data);
    EXPECT_LE(relativeRms(data, fftwDouble(signal)), 1.0e-6);
    fft.performInverse(data);
    for (int i = 0; i < n; ++i)
        ASSERT_NEAR(data[i], signal[static_cast<size_t>(i)], 1.0e-6);
}

TEST(FFT, TransformsAllocateNothing)
{
    for (int order = 1; order <= 14; ++order)
    {
        QXVFFT fft(order);
        auto data = spectrumBuffer(fft);
        data[1] = 1.0f;
        // Counting starts after the instance and the buffer exist, because building those may
        // allocate and only the transforms must not.
        tessaly::test::ScopedAllocationCount allocations;
        fft.performForward(data.data());
        fft.performInverse(data.data());
        EXPECT_EQ(allocations.count(), 0u) << order;
    }
}

TEST(FFT, OrdersOutsideOneToSeventeenGiveAnInertInstance)
{
    // Both sides of the range are tried, next to its limits and far outside. An order of 40 could
    // not even be shifted into an int size.
    for (const int order : {0, -1, 18, 40})
    {
        QXVFFT fft(order);
        EXPECT_FALSE(fft.isValid()) << order;
        EXPECT_EQ(fft.getSize(), 0);
        EXPECT_EQ(fft.getSetup(), nullptr);
        // Four floats are enough here because an inert instance has size 0 and leaves the data
        // alone.
        float data[4] = {1.0f, 2.0f, 3.0f, 4.0f};
        fft.performForward(data);
        fft.performInverse(data);
        EXPECT_EQ(data[0], 1.0f);
    }
    QXVFFT largest(17);
    EXPECT_TRUE(largest.isValid());
}

TEST(FFTRegistry, InstancesOfOneSizeShareOneSetupThatOutlivesThem)
{
    // The pointer is kept past the inner block to show that the setup is still registered, and
    // given to new instances, after the last instance using it is gone.
    const QXVFFTSetup* shared = nullptr;
    {
        QXVFFT a(11), b(11), c(10);
        shared = a.getSetup();
        ASSERT_NE(shared, nullptr);
        EXPECT_EQ(b.getSetup(), shared);
        EXPECT_NE(c.getSetup(), shared);
        EXPECT_NE(c.getSetup(), nullptr);
    }
    // The lookup goes by size and not by order: order 11 is 2048.
    EXPECT_EQ(QXVFFT::findRegisteredSetup(2048), shared);
    QXVFFT later(11);
    EXPECT_EQ(later.getSetup(), shared);
}

TEST(FFTRegistry, ThreadsBuildingAtOnceGetOneSetupPerSize)
{
    constexpr int threads = 8;
    // One list per thread, created before the threads start. Each thread appends to its own list
    // only, so the lists need no lock.
    std::vector<std::vector<const QXVFFTSetup*>> seen(threads);
    std::vector<std::thread> workers;
    std::atomic<int> ready{0};
    for (int t = 0; t < threads; ++t)
        workers.emplace_back(
            [&, t]
            {
                ++ready;
                // The threads wait for one another here, so that all eight reach the constructors
                // together and compete to register the same sizes.
                while (ready.load() < threads)
                    std::this_thread::yield();
                for (int order = 5; order <= 14; ++order)
                {
                    QXVFFT fft(order);
                    seen[static_cast<size_t>(t)].push_back(fft.getSetup());
                    // The transforms run at the same time on the shared setup, so each thread
                    // needs a buffer of its own.
                    auto data = spectrumBuffer(fft);
                    data[0] = 1.0f;
                    fft.performForward(data.data());
                    fft.performInverse(data.data());
                }
            });
    // The lists may be read only after the joins. Position order - 5 in a list then belongs to
    // that order, because the loop began at 5.
    for (auto& worker : workers)
        worker.join();
    for (int order = 5; order <= 14; ++order)
    {
        const auto* registered = QXVFFT::findRegisteredSetup(1 << order);
        ASSERT_NE(registered, nullptr);
        for (int t = 0; t < threads; ++t)
            EXPECT_EQ(seen[static_cast<size_t>(t)][static_cast<size_t>(order - 5)], registered) << order;
    }
}

TEST(AlignedChannelBuffer, ChannelsStartOn64FloatBoundariesInOneAlignedBlock)
{
    QXVAlignedChannelBuffer buffer;
    buffer.setSize(2, 100);
    // 100 is rounded up to the next multiple of 64, which is 128, and two channels of that stride
    // take 256 floats.
    EXPECT_EQ(buffer.getStride(), 128);
    EXPECT_EQ(buffer.getStorage().size(), 256u);
    EXPECT_EQ(buffer.buffer.getNumChannels(), 2);
    EXPECT_EQ(buffer.buffer.getNumSamples(), 100);
    // This remainder is in bytes, while the stride counts floats. 128 floats are 512 bytes, a
    // multiple of 64, so the second channel keeps the alignment of the block.
    for (int c = 0; c < 2; ++c)
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(buffer.buffer.getReadPointer(c)) % 64, 0u) << c;
    EXPECT_EQ(buffer.buffer.getReadPointer(1) - buffer.buffer.getReadPointer(0), 128);

    // The address and a written sample are both checked, since a repeated setSize must neither
    // move the memory nor clear it.
    const float* before = buffer.getStorage().data();
    buffer.buffer.setSample(1, 5, 0.25f);
    buffer.setSize(2, 100);
    EXPECT_EQ(buffer.getStorage().data(), before) << "the same shape changes nothing";
    EXPECT_EQ(buffer.buffer.getSample(1, 5), 0.25f);

    // A single channel has no neighbour to align, so its stride stays at 100 without padding.
    buffer.setSize(1, 100);
    EXPECT_EQ(buffer.getStride(), 100);
    EXPECT_EQ(buffer.getStorage().size(), 100u);
    buffer.setSize(2, 128);
    EXPECT_EQ(buffer.getStride(), 128) << "already a multiple of 64";
}

TEST(AlignedChannelBuffer, HoldsAtMostTwoChannels)
{
#if JUCE_DEBUG
    GTEST_SKIP() << "a debug build asserts on more than two channels";
#endif
    QXVAlignedChannelBuffer buffer;
    // A larger request is cut to two channels, both in the stored count and in the audio buffer
    // laid over the storage.
    buffer.setSize(5, 10);
    EXPECT_EQ(buffer.numChannels, 2);
    EXPECT_EQ(buffer.buffer.getNumChannels(), 2);
}
