/*
 * Computes state-variable filter coefficients and their responses, and builds a mono filter, a
 * stereo phaser and a stereo low-pass on them. The filters check new settings, hold them as
 * smoothed parameters and turn them into coefficients in recompute, which repeats while a
 * parameter glides. The phaser sends each channel through a chain of mono stages with feedback
 * delayed by one sample, and its response record solves the same loop in closed form. Each prepare
 * sets its default parameters after the base step.
 */
#include "QXVTPTFilter.h"

#include <cmath>

namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr float butterworthQ = 0.70710677f;

std::complex<float> toFloat(std::complex<double> value) noexcept
{
    return {static_cast<float>(value.real()), static_cast<float>(value.imag())};
}
} // namespace

// Types without a case answer 0, and in the phaser's product one such stage silences the whole
// chain's response.
std::complex<float> QXVTPTResponse::select(int type) const noexcept
{
    switch (type)
    {
    case 0:
        return lowPass;
    case 1:
        return bandPass;
    case 2:
        return highPass;
    case 3:
        return notch;
    case 8:
        return allPass;
    default:
        return {0.0f, 0.0f};
    }
}

void QXVTPTCoefficients::design(float cutoff, float q, float sampleRate, int outputType) noexcept
{
    // Stored ahead of the rate check, so the output type changes even when the other coefficients
    // are kept.
    type = outputType;
    if (!(sampleRate > 0.0f && std::isfinite(sampleRate)))
        return;
    // The upper bound keeps w below 1, so r stays above 0 and the division below is valid.
    const float c = juce::jlimit(5.0f, 0.4999f * sampleRate, cutoff);
    const float w = 2.0f * c / sampleRate;
    const float r = 1.0f - w * w;
    // A cheap fit of tan(pi * w / 2) without a call to tan. At a quarter of the sample rate w is
    // 0.5 and r 0.75, which gives a g of about 1.00001 where the exact tangent is 1.
    g = w * (1.2736578f / r + 0.31583527f - 0.0187108f * r);
    // Written so that a NaN Q fails the comparison and falls back to minimumQ too.
    k = 1.0f / (q >= minimumQ ? q : minimumQ);
    // The factor that solves the filter's feedback loop within the same sample. With k = 2 and g =
    // 1 it is 1 / (1 + 2 + 1) = 0.25.
    h = static_cast<float>(1.0 / (1.0 + static_cast<double>(k * g) + static_cast<double>(g * g)));
}

QXVTPTResponse QXVTPTCoefficients::getComplexResponse(float frequency, float sampleRate) const noexcept
{
    // Evaluated in double, so that the bilinear map keeps its precision at low frequencies.
    const auto z =
        std::polar(1.0, 2.0 * pi * static_cast<double>(frequency) / static_cast<double>(sampleRate));
    // u is the integrator's response, the inverse of the normalised analog frequency. At 0 Hz z is
    // 1 and the division has no finite result, so all five outputs become NaN.
    auto u = static_cast<double>(g) * (z + 1.0) / (z - 1.0);
    if (!(std::isfinite(u.real()) && std::isfinite(u.imag())))
        u = {std::nan(""), std::nan("")};
    const double damping = k;
    // The other outputs follow from the band-pass. At the cutoff u is -j, so with k = 0.5 the
    // band-pass is 2, the low-pass -2j, the notch 0, the high-pass 2j and the all-pass -1.
    const auto bp = u / (u * u + damping * u + 1.0);
    const auto lp = u * bp;
    const auto notch = 1.0 - damping * bp;
    const auto hp = notch - lp;
    const auto ap = 1.0 - 2.0 * damping * bp;
    return {toFloat(lp), toFloat(bp), toFloat(hp), toFloat(notch), toFloat(ap)};
}

//==============================================================================
QXVMonoTPTFilter::QXVMonoTPTFilter() noexcept
{
    parameters[0].isMultiplicative = true;
}

void QXVMonoTPTFilter::prepare(float newSampleRate, float newBlockSize)
{
    QXVDSPBase<2>::prepare(newSampleRate, newBlockSize);
    parameters[0].setValueAndTarget(1000.0f);
    parameters[1].setValueAndTarget(butterworthQ);
    reset();
    coefficientsDirty = true;
}

void QXVMonoTPTFilter::setParameters(int type, float cutoff, float q, bool immediate) noexcept
{
    filterType = type;
    // A cutoff or Q that is not finite keeps the present target. The cutoff is held to 1 Hz up to
    // Nyquist here, and the design narrows that range further.
    float c = parameters[0].getTargetValue();
    if (std::isfinite(cutoff))
        c = cutoff < 1.0f ? 1.0f : std::min(nyquist, cutoff);
    if (!std::isfinite(q))
        q = parameters[1].getTargetValue();
    if (!immediate && smoothingEnabled)
    {
        parameters[0].setTargetValue(c);
        parameters[1].setTargetValue(q);
    }
    else
    {
        parameters[0].setValueAndTarget(c);
        parameters[1].setValueAndTarget(q);
    }
    // A pending redesign counts as a change of response, even for a stage that is not running.
    if (immediate || parameters[0].isSmoothing() || parameters[1].isSmoothing())
        coefficientsDirty = responseChanged = true;
}

// Takes one ramp step for both parameters, so it may run only once per sample. The flag stays set
// until both have arrived.
void QXVMonoTPTFilter::recompute() noexcept
{
    const float c = parameters[0].getNextValue();
    const float q = parameters[1].getNextValue();
    design.design(c, q, sampleRate, filterType);
    coefficientsDirty = parameters[0].isSmoothing() || parameters[1].isSmoothing();
    responseChanged = true;
}

//==============================================================================
void QXVPhaserResponse::getMagnitudeResponse(float frequency, std::complex<float>& left,
                                             std::complex<float>& right) const noexcept
{
    // The minimum is taken in 64 bits before the cast, so a large stage count ends at maxStages
    // instead of wrapping in the int.
    const int count = static_cast<int>(std::min<std::uint64_t>(numStages, maxStages));
    // One sample of delay: processSample adds the feedback that the previous sample stored.
    const auto e = std::polar(1.0f, -6.2831855f * frequency / sampleRate);
    const auto feedback = feedbackTarget * e;
    const auto loop = [&](int first)
    {
        std::complex<float> chain{1.0f, 0.0f};
        for (int i = 0; i < count; ++i)
        {
            const auto& stage = stages[static_cast<size_t>(first + i)];
            chain *= stage.getComplexResponse(frequency, sampleRate).select(stage.type);
        }
        const auto t = outputGain * chain;
        // Closes the loop around the chain first. With a chain response of 1, an outputGain of 1
        // and a feedback of 0.5, wet is 1 / (1 - 0.4875), about 1.95.
        const auto wet = t / (1.0f - 0.975f * feedback * t);
        if (wetOnly)
            return wet;
        // The dry and wet mean also feeds back with a small weight, and this denominator closes
        // that second loop. The weights must match those in processSample, or the drawn curve
        // leaves the sound.
        return ((1.0f + wet) * 0.5f) / (1.0f - 0.024999976f * 0.5f * feedback * wet);
    };
    left = loop(0);
    // The right stages begin at maxStages however many are active, which is the layout
    // makeResponse writes.
    right = loop(maxStages);
}

void QXVPhaserFilter::prepare(float newSampleRate, float newBlockSize)
{
    QXVDSPBase<1>::prepare(newSampleRate, newBlockSize);
    maxStageCutoff = 0.99f * nyquist;
    for (auto* stages : {&leftStages, &rightStages})
        for (auto& stage : *stages)
            stage.prepare(newSampleRate, newBlockSize);
    parameters[0].setValueAndTarget(0.0f);
    outputFilter.prepare(newSampleRate, newBlockSize);
    // Set after the output filter's own prepare, which would otherwise put its defaults back. The
    // filter removes constant offset from the output.
    outputFilter.setParameters(QXVIIRType::firstOrderHighPass, 5.0f, butterworthQ, 0.0f, 0.0f, true);
}

int QXVPhaserFilter::activeStages() const noexcept
{
    return static_cast<int>(std::min<std::uint64_t>(numStages, maxStages));
}

// The input is kept first because the mix needs it after the chain. The feedback memory is written
// before the output filter runs, so that high-pass stays outside the loop.
void QXVPhaserFilter::processSample(float& left, float& right) noexcept
{
    const float inLeft = left;
    const float inRight = right;
    const float a = parameters[0].getNextValue();
    float l = inLeft + a * feedbackMemory[0];
    float r = inRight + a * feedbackMemory[1];
    const int count = activeStages();
    for (int i = 0; i < count; ++i)
    {
        l = leftStages[static_cast<size_t>(i)].processSample(l);
        r = rightStages[static_cast<size_t>(i)].processSample(r);
    }
    l *= outputGain;
    r *= outputGain;
    if (wetOnly)
    {
        feedbackMemory[0] = 0.975f * l;
        feedbackMemory[1] = 0.975f * r;
    }
    else
    {
        const float mixedLeft = (inLeft + l) * 0.5f;
        const float mixedRight = (inRight + r) * 0.5f;
        // Must be computed before l and r are replaced by the mix. With an input of 1 and a chain
        // output of 0.5 the mix is 0.75, and the memory becomes 0.4875 + 0.01875, about 0.506.
        feedbackMemory[0] = 0.975f * l + 0.024999976f * mixedLeft;
        feedbackMemory[1] = 0.975f * r + 0.024999976f * mixedRight;
        l = mixedLeft;
        r = mixedRight;
    }
    outputFilter.processSample(l, r);
    left = l;
    right = r;
}

bool QXVPhaserFilter::hasResponseChanged() const noexcept
{
    if (settingsChanged)
        return true;
    // Looks at every stage, active or not, since makeResponse copies them all.
    for (const auto* stages : {&leftStages, &rightStages})
        for (const auto& stage : *stages)
            if (stage.responseChanged)
                return true;
    return false;
}

QXVPhaserResponse QXVPhaserFilter::makeResponse() const noexcept
{
    QXVPhaserResponse response;
    for (size_t i = 0; i < static_cast<size_t>(maxStages); ++i)
    {
        response.stages[i] = leftStages[i].design;
        response.stages[i + maxStages] = rightStages[i].design;
    }
    response.numStages = numStages;
    response.feedbackTarget = feedbackTarget;
    response.outputGain = outputGain;
    response.sampleRate = sampleRate;
    response.wetOnly = wetOnly;
    return response;
}

void QXVPhaserFilter::getMagnitudeResponse(float frequency, std::complex<float>& left,
                                           std::complex<float>& right) const noexcept
{
    makeResponse().getMagnitudeResponse(frequency, left, right);
}

void QXVPhaserFilter::reset() noexcept
{
    for (auto* stages : {&leftStages, &rightStages})
        for (auto& stage : *stages)
            stage.reset();
    // Without this the last output before the reset would enter the chain again with the next
    // sample.
    feedbackMemory = {};
    outputFilter.reset();
}

void QXVPhaserFilter::publishResponse() noexcept
{
    if (!hasResponseChanged() && snapshot.getPublicationNumber() != 0)
        return;
    snapshot.publish(makeResponse());
    // The flags are cleared only after the record is out, in all stages, so that the next block
    // publishes only for a new change.
    settingsChanged = false;
    for (auto* stages : {&leftStages, &rightStages})
        for (auto& stage : *stages)
            stage.responseChanged = false;
}

//==============================================================================
QXVTPTLowpassFilter::QXVTPTLowpassFilter() noexcept
{
    parameters[0].isMultiplicative = true;
}

void QXVTPTLowpassFilter::prepare(float newSampleRate, float newBlockSize)
{
    QXVDSPBase<4>::prepare(newSampleRate, newBlockSize);
    filterType = 0;
    parameters[0].setValueAndTarget(22000.0f);
    parameters[1].setValueAndTarget(butterworthQ);
    parameters[2].setValueAndTarget(1.0f);
    parameters[3].setValueAndTarget(0.0f);
    maxCutoff = nyquist * 0.995f;
    reset();
    coefficientsDirty = true;
}

void QXVTPTLowpassFilter::setParameters(float cutoff, float q) noexcept
{
    float c = parameters[0].getTargetValue();
    if (std::isfinite(cutoff))
        c = cutoff < 1.0f ? 1.0f : std::min(nyquist, cutoff);
    if (!std::isfinite(q))
        q = parameters[1].getTargetValue();
    // Gain and spread are fixed at 1 and 0. The comparison in the loop comes before each write,
    // because afterwards value and target would always agree.
    const std::array<float, 4> values{c, q, 1.0f, 0.0f};
    for (size_t i = 0; i < values.size(); ++i)
    {
        if (!(parameters[i].getTargetValue() == values[i]))
            coefficientsDirty = true;
        parameters[i].setValueAndTarget(values[i]);
    }
    if (filterType != 0)
    {
        filterType = 0;
        coefficientsDirty = true;
    }
    for (const auto& parameter : parameters)
        if (parameter.isSmoothing())
            coefficientsDirty = true;
}

void QXVTPTLowpassFilter::recompute() noexcept
{
    recomputeRequest = 0;
    const float c = parameters[0].getNextValue();
    const float q = parameters[1].getNextValue();
    // The design does not use these two values; the calls only keep all four parameters in step.
    parameters[2].getNextValue();
    parameters[3].getNextValue();
    // maxCutoff, 0.4975 of the sample rate, is the tighter upper bound, as the design allows
    // 0.4999. At the low end the design raises anything under 5 Hz to 5 Hz.
    const float limited = c < 2.5f ? 2.5f : std::min(c, maxCutoff);
    designs[0].design(limited, q, sampleRate, filterType);
    // Both channels share one cutoff and Q, so one design is computed and copied.
    designs[1] = designs[0];
    responseChanged = true;
    coefficientsDirty = false;
    for (const auto& parameter : parameters)
        if (parameter.isSmoothing())
            coefficientsDirty = true;
}

//==============================================================================
void QXVVariableBandpass::prepare(float newSampleRate, float newBlockSize)
{
    // Prepares both inner filters with the same rate and block size as the base, so the pair never
    // runs at different rates after this call.
    QXVDSPBase<0>::prepare(newSampleRate, newBlockSize);
    first.prepare(newSampleRate, newBlockSize);
    second.prepare(newSampleRate, newBlockSize);
}
