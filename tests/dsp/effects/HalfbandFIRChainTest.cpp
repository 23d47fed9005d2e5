// The block-wise half-band chain against plain references computed here: the
// zero-stuffed input convolved with each stage's whole filter (in double),
// the framework's own oversampler for the round trip with its latency
// compensation, and the image a sine leaves above the old Nyquist frequency.

#include "dsp/effects/common/QXVHalfbandFIRChain.h"
#include "dsp/effects/common/QXVOversampler.h"
#include "dsp/filters/FilterReference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace ref = tessaly::test::reference;

namespace
{
using Signal = std::vector<std::vector<float>>; // channels of samples

// Each channel gets its own seed, so a chain that mixes up its channels cannot null against the
// reference.
Signal noise(int channels, int length)
{
    Signal signal;
    for (int ch = 0; ch < channels; ++ch)
        signal.push_back(ref::whiteNoise(length, 1234 + ch, 0.5f));
    return signal;
}

// The next block length from a repeating pattern (lengths below a filter's
// history as well as whole blocks).
int lengthAt(const std::vector<int>& pattern, size_t index)
{
    // The index wraps, so {64, 5} plays 64, 5, 64, 5 and so on. The pattern must not be empty.
    return pattern[index % pattern.size()];
}

// The design depends on the stage index, so stages are added in the order the signal climbs
// through them. The tests call this before initProcessing(), and the references ask forStage() for
// the same designs.
void addStages(QXVHalfbandFIRChain& chain, int exponent, bool maxQuality)
{
    for (int stage = 0; stage < exponent; ++stage)
    {
        const auto d = QXVOversamplingStageDesign::forStage(stage, maxQuality);
        chain.addStage(d.transitionUp, d.stopbandUp, d.transitionDown, d.stopbandDown);
    }
}

// Zero-stuffing by two, gain 2, then the whole FIR: the textbook up-sampler.
std::vector<double> plainUp(const std::vector<double>& x, const std::vector<double>& taps)
{
    // Only even t - k meets an input sample; at odd distances the stuffed signal is zero. For
    // example y[3] = 2 * (taps[1] * x[1] + taps[3] * x[0]). The k <= t bound treats everything
    // before the first sample as silence, and the gain of 2 restores the level that stuffing with
    // zeros halves.
    std::vector<double> y(2 * x.size(), 0.0);
    for (size_t t = 0; t < y.size(); ++t)
        for (size_t k = 0; k < taps.size() && k <= t; ++k)
            if ((t - k) % 2 == 0)
                y[t] += taps[k] * 2.0 * x[(t - k) / 2];
    return y;
}

std::vector<double> designTaps(float transition, float stopband)
{
    // The pointer c owns the coefficients and stays alive until they are copied into the returned
    // vector, widened to double. A filter of order N has N + 1 taps, hence the + 1.
    const auto c =
        juce::dsp::FilterDesign<float>::designFIRLowpassHalfBandEquirippleMethod(transition, stopband);
    const float* raw = c->getRawCoefficients();
    return {raw, raw + c->getFilterOrder() + 1};
}

// Residual over signal, in dB, over [begin, end).
double nullDecibels(const std::vector<double>& reference, const std::vector<float>& measured, size_t begin,
                    size_t end)
{
    // Compares energies, so -100 dB means an RMS error of 1/100000 of the signal. Equal signals
    // give log10(0), minus infinity, which passes the checks; the reference must not be silent
    // over the range, or the division has no meaning.
    double signal = 0.0, residual = 0.0;
    for (size_t i = begin; i < end; ++i)
    {
        signal += reference[i] * reference[i];
        const double d = reference[i] - static_cast<double>(measured[i]);
        residual += d * d;
    }
    return 10.0 * std::log10(residual / signal);
}

// One chain set-up with the block lengths it is fed; exponent stages raise the rate by 2 to that
// power.
struct Case
{
    int exponent;
    bool maxQuality;
    int channels;
    std::vector<int> blocks; // lengths played in turn
};

const std::vector<Case>& cases()
{
    // One, two, three and five stages, both qualities, and one, two and four channels. Most
    // patterns mix long blocks with very short ones, where a stage has to lean on history from
    // several earlier blocks.
    static const std::vector<Case> table{
        {1, true, 2, {512}},       {1, true, 2, {1, 7, 100, 3, 256}},
        {1, false, 1, {64, 5}},    {2, true, 2, {128, 1, 33}},
        {3, true, 4, {64, 2, 17}}, {1, true, 4, {480}},
        {3, false, 2, {64, 9}},    {5, true, 1, {16, 3}},
    };
    return table;
}
} // namespace

TEST(HalfbandFIRChain, UpSamplingIsTheZeroStuffedInputThroughEachStagesWholeFilter)
{
    constexpr int length = 3000;
    for (const auto& c : cases())
    {
        // initProcessing() has to be told the longest block of the pattern, not the first, since
        // the lengths vary from call to call.
        const int maxBlock = *std::max_element(c.blocks.begin(), c.blocks.end());
        QXVHalfbandFIRChain chain(c.channels);
        addStages(chain, c.exponent, c.maxQuality);
        chain.initProcessing(maxBlock);
        const auto input = noise(c.channels, length);
        const int factor = 1 << c.exponent;
        Signal output(static_cast<size_t>(c.channels));
        size_t b = 0;
        // b picks the next length and start moves on by the samples really played, so the loop
        // ends exactly at length.
        for (int start = 0; start < length; ++b)
        {
            // The last block is cut to what is left: with blocks of 512, five full ones make 2560
            // and the sixth has 440.
            const int n = std::min(lengthAt(c.blocks, b), length - start);
            std::vector<const float*> in;
            for (const auto& channel : input)
                in.push_back(channel.data() + start);
            // Each block yields n * factor samples per channel. They are appended straight away,
            // so the pieces form one continuous stream and any filter state lost between blocks
            // shows up as an error against the reference.
            float* const* up = chain.processSamplesUp(in.data(), c.channels, n);
            for (int ch = 0; ch < c.channels; ++ch)
                output[static_cast<size_t>(ch)].insert(output[static_cast<size_t>(ch)].end(), up[ch],
                                                       up[ch] + n * factor);
            start += n;
        }
        for (int ch = 0; ch < c.channels; ++ch)
        {
            std::vector<double> expected(input[static_cast<size_t>(ch)].begin(),
                                         input[static_cast<size_t>(ch)].end());
            // Each stage filters the output of the one before and doubles its length, so three
            // stages turn 3000 samples into 24000. The reference sees the whole signal at once and
            // has no block boundaries.
            for (int stage = 0; stage < c.exponent; ++stage)
            {
                const auto d = QXVOversamplingStageDesign::forStage(stage, c.maxQuality);
                expected = plainUp(expected, designTaps(d.transitionUp, d.stopbandUp));
            }
            ASSERT_EQ(expected.size(), output[static_cast<size_t>(ch)].size());
            // Compared from the very first sample: both sides start from silence, so the chain may
            // add no delay of its own on the way up.
            EXPECT_LT(nullDecibels(expected, output[static_cast<size_t>(ch)], 0, expected.size()), -100.0)
                << c.exponent << " stages, channel " << ch << ", blocks from " << c.blocks.front();
        }
    }
}

TEST(HalfbandFIRChain, RoundTripNullsAgainstTheFrameworksOversamplerWithItsLatencyCompensation)
{
    using Oversampling = juce::dsp::Oversampling<float>;
    constexpr int length = 6000;
    for (const auto& c : cases())
    {
        const int maxBlock = *std::max_element(c.blocks.begin(), c.blocks.end());
        QXVHalfbandFIRChain chain(c.channels);
        addStages(chain, c.exponent, c.maxQuality);
        chain.initProcessing(maxBlock);
        Oversampling framework(static_cast<size_t>(c.channels));
        // Empties the stage list first, so the framework runs just the stages added below and
        // matches the chain one for one.
        framework.clearOversamplingStages();
        for (int stage = 0; stage < c.exponent; ++stage)
        {
            const auto d = QXVOversamplingStageDesign::forStage(stage, c.maxQuality);
            framework.addOversamplingStage(Oversampling::filterHalfBandFIREquiripple, d.transitionUp,
                                           d.stopbandUp, d.transitionDown, d.stopbandDown);
        }
        // The framework then adds a fractional delay that brings its latency to a whole number of
        // samples. The chain has to report the same latency and apply the same delay, or the
        // outputs would be shifted and would not null.
        framework.setUsingIntegerLatency(true);
        framework.initProcessing(static_cast<size_t>(maxBlock));
        EXPECT_FLOAT_EQ(chain.getLatencyInSamples(), framework.getLatencyInSamples()) << c.exponent;

        const auto input = noise(c.channels, length);
        // Two copies of the same input, because both round trips write their result back in place.
        Signal ours = input, theirs = input;
        size_t b = 0;
        for (int start = 0; start < length; ++b)
        {
            const int n = std::min(lengthAt(c.blocks, b), length - start);
            std::vector<float*> a, f;
            for (int ch = 0; ch < c.channels; ++ch)
            {
                a.push_back(ours[static_cast<size_t>(ch)].data() + start);
                f.push_back(theirs[static_cast<size_t>(ch)].data() + start);
            }
            // The same processing at the high rate on both: a gentle curve.
            float* const* up = chain.processSamplesUp(a.data(), c.channels, n);
            // The block only refers to the samples through the pointers in f, so coming down
            // writes directly into theirs.
            juce::dsp::AudioBlock<float> block(f.data(), static_cast<size_t>(c.channels),
                                               static_cast<size_t>(n));
            auto high = framework.processSamplesUp(block);
            // The shift binds tighter than the comparison, so i runs to n * 2^exponent, the
            // block's length at the high rate.
            for (int ch = 0; ch < c.channels; ++ch)
                for (int i = 0; i < n << c.exponent; ++i)
                {
                    // The curve creates harmonics above the old Nyquist frequency, so the down
                    // filters have something to remove. Without it the trip down would hardly be
                    // tested.
                    up[ch][i] = std::tanh(up[ch][i]);
                    high.getChannelPointer(static_cast<size_t>(ch))[i] =
                        std::tanh(high.getChannelPointer(static_cast<size_t>(ch))[i]);
                }
            // Going down uses the samples just changed in up, so for each block the order must
            // stay up, curve, down.
            chain.processSamplesDown(a.data(), c.channels, n);
            framework.processSamplesDown(block);
            start += n;
        }
        for (int ch = 0; ch < c.channels; ++ch)
        {
            const auto& expected = theirs[static_cast<size_t>(ch)];
            const std::vector<double> reference(expected.begin(), expected.end());
            // The first 200 samples are left out, so the start-up of the two delay paths does not
            // count.
            EXPECT_LT(nullDecibels(reference, ours[static_cast<size_t>(ch)], 200, length), -100.0)
                << c.exponent << " stages, channel " << ch << ", blocks from " << c.blocks.front();
        }
    }
}

TEST(HalfbandFIRChain, ASinesImageAboveTheOldNyquistFrequencyStaysBelowTheStopBand)
{
    struct Tone
    {
        double rate, frequency;
        bool maxQuality;
    };
    // Doubling the rate mirrors a tone at f to rate - f: 1000 Hz at 48000 Hz leaves an image at
    // 47000 Hz, which the up filter has to suppress.
    for (const auto& t :
         {Tone{48000.0, 1000.0, true}, Tone{44100.0, 15000.0, true}, Tone{48000.0, 5000.0, false}})
    {
        QXVHalfbandFIRChain chain(1);
        addStages(chain, 1, t.maxQuality);
        chain.initProcessing(256);
        const double high = 2.0 * t.rate;
        // Whole cycles of tone and image over the measured stretch keep the two apart in the fit.
        constexpr int settled = 8192, measured = 24576;
        // Moves the tone to the nearest frequency with whole cycles in the measured stretch. 1000
        // Hz at the high rate of 96000 Hz gives exactly 256 cycles and stays; 15000 Hz at 88200 Hz
        // gives 4179.6, which becomes 4180 cycles or about 15001.5 Hz.
        const double frequency = std::round(t.frequency * measured / high) * high / measured;
        std::vector<float> output;
        std::vector<float> input(256);
        // 16384 input samples give 32768 at the high rate, exactly settled + measured, so
        // shortening this loop would make the fit read past the end of output.
        for (int start = 0; start < 16384; start += 256)
        {
            // The phase is taken from start + i, so the sine runs on without a jump from block to
            // block.
            for (int i = 0; i < 256; ++i)
                input[static_cast<size_t>(i)] =
                    static_cast<float>(std::sin(2.0 * ref::pi * frequency * (start + i) / t.rate));
            const float* in = input.data();
            float* const* up = chain.processSamplesUp(&in, 1, 256);
            output.insert(output.end(), up[0], up[0] + 512);
        }
        // Least squares amplitude of a tone at the high rate over the settled part.
        const auto level = [&](double f)
        {
            // Fits y = a * sin + b * cos by solving the 2 x 2 normal equations; hypot(a, b) is the
            // amplitude whatever phase the filter's delay has given the tone.
            double ss = 0, cc = 0, sc = 0, ys = 0, yc = 0;
            for (size_t n = settled; n < settled + measured; ++n)
            {
                const double angle = 2.0 * ref::pi * f * static_cast<double>(n) / high;
                const double s = std::sin(angle), c = std::cos(angle), y = output[n];
                ss += s * s, cc += c * c, sc += s * c, ys += y * s, yc += y * c;
            }
            const double det = ss * cc - sc * sc;
            return std::hypot((ys * cc - yc * sc) / det, (yc * ss - ys * sc) / det);
        };
        const auto design = QXVOversamplingStageDesign::forStage(0, t.maxQuality);
        // The tone itself must keep its level, which also confirms the gain of 2 that makes up for
        // the stuffed zeros.
        EXPECT_NEAR(ref::decibels(level(frequency)), 0.0, 0.01) << frequency;
        // The limit is the stage's own design value in dB, with 1 dB of slack.
        EXPECT_LT(ref::decibels(level(t.rate - frequency)), design.stopbandUp + 1.0) << frequency;
    }
}

TEST(Oversampler, OnlyTheChannelsTakenComeDownAndTheyNullAgainstAllChannelsDown)
{
    // Four channels up, two down (the shifter with a side chain) against four down.
    constexpr int length = 4096, block = 256;
    QXVOversampler two(4), four(4);
    for (auto* o : {&two, &four})
    {
        // Both get the same target and rate, so the number of channels brought down is the only
        // difference between them.
        o->setAutomaticTarget(88200);
        o->prepare(48000.0f, block);
    }
    two.setChannels(4, 2);
    four.setChannels(4, 4);
    const auto input = noise(4, length);
    juce::AudioBuffer<float> a(4, block), b(4, block);
    std::vector<double> expected;
    std::vector<float> measured;
    for (int start = 0; start < length; start += block)
    {
        for (int ch = 0; ch < 4; ++ch)
        {
            a.copyFrom(ch, 0, input[static_cast<size_t>(ch)].data() + start, block);
            b.copyFrom(ch, 0, input[static_cast<size_t>(ch)].data() + start, block);
        }
        two.processSamplesUp(a);
        four.processSamplesUp(b);
        two.processSamplesDown(a);
        four.processSamplesDown(b);
        for (int i = 0; i < block; ++i)
        {
            // Channel 1 is the last of the two taken, the one a miscounted channel loop would
            // miss.
            expected.push_back(b.getSample(1, i));
            measured.push_back(a.getSample(1, i));
            // The channels not taken keep what the owner left there.
            ASSERT_EQ(a.getSample(2, i), input[2][static_cast<size_t>(start + i)]);
        }
    }
    // Stricter than the -100 dB used above, because here the same class is compared with itself
    // and not with a separate reference.
    EXPECT_LT(nullDecibels(expected, measured, 200, expected.size()), -120.0);
}
