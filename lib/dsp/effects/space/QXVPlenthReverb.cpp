/*
 * Runs a stereo reverb one sample at a time: a filtered feedback predelay, a chorus and a diffuser
 * form the front, whose mono mix drives a plate tank, and the early and late parts are then
 * blended and trimmed. A caller prepares first, then hands over settings with setParameters before
 * each processBlock. Once the front has stayed quiet long enough it is cleared and rests, and
 * later silent blocks only move its ramps and line positions on while the plate keeps ringing.
 * Both paths must step each ramp equally often, so that sound returning after a rest meets the
 * same modulation as if the front had run throughout.
 */
#include "QXVPlenthReverb.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <tuple>

namespace
{
constexpr float butterworthQ = 0.70710677f;

// Indices into the six inherited parameters. The order must match the targets array in
// setParameters, and advanceSilent reads decay and damping as plain 0 and 1.
enum Smoothed : size_t
{
    decayValue,
    dampingValue,
    chorusBlend,
    balanceValue,
    sendValue,
    widthValue
};

// n getNextValue() calls on each smoothed parameter, with the same
// arithmetic: a ramp that ends within them lands on its target (as the calls'
// last step puts it there); the linear ramps that run on take their n sums
// side by side, the multiplicative ones their n products one by one.
constexpr size_t maxSmoothed = 32;
// The first count entries of list must be valid pointers, and count may not exceed maxSmoothed.
void stepSmoothed(const std::array<QXVSmoothedParameter*, maxSmoothed>& list, size_t count, int n) noexcept
{
    alignas(32) std::array<float, maxSmoothed> present{}, step{};
    std::array<QXVParameterRamp*, maxSmoothed> running{};
    size_t lanes = 0;
    for (size_t k = 0; k < count; ++k)
    {
        auto& parameter = *list[k];
        auto& ramp = parameter.isMultiplicative ? parameter.multiplicativeRamp : parameter.linearRamp;
        if (ramp.countdown <= 0)
            continue;
        if (n >= ramp.countdown)
        {
            parameter.skip(n);
            continue;
        }
        if (parameter.isMultiplicative)
        {
            // Repeated products instead of one power keep the rounding identical to n single
            // steps.
            for (int i = 0; i < n; ++i)
                ramp.present *= ramp.step;
            ramp.countdown -= n;
            continue;
        }
        present[lanes] = ramp.present;
        step[lanes] = ramp.step;
        running[lanes++] = &ramp;
    }
    if (lanes == 0)
        return;
    // The sums run over all 32 lanes, a fixed width that suits vector code; unused lanes hold 0
    // and add 0. Adding step n times, not n * step once, keeps the per-sample rounding.
    for (int i = 0; i < n; ++i)
        for (size_t k = 0; k < maxSmoothed; ++k)
            present[k] += step[k];
    for (size_t k = 0; k < lanes; ++k)
    {
        running[k]->present = present[k];
        running[k]->countdown -= n;
    }
}

// x^2 for x held to 0..1 (a range of skew 0.5).
float squared01(float x) noexcept
{
    // NaN and both infinities become 0, so positive infinity does not count as 1. An input of 0.5
    // gives 0.25.
    const float c = std::isfinite(x) ? std::clamp(x, 0.0f, 1.0f) : 0.0f;
    return c * c;
}

// out = a (1 - m^2) + b m (2 - m); b alone for m >= 1.
float quadraticBlend(float a, float b, float m) noexcept
{
    // The weights do not sum to 1 between the ends: m = 0 gives a alone, while m = 0.5 gives 0.75
    // a + 0.75 b.
    if (m >= 1.0f)
        return b;
    return a * (1.0f - m * m) + b * m * (2.0f - m);
}
} // namespace

QXVPlenthReverb::QXVPlenthReverb()
{
    predelay.interpolate = false;
    chorus.quietSum = true;
}

QXVPlenthReverb::~QXVPlenthReverb()
{
    // The tank belongs to this object alone; copying is deleted, so no second reverb can destroy
    // the same pointer.
    plateReverbDestroy(plate);
}

// An amount of 0.5 gives about 0.70 and an amount of 1 about 0.99, so the predelay's loop gain
// stays below 1 over that range.
float QXVPlenthReverb::predelayFeedbackGain(float amount) noexcept
{
    const float x = amount * 1.5707964f;
    const float x2 = x * x;
    const float x4 = x2 * x2;
    const float x6 = x4 * x2;
    const float numerator = x * (11511339840.0f - 1640635920.0f * x2 + 52785432.0f * x4 - 479249.0f * x6);
    const float denominator = 11511339840.0f + 277920720.0f * x2 + 3177720.0f * x4 + 18361.0f * x6;
    return 0.99f * (numerator / denominator);
}

void QXVPlenthReverb::prepare(float newSampleRate, float newBlockSize)
{
    QXVDSPBase<6>::prepare(newSampleRate, newBlockSize);
    // 50 ms in whole samples, 2400 at 48 kHz. It is set after the base class's prepare and
    // replaces the ramp length of these three parameters only.
    const int slow = std::max(0, static_cast<int>(std::floor(0.05f * newSampleRate)));
    for (size_t i : {decayValue, dampingValue, chorusBlend})
        parameters[i].linearRamp.length = slow;
    for (auto& parameter : parameters)
        parameter.setValueAndTarget(1.0f);
    decayNow = 1.0f;
    dampingNow = 1.0f;

    plateSampleRate = newSampleRate;
    // A tank that cannot be created leaves the one there was.
    if (auto* fresh = plateReverbCreate(static_cast<double>(newSampleRate)))
    {
        // The old tank goes only once its replacement exists, so a failed creation never leaves
        // plate dangling.
        plateReverbDestroy(plate);
        plate = fresh;
    }
    else if (plate != nullptr)
    {
        plateReverbClear(plate);
    }

    diffuser.prepare(newSampleRate, newBlockSize);
    predelay.prepare(newSampleRate, newBlockSize);
    chorus.prepare(newSampleRate, newBlockSize);
    highShelf.prepare(newSampleRate, newBlockSize);
    highpass.prepare(newSampleRate, newBlockSize);
    lowpass.prepare(newSampleRate, newBlockSize);
}

void QXVPlenthReverb::clearSignal() noexcept
{
    // reset() without rewinding the modulation and the lines' write positions,
    // from which the modulated reads are reckoned.
    clearFront();
    if (plate != nullptr)
        plateReverbClear(plate);
}

void QXVPlenthReverb::clearFront() noexcept
{
    highShelf.reset();
    for (auto& voice : chorus.voices)
    {
        voice.line.clear();
        voice.lastLeft = 0.0f;
        voice.lastRight = 0.0f;
    }
    for (auto& stage : diffuser.stages)
        stage.clearKeepingPositions();
    predelay.line.clear();
    predelay.lastLeft = 0.0f;
    predelay.lastRight = 0.0f;
    highpass.reset();
    lowpass.reset();
}

void QXVPlenthReverb::advanceSilent(const Parameters& p, int n) noexcept
{
    // With no samples to stand for, the new settings are not taken either.
    if (n <= 0)
        return;
    // The settings come first because the ramps must head for the new targets before they are
    // moved n steps.
    setParameters(p, n);
    advanceFront(n, true);
    // processPlate normally refreshes these two copies, but it does not run here.
    decayNow = parameters[0].getCurrentValue();
    dampingNow = parameters[1].getCurrentValue();
}

void QXVPlenthReverb::advanceFront(int n, bool ownRamps) noexcept
{
    std::array<QXVSmoothedParameter*, maxSmoothed> smoothed{};
    size_t count = 0;
    for (auto& parameter : predelay.parameters)
        smoothed[count++] = &parameter;
    // processBlock passes false because its processLateSample loop steps these six itself; moving
    // them here too would count every sample twice.
    if (ownRamps)
        for (auto& parameter : parameters)
            smoothed[count++] = &parameter;
    smoothed[count++] = &chorus.parameters[0];
    for (auto& voice : chorus.voices)
    {
        smoothed[count++] = &voice.leftTime;
        smoothed[count++] = &voice.rightTime;
    }
    smoothed[count++] = &diffuser.parameters[0];
    stepSmoothed(smoothed, count, n);
    // The diffuser's ramps step on by their increments every sample (past their targets too).
    constexpr size_t numRamps = 16;
    // Ties the gathering loops below to the fixed array size: a diffuser with a different number
    // of ramps fails to compile instead of overrunning ramps.
    static_assert(std::tuple_size_v<decltype(diffuser.positions)> +
                      std::tuple_size_v<decltype(diffuser.stageGains)> +
                      std::tuple_size_v<decltype(diffuser.laneGains)> ==
                  numRamps);
    std::array<decltype(diffuser.positions)::value_type*, numRamps> ramps{};
    size_t r = 0;
    for (auto& ramp : diffuser.positions)
        ramps[r++] = &ramp;
    for (auto& ramp : diffuser.stageGains)
        ramps[r++] = &ramp;
    for (auto& ramp : diffuser.laneGains)
        ramps[r++] = &ramp;
    alignas(32) std::array<float, numRamps> values{}, increments{};
    for (size_t k = 0; k < numRamps; ++k)
    {
        values[k] = ramps[k]->value;
        increments[k] = ramps[k]->increment;
    }
    for (int i = 0; i < n; ++i)
        for (size_t k = 0; k < numRamps; ++k)
            values[k] += increments[k];
    for (size_t k = 0; k < numRamps; ++k)
        ramps[k]->value = values[k];
    // The write positions move on although nothing is written, so modulated reads after the rest
    // are reckoned from the right place.
    for (auto& voice : chorus.voices)
        voice.line.advanceBy(n);
    for (auto& stage : diffuser.stages)
        stage.advanceBy(static_cast<std::uint32_t>(n));
    predelay.line.advanceBy(n);
}

void QXVPlenthReverb::reset() noexcept
{
    clearSignal();
    frontQuietSamples = 0;
    frontResting = false;
    // The lines rewound and the diffuser's modulation back at its start as well.
    chorus.reset();
    diffuser.reset();
}

void QXVPlenthReverb::setParameters(const Parameters& p, int blockLength) noexcept
{
    settings = p;
    // Same order as the Smoothed indices. The chorus blend stops at 0.5, so even a modDepth of 0.8
    // leaves dry and chorus signal at 0.75 each in quadraticBlend.
    const float targets[6] = {p.decay,         p.damping, std::min(0.5f, p.modDepth), p.earlyLateBalance,
                              p.diffusionSend, p.width};
    for (size_t i = 0; i < 6; ++i)
    {
        if (smoothingEnabled)
            parameters[i].setTargetValue(targets[i]);
        else
            parameters[i].setValueAndTarget(targets[i]);
    }

    // A predelay of zero or less gets no feedback, whatever amount is set.
    const float feedback = p.predelaySeconds > 0.0f ? predelayFeedbackGain(p.predelayFeedback) : 0.0f;
    predelay.setParameters(p.predelaySeconds, p.predelaySeconds, feedback, false);

    lowpass.setParameters(p.lowpassType, p.lowpassFrequency, butterworthQ, 0.0f, 0.0f, false);
    highpass.setParameters(p.highpassType, p.highpassFrequency, butterworthQ, 0.0f, 0.0f, false);
    highShelf.setParameters(QXVIIRType::highShelf, p.shelfFrequency, butterworthQ, 0.0f, p.shelfGain, false);

    const float d = squared01(p.modDepth);
    const float q = modulationRateNorm(p.modRate);
    // An exponential curve from 0 to 1 that rises late: modDepth 0.5 gives d = 0.25 and e of about
    // 0.005. The two ends are returned exactly, without calling pow.
    const float e = d <= 0.0f ? 0.0f : (d >= 1.0f ? 1.0f : (std::pow(1000.0f, d) - 1.0f) / 999.0f);
    chorus.setParameters((0.25f + 0.75f * e) * (1.0f - 0.667f * q), p.modRate * 0.25f, 1.0f,
                         -(2.0f / 3.0f) * p.decay, true, blockLength);
    float sizeSeconds = 0.0f, depth = 0.0f;
    diffuserSettings(p, sizeSeconds, depth);
    diffuser.setParameters(sizeSeconds, depth, p.modRate, p.attack, blockLength);
}

// Static and free of state, so a caller without a reverb object gets the same numbers that
// setParameters uses.
void QXVPlenthReverb::diffuserSettings(const Parameters& p, float& sizeSeconds, float& depth) noexcept
{
    // Runs from 0.025 s at size 0 to 2 s at size 1; size 0.5 gives 0.25 * 1.975 + 0.025 = 0.51875
    // s.
    sizeSeconds = squared01(p.size) * 1.975f + 0.025f;
    depth = squared01(p.modDepth) * (1.0f - 0.667f * modulationRateNorm(p.modRate));
}

double QXVPlenthReverb::frontMemorySamples() const noexcept
{
    // The predelay's pass (its feedback loop as long), the chorus's longest
    // line and 50 ms for the filters to settle; then the diffuser's stages in
    // series, each at most its position times the size (a tenth more for the
    // ramps' swing past their targets) and two samples of interpolation.
    const double rate = static_cast<double>(sampleRate);
    // The larger of the current and target size, so the estimate covers a size ramp in either
    // direction.
    const double size =
        std::max(0.0, static_cast<double>(std::max(diffuser.parameters[0].getTargetValue(),
                                                   diffuser.parameters[0].getCurrentValue())));
    double stages = 0.0;
    for (const auto& position : diffuser.positions)
        stages += 1.1 * size * static_cast<double>(std::max({0.0f, position.value, position.target})) + 2.0;
    // With a 10 ms predelay at 48 kHz the first part is 0.135 * 48000 = 6480 samples, before the
    // stages are added.
    return (static_cast<double>(std::max(0.0f, settings.predelaySeconds)) + 0.075 + 0.05) * rate + stages;
}

void QXVPlenthReverb::processBlock(float* left, float* right, int n) noexcept
{
    if (n <= 0)
        return;
    if (frontResting)
    {
        bool silent = true;
        // Only exact zeros count as silence; a single other sample sends the whole block through
        // the full path.
        for (int i = 0; i < n && silent; ++i)
            silent = left[i] == 0.0f && right[i] == 0.0f;
        if (silent)
        {
            advanceFront(n, false);
            for (int i = 0; i < n; ++i)
                processLateSample(left[i], right[i]);
            return;
        }
        // Sound again: the cleared front starts from where time has moved it.
        frontResting = false;
        // A new rest needs a complete quiet span again, not the old count that is already past the
        // limit.
        frontQuietSamples = 0;
    }
    for (int i = 0; i < n; ++i)
        processSample(left[i], right[i]);
    // Tested between blocks only, so the front is never cleared in the middle of one.
    if (frontRestEnabled && static_cast<double>(frontQuietSamples) > frontMemorySamples())
    {
        clearFront();
        frontResting = true;
    }
}

void QXVPlenthReverb::processLateSample(float& left, float& right) noexcept
{
    // processSample with the part before the plate giving exact zeros: the
    // same ramps stepped, the plate fed 0.
    parameters[chorusBlend].getNextValue();
    // Both results are dropped, but the steps are needed: processPlate and blendOutput step the
    // other four, which makes one step for each of the six per sample.
    parameters[sendValue].getNextValue();
    float lateL = 0.0f, lateR = 0.0f;
    processPlate(0.0f, lateL, lateR);
    blendOutput(0.0f, 0.0f, lateL, lateR, left, right);
}

void QXVPlenthReverb::processPlate(float input, float& lateL, float& lateR) noexcept
{
    // Stepped before the plate test, so the ramps keep time even without a tank.
    decayNow = parameters[decayValue].getNextValue();
    dampingNow = parameters[dampingValue].getNextValue();
    lateL = 0.0f;
    lateR = 0.0f;
    if (plate != nullptr)
    {
        plateReverbSetDecay(plate, static_cast<double>(decayNow));
        plateReverbSetParameter(plate, 1.0 - static_cast<double>(dampingNow));
        plateReverbProcess(plate, static_cast<double>(input));
        lateL = static_cast<float>(plateReverbLeftOutput(plate));
        lateR = static_cast<float>(plateReverbRightOutput(plate));
    }
}

void QXVPlenthReverb::blendOutput(float eL, float eR, float lateL, float lateR, float& left,
                                  float& right) noexcept
{
    const float b = parameters[balanceValue].getNextValue();
    const float oL = quadraticBlend(eL, lateL, b);
    const float oR = quadraticBlend(eR, lateR, b);

    // Width 1 keeps left and right as they are and 0 gives mono. For oL = 1, oR = 0 and w = 0.5
    // the outputs are 0.75 and 0.25 before the trim.
    const float w = parameters[widthValue].getNextValue();
    const float mid = (oL + oR) * 0.5f;
    const float side = (oL - oR) * 0.5f;
    const float trim = 1.25f * outputTrim;
    left = (mid + w * side) * trim;
    right = (mid - w * side) * trim;
}

void QXVPlenthReverb::processSample(float& left, float& right) noexcept
{
    const bool silentInput = left == 0.0f && right == 0.0f;
    const float f = predelay.parameters[2].getNextValue();
    // The feedback joins ahead of the filters, so with predelayFiltered set every repeat is
    // band-limited once more.
    float l = left + f * predelay.lastLeft;
    float r = right + f * predelay.lastRight;
    if (predelayFiltered)
    {
        highpass.processSample(l, r);
        lowpass.processSample(l, r);
    }
    predelay.process(l, r);
    const float yL = predelay.lastLeft;
    const float yR = predelay.lastRight;

    float cL = 2.0f * yL, cR = 2.0f * yR;
    chorus.processSample(cL, cR);
    const float m = parameters[chorusBlend].getNextValue();
    const float uL = quadraticBlend(yL, cL, m);
    const float uR = quadraticBlend(yR, cR, m);

    // Worked on as copies, because the plate blend below still needs the undiffused uL and uR.
    float eL = uL, eR = uR;
    diffuser.processSample(eL, eR);
    highShelf.processSample(eL, eR);
    eL *= 1.5f;
    eR *= 1.5f;

    const float s = parameters[sendValue].getNextValue();
    // The plate takes one mono input: send 0 feeds it the chorus blend, send 1 the early
    // reflections after shelf and gain.
    const float plateInput = (quadraticBlend(uL, eL, s) + quadraticBlend(uR, eR, s)) * 0.5f;
    // Below 2^-24 (under the least step of 24-bit audio at full scale) the
    // part before the plate counts as quiet: what it still holds then is
    // dropped when it rests.
    constexpr float floor = 1.0f / 16777216.0f;
    // One louder sample or non-zero input restarts the count, so it measures an unbroken quiet
    // run.
    if (silentInput && std::abs(uL) < floor && std::abs(uR) < floor && std::abs(eL) < floor &&
        std::abs(eR) < floor)
        ++frontQuietSamples;
    else
        frontQuietSamples = 0;

    float lateL = 0.0f, lateR = 0.0f;
    processPlate(plateInput, lateL, lateR);

    // Comes after plateInput is formed, so the late reflections stay unchanged.
    if (silenceEarlyOutputForTesting)
    {
        eL = 0.0f;
        eR = 0.0f;
    }
    blendOutput(eL, eR, lateL, lateR, left, right);
}
