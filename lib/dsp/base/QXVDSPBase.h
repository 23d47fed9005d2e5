#pragma once

#include "core/QXVJuceCompat.h"

#include <array>
#include <cmath>
#include <limits>

// One ramp of a smoothed parameter: the present value glides to the target
// over `length` samples, by a constant step (linear) or factor (multiplicative).
struct QXVParameterRamp
{
    float present = 0.0f;
    float target = 0.0f;
    int countdown = 0;
    float step = 0.0f;
    int length = 0;
};

// A block parameter that glides to each new target over a fixed number of
// samples instead of jumping. Audio thread only; nothing locks or allocates.
class QXVSmoothedParameter
{
public:
    bool isMultiplicative = false;
    QXVParameterRamp linearRamp{0.0f, 0.0f};
    QXVParameterRamp multiplicativeRamp{1.0f, 1.0f};

    // Starts a ramp from the present value to `value`. A target within float
    // precision of the present one is ignored, a non-finite one as well. Without
    // a ramp length, and on a multiplicative ramp whose present value or target
    // is not positive (no logarithm exists), the value is taken at once.
    void setTargetValue(float value) noexcept
    {
        if (!std::isfinite(value))
            return;
        auto& ramp = selected();
        if (qxv::compat::approximatelyEqual(value, ramp.target))
            return;
        if (ramp.length <= 0 || (isMultiplicative && (ramp.present <= 0.0f || value <= 0.0f)))
        {
            jumpTo(ramp, value);
            return;
        }
        ramp.target = value;
        ramp.countdown = ramp.length;
        const auto steps = static_cast<float>(ramp.countdown);
        if (isMultiplicative)
            ramp.step =
                std::exp((std::log(std::abs(ramp.target)) - std::log(std::abs(ramp.present))) / steps);
        else
            ramp.step = (ramp.target - ramp.present) / steps;
    }

    // Present value and target become `value`, no ramp. Non-finite values are ignored.
    void setValueAndTarget(float value) noexcept
    {
        if (std::isfinite(value))
            jumpTo(selected(), value);
    }

    // Advances one sample; the last sample of a ramp lands exactly on the target.
    float getNextValue() noexcept
    {
        auto& ramp = selected();
        if (ramp.countdown <= 0)
            return ramp.target;
        --ramp.countdown;
        if (ramp.countdown > 0)
        {
            if (isMultiplicative)
                ramp.present *= ramp.step;
            else
                ramp.present += ramp.step;
        }
        else
        {
            ramp.present = ramp.target;
        }
        return ramp.present;
    }

    // Advances n samples at once: a ramp with n or fewer samples left lands on
    // its target; otherwise the value moves n steps along it.
    void skip(int n) noexcept
    {
        auto& ramp = selected();
        if (n <= 0 || ramp.countdown <= 0)
            return;
        if (n >= ramp.countdown)
        {
            jumpTo(ramp, ramp.target);
            return;
        }
        ramp.countdown -= n;
        if (isMultiplicative)
            ramp.present *= std::pow(ramp.step, static_cast<float>(n));
        else
            ramp.present += ramp.step * static_cast<float>(n);
    }

    // Advances n samples to the bit as n calls of getNextValue would (skip's
    // power may differ from n products in the last bits, and a glide that a
    // later target interrupts carries that on): a ramp that ends within the n
    // samples lands on its target; otherwise the value takes its n steps.
    void skipAsSteps(int n) noexcept
    {
        auto& ramp = selected();
        if (n <= 0 || ramp.countdown <= 0)
            return;
        if (n >= ramp.countdown)
        {
            jumpTo(ramp, ramp.target);
            return;
        }
        ramp.countdown -= n;
        float present = ramp.present;
        const float step = ramp.step;
        if (isMultiplicative)
            for (int i = 0; i < n; ++i)
                present *= step;
        else
            for (int i = 0; i < n; ++i)
                present += step;
        ramp.present = present;
    }

    bool isSmoothing() const noexcept { return selected().countdown > 0; }
    float getCurrentValue() const noexcept { return selected().present; }
    float getTargetValue() const noexcept { return selected().target; }

    // The parameter part of a block's prepare: both ramps take the new length
    // and stop; the selected one then stands at 1.
    void prepare(int rampLength) noexcept
    {
        for (auto* ramp : {&linearRamp, &multiplicativeRamp})
        {
            ramp->length = rampLength;
            ramp->present = ramp->target;
            ramp->countdown = 0;
        }
        jumpTo(selected(), 1.0f);
    }

private:
    QXVParameterRamp& selected() noexcept { return isMultiplicative ? multiplicativeRamp : linearRamp; }
    const QXVParameterRamp& selected() const noexcept
    {
        return isMultiplicative ? multiplicativeRamp : linearRamp;
    }

    static void jumpTo(QXVParameterRamp& ramp, float value) noexcept
    {
        ramp.present = value;
        ramp.target = value;
        ramp.countdown = 0;
    }
};

// Ramp length of every smoothed parameter: floor(rate x 5.805 ms), 255 samples
// at 44.1 kHz. 0 for a rate that is not positive and finite.
inline int smoothedParameterRampLength(float sampleRate) noexcept
{
    if (!(std::isfinite(sampleRate) && sampleRate > 0.0f))
        return 0;
    const double samples = std::floor(static_cast<double>(sampleRate) * 0.00580498855561018);
    return static_cast<int>(std::min(samples, static_cast<double>(std::numeric_limits<int>::max())));
}

// The base of every signal-processing block: its rate, Nyquist frequency and
// largest block, and N smoothed parameters that derived classes index.
// Owners call prepare from their own prepare step (never on the audio thread)
// and then set their parameters again: prepare leaves every parameter at 1.0.
template <int N> class QXVDSPBase
{
public:
    static_assert(N >= 0 && N <= 8, "a block smooths at most eight parameters");
    static constexpr int numSmoothedParameters = N;

    virtual ~QXVDSPBase() = default;

    // Derived classes override this, call it first and then prepare their own members.
    virtual void prepare(float newSampleRate, float newBlockSize)
    {
        sampleRate = newSampleRate;
        nyquist = newSampleRate * 0.5f;
        blockSize = newBlockSize;
        const int rampLength = smoothedParameterRampLength(newSampleRate);
        for (auto& parameter : parameters)
            parameter.prepare(rampLength);
        isPrepared = true;
    }

    std::array<QXVSmoothedParameter, static_cast<size_t>(N)> parameters{};
    bool isPrepared = false;
    float blockSize = 0.0f;
    float sampleRate = 44100.0f;
    float nyquist = 22050.0f;
    // True: parameter setters of derived classes ramp; false: they set at once.
    bool smoothingEnabled = true;
};
