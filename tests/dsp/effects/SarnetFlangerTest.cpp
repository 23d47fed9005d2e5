// The flanger's signal processing on its own: the feedback laws, the stereo
// placement, the voicing table, the clamped record, comb peaks of an impulse
// response at the tuned frequency, and O(1) line clears that sound exactly
// like zeroed lines.

#include "dsp/effects/motion/QXVSarnetFlanger.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>
#include <vector>

namespace
{
using Settings = QXVSarnetFlanger::Settings;

// The default block equals the block length run uses. The LFOs are seeded before prepare so that
// random shapes repeat from one test run to the next.
std::unique_ptr<QXVSarnetFlanger> preparedFlanger(float rate = 48000.0f, float block = 512.0f)
{
    auto flanger = std::make_unique<QXVSarnetFlanger>();
    for (auto& lfo : flanger->lfos)
        lfo.setRandomSeed(7);
    flanger->prepare(rate, block);
    return flanger;
}

// Runs `samples` through the flanger, with setSettings (not immediate) once per block of 512.
std::vector<float> run(QXVSarnetFlanger& flanger, Settings s, const std::vector<float>& input,
                       std::vector<float>* rightOut = nullptr)
{
    std::vector<float> out(input.size());
    if (rightOut != nullptr)
        rightOut->resize(input.size());
    // The settings go in before the samples of their block, because processSample works towards
    // the targets they set. The last block may be shorter: 9600 samples make 18 full blocks and
    // one of 384.
    for (size_t start = 0; start < input.size(); start += 512)
    {
        const size_t n = std::min<size_t>(512, input.size() - start);
        s.numSamples = static_cast<int>(n);
        // s is a copy, so the numSamples written into it never reaches the caller's record.
        flanger.setSettings(s, false);
        for (size_t i = start; i < start + n; ++i)
        {
            float l = input[i], r = input[i];
            flanger.processSample(l, r);
            out[i] = l;
            if (rightOut != nullptr)
                (*rightOut)[i] = r;
        }
    }
    return out;
}

// |DFT| of x under a Hann window at frequency f.
double magnitudeAt(const std::vector<float>& x, double f, double rate)
{
    std::complex<double> sum{};
    const double w = -2.0 * juce::MathConstants<double>::pi * f / rate;
    const double n = static_cast<double>(x.size());
    for (size_t i = 0; i < x.size(); ++i)
    {
        // At full feedback the response still rings where it is cut off: after 12000 samples,
        // about 110 passes of 109 samples, the coefficient 0.9995 alone leaves 95 %. The window
        // fades that cut out, which would otherwise spread side lobes over the spectrum.
        const double hann = 0.5 - 0.5 * std::cos(2.0 * juce::MathConstants<double>::pi * i / n);
        sum += hann * static_cast<double>(x[i]) * std::polar(1.0, w * static_cast<double>(i));
    }
    // The sum is not scaled by length or window, so only ratios between results for signals of
    // equal length mean anything.
    return std::abs(sum);
}

// The frequencies (1 Hz grid) between lo and hi where |H| is the largest
// within 100 Hz either side and at least `share` of the largest value.
std::vector<double> spectralPeaks(const std::vector<float>& x, double rate, double lo, double hi,
                                  double share)
{
    std::vector<double> mags;
    for (double f = lo; f <= hi; f += 1.0)
        mags.push_back(magnitudeAt(x, f, rate));
    // Needs lo <= hi; with an empty list there would be no largest element to read.
    const double top = *std::max_element(mags.begin(), mags.end());
    std::vector<double> peaks;
    // Index i stands for lo + i Hz. Without 100 Hz of neighbours on both sides a value is not
    // judged, so a search from 200 to 2500 Hz reports peaks from 300 to 2400 only. The bound is
    // written as a sum because mags.size() - 100 would wrap round for a short list.
    for (size_t i = 100; i + 100 < mags.size(); ++i)
        if (mags[i] >= share * top && *std::max_element(mags.begin() + static_cast<long>(i) - 100,
                                                        mags.begin() + static_cast<long>(i) + 101) == mags[i])
            peaks.push_back(lo + static_cast<double>(i));
    return peaks;
}

// No modulation keeps the delay still, full feedback makes the comb peaks narrow, and full wet
// keeps the dry signal out of the response.
Settings classic440(int mode)
{
    Settings s;
    s.numVoices = 1;
    s.frequency = 440.0f;
    s.modDepth = 0.0f;
    s.feedback = 1.0f;
    s.flangerMode = mode;
    s.dryWet = 1.0f;
    return s;
}
} // namespace

TEST(SarnetFlanger, FeedbackLawsOfTheThreeModes)
{
    struct Case
    {
        float feedback;
        int mode;
        float z, w, k, sign;
    };
    // Mode 1 negates the feedback, halves the delay and flips the output. Mode 2 keeps the
    // positive feedback and full delay of mode 0 but flips the output and has its own level
    // compensation.
    const Case cases[] = {
        {0.0f, 0, 0.0f, 1.0f, 1.0f, 1.0f},         {1.0f, 0, 0.9995f, 0.3343f, 1.0f, 1.0f},
        {1.0f, 1, -0.9995f, 0.3343f, 0.5f, -1.0f}, {1.0f, 2, 0.9995f, 0.401f, 1.0f, -1.0f},
        {0.0f, 2, 0.0f, 1.0f, 1.0f, -1.0f},
    };
    for (const auto& c : cases)
    {
        // A fresh flanger for each case, so no mode or ramp carries over from the one before.
        auto flanger = preparedFlanger();
        Settings s;
        s.feedback = c.feedback;
        s.flangerMode = c.mode;
        // No sample is processed, so the checks read ramp targets, which are in place as soon as
        // the call returns, and not values still on their way.
        flanger->setSettings(s, false);
        SCOPED_TRACE(testing::Message() << "feedback " << c.feedback << " mode " << c.mode);
        EXPECT_NEAR(flanger->feedbackCoefficient, c.z, 1.0e-4f);
        EXPECT_NEAR(flanger->feedbackCompensationTarget, c.w, 1.0e-3f);
        EXPECT_EQ(flanger->delayFactor, c.k);
        EXPECT_EQ(flanger->outputSign, c.sign);
        EXPECT_NEAR(flanger->voices[0].feedbackGain.target, c.z, 1.0e-4f);
    }
}

TEST(SarnetFlanger, StereoPlacementOfTheVoices)
{
    struct Case
    {
        float width;
        int voices;
        std::vector<std::pair<float, float>> gains;
    };
    // The two gains of a voice always add up to 2. At full width the voices alternate between the
    // sides, and a negative width swaps them. With an odd count voice 0 stays in the centre and
    // the alternation starts at voice 1.
    const Case cases[] = {
        {0.0f, 4, {{1, 1}, {1, 1}, {1, 1}, {1, 1}}},
        {1.0f, 4, {{2, 0}, {0, 2}, {2, 0}, {0, 2}}},
        {-1.0f, 4, {{0, 2}, {2, 0}, {0, 2}, {2, 0}}},
        {1.0f, 3, {{1, 1}, {2, 0}, {0, 2}}},
    };
    for (const auto& c : cases)
    {
        auto flanger = preparedFlanger();
        Settings s;
        s.numVoices = static_cast<std::uint64_t>(c.voices);
        s.width = c.width;
        flanger->setSettings(s, false);
        for (size_t i = 0; i < c.gains.size(); ++i)
        {
            SCOPED_TRACE(testing::Message()
                         << "width " << c.width << " voices " << c.voices << " voice " << i);
            EXPECT_TRUE(flanger->voices[i].active);
            EXPECT_NEAR(flanger->voices[i].pan[0].target, c.gains[i].first, 1.0e-5f);
            EXPECT_NEAR(flanger->voices[i].pan[1].target, c.gains[i].second, 1.0e-5f);
        }
    }
}

TEST(SarnetFlanger, VoicingTableLimitsNotesToTheChordDegrees)
{
    auto flanger = preparedFlanger();
    flanger->updateScale(0, 0); // C major
    // Voicing modes count from 1 and table columns from 0; a mode of 0 would index before the row.
    const auto entry = [&](int note, int mode) { return flanger->voicingTable[note][mode - 1]; };
    struct Case
    {
        int mode, note, expected;
    };
    // Mode 7 allows C, E and G: 65 goes to 64, 71 up to 72, and 62, equally far from 60 and 64,
    // goes down. Mode 3 allows C alone, so 64 falls to 60 (4 steps against 8) while 67 rises to 72
    // (5 against 7). Mode 1 allows the whole scale and also settles ties downwards: 61 to 60, 66
    // to 65.
    const Case cases[] = {
        {7, 62, 60}, {7, 65, 64}, {7, 69, 67}, {7, 71, 72}, {7, 60, 60}, {7, 64, 64},
        {7, 67, 67}, {3, 64, 60}, {3, 67, 72}, {3, 60, 60}, {1, 61, 60}, {1, 66, 65},
    };
    for (const auto& c : cases)
        EXPECT_EQ(entry(c.note, c.mode), c.expected) << "mode " << c.mode << " note " << c.note;
    // Mode 1 with a seven-step scale: every note on its snapped scale note.
    for (int n = 0; n < 128; ++n)
        EXPECT_EQ(entry(n, 1), flanger->scale.snapNoteToScale(n)) << n;

    // In the chromatic scale the table must leave each note alone in every mode, so no chord limit
    // applies there.
    flanger->updateScale(QXVScale::chromaticType, 0);
    for (int mode = 1; mode <= 12; ++mode)
        for (int n = 0; n < 128; ++n)
            ASSERT_EQ(entry(n, mode), n);

    // A minor (root 9), root only: every note on an A.
    flanger->updateScale(1, 9);
    // The ends are left out because the nearest A can lie outside the table there: for note 127 it
    // would be 129.
    for (int n = 12; n < 116; ++n)
        EXPECT_EQ(entry(n, 3) % 12, 9) << n;
}

TEST(SarnetFlanger, TheRecordIsClamped)
{
    auto flanger = preparedFlanger(44100.0f);
    Settings s;
    s.scaleMode = true;
    s.notePeriod = 0.0;
    s.numVoices = 0;
    s.voicingMode = 0;
    s.flangerMode = -2;
    s.scaleType = 99;
    s.frequency = 1.0e6f;
    // The caller's s stays out of range; the clamped values are read back through getSettings. The
    // frequency limit is half the 44100 Hz this flanger was prepared with.
    flanger->setSettings(s, false);
    EXPECT_DOUBLE_EQ(flanger->getSettings().notePeriod, 32.0);
    EXPECT_EQ(flanger->getSettings().numVoices, 1u);
    EXPECT_EQ(flanger->getSettings().voicingMode, 1);
    EXPECT_EQ(flanger->getSettings().flangerMode, 0);
    EXPECT_EQ(flanger->getSettings().scaleType, 18);
    EXPECT_FLOAT_EQ(flanger->getSettings().frequency, 22050.0f);

    // The second pass goes over the upper limits of the voice count and voicing mode and under the
    // lower limit of the frequency.
    s.numVoices = 12;
    s.voicingMode = 40;
    s.frequency = 0.0f;
    flanger->setSettings(s, false);
    EXPECT_EQ(flanger->getSettings().numVoices, 8u);
    EXPECT_EQ(flanger->getSettings().voicingMode, 12);
    EXPECT_FLOAT_EQ(flanger->getSettings().frequency, 0.0001f);
    // Counting the voices shows that the clamp reaches the engine: 12 were asked for and 8 run.
    int active = 0;
    for (const auto& voice : flanger->voices)
        active += voice.active ? 1 : 0;
    EXPECT_EQ(active, 8);
}

TEST(SarnetFlanger, SilenceInGivesSilenceOut)
{
    auto flanger = preparedFlanger();
    Settings s;
    s.numVoices = 8;
    // Full feedback with all eight voices would build up even a tiny offset over the second of
    // input, so exact zeros mean that nothing is added inside the loop.
    s.feedback = 1.0f;
    s.dryWet = 0.5f;
    s.flangerMode = 2;
    const auto out = run(*flanger, s, std::vector<float>(48000, 0.0f));
    // Float equality treats -0.0 as 0.0, so the flipped output of mode 2 passes as well.
    for (const float v : out)
        ASSERT_EQ(v, 0.0f);
}

TEST(SarnetFlanger, CombPeaksSitOnTheTunedFrequency)
{
    constexpr double rate = 48000.0;
    for (const int mode : {0, 1})
    {
        auto flanger = preparedFlanger(static_cast<float>(rate));
        const auto s = classic440(mode);
        // Let the voice's level and feedback ramps settle, then one impulse.
        run(*flanger, s, std::vector<float>(9600, 0.0f));
        std::vector<float> impulse(12000, 0.0f);
        impulse[0] = 1.0f;
        const auto response = run(*flanger, s, impulse);
        const auto peaks = spectralPeaks(response, rate, 200.0, 2500.0, 0.05);
        SCOPED_TRACE(testing::Message() << "mode " << mode);
        // Mode 1 has half the delay, 1 / 880 s, with negated feedback. A frequency resonates when
        // that delay turns it by an odd number of half cycles, which happens at 440, 1320 and 2200
        // Hz; 880 and 1760 Hz cancel.
        const std::vector<int> expected =
            mode == 0 ? std::vector<int>{1, 2, 3, 4, 5} : std::vector<int>{1, 3, 5};
        // Fatal on a mismatch, since the loop below indexes expected by the number of peaks found.
        ASSERT_EQ(peaks.size(), expected.size());
        for (size_t i = 0; i < peaks.size(); ++i)
            EXPECT_NEAR(peaks[i], 440.0 * expected[i], 4.4 * expected[i]) << "peak " << i;
        // Mode 1 leaves the even multiples deep in its notches.
        if (mode == 1)
        {
            for (const double f : {880.0, 1760.0})
                EXPECT_LT(magnitudeAt(response, f, rate), 0.01 * magnitudeAt(response, 440.0, rate)) << f;
        }
    }
}

TEST(SarnetFlanger, MixSendsDryAndWetByDryWet)
{
    constexpr double rate = 48000.0;
    std::vector<float> sine(24000);
    for (size_t i = 0; i < sine.size(); ++i)
        sine[i] =
            0.5f * static_cast<float>(std::sin(2.0 * juce::MathConstants<double>::pi * 1000.0 * i / rate));
    // Dry only: the input comes out unchanged.
    auto flanger = preparedFlanger();
    Settings s;
    s.dryWet = 0.0f;
    s.feedback = 0.7f;
    const auto dryOut = run(*flanger, s, sine);
    // The first 0.1 s is skipped while the level ramps run to the dry setting.
    for (size_t i = 4800; i < sine.size(); ++i)
        ASSERT_NEAR(dryOut[i], sine[i], 1.0e-5f) << i;
    // Wet only, no feedback: the input one period of 650 Hz later.
    flanger = preparedFlanger();
    s.dryWet = 1.0f;
    s.feedback = 0.0f;
    s.modDepth = 0.0f;
    s.frequency = 480.0f; // a delay of exactly 100 samples
    // The impulse waits until sample 4800 so that the ramps of the new flanger are over; with the
    // 100 samples of delay it should come out at 4900.
    std::vector<float> impulse(9600, 0.0f);
    impulse[4800] = 1.0f;
    const auto wetOut = run(*flanger, s, impulse);
    size_t peakAt = 0;
    for (size_t i = 0; i < wetOut.size(); ++i)
        if (std::abs(wetOut[i]) > std::abs(wetOut[peakAt]))
            peakAt = i;
    EXPECT_NEAR(static_cast<double>(peakAt), 4900.0, 1.0);
    EXPECT_GT(std::abs(wetOut[peakAt]), 0.5f);
}

TEST(SarnetFlanger, TheLfoSweepsTheCombAndTheOffsetSplitsTheSides)
{
    constexpr float rate = 48000.0f;
    auto flanger = preparedFlanger(rate);
    Settings s;
    // The settings give one LFO cycle per second, and 94 blocks of 512 are 48128 samples, so the
    // loop sees a whole sweep.
    s.frequency = 1000.0f;
    s.modDepth = 1.0f;
    s.modRate = 1.0f;
    s.modPhaseOffset = 0.5f;
    std::vector<float> leftDelays, rightDelays;
    for (int b = 0; b < 94; ++b) // one second
    {
        s.numSamples = 512;
        // No audio is processed: setSettings alone moves the LFO on by numSamples and sets the
        // delay targets, which are read once per block.
        flanger->setSettings(s, false);
        leftDelays.push_back(flanger->voices[0].delay[0].target);
        rightDelays.push_back(flanger->voices[0].delay[1].target);
    }
    const auto [lo, hi] = std::minmax_element(leftDelays.begin(), leftDelays.end());
    // Four octaves each way at full depth.
    EXPECT_GT(*hi / *lo, 100.0f);
    // Half a cycle apart: when the left delay is longest the right one is short.
    const auto at = static_cast<size_t>(hi - leftDelays.begin());
    EXPECT_LT(rightDelays[at], 0.1f * leftDelays[at]);
}

TEST(SarnetFlanger, LineClearsMatchZeroedLinesBitForBit)
{
    // Voices switched on, a scale mode switch and note changes that clear
    // lines, with both line rules from the same start.
    std::vector<float> noise(48000 * 3);
    juce::Random random(11);
    for (auto& v : noise)
        v = random.nextFloat() - 0.5f;
    auto lazy = std::make_unique<QXVSarnetFlanger>();
    auto eager = std::make_unique<QXVSarnetFlanger>();
    // Set before prepare, so the two instances follow their different clearing rules from the
    // first sample. Equal seeds and settings leave that rule as the only difference.
    eager->clearLinesByMemset = true;
    for (auto* f : {lazy.get(), eager.get()})
    {
        for (auto& lfo : f->lfos)
            lfo.setRandomSeed(3);
        f->prepare(48000.0f, 512.0f);
    }
    Settings s;
    s.numVoices = 2;
    s.feedback = 0.9f;
    s.dryWet = 0.8f;
    s.modDepth = 0.8f;
    s.modRate = 3.0f;
    s.scaleType = 0;
    s.notePeriod = 3000.0;
    std::vector<float> a(noise.size()), b(noise.size());
    int clears = 0;
    for (size_t start = 0; start < noise.size(); start += 512)
    {
        const size_t block = start / 512;
        // Voices come and go while the signal runs: 2 up to block 39, 5 up to block 119, then 3.
        // Scale mode joins at block 60, in the middle of the five-voice stretch.
        s.numVoices = block < 40 ? 2 : (block < 120 ? 5 : 3);
        s.scaleMode = block >= 60;
        s.numSamples = 512;
        for (auto* f : {lazy.get(), eager.get()})
            f->setSettings(s, false);
        // The noise ends inside the last block, after 128 of its 512 samples, hence the second
        // condition.
        for (size_t i = start; i < start + 512 && i < noise.size(); ++i)
        {
            // Voice 0 runs throughout, so a change of its clear mark across one sample counts one
            // clear.
            const auto before = lazy->voices[0].clearedAt;
            float l = noise[i], r = -noise[i];
            lazy->processSample(l, r);
            // Both sides are folded into one number. The unequal weights keep a difference from
            // hiding when it has opposite signs on left and right.
            a[i] = l + 3.0f * r;
            clears += lazy->voices[0].clearedAt != before ? 1 : 0;
            l = noise[i];
            r = -noise[i];
            eager->processSample(l, r);
            b[i] = l + 3.0f * r;
        }
    }
    // Without this the comparison could pass on a run in which hardly any line was cleared.
    EXPECT_GT(clears, 3);
    for (size_t i = 0; i < a.size(); ++i)
        ASSERT_EQ(a[i], b[i]) << "sample " << i;
}

TEST(SarnetFlanger, ScaleModeRetriggersAtTheNotePeriod)
{
    auto flanger = preparedFlanger(44100.0f);
    Settings s;
    s.scaleMode = true;
    s.scaleType = 0;
    s.numVoices = 1;
    s.notePeriod = 0.0; // 32 samples
    s.modDepth = 0.0f;
    s.frequency = 523.25f;
    // 4410 samples hold 137 periods of 32, so the values below are those of a voice that has been
    // retriggered many times.
    run(*flanger, s, std::vector<float>(4410, 0.1f));
    EXPECT_DOUBLE_EQ(flanger->getPeriodSamples(), 32.0);
    // Unwindowed: a single voice plays its note all the time.
    EXPECT_FLOAT_EQ(flanger->voices[0].amplitude, 1.0f);
    // 523.25 Hz is note 72, a C and so part of the scale, which means snapping leaves both note
    // and frequency where they were.
    EXPECT_EQ(flanger->voices[0].note[0], 72);
    EXPECT_NEAR(flanger->voices[0].frequency[0], 523.25f, 0.01f);
}

TEST(SarnetFlanger, OnlyTheVoicesSwitchedOnSound)
{
    auto flanger = preparedFlanger();
    Settings s;
    s.numVoices = 2;
    s.dryWet = 1.0f;
    s.feedback = 0.5f;
    // 4800 samples are 100 ms, twice the 50 ms fade, so voices switched on or off at the start of
    // a run have finished fading by its end.
    run(*flanger, s, std::vector<float>(4800, 0.2f));
    EXPECT_EQ(flanger->soundingVoices, 2u);
    // Switched off: they fade out over 50 ms and then cost nothing.
    s.numVoices = 1;
    run(*flanger, s, std::vector<float>(4800, 0.2f));
    // The count drops only once the fade is done, so this check depends on the length of the run
    // before it.
    EXPECT_EQ(flanger->soundingVoices, 1u);
}
