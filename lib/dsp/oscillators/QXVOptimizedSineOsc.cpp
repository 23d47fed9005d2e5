/*
 * Reads a one-period table at a phase given in cycles and moves an oscillator's phase on by
 * frequency over sample rate, turning a phase that is not finite into 0 so that it cannot persist.
 */
#include "QXVOptimizedSineOsc.h"

#include <algorithm>
#include <cmath>

namespace
{
std::array<float, QXVSineTable::size + 1> makeSineTable() noexcept
{
    std::array<float, QXVSineTable::size + 1> t{};
    const double pi = 3.14159265358979323846;
    for (int i = 0; i < QXVSineTable::size; ++i)
        t[static_cast<size_t>(i)] = static_cast<float>(std::sin(2.0 * pi * i / QXVSineTable::size));
    t[QXVSineTable::size] = 0.0f;
    return t;
}
} // namespace

namespace QXVSineTable
{
const std::array<float, size + 1> table = makeSineTable();

float read(double cycles) noexcept
{
    return read(table, cycles);
}

float read(const std::array<float, size + 1>& values, double cycles) noexcept
{
    if (!std::isfinite(cycles))
        return 0.0f;
    // A tiny negative such as -1e-20 becomes exactly 1.0 here, position 2048, which the mask below
    // turns into index 0.
    if (cycles < 0.0)
        cycles += std::ceil(-cycles);
    const double position = cycles * size;
    const double whole = std::floor(position);
    const auto t = static_cast<float>(position - whole);
    const auto i = static_cast<size_t>(static_cast<long long>(whole) & (size - 1));
    const float a = values[i];
    const float b = values[(i + 1) & (size - 1)];
    return a + (b - a) * t;
}
} // namespace QXVSineTable

double QXVOptimizedSineOsc::wrapPhase(double cycles) noexcept
{
    if (!std::isfinite(cycles))
        return 0.0;
    // For -1e-20 the subtraction rounds to 1.0, so the clamp is what keeps the result below one
    // cycle.
    return std::clamp(cycles - std::floor(cycles), 0.0, maxPhase);
}

void QXVOptimizedSineOsc::advance(double numSamples) noexcept
{
    if (sampleRate > 0.0f)
        phase =
            wrapPhase(phase + static_cast<double>(frequency) / static_cast<double>(sampleRate) * numSamples);
}
