#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>

// A palette colour: an ARGB number known at compile time, so that the views'
// colour constants and tables can name it, and a juce::Colour where one is drawn.
struct QXVPaletteColour
{
    std::uint32_t argb;

    constexpr std::uint32_t getARGB() const noexcept { return argb; }
    // The ARGB number of this colour with the given alpha, for a colour constant.
    constexpr std::uint32_t atAlpha(std::uint8_t alpha) const noexcept
    {
        return (argb & 0x00ffffffu) | (std::uint32_t{alpha} << 24);
    }

    operator juce::Colour() const noexcept { return juce::Colour(argb); }
    juce::Colour withAlpha(juce::uint8 alpha) const noexcept { return juce::Colour(argb).withAlpha(alpha); }
    juce::Colour withAlpha(float alpha) const noexcept { return juce::Colour(argb).withAlpha(alpha); }
    juce::Colour brighter(float amount = 0.4f) const noexcept { return juce::Colour(argb).brighter(amount); }
    float getBrightness() const noexcept { return juce::Colour(argb).getBrightness(); }
};

// The editor's named colours. Within a family the numbers run from light to dark.
namespace QXVPalette
{
inline constexpr QXVPaletteColour grey1{0xfff2f2f5u};
inline constexpr QXVPaletteColour grey2{0xffe4e4ebu};
inline constexpr QXVPaletteColour grey3{0xffc9c9d2u};
inline constexpr QXVPaletteColour grey4{0xffa6aec0u};
inline constexpr QXVPaletteColour grey5{0xff6f788au};
inline constexpr QXVPaletteColour grey6{0xff4e5765u};
inline constexpr QXVPaletteColour grey7{0xff434c5au};
inline constexpr QXVPaletteColour grey8{0xff353d47u};
inline constexpr QXVPaletteColour grey9{0xff282c33u};
inline constexpr QXVPaletteColour grey10{0xff1c1f24u};
inline constexpr QXVPaletteColour grey11{0xff131619u};
inline constexpr QXVPaletteColour violet1{0xffa68bfau};
inline constexpr QXVPaletteColour violet2{0xff8d7affu};
inline constexpr QXVPaletteColour violet3{0xff6d29d9u};
inline constexpr QXVPaletteColour violet4{0xff541daau};
inline constexpr QXVPaletteColour yellow1{0xfffbcb15u};
inline constexpr QXVPaletteColour yellow2{0xffa78500u};
inline constexpr QXVPaletteColour orange1{0xffffa42eu};
inline constexpr QXVPaletteColour orange2{0xffe9680au};
inline constexpr QXVPaletteColour orange3{0xffb67520u};
inline constexpr QXVPaletteColour orange4{0xff885818u};
inline constexpr QXVPaletteColour blue1{0xff57a7e1u};
inline constexpr QXVPaletteColour blue2{0xff3676d4u};
inline constexpr QXVPaletteColour blue3{0xff665ceau};
inline constexpr QXVPaletteColour blue4{0xff3a4d97u};
inline constexpr QXVPaletteColour cyan1{0xff72e0e7u};
inline constexpr QXVPaletteColour cyan2{0xff0dcbe0u};
inline constexpr QXVPaletteColour cyan3{0xff00939eu};
inline constexpr QXVPaletteColour cyan4{0xff01666eu};
inline constexpr QXVPaletteColour pink1{0xffe69effu};
inline constexpr QXVPaletteColour pink2{0xffbf85d5u};
inline constexpr QXVPaletteColour pink3{0xff9d55b6u};
inline constexpr QXVPaletteColour pink4{0xff6b3b7bu};
inline constexpr QXVPaletteColour red1{0xffff4647u};
inline constexpr QXVPaletteColour red2{0xffb63232u};
inline constexpr QXVPaletteColour green1{0xff22d47eu};
inline constexpr QXVPaletteColour green2{0xff359566u};
inline constexpr QXVPaletteColour black{0xff000000u};
inline constexpr QXVPaletteColour white{0xffffffffu};
inline constexpr QXVPaletteColour transparent{0x00000000u};
} // namespace QXVPalette

// The next lighter colour of the same palette family (hover and highlight
// shades), with the alpha of the given colour; the alpha is ignored when the
// colour is looked up. The lightest colour of a family, black, white,
// transparent and any colour outside the palette are returned unchanged.
juce::Colour getPaletteCompanionColour(juce::Colour colour) noexcept;
