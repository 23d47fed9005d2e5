/*
 * Generates and shapes a voice's signal block by block: oscillators and a sample player make
 * audio, an envelope and an amplifier shape level, and a sine operator or the modulation scaler
 * can write integer phase offsets for the oscillators. Phases are 32-bit words whose wrap marks
 * the end of a cycle. Pitch, level and similar inputs are block targets, approached by a
 * per-sample step of (target - present) * ramp, so a ramp of 1/count arrives at the block's end.
 * Resets, triggers and gain curve changes wait as requests for the next render call. Kernel,
 * cosine and residual tables are shared, so acquire them before rendering and release them
 * afterwards.
 */
#include "QXVVoiceOscillators.h"

#include "dsp/kit/filters/QXVBlockFilters.h"
#include "dsp/kit/filters/QXVHilbertPair.h"
#include "dsp/kit/math/QXVPolynomialEval.h"
#include "dsp/kit/spectral/QXVTransforms.h"
#include "dsp/kit/vectors/QXVKitSharedTables.h"
#include "dsp/kit/vectors/QXVReductions.h"
#include "dsp/kit/vectors/QXVVectorOps.h"
#include "dsp/kit/voice/QXVGenerators.h"
#include "dsp/kit/voice/QXVVoiceControls.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

using kitvoice::clampControl;
using kitvoice::exp3;
using kitvoice::exp5;
using kitvoice::nearest;
using kitvoice::phaseIncrementFor;
using kitvoice::startPhaseFor;
using kitvoice::toPhase;

namespace
{
// Threshold below which a frame counts as silent, so that normalising never divides by zero or by
// a denormal.
constexpr float smallestNormal = 1.1754944e-38f;
constexpr double twoTo32 = 4294967296.0;

// A null pointer means no modulation. Negative offsets become large unsigned words, so adding them
// wraps the phase backwards: -1 becomes 0xFFFFFFFF and moves it back by one unit.
std::uint32_t modulationAt(const std::int32_t* modulation, int i) noexcept
{
    return modulation != nullptr ? static_cast<std::uint32_t>(modulation[i]) : 0u;
}

struct FrequencyRange
{
    double low;
    double high;
};

// Accepts the two frequencies in either order and clamps both to fractions of the sample rate, so
// for a positive rate low <= high and log(high / low) is not negative. At 48000 Hz the factors
// 2.3e-5 and 0.4999 give limits of about 1.1 Hz and 23995 Hz.
FrequencyRange limitFrequencies(float a, float b, double rate, double lowFactor, double highFactor) noexcept
{
    const double floor = lowFactor * rate;
    const double ceiling = highFactor * rate;
    const auto limit = [floor, ceiling](double f) { return std::fmin(std::fmax(f, floor), ceiling); };
    return {limit(std::fmin(a, b)), limit(std::fmax(a, b))};
}

// Rounds up when the argument is not a power of two, which matters for wavetable frame counts: 5
// gives 3, enough bits to number five frames.
int log2Exact(int powerOfTwo) noexcept
{
    int k = 0;
    while ((1 << k) < powerOfTwo)
        ++k;
    return k;
}

//==============================================================================
// Shared tables.
constexpr int kernelPhases = 2048;
constexpr int kernelTaps = 10;
// Must agree with sawValue, whose capped index 131071 >> 5 = 4095 is the last entry.
constexpr int sawTableSize = 4096;
// Half a cycle including both ends. The operator's index is the magnitude of a signed 15-bit
// number, 0 to 16384, hence the odd entry.
constexpr int cosineTableSize = 16385;

// Shapes one long prototype filter, then deals it out so that the ten taps of a fractional phase
// lie side by side, the layout samplePlayerRender reads at phase * kernelTaps. If the allocation
// fails the result is null, and the renderer writes silence when it finds no kernel.
void* buildResamplingKernel()
{
    constexpr int length = kernelPhases * kernelTaps;
    std::vector<float> curve(length), narrow(length), sinc(length);
    windowKaiser(curve.data(), length, 9.0);
    windowKaiser(narrow.data(), length, 0.7);
    windowSinc(sinc.data(), length, 3.8125);
    for (int i = 0; i < length; ++i)
        curve[static_cast<size_t>(i)] *=
            (1.0f - 0.9f * narrow[static_cast<size_t>(i)]) * sinc[static_cast<size_t>(i)] * 7.602131f;
    auto* kernel = new (std::nothrow) float[length];
    if (kernel == nullptr)
        return nullptr;
    for (int tap = 0; tap < kernelTaps; ++tap)
    {
        float* run = curve.data() + tap * kernelPhases;
        // A growing fraction moves the read point towards later samples, so each tap has to walk
        // backwards along the prototype. Without the reversal the fractional phases would run in
        // the wrong direction.
        vectorReverse(run, kernelPhases);
        vectorScatterStrided(kernel, run, kernelPhases, kernelTaps, tap);
    }
    return kernel;
}

// Cosine is even, so the half cycle from 0 to pi is enough: 16384 * 0.0001917476 is pi to about
// seven digits. Adding 0.5 before the truncating cast rounds positive values; the entries run from
// 16383 down to -16382.
void* buildCosineTable()
{
    auto* table = new (std::nothrow) std::int16_t[cosineTableSize];
    if (table == nullptr)
        return nullptr;
    for (int i = 0; i < cosineTableSize; ++i)
        table[i] = static_cast<std::int16_t>(std::cos(static_cast<double>(i) * 0.0001917476) * 16383.0 + 0.5);
    return table;
}

void* buildSawResidual()
{
    auto* table = new (std::nothrow) float[sawTableSize];
    if (table == nullptr)
        return nullptr;
    static constexpr float residual[8] = {0.99986f,  -2.97566f,  -0.2393f,  7.83529f,
                                          -3.25094f, -11.51283f, 13.50376f, -4.36023f};
    // The end points put the arguments at the midpoints of 4096 equal bins, (i + 0.5) / 4096, to
    // match the truncating index in sawValue.
    rampLinear(table, sawTableSize, 1.0f / 8192.0f, 1.0f - 1.0f / 8192.0f);
    polyEvaluate(table, sawTableSize, residual, 7);
    // Brings the residual into the units of a signed phase word. The polynomial goes from about 1
    // at the jump to about 0 two increments away, so just before the wrap a saw value near 2^31
    // loses nearly 2^31 and lands midway between top and bottom.
    vectorScale(table, 2147483648.0f, sawTableSize);
    return table;
}

// The table arrives as void*, and delete[] needs the element type the builder allocated. Use this
// for the kernel and the saw residual, and destroyShorts for the cosine table.
void destroyFloats(void* table)
{
    delete[] static_cast<float*>(table);
}

void destroyShorts(void* table)
{
    delete[] static_cast<std::int16_t*>(table);
}

//==============================================================================
// The anti-aliasing pre-filters of a looped sample (symmetric, 17 taps).
constexpr float preFilterHighRate[17] = {0.0028f, -0.0119f, 0.0322f, -0.0709f, 0.1375f, -0.2544f,
                                         0.4384f, -0.6334f, 1.7224f, -0.6334f, 0.4384f, -0.2544f,
                                         0.1375f, -0.0709f, 0.0322f, -0.0119f, 0.0028f};
constexpr float preFilterLowRate[17] = {0.0074f, -0.0251f, 0.0561f, -0.1067f, 0.1849f, -0.3117f,
                                        0.5023f, -0.7006f, 1.7897f, -0.7006f, 0.5023f, -0.3117f,
                                        0.1849f, -0.1067f, 0.0561f, -0.0251f, 0.0074f};

//==============================================================================
// Envelope shapes 0..4 as x (c1 + x (c2 + x c3)), each 1 at x = 1.
constexpr float shapeCoefficients[5][3] = {{0.0f, 1.0f, 0.0f},
                                           {2.0f, -1.0f, 0.0f},
                                           {5.0f / 3.0f, -2.0f / 3.0f, 0.0f},
                                           {1.0f, 0.0f, 0.0f},
                                           {0.0f, 3.0f, -2.0f}};
// Sentinel for a segment that holds until a trigger. Timed segments stay far below it, because
// envelopeInit limits lengths to 500000 samples and the longest countdown is 12 times that.
constexpr std::int32_t endlessSegment = INT_MAX;
// One past the last row of shapeCoefficients, so this shape must be handled before the table is
// indexed, as stepSegment does.
constexpr int onePoleShape = 5;

// Interpolates the length geometrically between shortest and longest by squaring sqrtShortest *
// exp3(d * halfLogRange). With 100 and 10000 samples and d = 0.5, the root is about 10 * 3.162 and
// the length about 1000. The minimum of 1 keeps the later 1 / m finite.
int segmentLength(const SegmentEnvelope& envelope, int k, float timeModulation) noexcept
{
    const float d =
        clampControl(envelope.times[k] + timeModulation * envelope.timeModulations[k], 0.0f, 1.0f);
    const float root = envelope.sqrtShortest * exp3(d * envelope.halfLogRange);
    return static_cast<int>(std::max<std::int64_t>(1, nearest(static_cast<double>(root) * root)));
}

// Begins segment k from the last output rather than from a nominal level, so retriggering or
// releasing midway causes no jump. Index segmentCount is valid, since the arrays hold one extra
// entry for the resting segment.
void startSegment(SegmentEnvelope& envelope, int k, float timeModulation, float velocity) noexcept
{
    k = std::clamp(k, 0, envelope.segmentCount);
    envelope.presentSegment = k;
    const float a = envelope.lastOutput;
    const float sensitivity = envelope.velocitySensitivity;
    // Velocity scales the target, by an amount set by the sensitivity: velocity 0.5 with
    // sensitivity 0.4 gives 1 - 0.5 * 0.4 = 0.8 of the segment's level. At sensitivity 0 velocity
    // has no effect.
    const float t = (1.0f - (1.0f - clampControl(velocity, 0.0f, 1.0f)) * sensitivity) * envelope.levels[k];
    const int m = segmentLength(envelope, k, timeModulation);
    const int shape = std::clamp(envelope.shapes[k], 0, onePoleShape);
    envelope.curveShape = shape;
    envelope.curvePosition = 0;
    if (shape == onePoleShape)
    {
        // For the one-pole shape, curve[0] is the target and curve[1] the fraction of the
        // remaining distance covered per sample, so m acts as a time constant and not as a
        // duration.
        envelope.curve[0] = t;
        envelope.curve[1] = 1.0f / static_cast<float>(m);
        envelope.samplesLeft = endlessSegment;
        if (std::abs(t) <= 1.0e-5f)
        {
            // A decay towards zero gets 12 time constants, which takes full scale down to about
            // e^-12 = 6e-6, and then moves on to the next segment. If that also aims at zero with
            // this shape, the output is under the 1e-5 limit and is pinned to exact zero below,
            // instead of decaying into denormals.
            if (std::abs(a) > 1.0e-5f)
                envelope.samplesLeft =
                    static_cast<std::int32_t>(std::min<std::int64_t>(12LL * m, endlessSegment));
            else
            {
                envelope.lastOutput = 0.0f;
                envelope.curve[0] = 0.0f;
                envelope.curve[1] = 0.0f;
            }
        }
        return;
    }
    // For the polynomial shapes, curve holds the start value, the span, the position step and the
    // exact end value, in that order.
    envelope.curve[0] = a;
    envelope.curve[1] = t - a;
    envelope.curve[2] = 1.0f / static_cast<float>(m);
    envelope.curve[3] = t;
    envelope.samplesLeft = m;
}

// Produces one sample and counts it. A linear segment of 4 samples from 0 to 1 yields 0.25, 0.5,
// 0.75 and then the stored end value 1, so rounding in the polynomial cannot leave the segment
// short of its target.
float stepSegment(SegmentEnvelope& envelope) noexcept
{
    float y;
    if (envelope.curveShape == onePoleShape)
        y = envelope.lastOutput * (1.0f - envelope.curve[1]) + envelope.curve[0] * envelope.curve[1];
    else if (envelope.samplesLeft == 1)
        y = envelope.curve[3];
    else
    {
        ++envelope.curvePosition;
        const float x = static_cast<float>(envelope.curvePosition) * envelope.curve[2];
        const float* c = shapeCoefficients[envelope.curveShape];
        y = envelope.curve[0] + envelope.curve[1] * (x * (c[0] + x * (c[1] + x * c[2])));
    }
    // Decrementing the sentinel would turn an endless hold into a very long timed segment.
    if (envelope.samplesLeft != endlessSegment)
        --envelope.samplesLeft;
    envelope.lastOutput = y;
    return y;
}

// Requests do not queue: several posts before the next render leave the last kind standing, and
// envelopeRender acts on that one alone.
void postTrigger(SegmentEnvelope& envelope, int kind) noexcept
{
    envelope.triggerKind = kind;
    ++envelope.triggerRequests;
}

// Curve 0 is linear, 1 squares and 2 takes the fourth power; convertGain inverts this mapping and
// must change along with it.
float powerOf(float s, int curve) noexcept
{
    if (curve == 1)
        return s * s;
    if (curve == 2)
    {
        const float s2 = s * s;
        return s2 * s2;
    }
    return s;
}

// s for curve `to` that gives the effective gain of s under curve `from`.
float convertGain(float s, int from, int to) noexcept
{
    if (from == to)
        return s;
    const float effective = powerOf(s, from);
    if (to == 0)
        return effective;
    // The square root undoes curve 1, and a second root undoes curve 2. For example, 0.5 under
    // curve 1 is an effective 0.25, which under curve 2 needs 0.7071, since 0.7071^4 = 0.25.
    const float root = std::sqrt(std::abs(effective));
    return to == 1 ? root : std::sqrt(root);
}

// The saw at phase v (v as a signed word), with the residual subtracted over
// the last two increments before each multiple of 2^31 (added below 0). A
// lone saw jumps only at 2^31, so it takes the residual there alone; in a
// pulse the residual before 0 of one saw smooths the other saw's jump.
float sawValue(std::uint32_t v, float increment, float reciprocal, const float* residual,
               bool bothEnds) noexcept
{
    float s = static_cast<float>(static_cast<std::int32_t>(v));
    // Half the distance from v to the next multiple of 2^31, from 1 to 2^30. For v = 0x7FFFFFF0
    // the remaining 16 units give e = 8. Because of the halving, e < increment means fewer than
    // two increments remain.
    const std::uint32_t e = 0x40000000u - ((v >> 1) & 0x3FFFFFFFu);
    const bool negative = static_cast<std::int32_t>(v) < 0;
    if (static_cast<float>(e) < increment && (bothEnds || !negative))
    {
        // The reciprocal is near 2^49 / increment, so this is e / increment in units of 1 /
        // 131072. With increment 2^24 and e = 2^23 it gives 65536, and >> 5 selects entry 2048,
        // the middle of the table. The cap is needed because increment and reciprocal glide
        // separately and are not exact inverses during a ramp.
        const auto scaled = static_cast<std::uint64_t>(e) * static_cast<std::uint64_t>(reciprocal) >> 32;
        const float r = residual[std::min<std::uint64_t>(scaled, 131071u) >> 5];
        s += negative ? r : -r;
    }
    return s;
}

std::uint32_t wrappedWord(double v) noexcept
{
    // Written as a negated comparison so that NaN is caught as well as infinity and values too
    // large for a 64-bit integer. Other values wrap modulo 2^32, so -1 becomes 0xFFFFFFFF.
    if (!(std::abs(v) < 9.0e18))
        return 0u;
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(nearest(v)));
}
} // namespace

//==============================================================================
void wavetableOscillatorInit(WavetableOscillator& o, int tableLength, int frameCount, float frequencyA,
                             float frequencyB, float sampleRate)
{
    // Clears the table pointer without freeing it, so an oscillator that already owns a table must
    // go through wavetableOscillatorFree first.
    std::memset(&o, 0, sizeof o);
    const double rate = sampleRate;
    const auto [low, high] = limitFrequencies(frequencyA, frequencyB, rate, 2.3e-5, 0.4999);
    o.baseIncrement = phaseIncrementFor(low, rate);
    o.logRange = static_cast<float>(std::log(high / low));

    int n = nextPowerOfTwo(std::max(tableLength, 4));
    const double top = std::min(18000.0, 0.45 * rate);
    // Neighbouring levels may differ in pitch by this ratio: partials that reach top at a level's
    // lowest pitch may climb to rate - top, where their alias folds back to top. At 48000 Hz that
    // is 18000 / 30000 = 0.6.
    const double r = top / (rate - top);
    const double r0 = std::max(rate / std::max(n, 4), low);
    // Counts the steps of ratio r from r0 up to high. With n = 2048 at 48000 Hz, r0 is 23.4 Hz;
    // for high = 12000 Hz the quotient is 12.2, so 13 levels are made. A high at or below r0 still
    // gets one level.
    int levels = static_cast<int>(std::max(1.0, std::ceil(std::log(r0 / high) / std::log(r))));
    int frames = std::clamp(frameCount, 2, 65536);
    const std::int64_t total =
        static_cast<std::int64_t>(levels) * frames * (static_cast<std::int64_t>(n) + 1);
    // The size is computed in 64 bits and checked first, because totals and strides are kept as
    // 32-bit integers. The trailing () zeroes the table, so frames not yet set play as silence.
    if (n >= 4 && total <= INT_MAX)
        o.table = new (std::nothrow) float[static_cast<size_t>(total)]();
    if (o.table != nullptr)
    {
        o.levelRatio = static_cast<float>(std::exp(std::log(r0 / high) / levels));
        // The normalised pitch at which r0 lies; below it level 0 serves. The cap at 0.99 keeps
        // levelScale finite, and fmax turns the 0 / 0 that can arise from equal frequencies into
        // 0.
        const double g = std::fmin(std::fmax(std::log(r0 / low) / std::log(high / low), 0.0), 0.99);
        o.levelThreshold = static_cast<float>(g);
        o.levelScale = static_cast<float>(1.0 / (1.0 - g));
        o.baseHarmonics = static_cast<float>(top / r0);
        o.totalFloats = static_cast<std::int32_t>(total);
    }
    else
    {
        // Falls back to a tiny silent table of two frames with five floats each, so the shifts and
        // strides below still describe valid memory.
        n = 4;
        frames = 2;
        levels = 1;
        o.table = new (std::nothrow) float[10]();
        o.totalFloats = o.table != nullptr ? 10 : 0;
    }
    o.frameCount = frames;
    o.levelCount = levels;
    // One float more than the cycle: wavetableOscillatorSetFrame repeats sample 0 there, so
    // interpolation can read index + 1 without wrapping.
    o.frameStride = n + 1;
    o.levelStride = frames * (n + 1);
    // Using 65535 instead of 65536 per level keeps the top choice in range: with 13 levels, choice
    // 1 gives 851955 >> 16 = 12, the last level.
    o.levelRange = levels * 65535;

    // The top bits of the phase index the table and the rest are the interpolation fraction. For n
    // = 2048 the shift is 21.
    o.phaseShift = 32 - log2Exact(n);
    o.phaseMask = (1u << o.phaseShift) - 1u;
    o.phaseFractionScale = std::ldexp(1.0f, -o.phaseShift);
    o.frameShift = 31 - log2Exact(frames);
    o.frameMask = (1u << o.frameShift) - 1u;
    o.frameFractionScale = std::ldexp(1.0f, -o.frameShift);
    // Scaling by the mask, not by the full 2^frameShift, keeps a next frame available to blend
    // with. With 5 frames the highest position is 4 * (2^28 - 1), which shifts down to frame 3
    // with a fraction just under 1, so it sounds almost wholly as frame 4.
    o.highestFramePosition = static_cast<double>(frames - 1) * static_cast<double>(o.frameMask);
}

void wavetableOscillatorFree(WavetableOscillator& o)
{
    delete[] o.table;
    o.table = nullptr;
    o.totalFloats = 0;
}

// Turns a spectrum into one frame at all band-limited levels. The harmonics array must hold n - 2
// floats, pairs starting at harmonic 1, where n is the cycle length after rounding in init: 2046
// floats for 2048. It allocates working memory, unlike the render calls.
void wavetableOscillatorSetFrame(WavetableOscillator& o, const float* harmonics, int frame)
{
    if (o.table == nullptr || harmonics == nullptr || frame < 0 || frame >= o.frameCount)
        return;
    const int n = o.frameStride - 1;
    std::vector<float> spectrum(static_cast<size_t>(n), 0.0f), work(static_cast<size_t>(n) + 1);
    std::copy(harmonics, harmonics + (n - 2), spectrum.begin() + 2);
    for (int j = 1; j < n / 2; ++j)
    {
        const float d = 2.0f * static_cast<float>(j) / static_cast<float>(n);
        // Raises the upper harmonics, up to about 2.36 times near the top, offsetting the treble
        // loss of the linear interpolation used in rendering.
        const float tilt = 1.0f + 0.485f * d * d + 0.875f * d * d * d;
        spectrum[static_cast<size_t>(2 * j)] *= tilt;
        spectrum[static_cast<size_t>(2 * j + 1)] *= tilt;
    }
    float factor = 0.0f;
    for (int level = 0; level < o.levelCount; ++level)
    {
        // Higher levels serve higher pitches and so keep fewer harmonics. With baseHarmonics 768
        // and levelRatio 0.619, level 0 keeps 768 and level 1 keeps 475.
        const double kept = std::floor(static_cast<double>(o.baseHarmonics) * std::pow(o.levelRatio, level));
        const int harmonicsKept = static_cast<int>(std::min<double>(kept, n / 2 - 1));
        std::fill(work.begin(), work.end(), 0.0f);
        std::copy(spectrum.begin() + 2, spectrum.begin() + 2 + 2 * std::max(harmonicsKept, 0),
                  work.begin() + 2);
        realFftInverse(work.data(), n);
        work[static_cast<size_t>(n)] = work[0];
        // Level 0 sets the gain for all levels, so harmonics they share have equal strength and
        // changing level does not change their loudness. The loop therefore has to start at level
        // 0.
        if (level == 0)
        {
            const float rms = vectorRms(work.data(), n + 1);
            factor = rms >= smallestNormal ? 0.5f / rms : 0.0f;
        }
        vectorScale(work.data(), factor, n + 1);
        std::copy(work.begin(), work.end(),
                  o.table + static_cast<std::int64_t>(level) * o.levelStride +
                      static_cast<std::int64_t>(frame) * o.frameStride);
    }
}

void wavetableOscillatorResetPhase(WavetableOscillator& o, float start) noexcept
{
    o.startPhase = startPhaseFor(start);
    ++o.resetRequests;
}

// Reads the table bilinearly, between neighbouring samples and between neighbouring frames. The
// level is picked once per block from pitch alone; pitchOffset affects just the increment.
void wavetableOscillatorRender(WavetableOscillator& o, float* output, int count, float ramp, float pitch,
                               float pitchOffset, float framePosition,
                               const std::int32_t* modulation) noexcept
{
    if (o.resetRequests != o.resetsServed)
    {
        o.phase = o.startPhase;
        o.resetsServed = o.resetRequests;
    }
    if (count <= 0 || o.table == nullptr)
        return;
    const float choice = clampControl((pitch - o.levelThreshold) * o.levelScale, 0.0f, 1.0f);
    const int level = std::min(static_cast<int>(nearest(choice * static_cast<double>(o.levelRange)) >> 16),
                               o.levelCount - 1);
    const float target = o.baseIncrement * exp5(clampControl(pitch + pitchOffset, 0.0f, 1.0f) * o.logRange);
    const float incrementStep = (target - o.increment) * ramp;
    const double frameTarget = clampControl(framePosition, 0.0f, 1.0f) * o.highestFramePosition;
    const double frameStep = (frameTarget - o.framePosition) * ramp;
    const float* levelTable = o.table + static_cast<std::int64_t>(level) * o.levelStride;
    const auto highest = static_cast<std::uint32_t>(o.highestFramePosition);
    for (int i = 0; i < count; ++i)
    {
        const std::uint32_t p = o.phase + modulationAt(modulation, i);
        const std::uint32_t index = p >> o.phaseShift;
        const float u = static_cast<float>(p & o.phaseMask) * o.phaseFractionScale;
        const double position = std::fmax(o.framePosition, 0.0);
        // The position glides by repeated addition, whose rounding can overshoot slightly, so both
        // ends are clamped before frames are addressed.
        const std::uint32_t f = std::min(static_cast<std::uint32_t>(position), highest);
        const float* frame = levelTable + static_cast<std::int64_t>(f >> o.frameShift) * o.frameStride;
        const float* next = frame + o.frameStride;
        const float a = frame[index] + (frame[index + 1] - frame[index]) * u;
        const float b = next[index] + (next[index + 1] - next[index]) * u;
        output[i] = a + (b - a) * (static_cast<float>(f & o.frameMask) * o.frameFractionScale);
        o.phase += toPhase(o.increment);
        o.increment += incrementStep;
        o.framePosition += frameStep;
    }
}

//==============================================================================
void samplePlayerAcquireKernel(SamplePlayState& state)
{
    kitSharedTableAcquire(KitSharedTable::resamplingKernel, buildResamplingKernel);
    state.position = 0;
    state.step = static_cast<std::int64_t>(1) << 32;
}

void samplePlayerReleaseKernel()
{
    kitSharedTableRelease(KitSharedTable::resamplingKernel, destroyFloats);
}

// Extends the sample by 16 values past loopEnd, so the buffer needs room for loopEnd + 16 floats,
// then filters it in place; a second call would filter it again.
void samplePlayerPadLoop(float* sample, int loopEnd, int loopLength, float sampleRate)
{
    if (sample == nullptr || loopEnd < 0)
        return;
    const int loop = std::min(loopLength, loopEnd);
    const int loopStart = loopEnd - loop;
    // The modulo repeats loops shorter than 16: with loopEnd 100 and a loop of 3, indices 100 to
    // 103 copy 97, 98, 99 and 97. Without a loop the tail is zero. This must precede the filter,
    // so that the filter sees the loop's continuation.
    for (int j = 0; j < 16; ++j)
        sample[loopEnd + j] = loop >= 1 ? sample[loopStart + j % loop] : 0.0f;
    float history[16] = {};
    firProcess(sample, loopEnd + 16, sampleRate > 47500.0f ? preFilterHighRate : preFilterLowRate, 16,
               history);
}

// Plays with a 32.32 fixed-point position and interpolates with ten taps. Returns 0 while playing,
// 1 after running past the end without a loop, and -1 after running backwards past the beginning;
// the rest of the block is then zero. A start >= 0 restarts playback and jumps straight to the
// target speed.
int samplePlayerRender(SamplePlayState& state, float* output, const float* source, int count, float ramp,
                       float speed, int length, int start, int loopLength) noexcept
{
    constexpr std::int64_t one = static_cast<std::int64_t>(1) << 32;
    const std::int64_t end = static_cast<std::int64_t>(std::max(length, 0)) * one;
    const double target = std::fmin(std::fmax(static_cast<double>(speed), -1.0e6), 1.0e6) * twoTo32;
    if (start >= 0)
    {
        // The four extra samples line up with the padding filter's delay: at fraction 0 the kernel
        // peaks at tap 4, so reading is centred on source[start + 8], and a symmetric 17-tap
        // filter delays by 8.
        state.position = (std::min(start, std::max(length, 0)) + static_cast<std::int64_t>(4)) * one;
        state.step = static_cast<std::int64_t>(target);
    }
    if (count <= 0)
        return 0;
    const auto* kernel = static_cast<const float*>(kitSharedTableData(KitSharedTable::resamplingKernel));
    if (kernel == nullptr || source == nullptr)
    {
        std::fill(output, output + count, 0.0f);
        return 0;
    }
    const std::int64_t h = std::min(end, static_cast<std::int64_t>(loopLength) * one);
    const std::int64_t limit = end + 4 * one;
    double step = static_cast<double>(state.step);
    const double stepIncrement = (target - step) * ramp;
    std::int64_t position = state.position;
    for (int i = 0; i < count; ++i)
    {
        // The unsigned comparison catches both exits at once, since a negative position becomes a
        // huge number.
        if (static_cast<std::uint64_t>(position) >= static_cast<std::uint64_t>(limit))
        {
            if (position < 0)
            {
                std::fill(output + i, output + count, 0.0f);
                state.step = static_cast<std::int64_t>(target);
                // Once the speed turns forward, playback can resume from the beginning; otherwise
                // the position stays negative and the next block stops again. The other end below
                // mirrors this with limit - 1.
                state.position = state.step > 0 ? 0 : position;
                return -1;
            }
            if (h <= 0)
            {
                std::fill(output + i, output + count, 0.0f);
                state.step = static_cast<std::int64_t>(step);
                state.position = state.step < 0 ? limit - 1 : position;
                return 1;
            }
            // Going back one loop is usually enough. The modulo covers steps longer than the loop:
            // with limit 104 and loop 10, position 130 becomes 120, then (120 - 104) % 10 + 94 =
            // 100.
            position -= h;
            if (position >= limit)
                position = (position - limit) % h + (limit - h);
        }
        // The top 11 fraction bits choose one of 2048 kernel phases, and the integer part is the
        // first of ten source samples read.
        const float* taps = kernel + ((position >> 21) & 2047) * kernelTaps;
        const float* x = source + (position >> 32);
        float y = 0.0f;
        for (int k = 0; k < kernelTaps; ++k)
            y += taps[k] * x[k];
        output[i] = y;
        position += static_cast<std::int64_t>(step);
        step += stepIncrement;
    }
    state.position = position;
    state.step = static_cast<std::int64_t>(step);
    return 0;
}

//==============================================================================
void envelopeInit(SegmentEnvelope& envelope, float longestLength, float shortestLength, int segmentCount)
{
    std::memset(&envelope, 0, sizeof envelope);
    const int s = std::clamp(segmentCount, 3, 1 << 20);
    // The extra entry is the resting segment. envelopeSetParameter refuses to write to it, so it
    // keeps level 0 and leads back to itself.
    const size_t entries = static_cast<size_t>(s) + 1;
    envelope.shapes = new (std::nothrow) std::int32_t[entries];
    envelope.nextSegments = new (std::nothrow) std::int32_t[entries];
    envelope.levels = new (std::nothrow) float[entries];
    envelope.times = new (std::nothrow) float[entries];
    envelope.timeModulations = new (std::nothrow) float[entries];
    // One failed allocation releases the others, leaving shapes null, the state in which
    // envelopeRender writes zeros and parameter changes are ignored.
    if (envelope.shapes == nullptr || envelope.nextSegments == nullptr || envelope.levels == nullptr ||
        envelope.times == nullptr || envelope.timeModulations == nullptr)
    {
        envelopeFree(envelope);
        return;
    }
    const float shortest = clampControl(shortestLength, 1.0f, 500000.0f);
    const float longest = clampControl(longestLength, 1.0f, 500000.0f);
    envelope.sqrtShortest = std::sqrt(shortest);
    envelope.halfLogRange = 0.5f * std::log(longest / shortest);
    envelope.segmentCount = s;
    for (size_t k = 0; k < entries; ++k)
    {
        envelope.shapes[k] = onePoleShape;
        envelope.nextSegments[k] = s;
        envelope.levels[k] = 0.0f;
        envelope.times[k] = 0.0f;
        envelope.timeModulations[k] = 0.0f;
    }
    envelope.releaseSegment = s;
    envelope.presentSegment = s;
    envelope.samplesLeft = endlessSegment;
    envelope.curveShape = onePoleShape;
}

void envelopeFree(SegmentEnvelope& envelope)
{
    delete[] envelope.shapes;
    delete[] envelope.nextSegments;
    delete[] envelope.levels;
    delete[] envelope.times;
    delete[] envelope.timeModulations;
    envelope.shapes = envelope.nextSegments = nullptr;
    envelope.levels = envelope.times = envelope.timeModulations = nullptr;
    envelope.segmentCount = 0;
}

void envelopeSetParameter(SegmentEnvelope& envelope, int kind, float value, int segment) noexcept
{
    const int s = envelope.segmentCount;
    if (envelope.shapes == nullptr)
        return;
    const bool inRange = segment >= 0 && segment < s;
    // Clamping the float before rounding keeps extreme values within integer range; the second
    // clamp then limits the choice to a valid index.
    const auto choice = [value](int high)
    {
        return static_cast<int>(
            std::clamp<std::int64_t>(nearest(clampControl(value, -1.0e9f, 1.0e9f)), 0, high));
    };
    switch (kind)
    {
    case 0:
        if (inRange)
            envelope.times[segment] = clampControl(value, 0.0f, 1.0f);
        break;
    case 1:
        if (inRange)
            envelope.timeModulations[segment] = clampControl(value, -1.0f, 1.0f);
        break;
    case 2:
        if (inRange)
            envelope.levels[segment] = clampControl(value, -1.0f, 1.0f);
        break;
    case 3:
        envelope.velocitySensitivity = clampControl(value, 0.0f, 1.0f);
        break;
    case 4:
        if (inRange)
            envelope.shapes[segment] = choice(onePoleShape);
        break;
    case 5:
        if (inRange)
        {
            envelope.nextSegments[segment] = choice(s);
            // Changing the chain or the release segment sends the envelope to its resting segment
            // at the next render, replacing a start or release still waiting. Set up the chain
            // before triggering.
            postTrigger(envelope, 2);
        }
        break;
    case 6:
        envelope.releaseSegment = choice(s);
        postTrigger(envelope, 2);
        break;
    default:
        break;
    }
}

// Sets shapes and links by way of envelopeSetParameter and so posts the trigger to rest: load a
// preset first, then start the envelope. Preset 1 leaves the levels alone; preset 0 sets those of
// segments 0 and 2. Neither touches the times.
void envelopeLoadPreset(SegmentEnvelope& envelope, int preset) noexcept
{
    const int s = envelope.segmentCount;
    const auto segment = [&envelope](int k, int shape, int next)
    {
        envelopeSetParameter(envelope, 4, static_cast<float>(shape), k);
        envelopeSetParameter(envelope, 5, static_cast<float>(next), k);
    };
    if (preset == 1)
    {
        segment(0, 2, 1);
        segment(1, 3, 2);
        segment(2, 5, 3);
        envelopeSetParameter(envelope, 6, static_cast<float>(std::min(s, 3)), 0);
        // With just 3 segments this call is out of range and ignored, but entry 3 is then the
        // resting segment, which init already gave the same shape and link.
        segment(3, 5, 3);
    }
    else if (preset == 0)
    {
        segment(0, 2, 1);
        envelopeSetParameter(envelope, 2, 1.0f, 0);
        segment(1, 5, 2);
        envelopeSetParameter(envelope, 6, static_cast<float>(std::min(s, 2)), 0);
        segment(2, 5, 2);
        envelopeSetParameter(envelope, 2, 0.0f, 2);
    }
}

// Kind 0 starts segment 0, 1 jumps to the release segment and 2 to the resting segment. Other
// kinds are consumed without effect.
void envelopeTrigger(SegmentEnvelope& envelope, int kind) noexcept
{
    postTrigger(envelope, kind);
}

// Velocity and time modulation are read at the moment a segment starts, so changing them has no
// effect on a segment already running.
void envelopeRender(SegmentEnvelope& envelope, float* output, int count, float timeModulation,
                    float velocity) noexcept
{
    if (envelope.shapes == nullptr)
    {
        if (count > 0)
            std::fill(output, output + count, 0.0f);
        return;
    }
    if (envelope.triggerRequests != envelope.triggersServed)
    {
        envelope.triggersServed = envelope.triggerRequests;
        const int kind = envelope.triggerKind;
        const int k = kind == 0 ? 0 : kind == 1 ? envelope.releaseSegment : envelope.segmentCount;
        if (kind >= 0 && kind <= 2)
            startSegment(envelope, k, timeModulation, velocity);
    }
    for (int i = 0; i < count; ++i)
    {
        // Checked before the sample is made, so a finished segment delivers its end value and its
        // successor supplies the following sample.
        if (envelope.samplesLeft <= 0)
            startSegment(envelope, envelope.nextSegments[envelope.presentSegment], timeModulation, velocity);
        output[i] = stepSegment(envelope);
    }
}

//==============================================================================
void amplifierInit(Amplifier& amplifier) noexcept
{
    amplifier.curve = 0;
    amplifier.requestedCurve = 0;
    amplifier.offsetIndex = 0;
    amplifier.gain = 0.0f;
    initDenormalOffsets(amplifier.offsets);
}

void amplifierSetCurve(Amplifier& amplifier, int curve) noexcept
{
    amplifier.requestedCurve = std::clamp(curve, 0, 2);
}

void amplifierRender(Amplifier& amplifier, float* samples, int count, float ramp, float gain) noexcept
{
    // The stored gain is in the old curve's scale. Converting it first keeps the effective gain
    // unchanged at the switch, so the ramp starts without a jump.
    if (amplifier.requestedCurve != amplifier.curve)
    {
        amplifier.gain = convertGain(amplifier.gain, amplifier.curve, amplifier.requestedCurve);
        amplifier.curve = amplifier.requestedCurve;
    }
    // All three floors mean the same effective gain: 1e-8, (1e-4)^2 and 0.01^4 are each 1e-8.
    static constexpr float floors[3] = {1.0e-8f, 1.0e-4f, 0.01f};
    const int curve = std::clamp(amplifier.curve, 0, 2);
    const float target = clampControl(gain, floors[curve], 1.0f);
    const float step = (target - amplifier.gain) * ramp;
    // Masking with 14 gives an even index from 0 to 14, so index + 1 stays within 16 offsets.
    // Successive blocks take successive pairs, added to alternate samples.
    const int index = amplifier.offsetIndex & 14;
    const float pair[2] = {amplifier.offsets[index], amplifier.offsets[index + 1]};
    amplifier.offsetIndex = (index + 2) & 14;
    float s = amplifier.gain;
    for (int i = 0; i < count; ++i)
    {
        samples[i] = powerOf(s, curve) * samples[i] + pair[i & 1];
        s += step;
    }
    amplifier.gain = s;
}

//==============================================================================
void sineOperatorInit(SineOperator& op, float frequencyA, float frequencyB, float sampleRate)
{
    std::memset(&op, 0, sizeof op);
    const auto [low, high] = limitFrequencies(frequencyA, frequencyB, sampleRate, 2.3e-5, 0.4999);
    op.baseIncrement = phaseIncrementFor(low, sampleRate);
    op.logRange = static_cast<float>(std::log(high / low));
    kitSharedTableAcquire(KitSharedTable::cosineTable, buildCosineTable);
}

void sineOperatorRelease()
{
    kitSharedTableRelease(KitSharedTable::cosineTable, destroyShorts);
}

void sineOperatorResetPhase(SineOperator& op, float start) noexcept
{
    op.startPhase = startPhaseFor(start);
    ++op.resetRequests;
}

namespace
{
// Runs the operator's recursion; `emit` receives each sample's table value and present level.
template <typename Emit>
void runSineOperator(SineOperator& op, int count, float ramp, float pitch, float levelTarget, float feedback,
                     const std::int32_t* modulation, Emit emit) noexcept
{
    if (op.resetRequests != op.resetsServed)
    {
        op.phase = op.startPhase;
        // The feedback path remembers one value; clearing it as well makes each restart begin from
        // the same state.
        op.previousValue = 0;
        op.resetsServed = op.resetRequests;
    }
    const auto* table = static_cast<const std::int16_t*>(kitSharedTableData(KitSharedTable::cosineTable));
    const float target = op.baseIncrement * exp5(clampControl(pitch, 0.0f, 1.0f) * op.logRange);
    const float incrementStep = (target - op.increment) * ramp;
    // Full feedback gives a multiplier of 41287, and times the table peak 16383 that is about
    // 6.8e8: below 2^31, so the signed product cannot overflow, and roughly 0.16 of a cycle. The >
    // 0 test also sends NaN to zero.
    const float feedbackTarget = feedback > 0.0f ? std::fmin(feedback, 1.0f) * 1.3529146e9f : 0.0f;
    const float feedbackStep = (feedbackTarget - op.feedback) * ramp;
    const float levelStep = (levelTarget - op.level) * ramp;
    for (int i = 0; i < count; ++i)
    {
        const auto feedbackWord = static_cast<std::int32_t>(op.feedback);
        const std::uint32_t word = op.phase + modulationAt(modulation, i) +
                                   static_cast<std::uint32_t>((feedbackWord >> 15) * op.previousValue);
        // The top 15 bits, read as signed, range from -16384 to 16383. Cosine's symmetry lets the
        // magnitude index the half-cycle table.
        const std::int32_t u = static_cast<std::int32_t>(word) >> 17;
        const std::int32_t value = table != nullptr ? table[u < 0 ? -u : u] : 0;
        emit(i, value, op.level);
        op.previousValue = value;
        op.phase += toPhase(op.increment);
        op.increment += incrementStep;
        op.feedback += feedbackStep;
        op.level += levelStep;
    }
}
} // namespace

void sineOperatorRender(SineOperator& op, float* output, int count, float ramp, float pitch, float level,
                        float feedback, const std::int32_t* modulation, bool add) noexcept
{
    // The factor brings the table peak of 16383 to about 1.0, so level is the output amplitude.
    const float target = clampControl(level, 1.0e-8f, 1.0f) * 6.1020255e-5f;
    runSineOperator(op, count, ramp, pitch, target, feedback, modulation,
                    [output, add](int i, std::int32_t value, float gain)
                    {
                        const float y = static_cast<float>(value) * gain;
                        output[i] = add ? output[i] + y : y;
                    });
}

void sineOperatorRenderModulator(SineOperator& op, std::int32_t* output, int count, float ramp, float pitch,
                                 float level, float feedback, const std::int32_t* modulation,
                                 bool add) noexcept
{
    // The multiplier is the largest float below 2^31, so the later cast to a 32-bit integer fits
    // at full level.
    const float target = level > 0.0f ? std::fmin(level, 1.0f) * 2147483520.0f : 0.0f;
    runSineOperator(op, count, ramp, pitch, target, feedback, modulation,
                    [output, add](int i, std::int32_t value, float amplitude)
                    {
                        // Full level leaves 2097151 after the shift, and times 16383 that spans
                        // about 8 cycles of phase. The product is meant to wrap, hence the
                        // unsigned arithmetic.
                        const auto a = static_cast<std::uint32_t>(static_cast<std::int32_t>(amplitude) >> 10);
                        const std::uint32_t y = static_cast<std::uint32_t>(value) * a;
                        output[i] =
                            static_cast<std::int32_t>(add ? static_cast<std::uint32_t>(output[i]) + y : y);
                    });
}

//==============================================================================
void sawOscillatorInit(SawOscillator& oscillator, float frequencyA, float frequencyB, float sampleRate)
{
    std::memset(&oscillator, 0, sizeof oscillator);
    const auto [low, high] = limitFrequencies(frequencyA, frequencyB, sampleRate, 6.11e-5, 0.333);
    oscillator.baseIncrement = phaseIncrementFor(low, sampleRate);
    oscillator.logRange = static_cast<float>(std::log(high / low));
    oscillator.reciprocal = 2147483647.0f;
    // Corresponds to a pulse width of 0.5, because the renderer maps width w to -w * 2^31.
    oscillator.pulseOffset = -1073741824.0f;
    kitSharedTableAcquire(KitSharedTable::sawResidual, buildSawResidual);
}

void sawOscillatorRelease()
{
    kitSharedTableRelease(KitSharedTable::sawResidual, destroyFloats);
}

void sawOscillatorSetPulse(SawOscillator& oscillator, bool on) noexcept
{
    oscillator.pulseMode = on ? 1 : 0;
}

void sawOscillatorResetPhase(SawOscillator& oscillator, float start) noexcept
{
    oscillator.startPhase = startPhaseFor(start);
    ++oscillator.resetRequests;
}

void sawOscillatorRender(SawOscillator& o, float* output, int count, float ramp, float pitch,
                         float pulseWidth, const std::int32_t* modulation) noexcept
{
    if (o.resetRequests != o.resetsServed)
    {
        o.phase = o.startPhase;
        o.previousOutput = 0.0f;
        o.resetsServed = o.resetRequests;
    }
    if (count <= 0)
        return;
    const auto* residual = static_cast<const float*>(kitSharedTableData(KitSharedTable::sawResidual));
    if (residual == nullptr)
    {
        std::fill(output, output + count, 0.0f);
        return;
    }
    const float target = o.baseIncrement * exp5(clampControl(pitch, 0.0f, 1.0f) * o.logRange);
    const float incrementStep = (target - o.increment) * ramp;
    // The constant is 2^49, the scale sawValue expects. Gliding the reciprocal avoids a division
    // per sample.
    const float reciprocalStep = (562949953421312.0f / target - o.reciprocal) * ramp;
    const float offsetTarget = pulseWidth > 0.0f ? std::fmin(pulseWidth, 1.0f) * -2147483648.0f : 0.0f;
    const float offsetStep = o.pulseMode != 0 ? (offsetTarget - o.pulseOffset) * ramp : 0.0f;
    float previous = o.previousOutput;
    for (int i = 0; i < count; ++i)
    {
        const std::uint32_t v = o.phase + modulationAt(modulation, i);
        const bool pulse = o.pulseMode != 0;
        const float saw = sawValue(v, o.increment, o.reciprocal, residual, pulse);
        float y;
        if (pulse)
        {
            // The second saw runs backwards, so the two slopes cancel and leave a pulse. At width
            // 0.5 this word is 2^31, and the sum is +2^31 for v between 0 and 2^31 and -2^31
            // otherwise. The 64-bit cast is needed because the doubled offset reaches -2^32.
            const auto twice = static_cast<std::uint32_t>(static_cast<std::int64_t>(2.0f * o.pulseOffset));
            y = (saw + sawValue(twice - v, o.increment, o.reciprocal, residual, true)) * 3.58201e-10f -
                0.5384615f * previous;
        }
        else
            y = saw * 7.16402e-10f - 0.5384615f * previous;
        // The recursive term lifts the treble and has a gain of 0.65 at low frequencies. With the
        // scales above, a slow saw peaks near 1 and a square settles near 0.5.
        output[i] = y;
        previous = y;
        o.phase += toPhase(o.increment);
        o.increment += incrementStep;
        o.reciprocal += reciprocalStep;
        o.pulseOffset += offsetStep;
    }
    o.previousOutput = previous;
}

//==============================================================================
void phaseRampInit(PhaseRamp& ramp, float frequencyA, float frequencyB, float sampleRate) noexcept
{
    std::memset(&ramp, 0, sizeof ramp);
    // Fine mode stores the increment 256 times larger and shifts it back in the renderer. The
    // 0.0038 limit keeps the enlarged value below one cycle per sample, 0.0038 * 256 = 0.97.
    const bool fine = std::fmax(frequencyA, frequencyB) <= 0.0038f * sampleRate;
    const auto [low, high] =
        limitFrequencies(frequencyA, frequencyB, sampleRate, fine ? 1.0e-7 : 2.3e-5, 0.4999);
    ramp.fine = fine ? 1 : 0;
    ramp.baseIncrement = phaseIncrementFor(low, sampleRate) * (fine ? 256.0f : 1.0f);
    ramp.logRange = static_cast<float>(std::log(high / low));
}

void phaseRampResetPhase(PhaseRamp& ramp, float start) noexcept
{
    ramp.startPhase = startPhaseFor(start);
    ++ramp.resetRequests;
}

void phaseRampRender(PhaseRamp& ramp, float* output, int count, float rampFactor, float pitch,
                     const std::int32_t* modulation) noexcept
{
    if (ramp.resetRequests != ramp.resetsServed)
    {
        ramp.phase = ramp.startPhase;
        ramp.resetsServed = ramp.resetRequests;
    }
    const float target = ramp.baseIncrement * exp5(clampControl(pitch, 0.0f, 1.0f) * ramp.logRange);
    const float step = (target - ramp.increment) * rampFactor;
    const int shift = ramp.fine != 0 ? 8 : 0;
    for (int i = 0; i < count; ++i)
    {
        // The constant is 2^-31, so the ramp starts at 0 for phase 0, climbs to 1, jumps to -1 and
        // rises again.
        output[i] = static_cast<float>(static_cast<std::int32_t>(ramp.phase + modulationAt(modulation, i))) *
                    4.656612873077393e-10f;
        ramp.phase += toPhase(ramp.increment) >> shift;
        ramp.increment += step;
    }
}

//==============================================================================
void modulationScalerInit(ModulationScaler& scaler, float sampleRate, float cutoff) noexcept
{
    const double ratio = std::fmax(cutoff, 5.0f) / static_cast<double>(sampleRate);
    // Falls back to 0.499 * pi when the rate is not positive or the cutoff is too near half the
    // rate. The result is half the cutoff's angle, from which k sets a one-pole low-pass whose
    // pole is at 1 - k.
    const double w = sampleRate > 0.0f && ratio < 0.499 ? 3.141592653589793 * ratio : 1.5676548;
    const double k = 2.0 * std::sin(w) / (std::cos(w) + std::sin(w));
    // The factor k cancels the filter's own gain at low frequencies, leaving 2^29 for the
    // recursion.
    scaler.scale = static_cast<float>(k * 536870912.0);
    scaler.feedback = static_cast<float>(1.0 - k);
    scaler.gain = 0.0f;
    scaler.state = 0.0f;
}

void modulationScalerRender(ModulationScaler& scaler, const float* input, std::int32_t* output, int count,
                            float ramp, float depth) noexcept
{
    const float target = clampControl(depth, 1.0e-8f, 1.0f) * scaler.scale;
    const float step = (target - scaler.gain) * ramp;
    float s = scaler.state;
    for (int i = 0; i < count; ++i)
    {
        // The tiny alternating constant keeps the recursion from decaying into denormals when the
        // input is silent.
        const float f = scaler.gain * input[i] + scaler.feedback * s + ((i & 1) == 0 ? 1.0e-15f : -2.8e-16f);
        // Adding the previous state puts a zero at half the sample rate and doubles the
        // low-frequency gain to 2^30. Times 16, a steady input of 1 at full depth moves the phase
        // by 2^34, four cycles; the multiplication is done on the unsigned word so that it wraps.
        output[i] = static_cast<std::int32_t>(wrappedWord(s + f) * 16u);
        s = f;
        scaler.gain += step;
    }
    scaler.state = s;
}
