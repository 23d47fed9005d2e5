#include "QXVFixedDiffuser.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
constexpr std::size_t cacheLineFloats = 16;
constexpr std::size_t pageFloats = 1024;

// Slots fetched ahead of the reads and writes: four cache lines of floats.
constexpr std::uint32_t prefetchAhead = 64;

[[gnu::always_inline]] inline void prefetchSlot(const float* slot, bool forWriting) noexcept
{
#if defined(__GNUC__) || defined(__clang__)
    if (forWriting)
        __builtin_prefetch(slot, 1, 3);
    else
        __builtin_prefetch(slot, 0, 3);
#else
    (void)slot;
    (void)forWriting;
#endif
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
void QXVFixedDiffuser<S, L, V>::Stage::allocateLines(const std::array<float, 8>& newLengths, int stagger)
{
    lengths = newLengths;
    std::size_t sum = 0;
    const auto group = static_cast<std::size_t>(std::max(0, stagger));
    for (size_t j = 0; j < 8; ++j)
    {
        const float length = std::isfinite(lengths[j]) ? std::clamp(lengths[j], 1.0f, 1.0e9f) : 1.0f;
        sizes[j] = nextPowerOfTwo(static_cast<std::uint32_t>(std::ceil(length)));
        masks[j] = sizes[j] - 1;
        // The lines' write heads move together: lines starting at the same
        // place in a page would all fall in one cache set. Each starts a cache
        // line further into its 4 KiB than the one before (and each stage of
        // a network further on again).
        const std::size_t offset = ((group * 8 + j) * cacheLineFloats) % pageFloats;
        const std::size_t start = (sum + pageFloats - 1) / pageFloats * pageFloats + offset;
        starts[j] = static_cast<std::uint32_t>(start);
        sum = start + sizes[j];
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
    float* const base = storage.get();
    for (size_t j = 0; j < 8; ++j)
        delays[j] = delayScale * ratios[j];
    for (size_t j = 0; j < 8; ++j)
    {
        base[starts[j] + writeIndex[j]] = a[j];
        writeIndex[j] = (writeIndex[j] + 1u) & masks[j];
        // The slots a little ahead of the write head were last touched a whole
        // line ago: fetched early, the write that reaches them finds them cached.
        prefetchSlot(base + starts[j] + ((writeIndex[j] + prefetchAhead) & masks[j]), true);
    }
    if (writtenSinceClear < maximumSize)
        ++writtenSinceClear;
    const auto written = writtenSinceClear;

    std::array<float, 8> d{};
    // Every line full since its clear: each slot holds what was written there,
    // and the reads need no written-since-clear test.
    const bool full = written >= maximumSize;
    for (size_t j = 0; j < 8; ++j)
    {
        const float p = static_cast<float>(writeIndex[j]) - std::max(1.0f, delays[j]);
        // floor without a library call (delays stay far inside the int range: lines are at most 2^30).
        auto i = static_cast<std::int32_t>(p);
        if (static_cast<float>(i) > p)
            --i;
        const float f = p - static_cast<float>(i);
        const auto m = masks[j];
        const float* line = base + starts[j];
        const float a0 =
            full ? line[static_cast<std::uint32_t>(i) & m] : read(static_cast<int>(j), i, written);
        const float a1 =
            full ? line[static_cast<std::uint32_t>(i + 1) & m] : read(static_cast<int>(j), i + 1, written);
        // The reads move forward about a slot per sample, far back in the line.
        prefetchSlot(line + (static_cast<std::uint32_t>(i + static_cast<std::int32_t>(prefetchAhead)) & m),
                     false);
        d[j] = (1.0f - f) * a0 + f * a1;
    }
    // The lanes shuffled and flipped, then mixed, all in registers: written to
    // memory one by one, the wide reads of the scaling that follows stall.
    const float g = gain;
    float v0 = d[1], v1 = -d[3], v2 = d[2], v3 = -d[0], v4 = d[6], v5 = -d[5], v6 = d[4], v7 = -d[7];
    const auto butterfly = [](float& x, float& y)
    {
        const float s = x + y;
        const float t = x - y;
        x = s;
        y = t;
    };
    butterfly(v0, v1), butterfly(v2, v3), butterfly(v4, v5), butterfly(v6, v7);
    butterfly(v0, v2), butterfly(v1, v3), butterfly(v4, v6), butterfly(v5, v7);
    butterfly(v0, v4), butterfly(v1, v5), butterfly(v2, v6), butterfly(v3, v7);
    a[0] = g * v0;
    a[1] = g * v1;
    a[2] = g * v2;
    a[3] = g * v3;
    a[4] = g * v4;
    a[5] = g * v5;
    a[6] = g * v6;
    a[7] = g * v7;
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
        stage.allocateLines(lengths, k);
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
    lfoShape = {QXVSineTable::read(phi), QXVSineTable::read(phi + 0.25), -QXVSineTable::read(phi),
                -QXVSineTable::read(phi + 0.25)};
    lfo = lfoShape;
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
            setRampTarget(positions[static_cast<size_t>(k)],
                          shapedPosition(k, lfo[static_cast<size_t>(k)], skew), false, blockLength);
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
float QXVFixedDiffuser<S, L, V>::shapedPosition(int k, float modulation, float skewValue) noexcept
{
    const float x = std::min(1.0f, std::exp2(static_cast<float>(k) + modulation) / positionDivisor);
    return std::pow(std::max(0.0f, x), 1.0f / skewValue);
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
