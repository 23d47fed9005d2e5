/*
 * Names the colours that the toolkit controls use, in one nested namespace per control or use, as
 * 32-bit numbers fixed at compile time. The groups sit inside QXVPalette, so palette entries such
 * as grey5 resolve without a qualifier, and changing one entry changes every constant derived from
 * it: violet2 reaches the thumbnail, the CPU meter, the sliders and several buttons at once.
 * Constants written as literals do not follow the palette and have to be changed one by one. As
 * inline constexpr values they can be included from many translation units and depend on no
 * initialisation order.
 */
#pragma once

#include "QXVPalette.h"

#include <cstdint>

// The toolkit controls' colours by control and use, as ARGB numbers so that
// constant members, default arguments and tables can hold them. A colour of the
// palette is written as its palette entry (atAlpha for another alpha); only a
// control's own shades are numbers.
namespace QXVPalette
{
namespace audioThumbnail
{
inline constexpr std::uint32_t wave = grey5.argb;
inline constexpr std::uint32_t accent = violet2.argb;
} // namespace audioThumbnail

namespace bypassOverlay
{
// Alpha 0x80 is 128 of 255, about half opaque, so whatever lies under the layer stays visible.
inline constexpr std::uint32_t layer = grey10.atAlpha(0x80);
} // namespace bypassOverlay

namespace cpuMeter
{
inline constexpr std::uint32_t low = violet2.argb;
inline constexpr std::uint32_t high = red1.argb;
} // namespace cpuMeter

namespace dropdown
{
inline constexpr std::uint32_t arrow = grey2.argb;
// Hovering moves the arrow from grey2 to grey4 while off and from violet2 to violet1 while on, the
// same pairs that buttonStyle uses.
inline constexpr std::uint32_t arrowHover = grey4.argb;
inline constexpr std::uint32_t arrowOn = violet2.argb;
inline constexpr std::uint32_t arrowOnHover = violet1.argb;
inline constexpr std::uint32_t separator = grey5.argb;
inline constexpr std::uint32_t label = transparent.argb;
inline constexpr std::uint32_t text = grey1.argb;
} // namespace dropdown

namespace knobContainer
{
inline constexpr std::uint32_t halo = transparent.argb;
} // namespace knobContainer

namespace knobLayer
{
inline constexpr std::uint32_t darkFill = grey10.argb;
inline constexpr std::uint32_t lightFill = grey4.argb;
// Alpha 0 makes this invisible, yet the number keeps the colour bits of grey9. Blending from it
// towards valueFill, which is opaque grey9, changes only the opacity and not the shade.
inline constexpr std::uint32_t hiddenFill = grey9.atAlpha(0x00);
// Half-transparent dark grey (alpha 0x80), so the colour underneath shows through. depthBarMark
// repeats the number; to keep the two marks alike, change both.
inline constexpr std::uint32_t ringMark = 0x801e1e1eu;
inline constexpr std::uint32_t pointer = grey3.argb;
inline constexpr std::uint32_t depthBarMark = 0x801e1e1eu;
inline constexpr std::uint32_t alternateLabel = grey7.argb;
inline constexpr std::uint32_t label = grey2.argb;
inline constexpr std::uint32_t valueFill = grey9.argb;
} // namespace knobLayer

namespace label
{
inline constexpr std::uint32_t defaultText = grey5.argb;
inline constexpr std::uint32_t editorText = grey1.argb;
inline constexpr std::uint32_t editorBackground = grey9.argb;
inline constexpr std::uint32_t caret = grey3.argb;
inline constexpr std::uint32_t prefix = transparent.argb;
} // namespace label

namespace loadingAnimation
{
inline constexpr std::uint32_t bright = grey2.argb;
inline constexpr std::uint32_t dim = grey5.argb;
} // namespace loadingAnimation

namespace lookAndFeel
{
// Fully transparent, with the colour bits of white kept under the zero alpha.
inline constexpr std::uint32_t popupMenuBackground = white.atAlpha(0x00);
} // namespace lookAndFeel

namespace modulationSlider
{
inline constexpr std::uint32_t sourceShown = grey1.argb;
inline constexpr std::uint32_t source = grey4.argb;
inline constexpr std::uint32_t iconOver = grey6.argb;
inline constexpr std::uint32_t icon = grey4.argb;
} // namespace modulationSlider

namespace rotaryKnob
{
// The shadows in this group are palette black at three strengths: 0x73 is 115 of 255, about 45
// percent, 0xa6 about 65 percent and 0xd9 about 85 percent.
inline constexpr std::uint32_t gearDiscShadow = black.atAlpha(0x73);
inline constexpr std::uint32_t gearOutlineShadow = black.atAlpha(0xd9);
inline constexpr std::uint32_t gearDiscTop = 0xff5a6475u;
inline constexpr std::uint32_t gearDiscBottom = 0xff444d59u;
inline constexpr std::uint32_t gearRimLight = grey8.argb;
inline constexpr std::uint32_t gearRimDark = grey9.argb;
inline constexpr std::uint32_t gearHubLight = 0xff6c788cu;
inline constexpr std::uint32_t gearHubDark = 0xff0b0c0eu;
inline constexpr std::uint32_t gearHubRimLight = grey7.argb;
inline constexpr std::uint32_t gearHubRimDark = grey9.argb;
inline constexpr std::uint32_t macroSmallFaceTop = 0xff4c5563u;
inline constexpr std::uint32_t macroFaceShadow = black.atAlpha(0x73);
inline constexpr std::uint32_t macroFaceCastShadow = black.atAlpha(0x73);
inline constexpr std::uint32_t macroCapShadow = black.atAlpha(0xd9);
inline constexpr std::uint32_t macroLargeFaceTop = 0xff4e5766u;
inline constexpr std::uint32_t macroFaceBottom = 0xff39404au;
inline constexpr std::uint32_t macroWellTop = 0xff2b3038u;
inline constexpr std::uint32_t macroWellBottom = 0xff2b2f36u;
inline constexpr std::uint32_t macroCapLight = 0xff424750u;
inline constexpr std::uint32_t macroCapDark = 0xff17191bu;
// The one literal in this group that is not opaque: alpha 0xb2 is 178 of 255, about 70 percent, so
// the result depends on what was drawn beneath it.
inline constexpr std::uint32_t capLowerEdge = 0xb29280feu;
inline constexpr std::uint32_t capUpperEdge = 0xffa3aec2u;
inline constexpr std::uint32_t steelOuterShadow = black.atAlpha(0x73);
inline constexpr std::uint32_t steelWideShadow = black.atAlpha(0x73);
inline constexpr std::uint32_t steelCapShadow = black.atAlpha(0xa6);
inline constexpr std::uint32_t steelRimTop = 0xff99a7beu;
inline constexpr std::uint32_t steelRimBottom = 0xff656f81u;
inline constexpr std::uint32_t steelFaceTop = 0xff4b5461u;
inline constexpr std::uint32_t steelFaceBottom = 0xff1d2127u;
inline constexpr std::uint32_t darkSteelCapDark = grey7.argb;
inline constexpr std::uint32_t darkSteelCapLight = grey9.argb;
// This pair repeats the numbers of macroLargeFaceTop and capUpperEdge without referring to them,
// so a change there does not carry over to here.
inline constexpr std::uint32_t lightSteelCapDark = 0xff4e5766u;
inline constexpr std::uint32_t lightSteelCapLight = 0xffa3aec2u;
} // namespace rotaryKnob

namespace shadow
{
// The number ending a name in this group is the opacity in percent, rounded from the alpha byte:
// 0x40 is 64 of 255, hence 25, and 0x52 is 82 of 255, hence 32. When an alpha changes, the name
// has to change with it. The first part of the name stands for the colour bits, here 606170, which
// greyInner32 and greyDrop16 share.
inline constexpr std::uint32_t greyDrop25 = 0x40606170u;
inline constexpr std::uint32_t whiteHighlight = white.argb;
inline constexpr std::uint32_t greyInner32 = 0x52606170u;
inline constexpr std::uint32_t greyDrop16 = 0x29606170u;
inline constexpr std::uint32_t navyEdge8 = 0x1428293du;
inline constexpr std::uint32_t navyEdge4 = 0x0a28293du;
inline constexpr std::uint32_t slateHighlight75 = 0xbf434b55u;
// The blackDrop shades use the colour bits 060809, slightly off black, whereas black32, black4 and
// their like further down take the palette's black. The two families are not interchangeable even
// at equal opacity.
inline constexpr std::uint32_t blackDrop27 = 0x45060809u;
inline constexpr std::uint32_t slateHighlight80 = 0xcc434b55u;
inline constexpr std::uint32_t blackDrop25 = 0x40060809u;
inline constexpr std::uint32_t blackDrop46 = 0x75060809u;
inline constexpr std::uint32_t whiteGlow4 = white.atAlpha(0x0a);
inline constexpr std::uint32_t steelHighlight100 = 0xff535b69u;
inline constexpr std::uint32_t blackDrop30 = 0x4c060809u;
inline constexpr std::uint32_t steelHighlight80 = 0xcc535b69u;
inline constexpr std::uint32_t blackDrop26 = 0x42060809u;
inline constexpr std::uint32_t blackDrop48 = 0x7a060809u;
inline constexpr std::uint32_t paleSteelHighlight53 = 0x876c788cu;
inline constexpr std::uint32_t charcoalDrop35 = 0x59272c33u;
inline constexpr std::uint32_t black32 = black.atAlpha(0x52);
inline constexpr std::uint32_t black4 = black.atAlpha(0x0a);
inline constexpr std::uint32_t black16 = black.atAlpha(0x29);
inline constexpr std::uint32_t black20 = black.atAlpha(0x33);
inline constexpr std::uint32_t steelHighlight75 = 0xbf535b69u;
// nearBlackDrop33 and nearBlackDrop36 differ in colour bits (0a0b0d and 090a0c) as well as in
// alpha, so neither can be derived from the other by changing the opacity.
inline constexpr std::uint32_t nearBlackDrop33 = 0x540a0b0du;
inline constexpr std::uint32_t steelHighlight40 = 0x66535b69u;
inline constexpr std::uint32_t nearBlackDrop36 = 0x5c090a0cu;
inline constexpr std::uint32_t black63 = black.atAlpha(0xa1);
} // namespace shadow

namespace sliderLook
{
inline constexpr std::uint32_t accent = violet2.argb;
inline constexpr std::uint32_t thumbDark = 0xff616c80u;
inline constexpr std::uint32_t thumbLight = 0xff909cb3u;
inline constexpr std::uint32_t thumbOutline = 0xff2f353fu;
inline constexpr std::uint32_t grooveTrack = grey5.argb;
inline constexpr std::uint32_t raisedTrack = grey4.argb;
inline constexpr std::uint32_t well = grey8.argb;
} // namespace sliderLook

namespace startEndMarker
{
inline constexpr std::uint32_t marker = grey2.argb;
} // namespace startEndMarker

namespace textEditor
{
inline constexpr std::uint32_t text = grey5.argb;
} // namespace textEditor

namespace threeStateButton
{
inline constexpr std::uint32_t offIcon = grey1.argb;
inline constexpr std::uint32_t offFillFrom = grey8.argb;
inline constexpr std::uint32_t offFillTo = grey9.argb;
// Both ends hold the same grey, so the off outline is a single flat colour; the pair gives this
// state the same set of names as the on and alert states.
inline constexpr std::uint32_t offOutlineFrom = grey10.argb;
inline constexpr std::uint32_t offOutlineTo = grey10.argb;
inline constexpr std::uint32_t offOutlineHovered = violet2.argb;
inline constexpr std::uint32_t onIcon = blue1.argb;
// The on fill and outline use the same four palette entries as the selected pill in
// twoOptionRadio, so a change to one control's look usually calls for the same change in the
// other.
inline constexpr std::uint32_t onFillFrom = blue3.argb;
inline constexpr std::uint32_t onFillTo = violet2.argb;
inline constexpr std::uint32_t onOutlineFrom = violet2.argb;
inline constexpr std::uint32_t onOutlineTo = violet4.argb;
inline constexpr std::uint32_t onOutlineHovered = violet1.argb;
inline constexpr std::uint32_t alertIcon = orange1.argb;
inline constexpr std::uint32_t alertFillFrom = red1.argb;
inline constexpr std::uint32_t alertFillTo = orange1.argb;
// The outline runs from orange to red, the reverse of the alert fill, so at either end the edge
// contrasts with the fill beside it.
inline constexpr std::uint32_t alertOutlineFrom = orange1.argb;
inline constexpr std::uint32_t alertOutlineTo = red1.argb;
inline constexpr std::uint32_t alertOutlineHovered = red1.argb;
} // namespace threeStateButton

namespace topBarButton
{
inline constexpr std::uint32_t off = grey4.argb;
// Hovering goes from grey4 to grey2 here, the opposite direction to buttonStyle, where off is
// grey2 and offOver is grey4. Sharing one set between the two would invert the hover effect.
inline constexpr std::uint32_t offOver = grey2.argb;
inline constexpr std::uint32_t on = yellow1.argb;
inline constexpr std::uint32_t onOver = yellow2.argb;
inline constexpr std::uint32_t notificationDot = red1.argb;
} // namespace topBarButton

namespace twoOptionRadio
{
inline constexpr std::uint32_t pillFillFrom = blue3.argb;
inline constexpr std::uint32_t pillFillTo = violet2.argb;
inline constexpr std::uint32_t pillOutlineFrom = violet2.argb;
inline constexpr std::uint32_t pillOutlineTo = violet4.argb;
inline constexpr std::uint32_t plate = grey10.argb;
// pillOutline and pillFill are single greys, separate from the From and To pairs above, which hold
// the two ends of a blue to violet blend.
inline constexpr std::uint32_t pillOutline = grey5.argb;
inline constexpr std::uint32_t pillFill = grey7.argb;
inline constexpr std::uint32_t unselectedText = grey2.argb;
inline constexpr std::uint32_t selectedText = grey1.argb;
} // namespace twoOptionRadio

namespace valueReadout
{
inline constexpr std::uint32_t text = grey2.argb;
// Equal to text at present but a constant of its own, so either can change without the other.
inline constexpr std::uint32_t normalText = grey2.argb;
inline constexpr std::uint32_t caption = transparent.argb;
} // namespace valueReadout

namespace bandpassDisplay
{
inline constexpr std::uint32_t stroke = violet2.argb;
// The fill goes from about half opacity to none while keeping the colour bits of violet2 at both
// ends, so it fades out without drifting towards another hue.
inline constexpr std::uint32_t fillTop = violet2.atAlpha(0x80);
inline constexpr std::uint32_t fillBottom = violet2.atAlpha(0x00);
} // namespace bandpassDisplay

namespace buttonStyle
{
inline constexpr std::uint32_t off = grey2.argb;
inline constexpr std::uint32_t offOver = grey4.argb;
inline constexpr std::uint32_t on = violet2.argb;
inline constexpr std::uint32_t onOver = violet1.argb;
// The glyph colours are fixed shades without hover partners, unlike the off and on pairs above.
// glyphWhite is the palette's grey1, not its white entry.
inline constexpr std::uint32_t glyphGrey = grey7.argb;
inline constexpr std::uint32_t glyphViolet = violet2.argb;
inline constexpr std::uint32_t glyphDeepViolet = violet4.argb;
inline constexpr std::uint32_t glyphBlue = blue3.argb;
inline constexpr std::uint32_t glyphWhite = grey1.argb;
} // namespace buttonStyle
} // namespace QXVPalette
