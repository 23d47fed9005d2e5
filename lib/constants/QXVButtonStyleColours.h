/*
 * Fixes the colours of each button style at compile time, as plain integers that hold no state and
 * need no set-up order. Each style has its own namespace because names such as off, fill and text
 * recur from style to style, so a use must be qualified with the style. Values taken from the
 * palette follow any change to their entry, in every style that names it. The literals in the
 * tamselCollab styles do not follow, and have to be edited here. Two styles with equal colours
 * still hold separate constants, so changing one leaves the other as it was.
 */
#pragma once

#include "QXVPalette.h"

#include <cstdint>

// The button styles' four text and icon colours: off, off under the pointer,
// on, on under the pointer (QXVButtonStyleBase::setColours), by style, as ARGB
// numbers; a palette colour is written as its palette entry (atAlpha for
// another alpha).
namespace QXVPalette
{
namespace contentPopupRowButton
{
// Alpha 0 makes the resting colour fully transparent, yet it keeps grey8's red, green and blue.
// The on colour is the same grey at its own alpha, so the two differ in alpha alone.
inline constexpr std::uint32_t off = grey8.atAlpha(0x00);
inline constexpr std::uint32_t offOver = grey9.argb;
inline constexpr std::uint32_t on = grey8.argb;
inline constexpr std::uint32_t onOver = grey8.argb;
inline constexpr std::uint32_t content = grey4.argb;
} // namespace contentPopupRowButton

namespace instrumentPowerButton
{
// Off and offOver are equal, so the pointer changes this colour only while the button is on, from
// violet2 to violet1.
inline constexpr std::uint32_t off = grey5.argb;
inline constexpr std::uint32_t offOver = grey5.argb;
inline constexpr std::uint32_t on = violet2.argb;
inline constexpr std::uint32_t onOver = violet1.argb;
inline constexpr std::uint32_t fillStart = grey8.argb;
inline constexpr std::uint32_t fillEnd = grey9.argb;
} // namespace instrumentPowerButton

namespace instrumentTabButton
{
// The other three states share grey2, so pointing at an off tab already gives it the on colour,
// and pointing at an on tab changes nothing.
inline constexpr std::uint32_t off = grey4.argb;
inline constexpr std::uint32_t offOver = grey2.argb;
inline constexpr std::uint32_t on = grey2.argb;
inline constexpr std::uint32_t onOver = grey2.argb;
} // namespace instrumentTabButton

namespace leftBarNavButton
{
// The on pair repeats the off pair: these colours show the pointer but not whether the button is
// on.
inline constexpr std::uint32_t off = grey2.argb;
inline constexpr std::uint32_t offOver = grey4.argb;
inline constexpr std::uint32_t on = grey2.argb;
inline constexpr std::uint32_t onOver = grey4.argb;
} // namespace leftBarNavButton

namespace tagChoicePresetPopupButton
{
// The pointer swaps the two greys: off goes from grey4 to grey2, on goes from grey2 to grey4. An
// off button under the pointer therefore has the same colour as an on button without it.
inline constexpr std::uint32_t off = grey4.argb;
inline constexpr std::uint32_t offOver = grey2.argb;
inline constexpr std::uint32_t on = grey2.argb;
inline constexpr std::uint32_t onOver = grey4.argb;
} // namespace tagChoicePresetPopupButton

namespace textAndSvgCenteredButton
{
// checkBoxButton, flatSvgFillButton and textOneButton repeat these four values as constants of
// their own, so a change meant for all of them has to be made in each.
inline constexpr std::uint32_t off = grey2.argb;
inline constexpr std::uint32_t offOver = grey4.argb;
inline constexpr std::uint32_t on = violet2.argb;
inline constexpr std::uint32_t onOver = violet1.argb;
} // namespace textAndSvgCenteredButton

namespace checkBoxButton
{
inline constexpr std::uint32_t off = grey2.argb;
inline constexpr std::uint32_t offOver = grey4.argb;
inline constexpr std::uint32_t on = violet2.argb;
inline constexpr std::uint32_t onOver = violet1.argb;
} // namespace checkBoxButton

namespace flatDualSvgButton
{
inline constexpr std::uint32_t off = grey2.argb;
inline constexpr std::uint32_t offOver = grey4.argb;
inline constexpr std::uint32_t on = grey5.argb;
inline constexpr std::uint32_t onOver = violet2.argb;
} // namespace flatDualSvgButton

namespace flatSvgButton
{
inline constexpr std::uint32_t off = grey1.argb;
inline constexpr std::uint32_t offOver = grey4.argb;
inline constexpr std::uint32_t on = grey5.argb;
inline constexpr std::uint32_t onOver = violet2.argb;
} // namespace flatSvgButton

namespace flatSvgAltButton
{
inline constexpr std::uint32_t off = grey2.argb;
inline constexpr std::uint32_t offOver = grey4.argb;
inline constexpr std::uint32_t on = yellow1.argb;
inline constexpr std::uint32_t onOver = yellow2.argb;
} // namespace flatSvgAltButton

namespace flatSvgFillButton
{
inline constexpr std::uint32_t off = grey2.argb;
inline constexpr std::uint32_t offOver = grey4.argb;
inline constexpr std::uint32_t on = violet2.argb;
inline constexpr std::uint32_t onOver = violet1.argb;
// The fill depends on the on state alone; pointing at the button changes its content colour, not
// this.
inline constexpr std::uint32_t fillOff = grey9.argb;
inline constexpr std::uint32_t fillOn = grey10.argb;
} // namespace flatSvgFillButton

namespace flatSvgTextButton
{
inline constexpr std::uint32_t off = grey1.argb;
inline constexpr std::uint32_t offOver = grey3.argb;
inline constexpr std::uint32_t on = grey5.argb;
inline constexpr std::uint32_t onOver = violet2.argb;
} // namespace flatSvgTextButton

namespace flatStrokeButton
{
// Pointing at an off button gives violet2, which is also the plain on colour; an on button under
// the pointer moves on to violet1, so those two states stay distinct.
inline constexpr std::uint32_t off = grey8.argb;
inline constexpr std::uint32_t offOver = violet2.argb;
inline constexpr std::uint32_t on = violet2.argb;
inline constexpr std::uint32_t onOver = violet1.argb;
inline constexpr std::uint32_t content = grey2.argb;
} // namespace flatStrokeButton

namespace neumorphicSvgButton
{
// All four states are equal, so this colour tells neither on from off nor whether the pointer is
// over the button.
inline constexpr std::uint32_t off = grey1.argb;
inline constexpr std::uint32_t offOver = grey1.argb;
inline constexpr std::uint32_t on = grey1.argb;
inline constexpr std::uint32_t onOver = grey1.argb;
} // namespace neumorphicSvgButton

namespace presetBrowserTagButton
{
inline constexpr std::uint32_t off = grey3.argb;
inline constexpr std::uint32_t offOver = grey5.argb;
inline constexpr std::uint32_t on = blue3.argb;
inline constexpr std::uint32_t onOver = violet2.argb;
inline constexpr std::uint32_t textPressed = grey3.argb;
inline constexpr std::uint32_t textIdle = grey7.argb;
} // namespace presetBrowserTagButton

namespace textOneButton
{
inline constexpr std::uint32_t off = grey2.argb;
inline constexpr std::uint32_t offOver = grey4.argb;
inline constexpr std::uint32_t on = violet2.argb;
inline constexpr std::uint32_t onOver = violet1.argb;
inline constexpr std::uint32_t background = transparent.argb;
} // namespace textOneButton

namespace textTwoButton
{
inline constexpr std::uint32_t off = grey4.argb;
inline constexpr std::uint32_t offOver = grey6.argb;
inline constexpr std::uint32_t on = grey2.argb;
inline constexpr std::uint32_t onOver = grey4.argb;
} // namespace textTwoButton

namespace raisedButton
{
// The raised styles' gradients, start to end: on, pressed, off, the off edge, the icon style's off fill.
inline constexpr std::uint32_t onFillStart = blue3.argb;
inline constexpr std::uint32_t onFillEnd = violet2.argb;
inline constexpr std::uint32_t onStrokeStart = violet2.argb;
inline constexpr std::uint32_t onStrokeEnd = violet4.argb;
// The pressed gradient is the on gradient reversed: blue3 to violet2 becomes violet2 to blue3. The
// ends are written out separately, so a change to the on fill must be repeated here to keep the
// mirror.
inline constexpr std::uint32_t pressedFillStart = violet2.argb;
inline constexpr std::uint32_t pressedFillEnd = blue3.argb;
inline constexpr std::uint32_t offFillStart = grey7.argb;
inline constexpr std::uint32_t offFillEnd = grey8.argb;
inline constexpr std::uint32_t edgeStart = grey5.argb;
inline constexpr std::uint32_t edgeEnd = grey7.argb;
inline constexpr std::uint32_t iconOffFillStart = grey8.argb;
inline constexpr std::uint32_t iconOffFillEnd = grey9.argb;
// The icon style's outline while off.
inline constexpr std::uint32_t iconOutlineHighlighted = violet2.argb;
inline constexpr std::uint32_t iconOutline = grey10.argb;
// The text and the raised text style's white.
inline constexpr std::uint32_t text = grey2.argb;
inline constexpr std::uint32_t white = grey1.argb;
} // namespace raisedButton

namespace strovaneMbWidgetTabButton
{
inline constexpr std::uint32_t contentOn = grey1.argb;
inline constexpr std::uint32_t content = grey2.argb;
} // namespace strovaneMbWidgetTabButton

namespace curveCursorModeButton
{
inline constexpr std::uint32_t iconOn = violet2.argb;
inline constexpr std::uint32_t icon = grey2.argb;
} // namespace curveCursorModeButton

namespace distortionTabLeftButton
{
inline constexpr std::uint32_t highlighted = grey5.argb;
inline constexpr std::uint32_t accent = violet2.argb;
} // namespace distortionTabLeftButton

namespace distortionTabRightButton
{
// Fill and icon vary independently: the fill follows on, the icon follows the highlight. A button
// both on and highlighted combines violet2 with grey4.
inline constexpr std::uint32_t fillOn = violet2.argb;
inline constexpr std::uint32_t fill = grey10.argb;
inline constexpr std::uint32_t iconHighlighted = grey4.argb;
inline constexpr std::uint32_t icon = grey2.argb;
} // namespace distortionTabRightButton

namespace mbWidgetTabButton
{
inline constexpr std::uint32_t contentHighlighted = grey4.argb;
inline constexpr std::uint32_t content = grey2.argb;
} // namespace mbWidgetTabButton

namespace onlineOfflineButton
{
inline constexpr std::uint32_t accent = violet2.argb;
inline constexpr std::uint32_t accentDeep = violet3.argb;
inline constexpr std::uint32_t track = grey8.argb;
inline constexpr std::uint32_t trackLight = grey7.argb;
inline constexpr std::uint32_t text = grey2.argb;
} // namespace onlineOfflineButton

namespace actionableIssuePanelButton
{
inline constexpr std::uint32_t textActive = grey1.argb;
inline constexpr std::uint32_t text = grey2.argb;
} // namespace actionableIssuePanelButton

namespace engineTabsButton
{
inline constexpr std::uint32_t content = grey2.argb;
inline constexpr std::uint32_t onFillStart = grey6.argb;
inline constexpr std::uint32_t onFillEnd = grey8.argb;
} // namespace engineTabsButton

namespace flatSvgBackplateButton
{
// Transparent through its alpha of 0, while grey6's red, green and blue are kept.
inline constexpr std::uint32_t backplateOff = grey6.atAlpha(0x00);
} // namespace flatSvgBackplateButton

namespace packBrowserRowButton
{
// The outline: on, under the pointer, plain; the text: on or under the pointer, plain.
inline constexpr std::uint32_t outlineOn = grey2.argb;
inline constexpr std::uint32_t outlineHighlighted = violet2.argb;
inline constexpr std::uint32_t outline = grey7.argb;
// On and pointed-at rows share this text colour; their outlines tell them apart, grey2 against
// violet2.
inline constexpr std::uint32_t textLit = grey2.argb;
inline constexpr std::uint32_t text = grey4.argb;
} // namespace packBrowserRowButton

namespace tamselCollabPrimaryButton
{
// The top byte is alpha: 0x4c is 76 of 255, about 30 percent. Highlighting keeps the grey and
// lowers the alpha from 0xff, so the fill becomes more see-through; the stroke below does the
// same, while the content colour has one opaque value.
inline constexpr std::uint32_t fillHighlighted = 0x4c494949u;
inline constexpr std::uint32_t fill = 0xff494949u;
inline constexpr std::uint32_t strokeHighlighted = 0x4cacacacu;
inline constexpr std::uint32_t stroke = 0xffacacacu;
inline constexpr std::uint32_t content = 0xffd9d9d9u;
} // namespace tamselCollabPrimaryButton

namespace tamselCollabTabButton
{
// The fill: active (under the pointer or not), inactive (under the pointer or not); the text.
inline constexpr std::uint32_t activeHighlighted = 0xff646464u;
inline constexpr std::uint32_t active = 0xff272727u;
// The same grey, 0x272727, serves three states by alpha: 255 when active, 76 when inactive under
// the pointer, 0 when inactive. The active tab under the pointer instead takes a lighter opaque
// grey.
inline constexpr std::uint32_t inactiveHighlighted = 0x4c272727u;
inline constexpr std::uint32_t inactive = 0x00272727u;
inline constexpr std::uint32_t textActive = 0xffd9d9d9u;
// Inactive text is the active text's grey at alpha 76 of 255, so whatever lies behind it affects
// how it looks.
inline constexpr std::uint32_t text = 0x4cd9d9d9u;
} // namespace tamselCollabTabButton

namespace tamselCollabTextButton
{
inline constexpr std::uint32_t text = grey1.argb;
} // namespace tamselCollabTextButton

namespace neumorphicV2Button
{
inline constexpr std::uint32_t onFillStart = violet2.argb;
inline constexpr std::uint32_t onFillEnd = violet4.argb;
// Fill and stroke are raisedButton's on gradients exchanged: its fill, blue3 to violet2, is the
// stroke here, and its stroke, violet2 to violet4, is the fill.
inline constexpr std::uint32_t onStrokeStart = blue3.argb;
inline constexpr std::uint32_t onStrokeEnd = violet2.argb;
} // namespace neumorphicV2Button

namespace textOneLabelledButton
{
inline constexpr std::uint32_t label = grey2.argb;
} // namespace textOneLabelledButton
} // namespace QXVPalette
