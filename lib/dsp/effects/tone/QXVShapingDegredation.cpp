/*
 * Holds eighteen sample shapers in three groups of six (bit reduction, wavefolding, waveshaping)
 * and the constructors that hand each group to its family object. Each process call rewrites x in
 * place from x and the amount a alone, keeping nothing between calls. The usual path is a drive
 * that grows with a, a nonlinear curve, then a clip with division by a + 1 to hold the level down;
 * algoHarmonicFold scales by 1 - 0.5a instead. The crossfades are laid out for amounts from 0 to 1
 * and meet at their limits, so turning the amount causes no jump there.
 */
#include "QXVShapingDegredation.h"

#include "dsp/blocks/QXVShapingFunctions.h"

#include <algorithm>
#include <cmath>

using namespace QXVShaping;

namespace
{
constexpr float pi = 3.1415927f;
constexpr float oneThird = 0.33333334f;
constexpr float twoThirds = 0.6666667f;
constexpr float rootThreeLessOne = 0.73205078f;

// Comparisons of the amount with the fade-in limits are made in double.
bool below(float amount, double limit) noexcept
{
    return static_cast<double>(amount) < limit;
}

// The step doubles at equal distances of the amount: 2^-8 (1/256) at a = 0, 2^-5 (1/32) at 0.5 and
// 2^-2 (1/4) at 1.
float stepSize(float a) noexcept
{
    return std::exp2(8.0f * (0.75f * a - 1.0f));
}
} // namespace

//==============================================================================
// At an amount of 0 the fade-in keeps the unrounded sample whole (its weight
// is exactly 1 and the rounded one's exactly 0), so the rounding is skipped.
void algoBitCleanRound::process(float& x, float a) noexcept
{
    float y = x;
    if (a != 0.0f)
    {
        const float q = stepSize(a);
        y = q * std::round(x / q);
        // The rounded value fades in over the first twentieth of the range: a = 0.02 gives it a
        // weight of 0.4, and at 0.05 the weight reaches 1, where the lerp can stop without a step.
        if (below(a, 0.05))
            y = lerp(x, y, 20.0f * a);
    }
    x = rationalSoftClip(clampedSoftClip((2.0f * a + 1.0f) * y) / (a + 1.0f));
}

void algoBitClassicSmooth::process(float& x, float a) noexcept
{
    const float s = clampedSoftClip(x);
    float y = s;
    if (a != 0.0f)
    {
        const float q = stepSize(a);
        // Rounds away from zero, so even a faint sample becomes a whole step: with q = 0.25, 0.1
        // turns into 0.25 and -0.1 into -0.25, where algoBitCleanRound would give 0. An s of 0
        // takes the floor branch and stays 0.
        y = s > 0.0f ? q * std::ceil(s / q) : q * std::floor(s / q);
        if (below(a, 0.05))
            y = lerp(s, y, 20.0f * a);
    }
    x = saturatedSine((a + 1.0f) * y) / (a + 1.0f);
}

void algoBitInsig::process(float& x, float a) noexcept
{
    constexpr int offsets[4] = {512, 1028, 2048, 4096};
    constexpr float slopes[4] = {63.0f, 127.0f, 255.0f, 511.0f};
    constexpr int fullScale = 32767;
    const float n = a + 1.0f;
    // Applied before the masking and again after it, so the total drive is p squared, which
    // reaches 3 at a = 1.
    const float p = rootThreeLessOne * a + 1.0f;
    const float s = clampedSoftClip(p * x);
    const auto masked = [&](int i)
    {
        // The mask shrinks as the amount or the index rises: index 0 at a = 0 gives 32767 - (63 +
        // 512) = 32192, index 3 at a = 1 gives 32767 - (1022 + 4096) = 27649.
        const float mask = static_cast<float>(fullScale) - (slopes[i] * n + static_cast<float>(offsets[i]));
        return bitMask(s, truncatedInt(mask));
    };

    float f;
    // Neighbouring masks crossfade over thirds of the amount: 0 to 1, 1 to 2, then 2 to 3. Each
    // half of the range needs just three of the four, so the unused one is not computed.
    if (a < 0.5f)
    {
        const float m0 = masked(0), m1 = masked(1), m2 = masked(2);
        float y;
        if (a <= 0.0f)
            y = m0;
        else if (a < oneThird)
            y = lerp(m0, m1, 3.0f * a);
        else
            y = lerp(m1, m2, 3.0f * a - 1.0f);
        f = weightedBlend(s, y, 4.0f * a);
    }
    else
    {
        const float m1 = masked(1), m2 = masked(2), m3 = masked(3);
        if (a < twoThirds)
            f = lerp(m1, m2, 3.0f * a - 1.0f);
        else if (a < 1.0f)
            f = lerp(m2, 1.0625f * m3, 3.0f * a - 2.0f);
        else
            f = 1.0625f * m3;
    }
    x = clampedSoftClip(p * f) / n;
}

void algoBitCrunch::process(float& x, float a) noexcept
{
    const float e = 0.45f * a + 0.375f;
    // The result depends on level. At |v| = 1 the e term drops out and it is 1.5^16, about 657;
    // near v = 0 it falls to about 78 at a = 0 and about 3.8 at a = 1.
    const auto steps = [e](float v) { return std::pow((3.0f - (1.0f - std::abs(v)) * e) / 2.0f, 16.0f); };
    const float s = clampedSoftClip(x);
    float y = 0.0f;
    if (s != 0.0f)
    {
        const float g = quantise(s, steps(s));
        // Quantises s afresh, not g: the first result serves only to choose the resolution of the
        // second.
        y = quantise(s, steps(g));
    }
    if (below(a, 0.025))
        y = lerp(s, y, 40.0f * a);
    const float v = (2.125f * a + 1.0f) * y;
    x = rationalSoftClip(v) / (1.0f + a);
}

void algoBitBlade::process(float& x, float a) noexcept
{
    const float s = clampedSoftClip(x);
    float g = 0.0f;
    // At s = 0 the multiple k would be 0 and std::remainder by 0 gives NaN, so silence has to skip
    // this.
    if (s != 0.0f)
    {
        const float b = std::pow(0.75f + 0.15f * a, 16.0f);
        const float k = s > 0.0f ? std::ceil(s / b) : std::floor(s / b);
        // b * k is the multiple of b at or just beyond s, and std::remainder is signed, measured
        // from the nearest multiple of that. At a = 1, b is about 0.185: s = 0.3 gives k = 2, a
        // remainder of about -0.07 and g of about 0.23.
        g = s + std::remainder(s, b * k);
    }
    // The sample's own level is the blend weight: quiet samples take mostly g, and those near full
    // scale stay mostly s.
    float y = s * std::abs(s) + (1.0f - std::abs(s)) * g;
    if (below(a, 0.025))
        y = lerp(s, y, 40.0f * a);
    const float v = (2.0f * a + 1.0f) * y;
    x = rationalSoftClip(v) / (a + 1.0f);
}

void algoBitFoldShred::process(float& x, float a) noexcept
{
    const float k = a + 1.0f;
    const float s = clampedSoftClip(x);
    const std::int32_t m = truncatedInt(30498.0f + 256.0f * std::abs(s));
    const float g = k * k * bitMask(s, m);
    const float l = parabolicSine(g);
    const float y = lerp(s, l, 0.666f * a);
    // The magnitude keeps the lower bound from exceeding the upper, as std::clamp requires. z thus
    // has the sign of s and the smaller of |s * k| and |y|.
    const float limit = std::abs(y);
    const float z = std::clamp(s * k, -limit, limit);
    x = clampedSoftClip(k * z) / k;
}

//==============================================================================
void algoSineFold::process(float& x, float a) noexcept
{
    const float g = 3.0f * a + 1.0f;
    const float v = std::abs(x);
    // Falls from 1 at a = 0 to |x| / 8 at a = 1, so at full amount the blend depends on the level.
    const float w = 0.125f * a * v + (1.0f - a);
    const float u = g * v;
    const float y = weightedBlend(halfFold(u), clampedSoftClip(u), w);
    x = signOf(x) * clampedSoftClip(y) / (a + 1.0f);
}

void algoEdgeFold::process(float& x, float a) noexcept
{
    float v = std::abs((2.0f * a + 1.0f) * x);
    // Reflects at each level in rising order, each fold working on the last result: 12 becomes 10,
    // 6, then 2, which is below 8 and stays. Very large values are reduced but can still end above
    // 1; the clip below handles them.
    for (const float level : {1.0f, 2.0f, 4.0f, 8.0f})
        if (v > level)
            v = std::abs(2.0f * level - v);
    const float y = weightedBlend(clampedSoftClip(v), v, a);
    x = clampedSoftClip(signOf(x) * y) / (a + 1.0f);
}

void algoHarmonicFold::process(float& x, float a) noexcept
{
    const float s = std::sin(x);
    const float sign = signOf(x);
    const float t3 = 0.75f * chebyshev3(s), t5 = 0.75f * chebyshev5(s), t7 = chebyshev7(s);
    // Squaring loses the polarity, so the input's sign is put back.
    const float c3 = sign * t3 * t3, c5 = sign * t5 * t5, c7 = sign * t7 * t7;
    float y;
    if (a <= 0.0f)
        y = s;
    else if (a < oneThird)
        y = lerp(s, c3, 3.0f * a);
    else if (a < twoThirds)
        y = lerp(c3, c5, 3.0f * a - 1.0f);
    else if (a < 1.0f)
        y = lerp(c5, c7, 3.0f * a - 2.0f);
    else
        y = c7;
    y = y * (1.0f - 0.5f * a);
    const float l = s == 0.0f ? s : weightedBlend(s, y, std::abs(2.0f * s));
    x = clampedSoftClip(l);
}

void algoRubberFold::process(float& x, float a) noexcept
{
    const float g = 2.0f * a + 1.0f;
    const float k = (2.1415927f * a + 1.0f) * (2.1415927f * a + 1.0f);
    const float h = halfFold(std::abs(g * x));
    const float b = parabolicSine(h * k) / k;
    // A blend from b to h weighted by h itself, so low values follow the sine curve and high ones
    // the plain fold.
    const float y = (1.0f - h) * b + h * h;
    x = signOf(x) * clampedSoftClip(y / (a + 1.0f));
}

void algoTeethFold::process(float& x, float a) noexcept
{
    const float f = 2.1415927f * a + 1.0f; // (pi - 1) a + 1
    const float v = x > 0.0f ? x : -x;
    float y = v - std::sin(f * v);
    y = y - parabolicSine(f * y);
    float z = weightedBlend(v, y, a * v);
    // The subtractions can cross zero: at a = 1 and |x| = 0.5 the first gives 0.5 - sin(pi / 2) =
    // -0.5. Matching the sign of x keeps the output on the input's side.
    if (signOf(z) != signOf(x))
        z = -z;
    x = rationalSoftClip(clampedSoftClip((2.0f * a + 1.0f) * z) / (a + 1.0f));
}

void algoPlexusFold::process(float& x, float a) noexcept
{
    const float n = a + 1.0f;
    const float f = 24.132742f * a + 1.0f; // (8 pi - 1) a + 1
    const float s = clampedSoftClip(n * x);
    // At a = 1 the sine runs four cycles as s goes from 0 to 1. The s * s factor keeps the ripple
    // small near silence and, being even, leaves the curve's polarity to the sine.
    const float u = clampedSoftClip(s * s * std::sin(f * s));
    const float y = lerp(s, u, 0.5f * a);
    x = clampedSoftClip(n * y) / n;
}

//==============================================================================
void algoSoftClip::process(float& x, float a) noexcept
{
    x = rationalSine(clampedSoftClip((2.0999999f * a + 1.0f) * x) / (a + 1.0f));
}

void algoPulseClip::process(float& x, float a) noexcept
{
    const float c = std::abs(saturatedSine(x));
    const float y = c + 0.5f * a * c * chebyshev9(c);
    x = clampedSoftClip((2.5f * a + 1.0f) * signOf(x) * y) / (a + 1.0f);
}

void algoBounceClip::process(float& x, float a) noexcept
{
    constexpr float rootTwo = 1.4142135f;
    const float c = clampedSoftClip(std::abs(x));
    const float r = rootTwo * a;
    // r * r is 2a^2, so at a = 1 the sine makes one full cycle over c: 0.25 is doubled to 0.5,
    // while 0.75 is pulled down to 0.
    const float z = c * (1.0f + std::sin(pi * r * r * c));
    const float q = (0.4142135f * a + 1.0f) * (0.4142135f * a + 1.0f);
    float o = clampedSoftClip(q * z) / (1.0f + a);
    if (signOf(o) != signOf(x))
        o = -o;
    x = o;
}

void algoVertexCheb::process(float& x, float a) noexcept
{
    const float k = (rootThreeLessOne * a + 1.0f) * (rootThreeLessOne * a + 1.0f);
    const float s = clampedSoftClip(k * x);
    const float m = std::abs(s);
    const float t = std::abs(chebyshev6(s)) * s * a;
    // The correction changes direction at m = 0.5: below it s is pulled towards zero, above it s
    // is pushed outwards. At a = 0, t is 0 and s passes unaltered.
    const float y = s - (1.0f - 2.0f * m) * t;
    x = clampedSoftClip(y) / (a + 1.0f);
}

void algoGrowlCheb::process(float& x, float a) noexcept
{
    const float k = (0.75f * a + 1.0f) * (0.75f * a + 1.0f);
    const float s = std::abs(clampedSoftClip(x));
    const float p = std::abs(1.5f * k * s * chebyshev4(s));
    const float q = 0.5f * k * s * chebyshev6(s);
    const float r = rationalSoftClip(std::abs(q));
    // Both targets are built on the magnitude, and the input's sign returns only in the last line.
    // The amount moves from s to u by 0.5, then from u to v by 1.
    const float u = s + r, v = s + p;
    float y;
    if (a <= 0.0f)
        y = s;
    else if (a < 0.5f)
        y = lerp(s, u, 2.0f * a);
    else if (a < 1.0f)
        y = lerp(u, v, 2.0f * a - 1.0f);
    else
        y = v;
    x = signOf(x) * clampedSoftClip(y) / (a + 1.0f);
}

void algoResinCheb::process(float& x, float a) noexcept
{
    const float s = clampedSoftClip(x);
    const float t5 = 0.625f * chebyshev5(s);
    // The square needs the sign put back, whereas c9 below is used unsquared and added to s.
    const float c5 = signOf(x) * t5 * t5;
    const float c9 = 0.11111111f * chebyshev9(s);
    float y;
    if (a <= 0.0f)
        y = s;
    else if (a < 0.5f)
        y = lerp(s, c5, 2.0f * a);
    else if (a < 1.0f)
        y = lerp(c5, s + c9, 2.0f * a - 1.0f);
    else
        y = s + c9;
    x = clampedSoftClip((1.5f * a + 1.0f) * y) / (a + 1.0f);
}

//==============================================================================
QXVBitDegredation::QXVBitDegredation()
{
    // Six types, matching algorithmsPerFamily, so that the indexes 0 to 5 passed to select all
    // have a shaper; the other two constructors keep the same count.
    build<algoBitCleanRound, algoBitClassicSmooth, algoBitInsig, algoBitCrunch, algoBitBlade,
          algoBitFoldShred>();
}

QXVWavefoldDegredation::QXVWavefoldDegredation()
{
    build<algoSineFold, algoEdgeFold, algoHarmonicFold, algoRubberFold, algoTeethFold, algoPlexusFold>();
}

QXVWaveshapeDegredation::QXVWaveshapeDegredation()
{
    build<algoSoftClip, algoPulseClip, algoBounceClip, algoVertexCheb, algoGrowlCheb, algoResinCheb>();
}
