#include "QXVPalette.h"

#include <array>
#include <cstdint>

namespace
{
// The families as ARGB values, lightest first: a colour's companion is the
// entry before it. Kept as plain numbers so the lookup needs no static object.
constexpr std::array<std::uint32_t, 37> familyColours{
    0xfff2f2f5u, 0xffe4e4ebu, 0xffc9c9d2u, 0xffa6aec0u, 0xff6f788au, 0xff4e5765u,
    0xff434c5au, 0xff353d47u, 0xff282c33u, 0xff1c1f24u, 0xff131619u, // grey 1 .. 11
    0xffa68bfau, 0xff8d7affu, 0xff6d29d9u, 0xff541daau,              // violet 1 .. 4
    0xfffbcb15u, 0xffa78500u,                                        // yellow 1, 2
    0xffffa42eu, 0xffe9680au, 0xffb67520u, 0xff885818u,              // orange 1 .. 4
    0xff57a7e1u, 0xff3676d4u, 0xff665ceau, 0xff3a4d97u,              // blue 1 .. 4
    0xff72e0e7u, 0xff0dcbe0u, 0xff00939eu, 0xff01666eu,              // cyan 1 .. 4
    0xffe69effu, 0xffbf85d5u, 0xff9d55b6u, 0xff6b3b7bu,              // pink 1 .. 4
    0xffff4647u, 0xffb63232u,                                        // red 1, 2
    0xff22d47eu, 0xff359566u};                                       // green 1, 2
// Where each family begins in the list above.
constexpr std::array<std::size_t, 9> familyStarts{0, 11, 15, 17, 21, 25, 29, 33, 35};

constexpr bool startsAFamily(std::size_t index) noexcept
{
    for (auto start : familyStarts)
        if (start == index)
            return true;
    return false;
}
} // namespace

juce::Colour getPaletteCompanionColour(juce::Colour colour) noexcept
{
    const std::uint32_t opaque = colour.getARGB() | 0xff000000u;
    for (std::size_t i = 0; i < familyColours.size(); ++i)
        if (familyColours[i] == opaque)
            return startsAFamily(i) ? colour
                                    : juce::Colour(familyColours[i - 1]).withAlpha(colour.getAlpha());
    return colour;
}
