#include "QXVFixedDiffuser.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// The 8-point Walsh-Hadamard transform in natural order: H(i, k) = (-1)^popcount(i & k).
// Inlined so that the lanes stay in registers: through memory, the stage's
// wide reads of what the butterflies wrote one by one stall on every sample.
[[gnu::always_inline]] inline void hadamard8(std::array<float, 8>& v) noexcept
{
    const auto butterfly = [&v](size_t i, size_t h)
    {
        const float a = v[i];
        const float b = v[i + h];
        v[i] = a + b;
        v[i + h] = a - b;
    };
    butterfly(0, 1), butterfly(2, 1), butterfly(4, 1), butterfly(6, 1);
    butterfly(0, 2), butterfly(1, 2), butterfly(4, 2), butterfly(5, 2);
    butterfly(0, 4), butterfly(1, 4), butterfly(2, 4), butterfly(3, 4);
}

std::uint32_t nextPowerOfTwo(std::uint32_t c) noexcept
{
    if (c <= 1)
        return 1;
    --c;
    c |= c >> 1;
    c |= c >> 2;
    c |= c >> 4;
    c |= c >> 8;
    c |= c >> 16;
    return c + 1;
}
} // namespace

template <int S, int L, int V>
void QXVFixedDiffuser<S, L, V>::Stage::allocateLines(const std::array<float, 8>& newLengths)
{
    lengths = newLengths;
    std::size_t sum = 0;
    for (size_t j = 0; j < 8; ++j)
    {
        const float length = std::isfinite(lengths[j]) ? std::clamp(lengths[j], 1.0f, 1.0e9f) : 1.0f;
        sizes[j] = nextPowerOfTwo(static_cast<std::uint32_t>(std::ceil(length)));
        masks[j] = sizes[j] - 1;
        starts[j] = static_cast<std::uint32_t>(sum);
        sum += sizes[j];
    }
    maximumSize = *std::max_element(sizes.begin(), sizes.end());
    if (sum != total || storage == nullptr)
    {
        storage.reset(static_cast<float*>(std::calloc(sum, sizeof(float))));
        total = storage != nullptr ? sum : 0;
        if (storage == nullptr)
        {
            // No room: every line becomes one sample of a one-sample store.
            storage.reset(static_cast<float*>(std::calloc(8, sizeof(float))));
            for (size_t j = 0; j < 8; ++j)
            {
                sizes[j] = 1;
                masks[j] = 0;
                starts[j] = static_cast<std::uint32_t>(j);
            }
            total = storage != nullptr ? 8 : 0;
            maximumSize = 1;
        }
    }
    clear();
}

template <int S, int L, int V> void QXVFixedDiffuser<S, L, V>::Stage::clear() noexcept
{
    writeIndex = {};
    writtenSinceClear = 0;
}

template <int S, int L, int V>
float QXVFixedDiffuser<S, L, V>::Stage::read(int j, std::int32_t index, std::uint32_t written) const noexcept
{
    const auto m = masks[static_cast<size_t>(j)];
    const auto slot = static_cast<std::uint32_t>(index) & m;
    // How far back from the sample just written the slot lies.
    const auto distance = (writeIndex[static_cast<size_t>(j)] - 1u - slot) & m;
    if (distance >= written)
        return 0.0f;
    return storage.get()[starts[static_cast<size_t>(j)] + slot];
}

template <int S, int L, int V>
void QXVFixedDiffuser<S, L, V>::Stage::process(std::array<float, 8>& a, float delayScale) noexcept
{
    if (storage == nullptr)
        return;
    for (size_t j = 0; j < 8; ++j)
        delays[j] = delayScale * ratios[j];
    for (size_t j = 0; j < 8; ++j)
    {
        storage.get()[starts[j] + writeIndex[j]] = a[j];
        writeIndex[j] = (writeIndex[j] + 1u) & masks[j];
    }
    if (writtenSinceClear < maximumSize)
        ++writtenSinceClear;
    const auto written = writtenSinceClear;

    std::array<float, 8> d{};
    // Every line full since its clear: each slot holds what was written there,
    // and the reads need no written-since-clear test.
    const bool full = written >= maximumSize;
    const float* base = storage.get();
    for (size_t j = 0; j < 8; ++j)
    {
        const float p = static_cast<float>(writeIndex[j]) - std::max(1.0f, delays[j]);
        // floor without a library call (delays stay far inside the int range: lines are at most 2^30).
        auto i = static_cast<std::int32_t>(p);
        if (static_cast<float>(i) > p)
            --i;
        const float f = p - static_cast<float>(i);
        const auto m = masks[j];
        const float a0 = full ? base[starts[j] + (static_cast<std::uint32_t>(i) & m)]
                              : read(static_cast<int>(j), i, written);
        const float a1 = full ? base[starts[j] + (static_cast<std::uint32_t>(i + 1) & m)]
                              : read(static_cast<int>(j), i + 1, written);
        d[j] = (1.0f - f) * a0 + f * a1;
    }
    std::array<float, 8> v{d[1], -d[3], d[2], -d[0], d[6], -d[5], d[4], -d[7]};
    hadamard8(v);
    for (size_t i = 0; i < 8; ++i)
        a[i] = gain * v[i];
}

//==============================================================================
template <int S, int L, int V> QXVFixedDiffuser<S, L, V>::QXVFixedDiffuser()
{
    lfoOscillator.frequency = 0.0f;
}

template <int S, int L, int V>
void QXVFixedDiffuser<S, L, V>::prepare(float newSampleRate, float newBlockSize)
{
    QXVDSPBase<1>::prepare(newSampleRate, newBlockSize);
    lfoOscillator.prepare(newSampleRate, newBlockSize);
    lfoOscillator.phase = QXVOptimizedSineOsc::wrapPhase(initialPhase);
    lfoOscillator.frequency = 0.0f;
    parameters[0].setValueAndTarget(0.2f * newSampleRate);
    rampLength = std::max(1.0f, 0.01f * newSampleRate);

    std::array<float, S> unmodulated{};
    for (int k = 0; k < S; ++k)
    {
        float p = static_cast<float>(1 << k) / positionDivisor;
        if constexpr (shaped)
            p = std::pow(std::min(1.0f, p), 1.0f / 1.1f); // sized for the largest skew the attack gives
        unmodulated[static_cast<size_t>(k)] = p;
    }
    const float f = S == 3 ? 3.0f : 8.0f / 3.0f;
    for (int k = 0; k < S; ++k)
    {
        auto& stage = stages[static_cast<size_t>(k)];
        std::array<float, 8> lengths{};
        for (size_t j = 0; j < 8; ++j)
            lengths[j] =
                newSampleRate * maxSizeSeconds * unmodulated[static_cast<size_t>(k)] * f * stage.ratios[j];
        stage.allocateLines(lengths);
    }
    skew = 1.0f;
    for (int k = 0; k < S; ++k)
    {
        const float p = static_cast<float>(1 << k) / positionDivisor;
        positions[static_cast<size_t>(k)] = {p, p, 0.0f};
    }
    for (auto& g : stageGains)
        g = {1.0f, 1.0f, 0.0f};
    for (auto& g : laneGains)
        g = {1.0f, 1.0f, 0.0f};
}

template <int S, int L, int V>
void QXVFixedDiffuser<S, L, V>::setRampTarget(Ramp& ramp, float target, bool immediate,
                                              int blockLength) const noexcept
{
    ramp.target = target;
    if (immediate)
    {
        ramp.value = target;
        ramp.increment = 0.0f;
        return;
    }
    // A block up to twice the ramp length carries the ramp past its target and
    // the next block turns it back. In a longer block it would swing back
    // further than it came from, growing from block to block without bound, so
    // such a block ramps over its own length and lands on the target.
    const auto n = static_cast<float>(blockLength);
    const float length = n > 2.0f * rampLength ? n : rampLength;
    ramp.increment = (target - ramp.value) / length;
}

template <int S, int L, int V>
void QXVFixedDiffuser<S, L, V>::setAll(float sizeSeconds, float depth, float rateHz, float attack,
                                       int blockLength, bool immediate) noexcept
{
    const float sizeSamples = sizeSeconds * sampleRate;
    if (immediate || !smoothingEnabled)
        parameters[0].setValueAndTarget(sizeSamples);
    else
        parameters[0].setTargetValue(sizeSamples);

    lfoOscillator.frequency = rateHz * 0.25f;
    const double phi = lfoOscillator.phase;
    lfo = {QXVSineTable::read(phi), QXVSineTable::read(phi + 0.25), -QXVSineTable::read(phi),
           -QXVSineTable::read(phi + 0.25)};
    lfoOscillator.advance(static_cast<double>(std::max(0, blockLength)));
    for (auto& value : lfo)
        value *= depth;

    if constexpr (!shaped)
    {
        for (int k = 0; k < S; ++k)
            setRampTarget(positions[static_cast<size_t>(k)],
                          std::exp2(static_cast<float>(k) + lfo[static_cast<size_t>(k)]) / positionDivisor,
                          immediate, blockLength);
    }
    else
    {
        skew = std::pow(1.1f, attack);
        for (int k = 0; k < S; ++k)
        {
            const float x = std::min(1.0f, std::exp2(static_cast<float>(k) + lfo[static_cast<size_t>(k)]) /
                                               positionDivisor);
            setRampTarget(positions[static_cast<size_t>(k)], std::pow(std::max(0.0f, x), 1.0f / skew), false,
                          blockLength);
        }
        const float stageDecibels[4] = {-3.0f * attack, -attack, attack, 3.0f * attack};
        for (size_t k = 0; k < 4; ++k)
            setRampTarget(stageGains[k], std::pow(10.0f, stageDecibels[k] / 20.0f), false, blockLength);
        for (size_t i = 0; i < 8; ++i)
        {
            const float g = -6.0f * attack + static_cast<float>(i) * 12.0f * attack / 7.0f;
            setRampTarget(laneGains[i], std::pow(10.0f, g / 20.0f), false, blockLength);
        }
    }
}

template <int S, int L, int V>
void QXVFixedDiffuser<S, L, V>::processSample(float& left, float& right) noexcept
{
    lanes = {left, right, left, right, left, right, left, right};
    const float size = parameters[0].getNextValue();
    for (auto& p : positions)
        p.value += p.increment;
    if constexpr (!shaped)
    {
        for (size_t k = 0; k < static_cast<size_t>(S); ++k)
            stages[k].process(lanes, positions[k].value * size);
        left = 0.25f * (lanes[0] + lanes[2] + lanes[4] + lanes[6]);
        right = 0.25f * (lanes[1] + lanes[3] + lanes[5] + lanes[7]);
    }
    else
    {
        for (auto& g : stageGains)
            g.value += g.increment;
        for (size_t i = 0; i < 8; ++i)
        {
            laneGains[i].value += laneGains[i].increment;
            lanes[i] *= laneGains[i].value;
        }
        std::array<float, 8> sum{};
        for (size_t k = 0; k < static_cast<size_t>(S); ++k)
        {
            stages[k].process(lanes, positions[k].value * size);
            const float g = stageGains[k].value;
            for (size_t i = 0; i < 8; ++i)
                sum[i] += lanes[i] * g;
        }
        left = 0.25f * (sum[0] + sum[2] + sum[4] + sum[6]);
        right = 0.25f * (sum[1] + sum[3] + sum[5] + sum[7]);
    }
}

template <int S, int L, int V> void QXVFixedDiffuser<S, L, V>::reset() noexcept
{
    for (auto& stage : stages)
        stage.clear();
    lfoOscillator.phase = QXVOptimizedSineOsc::wrapPhase(initialPhase);
}

template class QXVFixedDiffuser<3, 8, 0>;
template class QXVFixedDiffuser<4, 8, 1>;
