// Unison layout: pitch ratios of the detuned pairs against their closed form,
// compensation, balance gains across the width, phase and time offsets, what a
// repeated layout recomputes, counts outside 0..16, and the spread painting.

#include "dsp/blocks/QXVUnison.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// 2^(t^(4/3) D / 12): the ratio of the upper voice of a pair at position t.
double pairRatio(double t, double detune)
{
    // At t = 1 the voice is the full detune away, D semitones. For t = 1/3 and D = 1 the exponent
    // is about 0.231 / 12, a ratio of roughly 1.0134.
    return std::pow(2.0, std::pow(t, 4.0 / 3.0) * detune / 12.0);
}

struct Gains
{
    float left[16]{};
    float right[16]{};
};

Gains gainsOf(QXVUnison& unison)
{
    Gains g;
    // The value -7 marks entries that updateGains leaves alone. It writes only when a new layout
    // or a moving width calls for it, so a second call here without a change in between would
    // return nothing but -7.
    for (int i = 0; i < 16; ++i)
        g.left[i] = g.right[i] = -7.0f;
    unison.updateGains(g.left, g.right);
    return g;
}
} // namespace

TEST(Unison, PairsAreDetunedByTheCurveAndTheCountIsCompensated)
{
    struct Case
    {
        unsigned count;
        std::vector<double> positions; // t of each pair, widest first
        double compensation;
    };
    // Pair p of n voices sits at (n - 1 - 2p) / (n - 1), which for 16 voices runs 1, 13/15, 11/15
    // and so on down to 1/15.
    std::vector<double> sixteen;
    for (int p = 0; p < 8; ++p)
        sixteen.push_back((15.0 - 2.0 * p) / 15.0);
    // The compensation is 1 / sqrt((n + 1) / 2): 1 for a single voice and 1 / sqrt(8.5) for
    // sixteen.
    const Case cases[] = {{1, {}, 1.0},
                          {2, {1.0}, 1.0 / std::sqrt(1.5)},
                          {3, {1.0}, 1.0 / std::sqrt(2.0)},
                          {4, {1.0, 1.0 / 3.0}, 1.0 / std::sqrt(2.5)},
                          {5, {1.0, 0.5}, 1.0 / std::sqrt(3.0)},
                          {16, sixteen, 1.0 / std::sqrt(8.5)}};
    for (const double detune : {0.5, 1.0, 2.7})
        for (const auto& c : cases)
        {
            SCOPED_TRACE(testing::Message() << "count " << c.count << " detune " << detune);
            QXVUnison unison;
            unison.mode = QXVUnison::phaseOffsetMode;
            unison.prepare(44100.0f, 512.0f);
            unison.setVoices(c.count, static_cast<float>(detune), 0.5f, true, 0.0f, 0.0);
            // An odd count keeps an undetuned voice at index 0 and its pairs start at index 1; an
            // even count has no such voice and starts its pairs at 0.
            const int first = static_cast<int>(c.count % 2);
            if (first == 1)
            {
                EXPECT_EQ(unison.ratios[0], 1.0f);
            }
            ASSERT_EQ(static_cast<int>(c.positions.size()), static_cast<int>(c.count) / 2);
            for (size_t p = 0; p < c.positions.size(); ++p)
            {
                const auto i = static_cast<size_t>(first) + 2 * p;
                // The two voices of a pair are stored side by side, the upper one first. The lower
                // ratio is the reciprocal, so both are equally far from the centre in pitch.
                const double upper = pairRatio(c.positions[p], detune);
                EXPECT_NEAR(unison.ratios[i], upper, 1e-6);
                EXPECT_NEAR(unison.ratios[i + 1], 1.0 / upper, 1e-6);
            }
            EXPECT_NEAR(unison.compensation, c.compensation, 1e-6);
            const auto gains = gainsOf(unison);
            // A voice on its own gets full gain on both sides, not 0.7071, even at the width of
            // 0.5 set above.
            if (c.count == 1)
            {
                EXPECT_EQ(gains.left[0], 1.0f);
                EXPECT_EQ(gains.right[0], 1.0f);
            }
            // Entries past the count belong to the caller and must still hold the marker.
            for (unsigned i = c.count; i < 16; ++i)
                EXPECT_EQ(gains.left[i], -7.0f) << "voice " << i << " was written";
        }
}

TEST(Unison, TheWidthSpreadsEachPairToOppositeSides)
{
    for (const unsigned count : {4u, 5u, 16u})
    {
        SCOPED_TRACE(count);
        QXVUnison unison;
        unison.prepare(48000.0f, 512.0f);
        unison.setVoices(count, 1.0f, 0.0f, true, 0.0f, 0.0);
        const auto narrow = gainsOf(unison);
        const int first = static_cast<int>(count % 2);
        // Dividing by the compensation leaves the pure balance, which can then be compared with
        // the same numbers for every count.
        const double k = unison.compensation;
        for (int i = first; i < static_cast<int>(count); ++i)
        {
            EXPECT_NEAR(narrow.left[i] / k, 0.70710677, 1e-6);
            EXPECT_NEAR(narrow.right[i] / k, 0.70710677, 1e-6);
        }
        // The centre voice is not panned: each side gets the compensation itself, without the
        // factor 0.7071 of the paired voices.
        if (first == 1)
        {
            EXPECT_NEAR(narrow.left[0], k, 1e-6);
            EXPECT_NEAR(narrow.right[0], k, 1e-6);
        }

        unison.setVoices(count, 1.0f, 1.0f, true, 0.0f, 0.0);
        const auto wide = gainsOf(unison);
        for (int i = first; i + 1 < static_cast<int>(count); i += 2)
        {
            SCOPED_TRACE(i);
            const double l0 = wide.left[i] / k, r0 = wide.right[i] / k;
            const double l1 = wide.left[i + 1] / k, r1 = wide.right[i + 1] / k;
            // One voice of the pair on each side, all the way.
            EXPECT_NEAR(std::min(l0, r0), 0.0, 1e-5);
            EXPECT_NEAR(std::max(l0, r0), 1.0, 1e-5);
            // The two voices mirror each other, so the pair as a whole stays in balance.
            EXPECT_NEAR(l0, r1, 1e-6);
            EXPECT_NEAR(r0, l1, 1e-6);
        }
        // The sides alternate from pair to pair.
        if (count >= 4)
        {
            EXPECT_NE(wide.left[first] > wide.right[first], wide.left[first + 2] > wide.right[first + 2]);
        }
    }
}

TEST(Unison, TheWidthRampsAndTheGainsFollowItOnly)
{
    QXVUnison unison;
    unison.prepare(44100.0f, 512.0f);
    unison.setVoices(4, 1.0f, 0.0f, true, 0.0f, 0.0);
    // This call uses up the gains pending from the jump, so what the loop below sees comes from
    // the width's ramp alone.
    gainsOf(unison);
    unison.setVoices(4, 1.0f, 1.0f, false, 0.0f, 0.0);
    const int ramp = smoothedParameterRampLength(44100.0f);
    float left[16]{}, right[16]{};
    // Starting below any width lets the first step count as a rise.
    float before = -1.0f;
    for (int n = 0; n < ramp; ++n)
    {
        // Each call moves the width one step, so the ramp is as many calls long as
        // smoothedParameterRampLength says, and the width must grow strictly on every one of them.
        unison.updateGains(left, right);
        EXPECT_GT(unison.getSmoothedWidth(), before);
        before = unison.getSmoothedWidth();
    }
    EXPECT_EQ(unison.getSmoothedWidth(), 1.0f);
    // Still: nothing is written any more.
    left[0] = 42.0f;
    // With the width at rest the call must not touch the arrays, so the planted 42 survives.
    unison.updateGains(left, right);
    EXPECT_EQ(left[0], 42.0f);

    // Smoothing off: the width jumps.
    unison.smoothingEnabled = false;
    // Jump is false here, yet the width is at its target at once because smoothing has been
    // switched off.
    unison.setVoices(4, 1.0f, 0.25f, false, 0.0f, 0.0);
    EXPECT_EQ(unison.getSmoothedWidth(), 0.25f);
}

TEST(Unison, OffsetsByMode)
{
    QXVUnison timed;
    timed.mode = QXVUnison::timeOffsetMode;
    // With a factor of 1 the outer pair takes the whole 0.025, negative for the odd index and
    // positive for the even one, while the centre voice stays at zero.
    timed.setVoices(3, 1.0f, 1.0f, true, 1.0f, 0.025);
    EXPECT_EQ(timed.timeOffsets[0], 0.0f);
    EXPECT_NEAR(timed.timeOffsets[1], -0.025, 1e-9);
    EXPECT_NEAR(timed.timeOffsets[2], 0.025, 1e-9);
    // Even count: (2 floor(i / 2) + 1) / (n - 1) of the way, 0.25 d + 0.75 d f.
    timed.setVoices(4, 1.0f, 1.0f, true, 0.5f, 0.025);
    // The inner pair lies 1/3 of the way out: 0.5 * (0.25 + 0.25) = 0.25, or 0.00625 after scaling
    // by 0.025. The outer pair gets 0.5, or 0.0125.
    const double expected[] = {0.5 * (0.25 + 0.75 / 3.0), 0.5 * (0.25 + 0.75 / 3.0), 0.5, 0.5};
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(timed.timeOffsets[size_t(i)], (i % 2 == 1 ? -1.0 : 1.0) * expected[i] * 0.025, 1e-9) << i;

    QXVUnison phased;
    phased.mode = QXVUnison::phaseOffsetMode;
    phased.setVoices(5, 1.0f, 1.0f, true, 0.0f, 0.0);
    EXPECT_EQ(phased.phaseOffsets[0], 0.0f);
    float left[16]{}, right[16]{};
    // The gains at full width tell which side each voice is on, and the sign of its phase offset
    // is compared with that side.
    phased.updateGains(left, right);
    for (int i = 1; i < 5; ++i)
    {
        EXPECT_EQ(std::abs(phased.phaseOffsets[size_t(i)]), 0.125f) << i;
        // The offset leans the same way as the voice.
        EXPECT_EQ(phased.phaseOffsets[size_t(i)] > 0.0f, left[i] < right[i]) << i;
    }
}

TEST(Unison, TheSameCountWithoutJumpRecomputesOnlyTheRatiosForANewDetune)
{
    QXVUnison unison;
    unison.mode = QXVUnison::timeOffsetMode;
    unison.setVoices(4, 1.0f, 0.5f, true, 1.0f, 0.025);
    const float offset = unison.timeOffsets[0];
    // The planted 5 shows whether the ratios are computed again, since no detune used here yields
    // it.
    unison.ratios[0] = 5.0f;
    // The offset arguments are now zero but must have no effect, because neither the count nor the
    // jump flag asks for a new layout.
    unison.setVoices(4, 1.0f, 0.5f, false, 0.0f, 0.0);
    EXPECT_EQ(unison.ratios[0], 5.0f) << "same detune recomputed the ratios";
    EXPECT_EQ(unison.timeOffsets[0], offset) << "same count laid out the offsets again";
    // Only the detune has changed, so the ratio becomes 2^(2/12), about 1.122, and the offset from
    // the first layout stays.
    unison.setVoices(4, 2.0f, 0.5f, false, 0.0f, 0.0);
    EXPECT_NEAR(unison.ratios[0], pairRatio(1.0, 2.0), 1e-6);
    EXPECT_EQ(unison.timeOffsets[0], offset);
    // A new count, or jump, lays everything out again.
    unison.setVoices(4, 2.0f, 0.5f, true, 0.0f, 0.0);
    EXPECT_EQ(unison.timeOffsets[0], 0.0f);
}

TEST(Unison, CountsOutsideTheArraysAreHeld)
{
    QXVUnison unison;
    unison.setVoices(17, 1.0f, 1.0f, true, 0.0f, 0.0);
    EXPECT_EQ(unison.count, 16u);
    unison.setVoices(1000000, 1.0f, 1.0f, true, 0.0f, 0.0);
    EXPECT_EQ(unison.count, 16u);
    // Zero is a valid count and is not raised to one. No voice is then written, so both arrays
    // keep their 3s and each sum stays 6.
    unison.setVoices(0, 1.0f, 1.0f, true, 0.0f, 0.0);
    EXPECT_EQ(unison.count, 0u);
    float left[16], right[16];
    std::fill(left, left + 16, 3.0f);
    std::fill(right, right + 16, 3.0f);
    unison.updateGains(left, right);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(left[i] + right[i], 6.0f);
}

namespace
{
// The coverage-weighted centre (in pixels from the left edge) of what is drawn in columns [from, to).
double drawnCentre(const juce::Image& image, int from, int to)
{
    double sum = 0.0, weight = 0.0;
    const int row = image.getHeight() / 2;
    for (int x = from; x < to; ++x)
    {
        // Alpha serves as the weight, so a line with soft edges still yields its true centre. The
        // 0.5 moves from a pixel's left edge to its middle.
        const double a = image.getPixelAt(x, row).getFloatAlpha();
        sum += a * (x + 0.5);
        weight += a;
    }
    // A real centre is at least 0.5, so -1 can only mean that nothing was drawn in the range. The
    // last checks of the painting test use it that way.
    return weight > 0.0 ? sum / weight : -1.0;
}
} // namespace

TEST(Unison, PaintingPutsTheWidestPairNearTheEdgesAndTheCentreInTheMiddle)
{
    QXVUnison unison;
    unison.setVoices(3, 1.0f, 1.0f, true, 0.0f, 0.0);
    // The image starts out transparent, so alpha shows only what gets painted. The software type
    // keeps the pixels in ordinary memory, where they can be read back.
    juce::Image image(juce::Image::ARGB, 1000, 20, true, juce::SoftwareImageType());
    {
        // The graphics context is closed before any pixel is read, so that the drawing is complete
        // by then.
        juce::Graphics g(image);
        unison.paintVoiceSpread(g, 1000, 20);
    }
    // A semitone reaches 95 % of the half width: 500 (1 - (2^(1/12) - 1) / (2^(1/11.4) - 1)).
    const double h = std::pow(2.0, 1.0 / 0.95 / 12.0) - 1.0;
    // In numbers this is 500 * 0.05946 / 0.06269, about 474, which puts the outer lines near
    // columns 26 and 974.
    const double reach = 500.0 * (std::pow(2.0, 1.0 / 12.0) - 1.0) / h;
    EXPECT_NEAR(500.0 - reach, 26.0, 1.0);
    EXPECT_NEAR(drawnCentre(image, 0, 100), 500.0 - reach, 1.0);
    EXPECT_NEAR(drawnCentre(image, 900, 1000), 500.0 + reach, 1.0);
    EXPECT_NEAR(drawnCentre(image, 400, 600), 500.0, 0.5);
    // The centre lies on the border between columns 499 and 500, and both must carry the full,
    // opaque colour.
    EXPECT_EQ(image.getPixelAt(499, 10).getARGB(), 0xffdcd6ffu);
    EXPECT_EQ(image.getPixelAt(500, 10).getARGB(), 0xffdcd6ffu);
    // The outer lines take the gradient's outer blue, not the centre colour.
    const auto outer = image.getPixelAt(25, 10);
    // The tolerance of 12 leaves room for the exact place in the gradient that the line picks up.
    EXPECT_LT(std::abs(outer.getRed() - 0x5b), 12);
    EXPECT_LT(std::abs(outer.getGreen() - 0xb1), 12);
    // Nothing else is drawn.
    EXPECT_EQ(drawnCentre(image, 100, 400), -1.0);
    EXPECT_EQ(drawnCentre(image, 600, 900), -1.0);
}
