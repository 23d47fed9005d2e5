#pragma once

#include <cstdint>

// The button styles' four text and icon colours: off, off under the pointer,
// on, on under the pointer (QXVButtonStyleBase::setColours), by style.
namespace QXVPalette
{
namespace contentPopupRowButton
{
inline constexpr std::uint32_t off = 0x00353d47u;
inline constexpr std::uint32_t offOver = 0xff282c33u;
inline constexpr std::uint32_t on = 0xff353d47u;
inline constexpr std::uint32_t onOver = 0xff353d47u;
inline constexpr std::uint32_t content = 0xffa6aec0u;
} // namespace contentPopupRowButton

namespace instrumentPowerButton
{
inline constexpr std::uint32_t off = 0xff6f788au;
inline constexpr std::uint32_t offOver = 0xff6f788au;
inline constexpr std::uint32_t on = 0xff8d7affu;
inline constexpr std::uint32_t onOver = 0xffa68bfau;
inline constexpr std::uint32_t fillStart = 0xff353d47u;
inline constexpr std::uint32_t fillEnd = 0xff282c33u;
} // namespace instrumentPowerButton

namespace instrumentTabButton
{
inline constexpr std::uint32_t off = 0xffa6aec0u;
inline constexpr std::uint32_t offOver = 0xffe4e4ebu;
inline constexpr std::uint32_t on = 0xffe4e4ebu;
inline constexpr std::uint32_t onOver = 0xffe4e4ebu;
} // namespace instrumentTabButton

namespace leftBarNavButton
{
inline constexpr std::uint32_t off = 0xffe4e4ebu;
inline constexpr std::uint32_t offOver = 0xffa6aec0u;
inline constexpr std::uint32_t on = 0xffe4e4ebu;
inline constexpr std::uint32_t onOver = 0xffa6aec0u;
} // namespace leftBarNavButton

namespace tagChoicePresetPopupButton
{
inline constexpr std::uint32_t off = 0xffa6aec0u;
inline constexpr std::uint32_t offOver = 0xffe4e4ebu;
inline constexpr std::uint32_t on = 0xffe4e4ebu;
inline constexpr std::uint32_t onOver = 0xffa6aec0u;
} // namespace tagChoicePresetPopupButton

namespace textAndSvgCenteredButton
{
inline constexpr std::uint32_t off = 0xffe4e4ebu;
inline constexpr std::uint32_t offOver = 0xffa6aec0u;
inline constexpr std::uint32_t on = 0xff8d7affu;
inline constexpr std::uint32_t onOver = 0xffa68bfau;
} // namespace textAndSvgCenteredButton

namespace checkBoxButton
{
inline constexpr std::uint32_t off = 0xffe4e4ebu;
inline constexpr std::uint32_t offOver = 0xffa6aec0u;
inline constexpr std::uint32_t on = 0xff8d7affu;
inline constexpr std::uint32_t onOver = 0xffa68bfau;
} // namespace checkBoxButton

namespace flatDualSvgButton
{
inline constexpr std::uint32_t off = 0xffe4e4ebu;
inline constexpr std::uint32_t offOver = 0xffa6aec0u;
inline constexpr std::uint32_t on = 0xff6f788au;
inline constexpr std::uint32_t onOver = 0xff8d7affu;
} // namespace flatDualSvgButton

namespace flatSvgButton
{
inline constexpr std::uint32_t off = 0xfff2f2f5u;
inline constexpr std::uint32_t offOver = 0xffa6aec0u;
inline constexpr std::uint32_t on = 0xff6f788au;
inline constexpr std::uint32_t onOver = 0xff8d7affu;
} // namespace flatSvgButton

namespace flatSvgAltButton
{
inline constexpr std::uint32_t off = 0xffe4e4ebu;
inline constexpr std::uint32_t offOver = 0xffa6aec0u;
inline constexpr std::uint32_t on = 0xfffbcb15u;
inline constexpr std::uint32_t onOver = 0xffa78500u;
} // namespace flatSvgAltButton

namespace flatSvgFillButton
{
inline constexpr std::uint32_t off = 0xffe4e4ebu;
inline constexpr std::uint32_t offOver = 0xffa6aec0u;
inline constexpr std::uint32_t on = 0xff8d7affu;
inline constexpr std::uint32_t onOver = 0xffa68bfau;
inline constexpr std::uint32_t fillOff = 0xff282c33u;
inline constexpr std::uint32_t fillOn = 0xff1c1f24u;
} // namespace flatSvgFillButton

namespace flatSvgTextButton
{
inline constexpr std::uint32_t off = 0xfff2f2f5u;
inline constexpr std::uint32_t offOver = 0xffc9c9d2u;
inline constexpr std::uint32_t on = 0xff6f788au;
inline constexpr std::uint32_t onOver = 0xff8d7affu;
} // namespace flatSvgTextButton

namespace flatStrokeButton
{
inline constexpr std::uint32_t off = 0xff353d47u;
inline constexpr std::uint32_t offOver = 0xff8d7affu;
inline constexpr std::uint32_t on = 0xff8d7affu;
inline constexpr std::uint32_t onOver = 0xffa68bfau;
inline constexpr std::uint32_t content = 0xffe4e4ebu;
} // namespace flatStrokeButton

namespace neumorphicSvgButton
{
inline constexpr std::uint32_t off = 0xfff2f2f5u;
inline constexpr std::uint32_t offOver = 0xfff2f2f5u;
inline constexpr std::uint32_t on = 0xfff2f2f5u;
inline constexpr std::uint32_t onOver = 0xfff2f2f5u;
} // namespace neumorphicSvgButton

namespace presetBrowserTagButton
{
inline constexpr std::uint32_t off = 0xffc9c9d2u;
inline constexpr std::uint32_t offOver = 0xff6f788au;
inline constexpr std::uint32_t on = 0xff665ceau;
inline constexpr std::uint32_t onOver = 0xff8d7affu;
inline constexpr std::uint32_t textPressed = 0xffc9c9d2u;
inline constexpr std::uint32_t textIdle = 0xff434c5au;
} // namespace presetBrowserTagButton

namespace textOneButton
{
inline constexpr std::uint32_t off = 0xffe4e4ebu;
inline constexpr std::uint32_t offOver = 0xffa6aec0u;
inline constexpr std::uint32_t on = 0xff8d7affu;
inline constexpr std::uint32_t onOver = 0xffa68bfau;
inline constexpr std::uint32_t background = 0x00000000u;
} // namespace textOneButton

namespace textTwoButton
{
inline constexpr std::uint32_t off = 0xffa6aec0u;
inline constexpr std::uint32_t offOver = 0xff4e5765u;
inline constexpr std::uint32_t on = 0xffe4e4ebu;
inline constexpr std::uint32_t onOver = 0xffa6aec0u;
} // namespace textTwoButton

namespace raisedButton
{
// The raised styles' gradients, start to end: on, pressed, off, the off edge, the icon style's off fill.
inline constexpr std::uint32_t onFillStart = 0xff665ceau;
inline constexpr std::uint32_t onFillEnd = 0xff8d7affu;
inline constexpr std::uint32_t onStrokeStart = 0xff8d7affu;
inline constexpr std::uint32_t onStrokeEnd = 0xff541daau;
inline constexpr std::uint32_t pressedFillStart = 0xff8d7affu;
inline constexpr std::uint32_t pressedFillEnd = 0xff665ceau;
inline constexpr std::uint32_t offFillStart = 0xff434c5au;
inline constexpr std::uint32_t offFillEnd = 0xff353d47u;
inline constexpr std::uint32_t edgeStart = 0xff6f788au;
inline constexpr std::uint32_t edgeEnd = 0xff434c5au;
inline constexpr std::uint32_t iconOffFillStart = 0xff353d47u;
inline constexpr std::uint32_t iconOffFillEnd = 0xff282c33u;
// The icon style's outline while off.
inline constexpr std::uint32_t iconOutlineHighlighted = 0xff8d7affu;
inline constexpr std::uint32_t iconOutline = 0xff1c1f24u;
// The text and the raised text style's white.
inline constexpr std::uint32_t text = 0xffe4e4ebu;
inline constexpr std::uint32_t white = 0xfff2f2f5u;
} // namespace raisedButton

namespace strovaneMbWidgetTabButton
{
inline constexpr std::uint32_t contentOn = 0xfff2f2f5u;
inline constexpr std::uint32_t content = 0xffe4e4ebu;
} // namespace strovaneMbWidgetTabButton

namespace curveCursorModeButton
{
inline constexpr std::uint32_t iconOn = 0xff8d7affu;
inline constexpr std::uint32_t icon = 0xffe4e4ebu;
} // namespace curveCursorModeButton

namespace distortionTabLeftButton
{
inline constexpr std::uint32_t highlighted = 0xff6f788au;
inline constexpr std::uint32_t accent = 0xff8d7affu;
} // namespace distortionTabLeftButton

namespace distortionTabRightButton
{
inline constexpr std::uint32_t fillOn = 0xff8d7affu;
inline constexpr std::uint32_t fill = 0xff1c1f24u;
inline constexpr std::uint32_t iconHighlighted = 0xffa6aec0u;
inline constexpr std::uint32_t icon = 0xffe4e4ebu;
} // namespace distortionTabRightButton

namespace mbWidgetTabButton
{
inline constexpr std::uint32_t contentHighlighted = 0xffa6aec0u;
inline constexpr std::uint32_t content = 0xffe4e4ebu;
} // namespace mbWidgetTabButton

namespace onlineOfflineButton
{
inline constexpr std::uint32_t accent = 0xff8d7affu;
inline constexpr std::uint32_t accentDeep = 0xff6d29d9u;
inline constexpr std::uint32_t track = 0xff353d47u;
inline constexpr std::uint32_t trackLight = 0xff434c5au;
inline constexpr std::uint32_t text = 0xffe4e4ebu;
} // namespace onlineOfflineButton

namespace actionableIssuePanelButton
{
inline constexpr std::uint32_t textActive = 0xfff2f2f5u;
inline constexpr std::uint32_t text = 0xffe4e4ebu;
} // namespace actionableIssuePanelButton

namespace engineTabsButton
{
inline constexpr std::uint32_t content = 0xffe4e4ebu;
inline constexpr std::uint32_t onFillStart = 0xff4e5765u;
inline constexpr std::uint32_t onFillEnd = 0xff353d47u;
} // namespace engineTabsButton

namespace flatSvgBackplateButton
{
inline constexpr std::uint32_t backplateOff = 0x004e5765u;
} // namespace flatSvgBackplateButton

namespace packBrowserRowButton
{
// The outline: on, under the pointer, plain; the text: on or under the pointer, plain.
inline constexpr std::uint32_t outlineOn = 0xffe4e4ebu;
inline constexpr std::uint32_t outlineHighlighted = 0xff8d7affu;
inline constexpr std::uint32_t outline = 0xff434c5au;
inline constexpr std::uint32_t textLit = 0xffe4e4ebu;
inline constexpr std::uint32_t text = 0xffa6aec0u;
} // namespace packBrowserRowButton

namespace tamselCollabPrimaryButton
{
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
inline constexpr std::uint32_t inactiveHighlighted = 0x4c272727u;
inline constexpr std::uint32_t inactive = 0x00272727u;
inline constexpr std::uint32_t textActive = 0xffd9d9d9u;
inline constexpr std::uint32_t text = 0x4cd9d9d9u;
} // namespace tamselCollabTabButton

namespace tamselCollabTextButton
{
inline constexpr std::uint32_t text = 0xfff2f2f5u;
} // namespace tamselCollabTextButton

namespace neumorphicV2Button
{
inline constexpr std::uint32_t onFillStart = 0xff8d7affu;
inline constexpr std::uint32_t onFillEnd = 0xff541daau;
inline constexpr std::uint32_t onStrokeStart = 0xff665ceau;
inline constexpr std::uint32_t onStrokeEnd = 0xff8d7affu;
} // namespace neumorphicV2Button

namespace textOneLabelledButton
{
inline constexpr std::uint32_t label = 0xffe4e4ebu;
} // namespace textOneLabelledButton
} // namespace QXVPalette
