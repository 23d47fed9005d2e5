/*
 * Degrades a signal sample by sample, with one recipe per variant: the first class draws random
 * numbers, the second holds or modulates the signal on a clock. Each call takes one step of the
 * smoothed amount b, shapes the input, and usually divides by a term that grows with b to offset
 * the added drive. heldValue, counter and phase persist between calls and change role from recipe
 * to recipe, so prepare has to run before a fresh signal.
 */
#include "QXVStatefulDegredation.h"

#include "dsp/blocks/QXVShapingFunctions.h"

#include <algorithm>
#include <cmath>

using namespace QXVShaping;

namespace
{
// The recurring factor (rootThreeLessOne * b + 1) squared runs from 1 at b = 0 to 3 at b = 1.
constexpr float rootThreeLessOne = 0.73205078f;

int nearestEven(double v) noexcept
{
    const double r = std::nearbyint(v);
    // The clamp comes before the cast because converting an out-of-range double to int is
    // undefined. Infinity and NaN give 0. Ties go to the even number in the default rounding mode:
    // 2.5 becomes 2.
    return std::isfinite(r) ? static_cast<int>(std::clamp(r, -2.0e9, 2.0e9)) : 0;
}

// 0..0.5..0: the triangle of a phase in [0, 1).
float triangleOf(float phase) noexcept
{
    return phase < 0.5f ? phase : 1.0f - phase;
}
} // namespace

void QXVStatefulDegredationBase::prepare(float newSampleRate, float newBlockSize)
{
    QXVDSPBase<1>::prepare(newSampleRate, newBlockSize);
    heldValue = 0.0f;
    counter = 0;
    phase = 0.0f;
}

int QXVStatefulDegredationBase::dropoutInterval() const noexcept
{
    return nearestEven(44100.0 / static_cast<double>(sampleRate));
}

//==============================================================================
QXVNoiseDegredation::QXVNoiseDegredation()
{
    // Replaces the member's fixed seed of 1, with which every object would draw the same sequence.
    random.setSeedRandomly();
}

void QXVNoiseDegredation::processSample(float& sample) noexcept
{
    if (variant < 0 || variant > 5)
        return;
    const float b = parameters[0].getNextValue();
    const float x = sample;
    switch (variant)
    {
    case 0:
    {
        const float d = clampedSoftClip(x);
        const float f = std::abs(2.0f * d);
        const float k = 14.0f * b + 2.0f;
        // The noise is scaled by the signal's own level f, so silence gets none.
        const float e = (draw() - 0.5f) * k * f;
        float h = d + b * b * cubicClip(e) / k;
        // The blend returns to the plain d as the level rises; from |d| = 0.5, where f reaches 1,
        // no noise is left.
        if (d != 0.0f)
            h = f >= 1.0f ? d : lerp(h, d, f);
        sample = clampedSoftClip((2.0f * b + 1.0f) * h) / (b + 1.0f);
        break;
    }
    case 1:
    {
        const float gain = (rootThreeLessOne * b + 1.0f) * (rootThreeLessOne * b + 1.0f);
        float y = saturatedSine(gain * x) / (b + 1.0f);
        // draw() stays below 1, so b = 0 never drops out, while b = 1 does on about 75% of tests.
        // A dropout repeats the previous y, and consecutive ones keep repeating it.
        if (counter == 0 && draw() + 0.75f * b > 1.0f)
            y = heldValue;
        // An interval of 0 or 1 leaves the counter at 0, so the test then runs on each sample.
        counter = counter + 1 < dropoutInterval() ? counter + 1 : 0;
        heldValue = y;
        sample = clampedSoftClip(y);
        break;
    }
    case 2:
    {
        float d = saturatedSine(x);
        const float e = 0.125f * b + 0.125f;
        // Only samples inside the window e are roughened, and the clamp keeps them there. With b =
        // 1 and d = 0.2, the random term adds up to 0.512, but the result stops at e = 0.25.
        if (e > std::abs(d))
            d = std::clamp(d + 64.0f * b * draw() * d * d * d, -e, e);
        sample = std::tanh((2.0f * b + 1.0f) * d) / (b + 1.0f);
        break;
    }
    case 3:
    {
        const float r1 = draw();
        const float t = 1.0f - 0.019999981f * b;
        // Rare small boosts: at b = 1, t is about 0.98, so roughly 2% of samples are raised, by
        // less than 2%.
        const float x1 = x + (std::max(t, r1) - t) * x * b;
        phase += clockStep(50.0f, b);
        if (phase >= 1.0f)
        {
            heldValue = 0.1f * b * draw();
            // Subtracting 1 instead of clearing keeps the fraction, so the average tick rate stays
            // exact. At b = 1 and 44.1 kHz the step is 1/51.
            phase -= 1.0f;
        }
        // heldValue is a random depth here, not a sample. At 0 the mask is 32767, fifteen set
        // bits.
        const std::int32_t mask = truncatedInt(32767.0f - 32767.0f * heldValue);
        const float g = (0.125f * b + 1.0f) * x1;
        const float o = 0.02f * b;
        float f = x1;
        if (x1 > 0.0f)
        {
            const float h = g > 3.0f ? 1.0f : rationalSoftClip(g);
            const float m = (static_cast<float>(truncatedInt(32767.0f * h) & mask) / 32767.0f + h) / 2.0f;
            // Dead zone: with b = 1, m = 0.01 gives 0 and m = 0.5 gives 0.48.
            f = std::max(o, m) - o;
        }
        else if (x1 < 0.0f)
        {
            const float h = g < -3.0f ? -1.0f : rationalSoftClip(g);
            // The negative scale makes the integer positive before the AND, because a negative
            // number's two's complement bits would mask differently. Dividing by the same scale
            // restores the sign.
            const float m = (static_cast<float>(truncatedInt(-32767.0f * h) & mask) / -32767.0f + h) / 2.0f;
            f = std::min(-o, m) + o;
        }
        sample = rationalSoftClip((2.0f * b + 1.0f) * f) / (b + 1.0f);
        break;
    }
    case 4:
    {
        const float r = draw();
        const float e = saturatedSine(x);
        phase += clockStep(11.5f, b);
        if (phase >= 1.0f)
        {
            heldValue = r * (b + 1.0f);
            phase -= 1.0f;
        }
        const float l = 256.0f * b * heldValue * e;
        // Rounds away from zero, so a tiny nonzero l still yields a full step of 1/256 before the
        // gain p.
        const float stepped = l > 0.0f ? std::ceil(l) : std::floor(l);
        const float p = (rootThreeLessOne * b + 1.0f) * (rootThreeLessOne * b + 1.0f);
        const float o = 0.5f * b * e;
        float h = e;
        if (o != 0.0f)
        {
            const float u = std::clamp(stepped / 256.0f * p, -1.0f, 1.0f);
            const float t = std::abs(o);
            // The stepped signal's share follows the level: at most half at b = 1, next to nothing
            // for quiet samples.
            h = t >= 1.0f ? u : u * t + e * (1.0f - t);
        }
        sample = clampedSoftClip(p * h) / (b + 1.0f);
        break;
    }
    default:
    {
        const float c = std::abs(x) * (0.75f * b + 1.0f) * (0.75f * b + 1.0f);
        const float d = halfFold(c);
        float y = x > 0.0f ? d : -d;
        // Dropouts favour low d: at b = 1 the chance is 87.5% for d = 0 and none for d = 1.
        if (counter == 0 && draw() + 0.875f * b * (1.0f - d) > 1.0f)
            y = heldValue;
        counter = counter + 1 < dropoutInterval() ? counter + 1 : 0;
        heldValue = y;
        sample = clampedSoftClip(y) / (b + 1.0f);
        break;
    }
    }
}

//==============================================================================
void QXVSampleDegredation::processSample(float& sample) noexcept
{
    // Returning here also leaves the amount's ramp where it is, and lets the default case stand
    // for variant 5 alone.
    if (variant < 0 || variant > 5)
        return;
    const float b = parameters[0].getNextValue();
    const float x = sample;
    const float rate = sampleRate / 44100.0f;
    switch (variant)
    {
    case 0:
    {
        const float k = (rootThreeLessOne * b + 1.0f) * (rootThreeLessOne * b + 1.0f);
        const float v = std::tanh(x);
        // Sample and hold: at b = 0 the step is 1 and the value is renewed on each sample; at b =
        // 1 and 44.1 kHz it is renewed every 51.
        phase += clockStep(50.0f, b);
        if (phase >= 1.0f)
        {
            heldValue = v;
            phase -= 1.0f;
        }
        sample = clampedSoftClip(k * heldValue) / (b + 1.0f);
        break;
    }
    case 1:
    {
        const float k = 2.25f * b + 1.25f;
        const float c = clampedSoftClip(x);
        phase += clockStep(100.0f, b);
        if (phase >= 1.0f)
            phase -= 1.0f;
        const float h = c * (1.0f - triangleOf(phase));
        const float m = (1.0f - 0.5f * b) * x + 0.5f * b * h;
        // 2m - x reduces to (1 - b) * x + b * h, a crossfade from the input to the clipped signal
        // whose level the triangle moves between 1 and 0.5.
        sample = clampedSoftClip(k * (2.0f * m - x)) / (0.75f * b + 1.25f);
        break;
    }
    case 2:
    {
        const float k = (rootThreeLessOne * b + 1.0f) * (rootThreeLessOne * b + 1.0f);
        const float longest = 48.0f * b + 2.0f;
        // Loud samples shorten the hold. At b = 1 and 44.1 kHz it lasts 50 samples near silence
        // and 1 where the sine's magnitude is 1.
        const float period = ((1.0f - longest) * std::abs(parabolicSine(k * x)) + longest) * rate;
        const float c = clampedSoftClip(x);
        if (counter == 0)
            heldValue = c;
        counter += 1;
        const float f = c + cubicClip(-0.75f * (c - heldValue) * k * b) / k;
        // The period is recomputed on each sample and can shrink below the counter, which is why
        // the test is >= and not ==.
        if (counter >= nearestEven(period))
            counter = 0;
        sample = saturatedSine(k * f) / (b + 1.0f);
        break;
    }
    case 3:
    {
        const float t = (0.875f * b + 1.0f) * (0.875f * b + 1.0f);
        const float e = t * x;
        const float g = clampedSoftClip(e);
        // The reverse of variant 2: here loud samples lengthen the hold, from 1 up to 50 at b = 1
        // and 44.1 kHz.
        const float period = ((48.0f * b + 1.0f) * std::abs(g) + 1.0f) * rate;
        const float f = clampedSoftClip(e);
        if (counter == 0)
            heldValue = f;
        counter += 1;
        const float h = f - parabolicSine((f - heldValue) * t * b) / t;
        if (counter >= nearestEven(period))
            counter = 0;
        // A pull towards the held value that carries h across zero is muted instead of flipping
        // the sign.
        if (signOf(h) == signOf(x))
        {
            const float o = 0.0625f * b;
            const float m = h > 0.0f ? std::max(o, h) - o : std::min(-o, h) + o;
            sample = clampedSoftClip(m) / (0.6f * b + 1.0f);
        }
        else
        {
            sample = 0.0f;
        }
        break;
    }
    case 4:
    {
        const float p = (rootThreeLessOne * b + 1.0f) * (rootThreeLessOne * b + 1.0f);
        const float g = 50.0f * rate;
        // Unlike clockStep, this step ignores b: it is 1/51 at 44.1 kHz for any amount.
        phase += 1.0f / (1.0f + g);
        const float f = clampedSoftClip(x);
        if (phase >= 1.0f)
        {
            heldValue = f;
            phase -= 1.0f;
        }
        const float l = 0.125f * b;
        const float n = 1.0f + b;
        float o;
        // The two branches split at l: quiet samples are mangled but clamped within ±l, louder
        // ones keep a magnitude of at least l. At b = 0, l is 0 and the second branch returns f
        // unchanged.
        if (l > std::abs(f))
        {
            const float r = x * (1.0f - triangleOf(phase)) * p;
            const float w = bitMask(r, truncatedInt(b * 0.03125f * -32767.0f + 32767.0f));
            const float held = std::abs(heldValue);
            const float t = held * heldValue + (1.0f - held) * w / n;
            o = std::clamp(weightedBlend(f, t, g), -l, l);
        }
        else
        {
            const float r = f - 0.11111111f * b * chebyshev9(f);
            o = r > 0.0f ? std::max(l, r) : std::min(-l, r);
        }
        sample = saturatedSine(p * weightedBlend(f, o, g)) / n;
        break;
    }
    default:
    {
        const float k = 2.5f * b + 1.0f;
        const float c = clampedSoftClip(x);
        phase += clockStep(100.0f, b);
        if (phase >= 1.0f)
        {
            heldValue = c;
            phase -= 1.0f;
        }
        // The held value fades linearly towards 0 until the next tick renews it.
        const float z = (1.0f - phase) * heldValue;
        const float m = (1.0f - 0.5f * b) * c + 0.5f * b * z;
        sample = rationalSoftClip(k * m) / (1.0f + b);
        break;
    }
    }
}
