/*
 * Builds the shared playback keys and content extension lists on first use, and computes a raised
 * sine table that lookup() reads with wrapping and linear interpolation. initDspUnitConstants()
 * calls the accessors ahead of time so that later callers find the objects already built.
 */
#include "QXVDspUnitConstants.h"

#include "constants/QXVNodeKindConstants.h"

#include <cmath>

namespace
{
std::array<float, QXVRaisedSine::tableSize> makeRaisedSineTable() noexcept
{
    std::array<float, QXVRaisedSine::tableSize> table{};
    constexpr float step = 1.0f / static_cast<float>(QXVRaisedSine::tableSize);
    for (int i = 0; i < QXVRaisedSine::tableSize; ++i)
    {
        // One full turn is spread over the 2048 entries: entry 0 is 0.5, entry 512 is about 1 and
        // entry 1536 about 0.
        const float x = (static_cast<float>(i) * step) * 6.2831855f;
        table[static_cast<size_t>(i)] = std::sin(x) * 0.5f + 0.5f;
    }
    return table;
}
} // namespace

const QXVPlaybackSettingsKeys& playbackSettingsKeys()
{
    static const QXVPlaybackSettingsKeys keys{
        makeConstantKey("NODE_START_RESET"),
        makeConstantKey("NODE_STOP_RESET"),
        makeConstantKey("BROWSER_PREVIEW_PLAYER_LEVEL_DB"),
    };
    return keys;
}

namespace QXVRaisedSine
{
const std::array<float, tableSize> raisedSineTable = makeRaisedSineTable();

float lookup(float phase) noexcept
{
    // Infinity and NaN have no fractional part, and converting them to an integer below would be
    // undefined.
    if (!std::isfinite(phase))
        return raisedSineTable[0];
    // Any phase wraps into [0, 1) first, negative ones included.
    const float position = (phase - std::floor(phase)) * static_cast<float>(tableSize);
    const auto entry = static_cast<unsigned>(position);
    const float fraction = position - static_cast<float>(entry);
    // The size is a power of two, so masking wraps the index. Entry 2047 blends into entry 0, and
    // a tiny negative phase whose wrapped value rounds up to 1 gives 2048, which becomes 0.
    constexpr unsigned mask = static_cast<unsigned>(tableSize - 1);
    const float a = raisedSineTable[entry & mask];
    const float b = raisedSineTable[(entry + 1u) & mask];
    return a + (b - a) * fraction;
}
} // namespace QXVRaisedSine

const juce::StringArray& mp3ContentExtensions()
{
    static const juce::StringArray extensions{".rz_mp3"};
    return extensions;
}

const juce::StringArray& wavContentExtensions()
{
    static const juce::StringArray extensions{".rz_wav", ".rz_table"};
    return extensions;
}

void initDspUnitConstants()
{
    playbackSettingsKeys();
    mp3ContentExtensions();
    wavContentExtensions();
}
