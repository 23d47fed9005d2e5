#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <cstdint>

// Mario Klingemann's stack blur on a single-channel image: a horizontal pass
// over every row, then a vertical pass over every column, the edge pixels
// repeated beyond the borders. It costs the same per pixel for any radius.
namespace QXVStackBlur
{
inline constexpr int minRadius = 2;
inline constexpr int maxRadius = 254;

// The algorithm's published tables, indexed by the radius: the sum of a
// window is multiplied by multipliers[r] and shifted right by shifts[r],
// which divides it by (r + 1) squared.
extern const std::array<std::uint16_t, maxRadius + 1> multipliers;
extern const std::array<std::uint8_t, maxRadius + 1> shifts;

// The radius a blur uses: below 3 it is 2, above 254 it is 254.
int effectiveRadius(int radius) noexcept;

// Blurs a single-channel image in place (other formats are left alone).
void blurSingleChannel(juce::Image& image, int radius);
} // namespace QXVStackBlur
