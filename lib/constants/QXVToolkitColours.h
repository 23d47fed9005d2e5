#pragma once

#include <cstdint>

// The toolkit controls' own colours (ARGB numbers, so that constant members,
// default arguments and tables can hold them), by control and use; the
// shared editor colours are the QXVPalette entries in QXVPalette.h.
namespace QXVPalette
{
namespace audioThumbnail
{
inline constexpr std::uint32_t wave = 0xff6f788au;
inline constexpr std::uint32_t accent = 0xff8d7affu;
} // namespace audioThumbnail

namespace bypassOverlay
{
inline constexpr std::uint32_t layer = 0x801c1f24u;
} // namespace bypassOverlay

namespace cpuMeter
{
inline constexpr std::uint32_t low = 0xff8d7affu;
inline constexpr std::uint32_t high = 0xffff4647u;
} // namespace cpuMeter

namespace dropdown
{
inline constexpr std::uint32_t arrow = 0xffe4e4ebu;
inline constexpr std::uint32_t arrowHover = 0xffa6aec0u;
inline constexpr std::uint32_t arrowOn = 0xff8d7affu;
inline constexpr std::uint32_t arrowOnHover = 0xffa68bfau;
inline constexpr std::uint32_t separator = 0xff6f788au;
inline constexpr std::uint32_t label = 0x00000000u;
inline constexpr std::uint32_t text = 0xfff2f2f5u;
} // namespace dropdown

namespace knobContainer
{
inline constexpr std::uint32_t halo = 0x00000000u;
} // namespace knobContainer

namespace knobLayer
{
inline constexpr std::uint32_t darkFill = 0xff1c1f24u;
inline constexpr std::uint32_t lightFill = 0xffa6aec0u;
inline constexpr std::uint32_t hiddenFill = 0x00282c33u;
inline constexpr std::uint32_t ringMark = 0x801e1e1eu;
inline constexpr std::uint32_t pointer = 0xffc9c9d2u;
inline constexpr std::uint32_t depthBarMark = 0x801e1e1eu;
inline constexpr std::uint32_t alternateLabel = 0xff434c5au;
inline constexpr std::uint32_t label = 0xffe4e4ebu;
inline constexpr std::uint32_t valueFill = 0xff282c33u;
} // namespace knobLayer

namespace label
{
inline constexpr std::uint32_t defaultText = 0xff6f788au;
inline constexpr std::uint32_t editorText = 0xfff2f2f5u;
inline constexpr std::uint32_t editorBackground = 0xff282c33u;
inline constexpr std::uint32_t caret = 0xffc9c9d2u;
inline constexpr std::uint32_t prefix = 0x00000000u;
} // namespace label

namespace loadingAnimation
{
inline constexpr std::uint32_t bright = 0xffe4e4ebu;
inline constexpr std::uint32_t dim = 0xff6f788au;
} // namespace loadingAnimation

namespace lookAndFeel
{
inline constexpr std::uint32_t popupMenuBackground = 0x00ffffffu;
} // namespace lookAndFeel

namespace modulationSlider
{
inline constexpr std::uint32_t sourceShown = 0xfff2f2f5u;
inline constexpr std::uint32_t source = 0xffa6aec0u;
inline constexpr std::uint32_t iconOver = 0xff4e5765u;
inline constexpr std::uint32_t icon = 0xffa6aec0u;
} // namespace modulationSlider

namespace rotaryKnob
{
inline constexpr std::uint32_t gearDiscShadow = 0x73000000u;
inline constexpr std::uint32_t gearOutlineShadow = 0xd9000000u;
inline constexpr std::uint32_t gearDiscTop = 0xff5a6475u;
inline constexpr std::uint32_t gearDiscBottom = 0xff444d59u;
inline constexpr std::uint32_t gearRimLight = 0xff353d47u;
inline constexpr std::uint32_t gearRimDark = 0xff282c33u;
inline constexpr std::uint32_t gearHubLight = 0xff6c788cu;
inline constexpr std::uint32_t gearHubDark = 0xff0b0c0eu;
inline constexpr std::uint32_t gearHubRimLight = 0xff434c5au;
inline constexpr std::uint32_t gearHubRimDark = 0xff282c33u;
inline constexpr std::uint32_t macroSmallFaceTop = 0xff4c5563u;
inline constexpr std::uint32_t macroFaceShadow = 0x73000000u;
inline constexpr std::uint32_t macroFaceCastShadow = 0x73000000u;
inline constexpr std::uint32_t macroCapShadow = 0xd9000000u;
inline constexpr std::uint32_t macroLargeFaceTop = 0xff4e5766u;
inline constexpr std::uint32_t macroFaceBottom = 0xff39404au;
inline constexpr std::uint32_t macroWellTop = 0xff2b3038u;
inline constexpr std::uint32_t macroWellBottom = 0xff2b2f36u;
inline constexpr std::uint32_t macroCapLight = 0xff424750u;
inline constexpr std::uint32_t macroCapDark = 0xff17191bu;
inline constexpr std::uint32_t capLowerEdge = 0xb29280feu;
inline constexpr std::uint32_t capUpperEdge = 0xffa3aec2u;
inline constexpr std::uint32_t steelOuterShadow = 0x73000000u;
inline constexpr std::uint32_t steelWideShadow = 0x73000000u;
inline constexpr std::uint32_t steelCapShadow = 0xa6000000u;
inline constexpr std::uint32_t steelRimTop = 0xff99a7beu;
inline constexpr std::uint32_t steelRimBottom = 0xff656f81u;
inline constexpr std::uint32_t steelFaceTop = 0xff4b5461u;
inline constexpr std::uint32_t steelFaceBottom = 0xff1d2127u;
inline constexpr std::uint32_t darkSteelCapDark = 0xff434c5au;
inline constexpr std::uint32_t darkSteelCapLight = 0xff282c33u;
inline constexpr std::uint32_t lightSteelCapDark = 0xff4e5766u;
inline constexpr std::uint32_t lightSteelCapLight = 0xffa3aec2u;
} // namespace rotaryKnob

namespace shadow
{
inline constexpr std::uint32_t greyDrop25 = 0x40606170u;
inline constexpr std::uint32_t whiteHighlight = 0xffffffffu;
inline constexpr std::uint32_t greyInner32 = 0x52606170u;
inline constexpr std::uint32_t greyDrop16 = 0x29606170u;
inline constexpr std::uint32_t navyEdge8 = 0x1428293du;
inline constexpr std::uint32_t navyEdge4 = 0x0a28293du;
inline constexpr std::uint32_t slateHighlight75 = 0xbf434b55u;
inline constexpr std::uint32_t blackDrop27 = 0x45060809u;
inline constexpr std::uint32_t slateHighlight80 = 0xcc434b55u;
inline constexpr std::uint32_t blackDrop25 = 0x40060809u;
inline constexpr std::uint32_t blackDrop46 = 0x75060809u;
inline constexpr std::uint32_t whiteGlow4 = 0x0affffffu;
inline constexpr std::uint32_t steelHighlight100 = 0xff535b69u;
inline constexpr std::uint32_t blackDrop30 = 0x4c060809u;
inline constexpr std::uint32_t steelHighlight80 = 0xcc535b69u;
inline constexpr std::uint32_t blackDrop26 = 0x42060809u;
inline constexpr std::uint32_t blackDrop48 = 0x7a060809u;
inline constexpr std::uint32_t paleSteelHighlight53 = 0x876c788cu;
inline constexpr std::uint32_t charcoalDrop35 = 0x59272c33u;
inline constexpr std::uint32_t black32 = 0x52000000u;
inline constexpr std::uint32_t black4 = 0x0a000000u;
inline constexpr std::uint32_t black16 = 0x29000000u;
inline constexpr std::uint32_t black20 = 0x33000000u;
inline constexpr std::uint32_t steelHighlight75 = 0xbf535b69u;
inline constexpr std::uint32_t nearBlackDrop33 = 0x540a0b0du;
inline constexpr std::uint32_t steelHighlight40 = 0x66535b69u;
inline constexpr std::uint32_t nearBlackDrop36 = 0x5c090a0cu;
inline constexpr std::uint32_t black63 = 0xa1000000u;
} // namespace shadow

namespace sliderLook
{
inline constexpr std::uint32_t accent = 0xff8d7affu;
inline constexpr std::uint32_t thumbDark = 0xff616c80u;
inline constexpr std::uint32_t thumbLight = 0xff909cb3u;
inline constexpr std::uint32_t thumbOutline = 0xff2f353fu;
inline constexpr std::uint32_t grooveTrack = 0xff6f788au;
inline constexpr std::uint32_t raisedTrack = 0xffa6aec0u;
inline constexpr std::uint32_t well = 0xff353d47u;
} // namespace sliderLook

namespace startEndMarker
{
inline constexpr std::uint32_t marker = 0xffe4e4ebu;
} // namespace startEndMarker

namespace textEditor
{
inline constexpr std::uint32_t text = 0xff6f788au;
} // namespace textEditor

namespace threeStateButton
{
inline constexpr std::uint32_t offIcon = 0xfff2f2f5u;
inline constexpr std::uint32_t offFillFrom = 0xff353d47u;
inline constexpr std::uint32_t offFillTo = 0xff282c33u;
inline constexpr std::uint32_t offOutlineFrom = 0xff1c1f24u;
inline constexpr std::uint32_t offOutlineTo = 0xff1c1f24u;
inline constexpr std::uint32_t offOutlineHovered = 0xff8d7affu;
inline constexpr std::uint32_t onIcon = 0xff57a7e1u;
inline constexpr std::uint32_t onFillFrom = 0xff665ceau;
inline constexpr std::uint32_t onFillTo = 0xff8d7affu;
inline constexpr std::uint32_t onOutlineFrom = 0xff8d7affu;
inline constexpr std::uint32_t onOutlineTo = 0xff541daau;
inline constexpr std::uint32_t onOutlineHovered = 0xffa68bfau;
inline constexpr std::uint32_t alertIcon = 0xffffa42eu;
inline constexpr std::uint32_t alertFillFrom = 0xffff4647u;
inline constexpr std::uint32_t alertFillTo = 0xffffa42eu;
inline constexpr std::uint32_t alertOutlineFrom = 0xffffa42eu;
inline constexpr std::uint32_t alertOutlineTo = 0xffff4647u;
inline constexpr std::uint32_t alertOutlineHovered = 0xffff4647u;
} // namespace threeStateButton

namespace topBarButton
{
inline constexpr std::uint32_t off = 0xffa6aec0u;
inline constexpr std::uint32_t offOver = 0xffe4e4ebu;
inline constexpr std::uint32_t on = 0xfffbcb15u;
inline constexpr std::uint32_t onOver = 0xffa78500u;
inline constexpr std::uint32_t notificationDot = 0xffff4647u;
} // namespace topBarButton

namespace twoOptionRadio
{
inline constexpr std::uint32_t pillFillFrom = 0xff665ceau;
inline constexpr std::uint32_t pillFillTo = 0xff8d7affu;
inline constexpr std::uint32_t pillOutlineFrom = 0xff8d7affu;
inline constexpr std::uint32_t pillOutlineTo = 0xff541daau;
inline constexpr std::uint32_t plate = 0xff1c1f24u;
inline constexpr std::uint32_t pillOutline = 0xff6f788au;
inline constexpr std::uint32_t pillFill = 0xff434c5au;
inline constexpr std::uint32_t unselectedText = 0xffe4e4ebu;
inline constexpr std::uint32_t selectedText = 0xfff2f2f5u;
} // namespace twoOptionRadio

namespace valueReadout
{
inline constexpr std::uint32_t text = 0xffe4e4ebu;
inline constexpr std::uint32_t normalText = 0xffe4e4ebu;
inline constexpr std::uint32_t caption = 0x00000000u;
} // namespace valueReadout

namespace bandpassDisplay
{
inline constexpr std::uint32_t stroke = 0xff8d7affu;
inline constexpr std::uint32_t fillTop = 0x808d7affu;
inline constexpr std::uint32_t fillBottom = 0x008d7affu;
} // namespace bandpassDisplay

namespace buttonStyle
{
inline constexpr std::uint32_t off = 0xffe4e4ebu;
inline constexpr std::uint32_t offOver = 0xffa6aec0u;
inline constexpr std::uint32_t on = 0xff8d7affu;
inline constexpr std::uint32_t onOver = 0xffa68bfau;
inline constexpr std::uint32_t glyphGrey = 0xff434c5au;
inline constexpr std::uint32_t glyphViolet = 0xff8d7affu;
inline constexpr std::uint32_t glyphDeepViolet = 0xff541daau;
inline constexpr std::uint32_t glyphBlue = 0xff665ceau;
inline constexpr std::uint32_t glyphWhite = 0xfff2f2f5u;
} // namespace buttonStyle
} // namespace QXVPalette
