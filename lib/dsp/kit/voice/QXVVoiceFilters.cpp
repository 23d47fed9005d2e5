/*
 * Runs audio blocks through filters, delays and noise sources whose state sits in plain structs
 * owned by the caller, so an init function must fill a struct before its process function runs.
 * The filter inits turn a lowest cutoff into a base value and a log range, from which each process
 * call maps a 0 to 1 control exponentially to a target. Coefficients then move by the remaining
 * difference times ramp per sample, so a ramp of 1 / count arrives after one block. The
 * state-variable and ladder filters each use a shared noise table, acquired in init and given back
 * by a separate release call; the one-pole filters, ring modulator and modulated delay add small
 * offsets held in their own structs.
 */
#include "QXVVoiceFilters.h"

#include "dsp/kit/filters/QXVBlockFilters.h"
#include "dsp/kit/filters/QXVHilbertPair.h"
#include "dsp/kit/spectral/QXVSplitRadixFFT.h"
#include "dsp/kit/vectors/QXVKitSharedTables.h"
#include "dsp/kit/vectors/QXVVectorOps.h"
#include "dsp/kit/voice/QXVVoiceControls.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

using kitvoice::clampControl;
using kitvoice::exp3;

namespace
{
// Must stay a power of two: noiseStart and noiseAt wrap with the literal mask 4095, which has to
// change along with this size.
constexpr int noiseTableSize = 4096;

// A third-order recursive filter in direct form II: one delay line serves both the feedback sum w
// and the output sum y.
struct PinkingFilter
{
    float s1 = 0.0f, s2 = 0.0f, s3 = 0.0f;

    float operator()(float x) noexcept
    {
        const float w = x + 2.479309f * s1 - 1.9850127f * s2 + 0.5056004f * s3;
        const float y = 0.57735f * w - 1.093526f * s1 + 0.553428f * s2 - 0.035872f * s3;
        // The shift runs from oldest to newest; the other way round, w would overwrite all three
        // states.
        s3 = s2;
        s2 = s1;
        s1 = w;
        return y;
    }
};

// 4096 pink values of the shared uniform source, scaled to about 3e-15.
void* buildNoiseTable()
{
    auto* table = new (std::nothrow) float[noiseTableSize];
    // A null table is a supported result, because noiseAt then reads zeros.
    if (table == nullptr)
        return nullptr;
    noiseUniform(table, noiseTableSize);
    PinkingFilter pink;
    for (int i = 0; i < noiseTableSize; ++i)
        table[i] = pink(table[i]) * 3.0000001e-15f;
    return table;
}

void destroyNoiseTable(void* table)
{
    // The cast restores the type used by new[], as delete[] on a void pointer is not valid.
    delete[] static_cast<float*>(table);
}

// Spreads users over the table so that their noise differs: 1 starts at 2531, 2 at 5062 - 4096 =
// 966. The multiplier is odd, so 4096 successive counts give different starts, and the unsigned
// product wraps without overflow trouble.
std::int32_t noiseStart(int users) noexcept
{
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(users) * 2531u) & 4095u);
}

// The index must already lie in 0..4095; it advances even without a table.
float noiseAt(const float* table, std::int32_t& index) noexcept
{
    const float v = table != nullptr ? table[index] : 0.0f;
    index = (index + 1) & 4095;
    return v;
}

// The offset pair of this call; the index moves on by one pair.
void takeOffsets(std::int32_t& offsetIndex, const float* offsets, float (&pair)[2]) noexcept
{
    // The mask 14 keeps the index even and at most 14, so index + 1 stays inside the 16 offsets;
    // after 14 the next pair is 0 again. Callers alternate the two values with i & 1.
    const int index = offsetIndex & 14;
    pair[0] = offsets[index];
    pair[1] = offsets[index + 1];
    offsetIndex = (index + 2) & 14;
}

// Runs a two-integrator loop twice per sample on the same input, with f = g * g as the integrator
// gain. Saturating is a compile-time choice, so the plain filter has no per-sample test for it.
template <bool Saturating>
void processStateVariable(StateVariableFilter& filter, float* samples, int count, float ramp, float cutoff,
                          float resonance) noexcept
{
    const int mode = filter.mode;
    // Leaves before any state changes. An empty block must not get through: the lowpass half step
    // added before the loop would never be taken back.
    if (mode < 0 || mode > 4 || count <= 0)
        return;
    const auto* noise = static_cast<const float*>(kitSharedTableData(KitSharedTable::stateVariableNoise));
    // Since logRange is -ln(g0), cutoff 0 gives about g0, cutoff 1 about 1, and 0.5 about the
    // square root of g0.
    const float gt = filter.lowestCoefficient * exp3(clampControl(cutoff, 0.0f, 1.0f) * filter.logRange);
    const float r = clampControl(resonance, 0.0f, 1.0f);
    float k;
    if (Saturating)
    {
        const float a = (1.0f - r) * 1.4f;
        // Damping falls from 1.944 at resonance 0 to -0.016 at 1. The slightly negative end lets
        // the loop ring by itself, and the level term below then limits the growth.
        k = a * a - 0.016f;
    }
    else
    {
        const float a = (1.25f - r) * 1.1313708f;
        // Damping runs from 2 at resonance 0 to 0.08 at 1, so here the target stays positive.
        k = a * a;
    }
    // The cap tightens as the cutoff rises, from nearly 2 at low gt to 1 at gt = 1, where large
    // damping would make this explicit loop unstable.
    const float dampingStep = (std::min(k, 2.0f - gt * gt) - filter.damping) * ramp;
    // Low damping raises the coefficient target: the factor is 1 for k of 1 or more and about
    // 1.096 at k = 0.08. It uses k before the cap.
    const float coefficientStep =
        (gt * (1.104536f - 0.1045361f * std::min(k, 1.0f)) - filter.coefficient) * ramp;
    float band = filter.band;
    float low = filter.low;
    float level = filter.nonlinearity;
    float g = filter.coefficient;
    float q = filter.damping;
    std::int32_t index = filter.noiseIndex;
    // The lowpass loop keeps low half a step ahead of the other modes, so the step is added on
    // entry. The stored state has the same form for all modes, which lets the mode change between
    // blocks.
    if (mode == 0)
        low += g * g * band;
    for (int i = 0; i < count; ++i)
    {
        const float f = g * g;
        float u = samples[i] + noiseAt(noise, index);
        float qe = q;
        if (Saturating)
        {
            u *= 0.5f;
            // A leaky measure of band energy: a steady band value b settles at 3 * b * b, limited
            // to 1. The next line blends the damping towards 1 by that amount, so loud signals are
            // damped more.
            level = std::min(1.0f, 0.06f * band * band + 0.98f * level);
            qe = (1.0f - level) * q + level;
        }
        if (mode == 0)
        {
            const float band1 = band + f * (u - low - qe * band);
            const float low1 = low + f * band1;
            const float band2 = band1 + f * (u - low1 - qe * band1);
            const float low2 = low1 + f * band2;
            samples[i] = low2;
            band = band2;
            // The next sample's half step ahead; the last one is taken back below.
            low = low2;
            // Undoes the look-ahead: low1 equals what the other branch would store as low2 for the
            // same input and state.
            if (i == count - 1)
                low = low1;
        }
        else
        {
            const float low1 = low + f * band;
            const float high1 = u - low1 - qe * band;
            const float band1 = band + f * high1;
            const float low2 = low1 + f * band1;
            const float high2 = u - low2 - qe * band1;
            const float band2 = band1 + f * high2;
            // The 0.7 applies to cases 1 and 3 only; the other outputs see just the halved input.
            const float wet = Saturating ? 0.7f : 1.0f;
            switch (mode)
            {
            case 1:
                samples[i] = (band1 + band2) * wet;
                break;
            case 2:
                samples[i] = (high1 + high2) * 0.5f;
                break;
            case 3:
                samples[i] = (low2 - high1) * wet;
                break;
            default:
                samples[i] = high2 + low2;
                break;
            }
            band = band2;
            low = low2;
        }
        // Stepped after use, so the first sample still runs with the previous block's coefficient
        // and damping.
        g += coefficientStep;
        q += dampingStep;
    }
    filter.band = band;
    filter.low = low;
    filter.nonlinearity = level;
    filter.coefficient = g;
    filter.damping = q;
    filter.noiseIndex = index;
}

// Approximates the square root of t / (1 + t) with t = tan(pi * w * w / 2), avoiding a tangent per
// block. At the top, w * w = 0.99 gives about 0.992, so the squared gain stays below 1.
float onePoleCoefficient(const OnePoleFilter& filter, float cutoff) noexcept
{
    const float w = filter.lowestFrequency * exp3(clampControl(cutoff, 0.0f, 1.0f) * filter.logRange);
    const float w2 = w * w;
    const float w4 = w2 * w2;
    const float w8 = w4 * w4;
    return 1.2533141f * w - 0.35355338f * w2 + 0.10023925f * w8 * w2;
}

// A trapezoidal one-pole solved without a delay in its loop: v is half the state change, s + v the
// lowpass output, and the highpass is the input minus that.
template <bool Highpass>
void processOnePole(OnePoleFilter& filter, float* samples, int count, float ramp, float cutoff) noexcept
{
    float pair[2];
    takeOffsets(filter.offsetIndex, filter.offsets, pair);
    const float step = (onePoleCoefficient(filter, cutoff) - filter.coefficient) * ramp;
    float s = filter.state;
    float c = filter.coefficient;
    for (int i = 0; i < count; ++i)
    {
        // Stepped before use, so with a ramp of 1 / count the last sample already runs at the
        // target.
        c += step;
        const float x = samples[i];
        const float v = (x - s + pair[i & 1]) * (c * c);
        samples[i] = Highpass ? x - (s + v) : s + v;
        s += 2.0f * v;
    }
    filter.state = s;
    filter.coefficient = c;
}
} // namespace

//==============================================================================
void stateVariableFilterInit(StateVariableFilter& filter, float sampleRate, float lowestCutoff)
{
    std::memset(&filter, 0, sizeof filter);
    // The lower bound keeps the logarithm finite and logRange at most about 4.61. For 20 Hz at
    // 48000, c is about 0.00107, the base coefficient 0.0328 and the range 3.42.
    const float c = clampControl(lowestCutoff * 3.1415927f / (sampleRate * 1.22f), 1.0e-4f, 1.0f);
    filter.lowestCoefficient = std::sqrt(c);
    filter.logRange = -std::log(filter.lowestCoefficient);
    filter.damping = 1.0f;
    filter.coefficient = 1.0f;
    filter.noiseIndex =
        noiseStart(kitSharedTableAcquire(KitSharedTable::stateVariableNoise, buildNoiseTable));
}

// Takes no filter because the table is shared; call it once for each stateVariableFilterInit,
// after that filter's last processing.
void stateVariableFilterRelease()
{
    kitSharedTableRelease(KitSharedTable::stateVariableNoise, destroyNoiseTable);
}

void stateVariableFilterSetMode(StateVariableFilter& filter, int mode) noexcept
{
    filter.mode = mode;
}

void stateVariableFilterProcess(StateVariableFilter& filter, float* samples, int count, float ramp,
                                float cutoff, float resonance) noexcept
{
    processStateVariable<false>(filter, samples, count, ramp, cutoff, resonance);
}

void stateVariableFilterProcessSaturating(StateVariableFilter& filter, float* samples, int count, float ramp,
                                          float cutoff, float resonance) noexcept
{
    processStateVariable<true>(filter, samples, count, ramp, cutoff, resonance);
}

//==============================================================================
void ladderFilterInit(LadderFilter& filter, float sampleRate, float lowestCutoff)
{
    // Clears the whole struct, so it must come before the fields set below. Resonance therefore
    // starts at 0 and ramps up from there.
    std::memset(&filter, 0, sizeof filter);
    const float c = clampControl(lowestCutoff * 2.5f / sampleRate, 1.0e-4f, 1.0f);
    filter.lowestCoefficient = std::sqrt(c);
    filter.logRange = -std::log(filter.lowestCoefficient);
    filter.coefficient = 1.0f;
    filter.noiseIndex = noiseStart(kitSharedTableAcquire(KitSharedTable::ladderNoise, buildNoiseTable));
}

void ladderFilterRelease()
{
    kitSharedTableRelease(KitSharedTable::ladderNoise, destroyNoiseTable);
}

// Makes two passes through four stages per sample, the first on the previous input and the second
// on the new one, then combines both into one output.
void ladderFilterProcess(LadderFilter& filter, float* samples, int count, float ramp, float cutoff,
                         float resonance) noexcept
{
    if (count <= 0)
        return;
    const auto* noise = static_cast<const float*>(kitSharedTableData(KitSharedTable::ladderNoise));
    const float gTarget = filter.lowestCoefficient * exp3(clampControl(cutoff, 0.0f, 1.0f) * filter.logRange);
    // The floor also catches NaN; the factor lets resonance reach 1.05.
    const float rTarget = clampControl(resonance, 1.0e-5f, 1.0f) * 1.05f;
    filter.coefficientStep = (gTarget - filter.coefficient) * ramp;
    filter.resonanceStep = (rTarget - filter.resonance) * ramp;
    float* st = filter.stages;
    for (int i = 0; i < count; ++i)
    {
        const float g = filter.coefficient;
        const float r = filter.resonance;
        const float g2 = g * g;
        // The extra term raises the cutoff at low resonance and vanishes at r = 1: with g = 1, f
        // starts at 1.5 for r = 0 and at 1 for r = 1, before the cubic correction.
        const float big = (1.0f - r) * g2;
        float f = 0.5f * big * big + g2;
        f = ((0.3f * f - 0.74375f) * f + 1.25f) * f;
        const float k = (((-0.069f * f - 0.164f) * f + 0.108f) * f + 1.4f) * r;
        // Input gain grows with the feedback, from 0.18 without any, to offset the level that
        // feedback takes away.
        const float a = 0.25f * k + 0.18f;
        const float v = 1.0f - f;
        const auto pass = [&](float input) noexcept
        {
            // Feedback uses the output of the pass before, so the loop has a delay of one pass,
            // half a sample.
            const float h = a * input - k * filter.lastPassOutput;
            const float s = clampControl(0.062f * h * h + 0.993f * filter.saturation, -1.0f, 1.0f);
            filter.saturation = s;
            // Each stage needs its neighbour's value from before this pass, so all four are saved
            // before the first write.
            const float old1 = st[0], old2 = st[1], old3 = st[2], old4 = st[3];
            // The saturation level scales the drive by 0.5 * s * s + 1 - s, from 1 at s = 0 down
            // to 0.5 at s = 1.
            st[0] = h * (0.5f * s * s + 1.0f - s) * f + v * old1;
            st[1] = (st[0] + 0.3f * old1) * f + v * old2;
            // Without the clamp the cubic below would fold back beyond 1; within it the curve
            // rises steadily to 2/3.
            const float t = clampControl(st[1] + 0.3f * old2, -1.0f, 1.0f);
            st[2] = (t - t * t * t / 3.0f) * f + v * old3;
            st[3] = (st[2] + 0.3f * old3) * f + v * old4;
            filter.lastPassOutput = st[3] + 0.3f * old4;
            return filter.lastPassOutput;
        };
        const float pass1 = pass(filter.previousInput);
        const float input = samples[i] + noiseAt(noise, filter.noiseIndex);
        const float pass2 = pass(input);
        filter.previousInput = input;
        // A recursive lowpass over the passes of this sample and the last brings the doubled rate
        // down to one output. Its gain at DC is (0.38 + 1.14) / 1.52 = 1.
        const float y = -0.52f * filter.output + 0.19f * (filter.previousPass1 + pass2) +
                        0.57f * (pass1 + filter.previousPass2);
        filter.previousPass1 = pass1;
        filter.previousPass2 = pass2;
        filter.output = y;
        samples[i] = y;
        filter.coefficient += filter.coefficientStep;
        filter.resonance += filter.resonanceStep;
    }
}

//==============================================================================
void onePoleFilterInit(OnePoleFilter& filter, float sampleRate, float lowestCutoff) noexcept
{
    float b = std::fmax(5.0e-5f, lowestCutoff / sampleRate);
    // Holds b, twice the cutoff over the sample rate, at 0.99 or less. At 20 Hz and 48000 it is
    // about 0.00083, giving a lowest frequency of 0.0289.
    b = b > 0.495f ? 0.99f : 2.0f * b;
    filter.lowestFrequency = std::sqrt(b);
    // The constant is ln(sqrt(0.99)), so cutoff 1 lands on sqrt(0.99) whatever the lowest cutoff
    // is.
    filter.logRange = -0.0050251633f - std::log(filter.lowestFrequency);
    filter.state = 0.0f;
    filter.offsetIndex = 0;
    // Reads lowestFrequency and logRange, so it must follow both.
    filter.coefficient = onePoleCoefficient(filter, 0.0f);
    initDenormalOffsets(filter.offsets);
}

void onePoleLowpass(OnePoleFilter& filter, float* samples, int count, float ramp, float cutoff) noexcept
{
    processOnePole<false>(filter, samples, count, ramp, cutoff);
}

void onePoleHighpass(OnePoleFilter& filter, float* samples, int count, float ramp, float cutoff) noexcept
{
    processOnePole<true>(filter, samples, count, ramp, cutoff);
}

//==============================================================================
void ringModulatorInit(RingModulator& modulator, float sampleRate) noexcept
{
    modulator.previousFirst = 0.0f;
    modulator.previousSecond = 0.0f;
    modulator.smoothing = 0.0f;
    modulator.dcState = 0.0f;
    // The floor on the rate limits the coefficient to 0.5; at 48000 it is about 0.00065.
    modulator.dcCoefficient = 31.4f / std::fmax(62.8f, sampleRate);
    modulator.offsetIndex = 0;
    initDenormalOffsets(modulator.offsets);
}

void ringModulatorProcess(RingModulator& m, const float* first, const float* second, float* output,
                          int count) noexcept
{
    float pair[2];
    takeOffsets(m.offsetIndex, m.offsets, pair);
    for (int i = 0; i < count; ++i)
    {
        // Both inputs are read before the output is written, so output may be the same array as
        // either one.
        const float x1 = first[i];
        const float x2 = second[i];
        // Sums neighbouring samples of each input before multiplying. For constant inputs of 1 the
        // drive is 4 * 0.41666666, and the feedback divides it by 1.6666667, so the smoothed
        // product settles at 1.
        m.smoothing = -0.6666667f * m.smoothing +
                      (x2 + m.previousSecond) * (x1 + m.previousFirst) * 0.41666666f + pair[i & 1];
        output[i] = m.smoothing - m.dcState;
        m.dcState += (m.smoothing - m.dcState) * m.dcCoefficient;
        m.previousFirst = x1;
        m.previousSecond = x2;
    }
}

//==============================================================================
void noiseSourceInit(NoiseSource& source) noexcept
{
    source.pink = 0;
    source.states[0] = source.states[1] = source.states[2] = 0.0f;
    float seed;
    noiseUniform(&seed, 1);
    std::uint32_t word;
    std::memcpy(&word, &seed, sizeof word);
    // Setting the low bit keeps the word from being zero, even when the seed is 0.0.
    source.generator = word | 1u;
}

void noiseSourceSetPink(NoiseSource& source, float on) noexcept
{
    // NaN compares false and selects white.
    source.pink = on > 0.0f ? 1 : 0;
}

void noiseSourceRender(NoiseSource& source, float* output, int count) noexcept
{
    noiseUniformFromState(output, count, source.generator);
    if (source.pink != 1)
        return;
    // Works on a local copy and stores it back after the block. While white is selected the states
    // stay frozen, and pink resumes from them.
    PinkingFilter pink{source.states[0], source.states[1], source.states[2]};
    for (int i = 0; i < count; ++i)
        output[i] = pink(output[i]);
    source.states[0] = pink.s1;
    source.states[1] = pink.s2;
    source.states[2] = pink.s3;
}

//==============================================================================
void crossfadeDelayInit(CrossfadeDelay& delay, int capacity, float sampleRate, float bridgeGain)
{
    // Drops the old buffer pointer, so a delay in use must be freed before it is initialised
    // again.
    std::memset(&delay, 0, sizeof delay);
    const int size = std::max(capacity, 1);
    delay.buffer = new (std::nothrow) float[static_cast<size_t>(size)]();
    delay.capacity = delay.buffer != nullptr ? size : 0;
    delay.gain = 1.0f;
    // The upper limit is applied before the cast so that the value fits an int; 48000 gives 960
    // samples.
    delay.rampLength = std::max(1, static_cast<int>(std::fmin(sampleRate * 0.02f, 1.0e9f)));
    delay.gainStep = 1.0f / static_cast<float>(delay.rampLength);
    delay.bridgeGain = bridgeGain;
}

void crossfadeDelayFree(CrossfadeDelay& delay)
{
    delete[] delay.buffer;
    delay.buffer = nullptr;
    delay.capacity = 0;
    delay.length = delay.targetLength = delay.nextLength = 0;
}

void crossfadeDelaySetLength(CrossfadeDelay& delay, int length) noexcept
{
    // Only records the wish; crossfadeDelayProcess picks it up when no fade is running. A failed
    // allocation leaves capacity 0, so every request becomes 0.
    delay.targetLength = std::clamp(length, 0, delay.capacity);
}

void crossfadeDelayProcess(CrossfadeDelay& d, const float* input, float* output, int count) noexcept
{
    if (count <= 0)
        return;
    // Renders the whole block at the present length first; the states below then rewrite parts of
    // output from input, which is why the two arrays must differ.
    ringBufferDelay(output, input, count, d.buffer, d.position, d.length);
    if (d.state == 0 && d.length == d.targetLength)
        return;
    const float bridge = d.bridgeGain;
    int i = 0;
    while (i < count)
    {
        if (d.state == 0)
        {
            // Latches the target, so a length set during the fade waits until the whole change is
            // done.
            d.nextLength = d.targetLength;
            d.counter = d.rampLength;
            d.gain = 1.0f;
            d.state = 1;
        }
        else if (d.state == 1)
        {
            for (; i < count && d.counter > 0; ++i, --d.counter)
            {
                d.gain -= d.gainStep;
                output[i] = d.gain * output[i] + (1.0f - d.gain) * bridge * input[i];
            }
            if (d.counter == 0)
            {
                d.length = d.nextLength;
                d.position = 0;
                // The rest of this block was rendered at the old length, and the new delay then
                // needs d.length fresh samples. If the fade ends at i = 40 of 64 with a new length
                // of 100, the bridge lasts 24 + 100 = 124 samples.
                d.counter = (count - i) + d.length;
                d.state = 2;
            }
        }
        else if (d.state == 2)
        {
            for (; i < count && d.counter > 0; ++i, --d.counter)
                output[i] = input[i] * bridge;
            if (d.counter == 0)
            {
                d.counter = d.rampLength;
                d.state = 3;
            }
        }
        else
        {
            for (; i < count && d.counter > 0; ++i, --d.counter)
            {
                d.gain += d.gainStep;
                output[i] = d.gain * output[i] + (1.0f - d.gain) * bridge * input[i];
            }
            if (d.counter == 0)
            {
                d.state = 0;
                // The remaining samples already hold the delayed signal at full level; a newer
                // target starts its fade in the next call.
                return;
            }
        }
    }
}

//==============================================================================
void modulatedDelayInit(ModulatedDelay& delay, float maximumDelay)
{
    std::memset(&delay, 0, sizeof delay);
    const double maximum = std::fmax(1.0, std::fmin(static_cast<double>(maximumDelay), 1.0e9));
    std::uint32_t size = 2;
    // The size must exceed the rounded-up maximum because the interpolator reads one sample beyond
    // the whole delay: 1000 gives 1024, but 1024 gives 2048.
    while (size <= std::ceil(maximum) && size < (1u << 30))
        size <<= 1;
    delay.buffer = new (std::nothrow) float[size]();
    if (delay.buffer == nullptr)
    {
        // Falls back to two samples and a maximum delay of 0; should this fail too, processing
        // returns at its null test.
        delay.buffer = new (std::nothrow) float[2]();
        size = 2;
        delay.maximumDelay = 0.0f;
    }
    else
        delay.maximumDelay = static_cast<float>(maximum);
    int log2Size = 0;
    while ((1u << log2Size) < size)
        ++log2Size;
    delay.indexMask = size - 1u;
    // Gives position log2Size whole bits and the rest as fraction, 31 in total. A size of 1024
    // leaves a shift of 21, and a full buffer of delay is 2^31 units.
    delay.positionShift = 31 - log2Size;
    delay.positionScale = std::ldexp(1.0f, delay.positionShift);
    delay.positionScaleReciprocal = 1.0f / delay.positionScale;
    delay.fractionMask = (1u << delay.positionShift) - 1u;
    initDenormalOffsets(delay.offsets);
}

void modulatedDelayFree(ModulatedDelay& delay)
{
    delete[] delay.buffer;
    delay.buffer = nullptr;
    delay.indexMask = 0;
    delay.maximumDelay = 0.0f;
}

void modulatedDelayProcess(ModulatedDelay& delay, const float* input, float* output, int count, float ramp,
                           float delaySamples) noexcept
{
    if (delay.buffer == nullptr || count <= 0)
        return;
    float pair[2];
    takeOffsets(delay.offsetIndex, delay.offsets, pair);
    const double wanted =
        delaySamples >= 0.0f ? std::fmin(static_cast<double>(delaySamples), delay.maximumDelay) : 0.0;
    // The interpolator adds about 0.3 samples itself, so that much comes off; requests below 0.3
    // all end at position 0. NaN has already become 0 above.
    const double target = std::fmax(0.0, wanted - 0.3) * delay.positionScale;
    const double glide = (target - static_cast<double>(delay.position)) * ramp;
    // Limited before the cast to fit 32 bits. The cast drops fractions of a unit, but each block
    // measures from the actual position, so the error does not build up.
    const auto step = static_cast<std::int32_t>(std::fmin(std::fmax(glide, -2147483647.0), 2147483647.0));
    const std::uint32_t mask = delay.indexMask;
    float* buffer = delay.buffer;
    float y = delay.previousOutput;
    for (int i = 0; i < count; ++i)
    {
        // A negative step works through unsigned wraparound.
        delay.position += static_cast<std::uint32_t>(step);
        // Written before the read, so a whole delay of 0 finds the present sample; input[i] is
        // also consumed before output[i] is stored, which allows processing in place.
        buffer[delay.writeIndex] = input[i];
        const std::uint32_t index = (delay.writeIndex - (delay.position >> delay.positionShift)) & mask;
        delay.writeIndex = (delay.writeIndex + 1u) & mask;
        const float phi =
            static_cast<float>(delay.position & delay.fractionMask) * delay.positionScaleReciprocal;
        // The all-pass coefficient runs from 0.539 at phi = 0 to -0.129 at phi = 1, a
        // low-frequency delay of about 0.3 to 1.3 samples, so whole steps join smoothly. A request
        // of 10.5 gives whole part 10 and phi 0.2, coefficient 0.346 and about 0.49 more samples.
        y = buffer[(index - 1u) & mask] + (buffer[index] - y) * (0.539f - 1.037f * phi + 0.369f * phi * phi) +
            pair[i & 1];
        output[i] = y;
    }
    delay.previousOutput = y;
}

//==============================================================================
void fftComplexForwardFloat(float* data, int n) noexcept
{
    // The transform takes the count of floats, two per complex value; the limit keeps 2 * n within
    // an int. Other sizes leave the data untouched.
    if (n >= 1 && n <= (1 << 29))
        fftComplexFloat(2 * n, -1, data);
}

void fftComplexForwardDouble(double* data, int n) noexcept
{
    if (n >= 1 && n <= (1 << 29))
        fftComplexDouble(2 * n, -1, data);
}

float fftComplexInverseScaled(float* data, int n) noexcept
{
    // Unlike the forward wrappers, this one also refuses null data and sizes that are not powers
    // of two; 0 tells the caller that nothing was transformed.
    if (n < 1 || n > (1 << 29) || (n & (n - 1)) != 0 || data == nullptr)
        return 0.0f;
    fftComplexFloat(2 * n, 1, data);
    const float factor = 1.0f / static_cast<float>(n);
    vectorScale(data, factor, 2 * n);
    return factor;
}
