/*
 * Turns a voice count, a detune and a width into per-voice tables, and those into a left and a
 * right gain per voice. setVoices fills the ratios, side choices, compensation and offsets and
 * hands the width to its smoother; updateGains then steps the width and combines it with the side
 * choices, so it follows setVoices. Pair voices start at firstPairIndex, which leaves slot 0 to
 * the centre voice when the count is odd. paintVoiceSpread only reads the tables.
 */
#include "QXVUnison.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>

namespace
{
size_t at(std::uint64_t i) noexcept
{
    return static_cast<size_t>(i);
}

constexpr std::uint64_t maxCount = QXVUnison::maxVoices;
} // namespace

QXVUnison::QXVUnison() noexcept
{
    ratios.fill(1.0f);
    detuneCurve.skew = 0.75f;
}

void QXVUnison::setVoices(std::uint64_t newCount, float detune, float newWidth, bool jump, float offsetShape,
                          double offsetScale) noexcept
{
    const std::uint64_t n = std::min(newCount, maxCount);
    const std::uint64_t oldCount = count;
    count = n;
    width = newWidth;
    oddCount = (n % 2) == 1;
    firstPairIndex = static_cast<int>(n % 2);
    detuneCurve.skew = 0.75f;
    const auto first = static_cast<std::uint64_t>(firstPairIndex);

    // The offsets are written only under this flag, so a changed mode, offsetShape or offsetScale
    // takes effect with a new count or a jump.
    const bool layout = n != oldCount || jump;
    const bool newDetune = !(detune == cachedDetune) || detuneScale != 1.0f;

    if (layout)
    {
        // The left side choices repeat as 0, 1, 1, 0: one pair has its upper voice on gain A, the
        // next its lower one, so upper and lower voices do not gather on opposite sides. The
        // second half of sideSelect holds the opposite choice for the right channel.
        int k = 0;
        for (std::uint64_t i = first; i < n; ++i)
        {
            const bool leftIsA = k == 0 || k == 3;
            sideSelect[at(i)] = leftIsA ? 0u : 1u;
            sideSelect[at(maxCount + i)] = leftIsA ? 1u : 0u;
            k = (k + 1) % 4;
        }
    }

    if (layout || newDetune)
    {
        // The voices are evenly spaced before the curve. 5 voices put pairs at t = 1 and 0.5
        // around the centre voice; 4 voices put them at 1 and 1/3, so the gap across the empty
        // middle is 2/3 like the others.
        const float step = oddCount ? 1.0f / static_cast<float>(std::max<std::uint64_t>(1, n / 2))
                                    : (n >= 2 ? std::min(1.0f, 2.0f / static_cast<float>(n - 1)) : 1.0f);
        float t = 1.0f;
        for (std::uint64_t i = first; i + 1 < n; i += 2)
        {
            // With 4 voices and a detune of 1, the inner t of 1/3 bends to about 0.231 and gives a
            // ratio of about 1.0134. The partner takes the reciprocal, the same interval
            // downwards.
            const float curve = detuneCurve.convertFrom0to1(std::max(0.0f, t));
            const float ratio = std::exp2(curve * detune / 12.0f);
            ratios[at(i)] = ratio;
            ratios[at(i + 1)] = 1.0f / ratio;
            t -= step;
        }
    }

    if (layout)
    {
        // 7 voices give 1 / sqrt(4) = 0.5.
        compensation = n >= 2 ? 1.0f / std::sqrt(static_cast<float>(n + 1) * 0.5f) : 1.0f;
        for (std::uint64_t i = first; i < n; ++i)
        {
            if (mode == timeOffsetMode)
            {
                // Time offsets grow with the index while the detune shrinks. For 5 voices f is 1/2
                // and then 1, so the pairs get 0.625 and 1 times offsetShape before scaling; odd
                // indices are negated, which gives the two voices of a pair opposite signs.
                const double f = oddCount ? static_cast<double>((i - 1) / 2 + 1) /
                                                static_cast<double>(std::max<std::uint64_t>(1, n / 2))
                                          : static_cast<double>(2 * (i / 2) + 1) /
                                                static_cast<double>(std::max<std::uint64_t>(1, n - 1));
                double v = 0.25 * offsetShape + 0.75 * offsetShape * f;
                if (i % 2 == 1)
                    v = -v;
                timeOffsets[at(i)] = static_cast<float>(v * offsetScale);
            }
            else if (mode == phaseOffsetMode)
            {
                phaseOffsets[at(i)] = sideSelect[at(i)] == 0 ? 0.125f : -0.125f;
            }
        }
    }

    // The loops above start at slot 1 for an odd count, and slot 0 may still hold a pair voice
    // from an earlier even count.
    if (oddCount)
    {
        ratios[0] = 1.0f;
        sideLeft[0] = sideRight[0] = 1.0f;
        phaseOffsets[0] = 0.0f;
        timeOffsets[0] = 0.0f;
    }
    cachedDetune = detune;
    detuneScale = 1.0f;

    auto& smoothed = parameters[0];
    if (!jump && smoothingEnabled)
        smoothed.setTargetValue(newWidth);
    else
        smoothed.setValueAndTarget(newWidth);
}

void QXVUnison::updateGains(float* leftOut, float* rightOut) noexcept
{
    // Stepped before the early return, so the ramp advances on each call.
    const float w = parameters[0].getNextValue();
    if (count == cachedGainCount && w == cachedGainWidth)
        return;
    cachedGainCount = count;
    using juce::dsp::FastMathApproximations;
    const float theta = 0.7853982f * w;
    const float c = FastMathApproximations::cos(theta);
    const float s = FastMathApproximations::sin(theta);
    // These equal the cosine and sine of theta + pi / 4, so their squares sum to about 1. Width 0
    // gives about 0.707 for both; width 1 gives about 0 for A and 1 for B.
    sideGainA = (c - s) * 0.70710677f;
    sideGainB = (s + c) * 0.70710677f;
    for (std::uint64_t i = static_cast<std::uint64_t>(firstPairIndex); i < count; ++i)
    {
        sideLeft[at(i)] = sideSelect[at(i)] == 1 ? sideGainB : sideGainA;
        sideRight[at(i)] = sideSelect[at(maxCount + i)] == 1 ? sideGainB : sideGainA;
    }
    cachedGainWidth = w;
    for (std::uint64_t i = 0; i < count; ++i)
    {
        leftOut[at(i)] = sideLeft[at(i)] * compensation;
        rightOut[at(i)] = sideRight[at(i)] * compensation;
    }
}

void QXVUnison::paintVoiceSpread(juce::Graphics& g, int areaWidth, int areaHeight) const
{
    if (count == 0 || areaWidth <= 0 || areaHeight <= 0)
        return;
    const float wd = static_cast<float>(areaWidth);
    const float ht = static_cast<float>(areaHeight);
    // c is the ratio drawn at the edge. With detuneScale at 1, a voice one semitone up lands about
    // 95% of the way from the middle to the edge.
    const float c = std::exp2(detuneScale / 0.95f / 12.0f);
    const float mid = 0.5f * wd;
    const float y = 0.5f * ht;
    const float r0 = ratios[at(count % 2)];
    const float e = 0.25f + 0.75f * width;
    const float h = c - 1.0f;
    // The gradients' outer ends follow the widest pair. A smaller width makes e smaller and d
    // larger, which pushes those ends outwards, even past the edge, so the same lines take colours
    // nearer the centre's.
    const float d = (r0 < 1.0f ? 0.0f : std::min(c, r0) - 1.0f) / (e * h);

    const juce::Colour outer(0xff5bb1ef), purple(0xff8d7aff), centre(0xffdcd6ff);
    auto gradient = [&](juce::Point<float> from)
    {
        juce::ColourGradient result(outer, from, centre, {mid, y}, false);
        result.clearColours();
        result.addColour(0.0, outer);
        result.addColour(0.1, outer);
        result.addColour(0.75, purple);
        result.addColour(1.0, centre);
        return result;
    };
    const auto leftGradient = gradient({(mid - 1.0f) * (1.0f - d), y});
    const auto rightGradient = gradient({(mid + 1.0f) + (wd - (mid + 1.0f)) * d, y});
    const juce::PathStrokeType stroke(2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);

    for (std::uint64_t i = 0; i < count; ++i)
    {
        const float v = ratios[at(i)];
        float x = mid;
        if (v > 1.0f)
        {
            x = mid - mid * (v - 1.0f) / h;
            g.setGradientFill(leftGradient);
        }
        else if (v < 1.0f)
        {
            // The reciprocal puts a lower voice as far to the right as its upper partner is to the
            // left.
            x = mid + (wd - mid) * (1.0f / v - 1.0f) / h;
            g.setGradientFill(rightGradient);
        }
        else
        {
            g.setColour(centre);
        }
        juce::Path line;
        line.startNewSubPath(x, 0.0f);
        line.lineTo(x, ht);
        line.closeSubPath();
        g.strokePath(line, stroke);
    }
}
