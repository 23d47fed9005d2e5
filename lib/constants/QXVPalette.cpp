/*
 * Finds a colour's lighter neighbour by searching one flat list in which the families follow each
 * other. The start positions mark where stepping back would land in another family, so adding or
 * removing a colour means adjusting the later starts as well.
 */
#include "QXVPalette.h"

#include <array>
#include <cstdint>

namespace
{
// The families, lightest first: a colour's companion is the entry before it.
constexpr std::array<std::uint32_t, 37> familyColours{
    QXVPalette::grey1.argb,   QXVPalette::grey2.argb,   QXVPalette::grey3.argb,   QXVPalette::grey4.argb,
    QXVPalette::grey5.argb,   QXVPalette::grey6.argb,   QXVPalette::grey7.argb,   QXVPalette::grey8.argb,
    QXVPalette::grey9.argb,   QXVPalette::grey10.argb,  QXVPalette::grey11.argb,  QXVPalette::violet1.argb,
    QXVPalette::violet2.argb, QXVPalette::violet3.argb, QXVPalette::violet4.argb, QXVPalette::yellow1.argb,
    QXVPalette::yellow2.argb, QXVPalette::orange1.argb, QXVPalette::orange2.argb, QXVPalette::orange3.argb,
    QXVPalette::orange4.argb, QXVPalette::blue1.argb,   QXVPalette::blue2.argb,   QXVPalette::blue3.argb,
    QXVPalette::blue4.argb,   QXVPalette::cyan1.argb,   QXVPalette::cyan2.argb,   QXVPalette::cyan3.argb,
    QXVPalette::cyan4.argb,   QXVPalette::pink1.argb,   QXVPalette::pink2.argb,   QXVPalette::pink3.argb,
    QXVPalette::pink4.argb,   QXVPalette::red1.argb,    QXVPalette::red2.argb,    QXVPalette::green1.argb,
    QXVPalette::green2.argb};
// Where each family begins in the list above.
constexpr std::array<std::size_t, 9> familyStarts{0, 11, 15, 17, 21, 25, 29, 33, 35};

// Also true for index 0, which keeps the lookup below from reading entry -1.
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
    // The list holds opaque colours, so the alpha is set to ff for the comparison and restored
    // afterwards: 0x80c9c9d2 matches grey3 and returns grey2 as 0x80e4e4eb.
    const std::uint32_t opaque = colour.getARGB() | 0xff000000u;
    for (std::size_t i = 0; i < familyColours.size(); ++i)
        if (familyColours[i] == opaque)
            return startsAFamily(i) ? colour
                                    : juce::Colour(familyColours[i - 1]).withAlpha(colour.getAlpha());
    return colour;
}
