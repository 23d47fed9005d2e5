/*
 * Seeded noise: each call starts its own generator, so the same seed and count repeat the same
 * values whatever ran before.
 */
#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace tessaly::test
{
// `count` values uniform in [-1, 1) from a seeded generator.
inline std::vector<double> randomDoubles(int count, juce::int64 seed)
{
    juce::Random random(seed);
    // A negative count gives an empty vector; cast unclamped, it would become a huge size.
    std::vector<double> values(static_cast<size_t>(count > 0 ? count : 0));
    for (auto& v : values)
        v = 2.0 * random.nextDouble() - 1.0;
    return values;
}

inline std::vector<float> randomFloats(int count, juce::int64 seed)
{
    juce::Random random(seed);
    std::vector<float> values(static_cast<size_t>(count > 0 ? count : 0));
    for (auto& v : values)
        v = random.nextFloat() * 2.0f - 1.0f;
    return values;
}
} // namespace tessaly::test
