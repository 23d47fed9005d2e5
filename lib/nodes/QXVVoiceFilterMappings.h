#pragma once

class QXVTessalyNode;

// Which ranges of a voice filter's resonance and morph belong to its mode,
// and the switch that the filter panel makes when the user picks a mode.
namespace QXVVoiceFilterMappings
{
// Modes 38 to 58 take the bipolar resonance, 51 to 58 the bipolar morph.
constexpr int resonanceMappingForMode(int mode) noexcept
{
    return mode >= 38 && mode <= 58 ? 1 : 0;
}
constexpr int morphMappingForMode(int mode) noexcept
{
    return mode >= 51 && mode <= 58 ? 1 : 0;
}

// Voice filter `filter` (1 or 2) changed to `mode`: writes the morph mapping
// property, then the resonance mapping property, each only where it differs
// from the stored value (an absent one always); keeps the resonance's plain
// value before its property changes and raises the synth node's pending flag
// of each written kind. Message thread. False for a filter other than 1 or 2.
bool applyFilterMode(QXVTessalyNode& synth, int filter, int mode);
} // namespace QXVVoiceFilterMappings
