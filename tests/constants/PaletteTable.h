/*
 * Pairs palette constants with their names and the numbers they should have, so that a loop can
 * compare a constant with its row. Names and numbers are written out by hand, not derived from the
 * constants, so a changed colour shows as a mismatch until its row changes too. A new palette
 * entry needs its own row, since nothing here collects the constants.
 */
#pragma once

#include "constants/QXVPalette.h"

#include <cstdint>

namespace tessaly::test
{
// Every palette entry with its name and the number it is given as.
struct PaletteRow
{
    const char* name;
    QXVPaletteColour colour;
    // Alpha is the top byte, then red, green and blue: red1 is 0xFFFF4647, so alpha 255, red 255,
    // green 70, blue 71. Only transparent has an alpha other than 255.
    std::uint32_t argb;
};

// The constexpr table needs palette constants that are usable at compile time.
inline constexpr PaletteRow paletteRows[] = {
    {"grey1", QXVPalette::grey1, 0xFFF2F2F5},     {"grey2", QXVPalette::grey2, 0xFFE4E4EB},
    {"grey3", QXVPalette::grey3, 0xFFC9C9D2},     {"grey4", QXVPalette::grey4, 0xFFA6AEC0},
    {"grey5", QXVPalette::grey5, 0xFF6F788A},     {"grey6", QXVPalette::grey6, 0xFF4E5765},
    {"grey7", QXVPalette::grey7, 0xFF434C5A},     {"grey8", QXVPalette::grey8, 0xFF353D47},
    {"grey9", QXVPalette::grey9, 0xFF282C33},     {"grey10", QXVPalette::grey10, 0xFF1C1F24},
    {"grey11", QXVPalette::grey11, 0xFF131619},   {"violet1", QXVPalette::violet1, 0xFFA68BFA},
    {"violet2", QXVPalette::violet2, 0xFF8D7AFF}, {"violet3", QXVPalette::violet3, 0xFF6D29D9},
    {"violet4", QXVPalette::violet4, 0xFF541DAA}, {"yellow1", QXVPalette::yellow1, 0xFFFBCB15},
    {"yellow2", QXVPalette::yellow2, 0xFFA78500}, {"orange1", QXVPalette::orange1, 0xFFFFA42E},
    {"orange2", QXVPalette::orange2, 0xFFE9680A}, {"orange3", QXVPalette::orange3, 0xFFB67520},
    {"orange4", QXVPalette::orange4, 0xFF885818}, {"blue1", QXVPalette::blue1, 0xFF57A7E1},
    {"blue2", QXVPalette::blue2, 0xFF3676D4},     {"blue3", QXVPalette::blue3, 0xFF665CEA},
    {"blue4", QXVPalette::blue4, 0xFF3A4D97},     {"cyan1", QXVPalette::cyan1, 0xFF72E0E7},
    {"cyan2", QXVPalette::cyan2, 0xFF0DCBE0},     {"cyan3", QXVPalette::cyan3, 0xFF00939E},
    {"cyan4", QXVPalette::cyan4, 0xFF01666E},     {"pink1", QXVPalette::pink1, 0xFFE69EFF},
    {"pink2", QXVPalette::pink2, 0xFFBF85D5},     {"pink3", QXVPalette::pink3, 0xFF9D55B6},
    {"pink4", QXVPalette::pink4, 0xFF6B3B7B},     {"red1", QXVPalette::red1, 0xFFFF4647},
    {"red2", QXVPalette::red2, 0xFFB63232},       {"green1", QXVPalette::green1, 0xFF22D47E},
    {"green2", QXVPalette::green2, 0xFF359566},   {"black", QXVPalette::black, 0xFF000000},
    {"white", QXVPalette::white, 0xFFFFFFFF},     {"transparent", QXVPalette::transparent, 0x00000000},
};
} // namespace tessaly::test
