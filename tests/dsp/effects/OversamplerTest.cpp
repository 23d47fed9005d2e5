// The oversampler's choice of factor, its buffers, and a sine through up- and
// down-sampling measured against the delayed input.

#include "dsp/effects/common/QXVOversampler.h"
#include "dsp/filters/FilterReference.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ref = tessaly::test::reference;

namespace
{
// Collects the framework's assertion lines while it lives.
class AssertionRecorder : public juce::Logger
{
public:
    // Installs itself as JUCE's one global logger, so two recorders must not live at once: the end
    // of either would disconnect the other.
    AssertionRecorder() { juce::Logger::setCurrentLogger(this); }
    // JUCE keeps a plain pointer to the logger, so it has to be withdrawn before the object is
    // gone.
    ~AssertionRecorder() override { juce::Logger::setCurrentLogger(nullptr); }
    int failures = 0;

private:
    void logMessage(const juce::String& message) override
    {
        if (message.startsWith("JUCE Assertion failure"))
            ++failures;
    }
};

std::unique_ptr<QXVOversampler> automatic(float rate, int block, int channels = 2)
{
    auto oversampler = std::make_unique<QXVOversampler>(channels);
    // The target comes before prepare, because prepare settles the factor, rate and block size
    // that the tests read right after it.
    oversampler->setAutomaticTarget(88200);
    oversampler->prepare(rate, static_cast<float>(block));
    return oversampler;
}

// Up and down over `length` samples of a sine (both channels); returns the left output.
std::vector<float> roundTrip(QXVOversampler& oversampler, double frequency, double rate, int length,
                             int block)
{
    std::vector<float> out;
    juce::AudioBuffer<float> buffer(2, block);
    for (int start = 0; start < length; start += block)
    {
        for (int i = 0; i < block; ++i)
        {
            // The phase comes from the absolute index start + i, so the sine runs on across
            // blocks; restarting it in each block could add jumps that disturb the fit in the
            // round trip test.
            const auto x = static_cast<float>(std::sin(2.0 * ref::pi * frequency * (start + i) / rate));
            buffer.setSample(0, i, x);
            buffer.setSample(1, i, x);
        }
        // The samples to work on are reached through the returned reference, and
        // processSamplesDown then writes the result back into the caller's buffer.
        auto& up = oversampler.processSamplesUp(buffer);
        for (int c = 0; c < up.getNumChannels(); ++c)
            up.applyGain(c, 0, up.getNumSamples(), 1.0f); // the owner's processing
        oversampler.processSamplesDown(buffer);
        // Whole blocks are appended, so a length that is not a multiple of the block gives an
        // output rounded up to the next one.
        out.insert(out.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + block);
    }
    return out;
}
} // namespace

TEST(Oversampler, AutomaticChoiceReachesTheTargetRate)
{
    struct Case
    {
        float rate;
        int exponent, internalRate;
    };
    // The exponent is the smallest e for which rate x 2^e reaches 88,200: 22,050 x 4 hits it
    // exactly, 48,000 x 2 goes past it to 96,000, and 88,200 needs no doubling.
    for (const auto& c : {Case{44100.0f, 1, 88200}, Case{48000.0f, 1, 96000}, Case{22050.0f, 2, 88200},
                          Case{88200.0f, 0, 88200}, Case{96000.0f, 0, 96000}, Case{192000.0f, 0, 192000}})
    {
        auto oversampler = automatic(c.rate, 512);
        EXPECT_EQ(oversampler->factorExponent, c.exponent) << c.rate;
        EXPECT_EQ(oversampler->oversampledRate, c.internalRate) << c.rate;
        EXPECT_EQ(oversampler->oversampledBlockSize, 512 << c.exponent) << c.rate;
    }
    // 690 x 128 = 88,320 reaches the target; 689 x 128 = 88,192 just misses it and takes one more
    // doubling.
    EXPECT_EQ(QXVOversampler::automaticExponent(690.0, 88200), 7);
    EXPECT_EQ(QXVOversampler::automaticExponent(689.0, 88200), 8);
    // The rate is rounded to a whole number before the comparison: 44,100.4 counts as 44,100,
    // while 44,098.5 becomes 44,098, whose double of 88,196 falls four short.
    EXPECT_EQ(QXVOversampler::automaticExponent(44100.4, 88200), 1);
    EXPECT_EQ(QXVOversampler::automaticExponent(44099.5, 88200), 1); // ties to even: 44100
    EXPECT_EQ(QXVOversampler::automaticExponent(44098.5, 88200), 2); // 44098
}

TEST(Oversampler, AtTheTargetAndAboveTheCallersBufferIsReturned)
{
    for (const float rate : {88200.0f, 96000.0f})
    {
        auto oversampler = automatic(rate, 256);
        juce::AudioBuffer<float> buffer(2, 256);
        // Comparing addresses shows that the caller's buffer itself comes back, not a copy with
        // equal samples.
        EXPECT_EQ(&oversampler->processSamplesUp(buffer), &buffer);
        EXPECT_EQ(oversampler->getLatencyInSamples(), 0);
        EXPECT_EQ(oversampler->getOversampling(), nullptr);
    }
}

TEST(Oversampler, EightStagesAtLowRatesWithoutAFrameworkAssertion)
{
    // Declared before the oversampler is built, so assertions raised while its stages are set up
    // count as well.
    AssertionRecorder assertions;
    auto oversampler = automatic(689.0f, 64);
    ASSERT_NE(oversampler->getOversampling(), nullptr);
    EXPECT_EQ(oversampler->factorExponent, 8);
    EXPECT_EQ(oversampler->getOversampling()->getOversamplingFactor(), 256u);
    EXPECT_EQ(oversampler->oversampledRate, 689 * 256);
    juce::AudioBuffer<float> buffer(2, 64);
    // A new AudioBuffer holds undefined samples, hence the clear.
    buffer.clear();
    auto& up = oversampler->processSamplesUp(buffer);
    EXPECT_EQ(up.getNumSamples(), 64 * 256);
    oversampler->processSamplesDown(buffer);
    EXPECT_EQ(assertions.failures, 0);
}

TEST(Oversampler, ManualExponentZeroAndUnusableRatesKeepTheHostRate)
{
    QXVOversampler manual;
    // Setting targetRate alone does not switch the automatic choice on: if it did, 44,100 Hz would
    // take five doublings to reach 1,000,000.
    manual.targetRate = 1000000;
    manual.prepare(44100.0f, 128.0f);
    EXPECT_EQ(manual.getOversampling(), nullptr);
    EXPECT_EQ(manual.oversampledRate, 44100);

    // Doubling never brings 0 or a negative rate up to the target, and a comparison with NaN tells
    // nothing, so no exponent fits these rates.
    for (const float rate : {0.0f, -48000.0f, std::nanf("")})
    {
        auto oversampler = automatic(rate, 128);
        juce::AudioBuffer<float> buffer(2, 128);
        EXPECT_EQ(&oversampler->processSamplesUp(buffer), &buffer) << rate;
        EXPECT_EQ(oversampler->getLatencyInSamples(), 0);
    }
}

// The most a chain of half-band equiripple stages can move a pass-band gain:
// each filter's pass-band ripple equals its stop-band level.
double rippleBoundDecibels(int exponent)
{
    double bound = 0.0;
    for (int stage = 0; stage < exponent; ++stage)
    {
        const auto d = QXVOversamplingStageDesign::forStage(stage, true);
        // A level of -60 dB, for example, means a ripple of 0.001, so a gain of up to 1.001 or
        // 0.0087 dB. Adding decibels multiplies the gains of filters in series, one up and one
        // down per stage.
        for (const float level : {d.stopbandUp, d.stopbandDown})
            bound += 20.0 * std::log10(1.0 + std::pow(10.0, level / 20.0));
    }
    return bound;
}

TEST(Oversampler, RoundTripKeepsTheGainAndDelaysByTheWholeLatency)
{
    constexpr double rate = 48000.0, frequency = 1000.0;
    constexpr int block = 480;
    for (const int exponent : {1, 2, 4})
    {
        QXVOversampler oversampler;
        // The factor is set directly, with no automatic target, and prepare has to keep it.
        oversampler.factorExponent = exponent;
        oversampler.prepare(static_cast<float>(rate), block);
        ASSERT_NE(oversampler.getOversampling(), nullptr);
        // The framework's latency can be fractional. It has to be whole to within 1e-4 here, or
        // the rounded value would leave a delay for the fit to find.
        const double raw = oversampler.getOversampling()->getLatencyInSamples();
        EXPECT_NEAR(raw, std::round(raw), 1.0e-4) << exponent;
        const int latency = oversampler.getLatencyInSamples();
        EXPECT_EQ(latency, static_cast<int>(std::round(raw)));

        const auto out = roundTrip(oversampler, frequency, rate, 48000, block);
        // Least squares against the input delayed by the latency: a sin + b cos.
        double ss = 0, cc = 0, sc = 0, ys = 0, yc = 0;
        // The first 24,000 samples are left out for the filters to settle. The rest is 500 whole
        // periods of 48 samples, so ss and cc come close to 12,000 and sc close to 0.
        for (int n = 24000; n < 48000; ++n)
        {
            const double angle = 2.0 * ref::pi * frequency * (n - latency) / rate;
            const double s = std::sin(angle), c = std::cos(angle), y = out[static_cast<size_t>(n)];
            ss += s * s, cc += c * c, sc += s * c, ys += y * s, yc += y * c;
        }
        // Solves the 2 x 2 normal equations. A perfect round trip gives a = 1 and b = 0; hypot(a,
        // b) is the gain whatever the phase.
        const double det = ss * cc - sc * sc;
        const double a = (ys * cc - yc * sc) / det, b = (yc * ss - ys * sc) / det;
        EXPECT_NEAR(ref::decibels(std::hypot(a, b)), 0.0, std::max(0.01, rippleBoundDecibels(exponent)))
            << exponent;
        // The phase left over, as samples of delay beyond the latency.
        const double residualSamples = std::atan2(b, a) / (2.0 * ref::pi * frequency / rate);
        // At 1 kHz one sample is 2 pi / 48 = 0.131 rad, so the limit allows about 0.0013 rad.
        EXPECT_NEAR(residualSamples, 0.0, 0.01) << exponent;
    }
}

TEST(Oversampler, ChannelChangesResetWithoutAllocatingAndKeepTheLatency)
{
    QXVOversampler oversampler(4);
    oversampler.setAutomaticTarget(88200);
    oversampler.prepare(44100.0f, 256.0f);
    const int latency = oversampler.getLatencyInSamples();
    juce::AudioBuffer<float> buffer(4, 256);
    buffer.clear();

    // Counting starts after prepare and the buffer's construction, which may allocate.
    tessaly::test::ScopedAllocationCount count;
    auto& up = oversampler.processSamplesUp(buffer);
    // Before any call of setChannels two channels go up, although the oversampler was made for
    // four.
    EXPECT_EQ(up.getNumChannels(), 2);
    oversampler.processSamplesDown(buffer);
    oversampler.setChannels(4, 2);
    EXPECT_EQ(oversampler.processSamplesUp(buffer).getNumChannels(), 4);
    oversampler.processSamplesDown(buffer);
    oversampler.setChannels(9, 0); // limited to 1 .. 4
    EXPECT_EQ(oversampler.upChannels, 4);
    EXPECT_EQ(oversampler.downChannels, 1);
    oversampler.processSamplesUp(buffer);
    oversampler.processSamplesDown(buffer);
    EXPECT_EQ(count.count(), 0u);
    EXPECT_EQ(oversampler.getLatencyInSamples(), latency);
}

TEST(Oversampler, UpAndDownAllocateNothingAtOneAndTwoStages)
{
    // 44,100 Hz takes one stage to the target and 22,050 Hz takes two.
    for (const float rate : {44100.0f, 22050.0f})
        for (const int channels : {2, 4})
        {
            auto oversampler = automatic(rate, 256, channels);
            oversampler->setChannels(channels, 2);
            juce::AudioBuffer<float> buffer(channels, 256);
            buffer.clear();
            AssertionRecorder assertions;
            tessaly::test::ScopedAllocationCount count;
            // Repeated so that an allocation put off until a later block would show too.
            for (int i = 0; i < 4; ++i)
            {
                oversampler->processSamplesUp(buffer);
                oversampler->processSamplesDown(buffer);
            }
            EXPECT_EQ(count.count(), 0u) << rate << " Hz, " << channels << " channels";
            EXPECT_EQ(assertions.failures, 0);
        }
}

TEST(OversamplingStageDesign, UpToFourStagesTheFrameworksOwnDesignsThenTheFourthsRepeated)
{
    using Oversampling = juce::dsp::Oversampling<float>;
    for (const bool maxQuality : {false, true})
        for (int stages = 1; stages <= 4; ++stages)
        {
            // The framework's four-argument constructor against one built stage by stage.
            Oversampling framework(2, static_cast<size_t>(stages), Oversampling::filterHalfBandFIREquiripple,
                                   maxQuality, false);
            Oversampling ours(2);
            // The one-argument constructor puts in a stage without oversampling, which has to go
            // before the real ones are added.
            ours.clearOversamplingStages();
            for (int n = 0; n < stages; ++n)
            {
                const auto d = QXVOversamplingStageDesign::forStage(n, maxQuality);
                ours.addOversamplingStage(Oversampling::filterHalfBandFIREquiripple, d.transitionUp,
                                          d.stopbandUp, d.transitionDown, d.stopbandDown);
            }
            framework.initProcessing(64);
            ours.initProcessing(64);
            // The latency follows from the filter lengths, and these from the transition widths
            // and stop-band levels, so it serves as the measure of equal designs.
            EXPECT_EQ(ours.getLatencyInSamples(), framework.getLatencyInSamples())
                << stages << " " << maxQuality;
        }
    const auto fourth = QXVOversamplingStageDesign::forStage(3, true);
    // Stages count from 0, so 3 is the fourth, and 4 to 7 are the further ones that a factor of
    // 256 needs.
    for (int stage = 4; stage < 8; ++stage)
    {
        const auto later = QXVOversamplingStageDesign::forStage(stage, true);
        EXPECT_EQ(later.stopbandUp, fourth.stopbandUp);
        EXPECT_EQ(later.stopbandDown, fourth.stopbandDown);
        EXPECT_EQ(later.transitionUp, fourth.transitionUp);
        EXPECT_EQ(later.transitionDown, fourth.transitionDown);
    }
}
