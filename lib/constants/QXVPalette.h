#pragma once

#include <juce_graphics/juce_graphics.h>

// The editor's named colours (ARGB). Within a family the numbers run from light
// to dark. Read them at run time only: nothing may read them while the
// library's static objects are being built.
namespace QXVPalette
{
inline const juce::Colour grey1{0xfff2f2f5u};
inline const juce::Colour grey2{0xffe4e4ebu};
inline const juce::Colour grey3{0xffc9c9d2u};
inline const juce::Colour grey4{0xffa6aec0u};
inline const juce::Colour grey5{0xff6f788au};
inline const juce::Colour grey6{0xff4e5765u};
inline const juce::Colour grey7{0xff434c5au};
inline const juce::Colour grey8{0xff353d47u};
inline const juce::Colour grey9{0xff282c33u};
inline const juce::Colour grey10{0xff1c1f24u};
inline const juce::Colour grey11{0xff131619u};
inline const juce::Colour violet1{0xffa68bfau};
inline const juce::Colour violet2{0xff8d7affu};
inline const juce::Colour violet3{0xff6d29d9u};
inline const juce::Colour violet4{0xff541daau};
inline const juce::Colour yellow1{0xfffbcb15u};
inline const juce::Colour yellow2{0xffa78500u};
inline const juce::Colour orange1{0xffffa42eu};
inline const juce::Colour orange2{0xffe9680au};
inline const juce::Colour orange3{0xffb67520u};
inline const juce::Colour orange4{0xff885818u};
inline const juce::Colour blue1{0xff57a7e1u};
inline const juce::Colour blue2{0xff3676d4u};
inline const juce::Colour blue3{0xff665ceau};
inline const juce::Colour blue4{0xff3a4d97u};
inline const juce::Colour cyan1{0xff72e0e7u};
inline const juce::Colour cyan2{0xff0dcbe0u};
inline const juce::Colour cyan3{0xff00939eu};
inline const juce::Colour cyan4{0xff01666eu};
inline const juce::Colour pink1{0xffe69effu};
inline const juce::Colour pink2{0xffbf85d5u};
inline const juce::Colour pink3{0xff9d55b6u};
inline const juce::Colour pink4{0xff6b3b7bu};
inline const juce::Colour red1{0xffff4647u};
inline const juce::Colour red2{0xffb63232u};
inline const juce::Colour green1{0xff22d47eu};
inline const juce::Colour green2{0xff359566u};
inline const juce::Colour black{0xff000000u};
inline const juce::Colour white{0xffffffffu};
inline const juce::Colour transparent{0x00000000u};
} // namespace QXVPalette

// The next lighter colour of the same palette family (hover and highlight
// shades), with the alpha of the given colour; the alpha is ignored when the
// colour is looked up. The lightest colour of a family, black, white,
// transparent and any colour outside the palette are returned unchanged.
juce::Colour getPaletteCompanionColour(juce::Colour colour) noexcept;
