#pragma once

#include "QXVPalette.h"

#include <cstdint>

// The views' colours by view and use, as ARGB numbers so that constant members
// and tables can hold them. A colour of the palette is written as its palette
// entry (atAlpha for another alpha); only a view's own shades are numbers.
namespace QXVPalette
{
namespace effectPanel
{
// Over a part that is switched off.
inline constexpr std::uint32_t switchedOffCover = grey10.atAlpha(0x40);
// The input and output mini meters.
inline constexpr std::uint32_t meterTrack = grey5.argb;
inline constexpr std::uint32_t meterLevel = violet2.argb;
inline constexpr std::uint32_t meterClip = red1.argb;
inline constexpr std::uint32_t presetBarSeparator = grey6.argb;
} // namespace effectPanel

namespace delay
{
// The mode icons.
inline constexpr std::uint32_t iconOn = violet2.argb;
inline constexpr std::uint32_t iconOff = grey5.argb;
// The taps display, start to end.
inline constexpr std::uint32_t tapGradientStart = violet1.argb;
inline constexpr std::uint32_t tapGradientEnd = pink1.argb;
} // namespace delay

namespace compressor
{
// The transfer curves.
inline constexpr std::uint32_t leftCurve = grey2.argb;
inline constexpr std::uint32_t rightCurve = yellow1.argb;
// A solo band's fill while bypassed.
inline constexpr std::uint32_t soloBypassedTop = grey4.atAlpha(0x80);
inline constexpr std::uint32_t soloBypassedBottom = grey4.atAlpha(0x00);
// The value readout.
inline constexpr std::uint32_t readoutFill = grey2.argb;
inline constexpr std::uint32_t readoutText = grey9.argb;
// A band handle: halo under the pointer, outer and inner disc.
inline constexpr std::uint32_t bandHandleHalo = violet2.atAlpha(0x40);
inline constexpr std::uint32_t bandHandleOuter = pink1.argb;
inline constexpr std::uint32_t bandHandleOuterBypassed = grey5.argb;
inline constexpr std::uint32_t bandHandleInner = pink2.argb;
inline constexpr std::uint32_t bandHandleInnerHot = grey1.argb;
inline constexpr std::uint32_t bandHandleInnerBypassed = grey7.argb;
} // namespace compressor

namespace flanger
{
// The captions.
inline constexpr std::uint32_t captionOff = grey2.atAlpha(0xbf);
inline constexpr std::uint32_t caption = grey4.argb;
inline constexpr std::uint32_t captionDimmed = grey4.atAlpha(0xbf);
// The note keyboard.
inline constexpr std::uint32_t keyboardWhiteKey = grey5.argb;
inline constexpr std::uint32_t keyboardBlackKey = grey9.argb;
inline constexpr std::uint32_t keyboardOutline = grey10.argb;
} // namespace flanger

namespace filter
{
// The shade left of the crossover.
inline constexpr std::uint32_t crossoverShadeTop = grey7.atAlpha(0x2a);
inline constexpr std::uint32_t crossoverShadeBottom = grey10.atAlpha(0x55);
} // namespace filter

namespace distortion
{
// The selected band between its crossovers.
inline constexpr std::uint32_t bandRange = violet2.atAlpha(0x20);
// The curve fill at the centre line.
inline constexpr std::uint32_t curveFillCentre = blue4.atAlpha(0x00);
// Over the tone row.
inline constexpr std::uint32_t toneCover = grey10.atAlpha(0x40);
} // namespace distortion

namespace shifter
{
// The display.
inline constexpr std::uint32_t displayGrid = grey8.argb;
inline constexpr std::uint32_t displayText = grey5.argb;
// The bandpass fill, top to bottom.
inline constexpr std::uint32_t bandpassFillTop = violet2.atAlpha(0x80);
inline constexpr std::uint32_t bandpassFillBottom = violet2.atAlpha(0x00);
// The lanes.
inline constexpr std::uint32_t firstLane = violet2.argb;
inline constexpr std::uint32_t secondLane = pink1.argb;
inline constexpr std::uint32_t spectrum = grey5.argb;
// The amount shape, by amount.
inline constexpr std::uint32_t amountUnlit = grey7.argb;
inline constexpr std::uint32_t amountHalf = violet1.argb;
inline constexpr std::uint32_t amountLit = violet2.argb;
} // namespace shifter

namespace phaser
{
// The notch display.
inline constexpr std::uint32_t leftChannel = pink1.argb;
inline constexpr std::uint32_t rightChannel = blue1.argb;
inline constexpr std::uint32_t analyser = grey5.argb;
inline constexpr std::uint32_t notchBackground = grey10.argb;
// The blend lines.
inline constexpr std::uint32_t blendUnlit = grey7.argb;
inline constexpr std::uint32_t blendLit = violet2.argb;
} // namespace phaser

namespace reverb
{
// The early bars and the tails.
inline constexpr std::uint32_t barStart = violet1.argb;
inline constexpr std::uint32_t barEnd = pink1.argb;
inline constexpr std::uint32_t tailNear = violet2.argb;
inline constexpr std::uint32_t tailFar = blue2.argb;
// The decay response and its handle.
inline constexpr std::uint32_t decayCurve = violet2.argb;
inline constexpr std::uint32_t decayHandleHalo = pink1.atAlpha(0x40);
inline constexpr std::uint32_t decayHandleRing = violet1.argb;
inline constexpr std::uint32_t decayHandleCentre = grey1.argb;
// The early/late balance paths.
inline constexpr std::uint32_t balanceUnlit = grey7.argb;
inline constexpr std::uint32_t balanceLit = violet2.argb;
} // namespace reverb

namespace editor
{
// The editor window behind everything.
inline constexpr std::uint32_t background = grey10.argb;
} // namespace editor

namespace topBar
{
inline constexpr std::uint32_t line = grey7.argb;
// The output meter's track on the play page and the others.
inline constexpr std::uint32_t outputMeterPlayView = grey11.argb;
inline constexpr std::uint32_t outputMeterOtherView = grey9.argb;
} // namespace topBar

namespace highlight
{
// The veil around a highlighted control and its ring.
inline constexpr std::uint32_t veil = grey9.atAlpha(0x80);
inline constexpr std::uint32_t ring = grey4.argb;
} // namespace highlight

namespace rack
{
// An effect panel: fill, fill behind the effect list, veil while bypassed.
inline constexpr std::uint32_t panelFill = grey8.argb;
inline constexpr std::uint32_t panelFillSelecting = grey10.argb;
inline constexpr std::uint32_t bypassedVeil = grey10.atAlpha(0x80);
// An effect list entry, plain and under the pointer, and its selected outline.
inline constexpr std::uint32_t selectorButton = grey9.argb;
inline constexpr std::uint32_t selectorButtonOver = grey8.argb;
inline constexpr std::uint32_t selectorOutline = violet2.argb;
inline constexpr std::uint32_t selectorOutlineOver = violet1.argb;
} // namespace rack

namespace playPage
{
// The accent while a pack's art gives no palette; no derived colour yet.
inline constexpr std::uint32_t defaultAccent = violet2.argb;
inline constexpr std::uint32_t noDerivedColour = transparent.argb;
// The oscilloscope's and the spectrum's trace.
inline constexpr std::uint32_t analyserTrace = violet2.argb;
// The page: disc behind the art, pack name, preset title, dividing lines.
inline constexpr std::uint32_t backdropDisc = grey11.argb;
inline constexpr std::uint32_t packName = grey4.argb;
inline constexpr std::uint32_t presetTitle = grey2.argb;
inline constexpr std::uint32_t line = grey8.argb;
// The macro group.
inline constexpr std::uint32_t macroLabel = grey2.argb;
inline constexpr std::uint32_t macroReadout = grey4.argb;
inline constexpr std::uint32_t macroActive = violet2.argb;
inline constexpr std::uint32_t macroConnector = grey8.argb;
inline constexpr std::uint32_t macroIcon = grey1.argb;
// The engine group's entries, on and off.
inline constexpr std::uint32_t engineTextOn = grey2.argb;
inline constexpr std::uint32_t engineTextOff = grey5.argb;
inline constexpr std::uint32_t engineOutline = grey8.argb;
inline constexpr std::uint32_t engineOutlineLit = violet2.argb;
// An instrument tab's meter.
inline constexpr std::uint32_t tabMeterBackground = grey8.argb;
inline constexpr std::uint32_t tabMeterBar = violet2.argb;
} // namespace playPage

namespace packArt
{
// The art analysis: the page colour under the art and the k-means start colours.
inline constexpr std::uint32_t backgroundBase = grey11.argb;
inline constexpr std::uint32_t seed1 = 0xffebb301u;
inline constexpr std::uint32_t seed2 = 0xff8c6987u;
inline constexpr std::uint32_t seed3 = 0xfff9ba3cu;
inline constexpr std::uint32_t seed4 = 0xff08f86du;
inline constexpr std::uint32_t seed5 = 0xff719ca2u;
inline constexpr std::uint32_t seed6 = 0xffbae80fu;
} // namespace packArt

namespace modulationToolbar
{
inline constexpr std::uint32_t label = grey4.argb;
} // namespace modulationToolbar

namespace leftBar
{
// The navigation buttons' text, light and dim.
inline constexpr std::uint32_t navTextLight = grey2.argb;
inline constexpr std::uint32_t navTextDim = grey4.argb;
} // namespace leftBar

namespace keyModDisplay
{
inline constexpr std::uint32_t gradientTop = grey5.argb;
inline constexpr std::uint32_t gradientBottom = grey7.argb;
inline constexpr std::uint32_t selectedText = grey2.argb;
inline constexpr std::uint32_t text = grey4.argb;
} // namespace keyModDisplay

namespace keyboardPanels
{
// The bottom panel's text and its muted text, tab outline and separator.
inline constexpr std::uint32_t text = grey2.argb;
inline constexpr std::uint32_t mutedText = grey4.argb;
inline constexpr std::uint32_t tabOutline = grey6.argb;
inline constexpr std::uint32_t separator = grey5.argb;
} // namespace keyboardPanels

namespace chordGen
{
inline constexpr std::uint32_t label = grey4.argb;
inline constexpr std::uint32_t separator = grey8.argb;
} // namespace chordGen

namespace arpeggiator
{
inline constexpr std::uint32_t accent = violet2.argb;
inline constexpr std::uint32_t accentHover = violet1.argb;
inline constexpr std::uint32_t offsetCaption = grey4.argb;
inline constexpr std::uint32_t modifierCaption = grey5.argb;
} // namespace arpeggiator

namespace keyMod
{
// A key's modulation view.
inline constexpr std::uint32_t curve = violet2.argb;
inline constexpr std::uint32_t highlight = cyan2.argb;
inline constexpr std::uint32_t voiceDot = pink1.argb;
inline constexpr std::uint32_t voiceLine = grey5.argb;
inline constexpr std::uint32_t title = grey2.argb;
} // namespace keyMod

namespace keyboard
{
// A pad's gradient middle, the octave buttons' fade and arrow (pressed and not).
inline constexpr std::uint32_t padMiddle = 0xff2b313au;
inline constexpr std::uint32_t octaveFadeEdge = grey9.atAlpha(0x00);
inline constexpr std::uint32_t octaveArrowDown = grey2.argb;
inline constexpr std::uint32_t octaveArrow = grey4.argb;
} // namespace keyboard

namespace scaleDegree
{
// A scale degree: fill selected and not, outline under the pointer and not.
inline constexpr std::uint32_t text = grey2.argb;
inline constexpr std::uint32_t fillSelectedTop = blue3.argb;
inline constexpr std::uint32_t fillSelectedBottom = violet2.argb;
inline constexpr std::uint32_t fillTop = grey7.argb;
inline constexpr std::uint32_t fillBottom = grey8.argb;
inline constexpr std::uint32_t outlineHoverSelected = grey1.argb;
inline constexpr std::uint32_t outlineHover = violet2.argb;
inline constexpr std::uint32_t outlineSelectedTop = violet2.argb;
inline constexpr std::uint32_t outlineSelectedBottom = violet4.argb;
inline constexpr std::uint32_t outlineTop = grey5.argb;
inline constexpr std::uint32_t outlineBottom = grey7.argb;
} // namespace scaleDegree

namespace keyboardTab
{
// The icon: off, off under the pointer, on, on under the pointer; then on a selected tab.
inline constexpr std::uint32_t iconOff = grey5.argb;
inline constexpr std::uint32_t iconOffOver = grey4.argb;
inline constexpr std::uint32_t iconOn = violet2.argb;
inline constexpr std::uint32_t iconOnOver = violet1.argb;
inline constexpr std::uint32_t selectedIcon = grey2.argb;
inline constexpr std::uint32_t selectedIconOver = grey4.argb;
// The inner fill and the grip lines, selected and not.
inline constexpr std::uint32_t innerSelected = violet2.argb;
inline constexpr std::uint32_t inner = grey10.argb;
inline constexpr std::uint32_t gripSelected = grey2.argb;
inline constexpr std::uint32_t grip = grey7.argb;
} // namespace keyboardTab

namespace morphingLfo
{
// The two shapes' strokes and fills.
inline constexpr std::uint32_t shapeAStroke = cyan2.argb;
inline constexpr std::uint32_t shapeAFill = blue1.argb;
inline constexpr std::uint32_t shapeB = pink1.argb;
} // namespace morphingLfo

namespace modulationDrag
{
// The drag handle, normal and while its source is displayed, and its arrow.
inline constexpr std::uint32_t normal = violet2.argb;
inline constexpr std::uint32_t displayed = yellow1.argb;
inline constexpr std::uint32_t arrow = grey10.argb;
} // namespace modulationDrag

namespace modulatorViews
{
// The modulator views' captions.
inline constexpr std::uint32_t caption = grey4.argb;
} // namespace modulatorViews

namespace modMatrix
{
// The panel.
inline constexpr std::uint32_t panelFill = grey8.argb;
inline constexpr std::uint32_t darkFill = grey10.argb;
inline constexpr std::uint32_t separator = grey7.argb;
inline constexpr std::uint32_t secondaryText = grey4.argb;
inline constexpr std::uint32_t primaryText = grey2.argb;
// A row's bypass toggle (off, off under the pointer, on, on under the pointer) and its text toggles.
inline constexpr std::uint32_t bypassOff = violet2.argb;
inline constexpr std::uint32_t bypassOffOver = violet1.argb;
inline constexpr std::uint32_t bypassOn = grey5.argb;
inline constexpr std::uint32_t bypassOnOver = grey7.argb;
inline constexpr std::uint32_t toggleText = grey2.argb;
inline constexpr std::uint32_t toggleTextOver = grey4.argb;
// The skew widget.
inline constexpr std::uint32_t skewCurve = violet2.argb;
inline constexpr std::uint32_t skewHover = 0xffa394ffu;
inline constexpr std::uint32_t skewDisabled = grey5.argb;
// The matrix button.
inline constexpr std::uint32_t buttonFill = grey10.argb;
inline constexpr std::uint32_t buttonCaption = grey2.argb;
inline constexpr std::uint32_t buttonHoverOutline = violet2.argb;
inline constexpr std::uint32_t buttonOpenOutline = grey6.argb;
inline constexpr std::uint32_t buttonGradientTop = grey5.argb;
inline constexpr std::uint32_t buttonGradientBottom = grey7.argb;
// A row's property slider.
inline constexpr std::uint32_t sliderTrack = grey10.argb;
inline constexpr std::uint32_t sliderBar = violet2.argb;
inline constexpr std::uint32_t sliderDisabled = grey5.argb;
inline constexpr std::uint32_t sliderHandleFace = grey8.argb;
inline constexpr std::uint32_t sliderLabel = grey2.argb;
// The response selector.
inline constexpr std::uint32_t responseFill = grey10.argb;
inline constexpr std::uint32_t responseIdleIcon = grey7.argb;
inline constexpr std::uint32_t responseHoverIcon = grey4.argb;
inline constexpr std::uint32_t responseLabel = grey4.argb;
inline constexpr std::uint32_t responseOpenLabel = grey2.argb;
// The list: clear scroll track and background.
inline constexpr std::uint32_t listScrollTrack = grey2.atAlpha(0x00);
inline constexpr std::uint32_t listClear = white.atAlpha(0x00);
// The selection overlay.
inline constexpr std::uint32_t selectionNormal = violet2.argb;
inline constexpr std::uint32_t selectionHighlighted = yellow1.argb;
} // namespace modMatrix

namespace modWaveform
{
// A modulator's waveform display.
inline constexpr std::uint32_t ghost = grey7.argb;
inline constexpr std::uint32_t curve = violet2.argb;
inline constexpr std::uint32_t playhead = pink1.argb;
inline constexpr std::uint32_t preview = cyan2.argb;
} // namespace modWaveform

namespace envelope
{
// The envelope editor.
inline constexpr std::uint32_t grid = grey8.argb;
inline constexpr std::uint32_t label = grey2.argb;
inline constexpr std::uint32_t stroke = violet2.argb;
inline constexpr std::uint32_t highlight = cyan2.argb;
inline constexpr std::uint32_t readout = grey1.argb;
inline constexpr std::uint32_t readoutText = grey8.argb;
inline constexpr std::uint32_t marker = pink1.argb;
inline constexpr std::uint32_t pointHalo = violet2.atAlpha(0x80);
} // namespace envelope

namespace modulatorPopup
{
inline constexpr std::uint32_t closeIcon = grey1.argb;
inline constexpr std::uint32_t closeIconHover = grey3.argb;
} // namespace modulatorPopup

namespace envelopeFollower
{
inline constexpr std::uint32_t majorGrid = grey7.argb;
inline constexpr std::uint32_t minorGrid = grey8.argb;
inline constexpr std::uint32_t trace = violet2.argb;
} // namespace envelopeFollower

namespace curveEditor
{
// A style colour not set yet.
inline constexpr std::uint32_t unset = transparent.argb;
// The grid dropdowns' label colour (their look-and-feel's highlight).
inline constexpr std::uint32_t gridDropdownHighlight = violet2.argb;
} // namespace curveEditor

namespace singleModDisplay
{
inline constexpr std::uint32_t fill = grey10.argb;
inline constexpr std::uint32_t bright = grey2.argb;
inline constexpr std::uint32_t muted = grey4.argb;
inline constexpr std::uint32_t outlineTop = grey5.argb;
inline constexpr std::uint32_t outlineBottom = grey7.argb;
} // namespace singleModDisplay

namespace samplerPanel
{
inline constexpr std::uint32_t voicesLow = yellow1.argb;
inline constexpr std::uint32_t voicesHigh = red1.argb;
inline constexpr std::uint32_t greyLabel = grey4.argb;
inline constexpr std::uint32_t lightLabel = grey1.argb;
inline constexpr std::uint32_t bpmText = yellow1.argb;
} // namespace samplerPanel

namespace smartOscDisplay
{
inline constexpr std::uint32_t firstBar = violet2.argb;
inline constexpr std::uint32_t secondBarTop = cyan1.argb;
inline constexpr std::uint32_t secondBarBottom = blue2.argb;
inline constexpr std::uint32_t phaseMarker = cyan2.argb;
inline constexpr std::uint32_t label = grey5.argb;
inline constexpr std::uint32_t labelOver = grey4.argb;
inline constexpr std::uint32_t badge = grey1.argb;
inline constexpr std::uint32_t badgeText = grey8.argb;
inline constexpr std::uint32_t fade = violet2.argb;
inline constexpr std::uint32_t fillTop = blue2.argb;
} // namespace smartOscDisplay

namespace samplePickers
{
inline constexpr std::uint32_t divider = grey5.argb;
inline constexpr std::uint32_t stepColourOff = grey5.argb;
inline constexpr std::uint32_t stepColourOffOver = grey1.argb;
} // namespace samplePickers

namespace sampleSourcePanel
{
inline constexpr std::uint32_t iconOn = violet2.argb;
inline constexpr std::uint32_t iconOff = grey5.argb;
} // namespace sampleSourcePanel

namespace wavetableDisplayControls
{
inline constexpr std::uint32_t caption = grey4.argb;
inline constexpr std::uint32_t switchOn = grey1.argb;
inline constexpr std::uint32_t switchOnOver = grey3.argb;
} // namespace wavetableDisplayControls

namespace granulatorPanel
{
inline constexpr std::uint32_t readoutText = grey2.argb;
} // namespace granulatorPanel

namespace wavetableDisplay
{
inline constexpr std::uint32_t frames = violet2.argb;
inline constexpr std::uint32_t activeFrame = red1.argb;
inline constexpr std::uint32_t stackBottom = blue4.atAlpha(0x00);
inline constexpr std::uint32_t windowFill = cyan2.atAlpha(0x29);
inline constexpr std::uint32_t windowLine = cyan2.argb;
inline constexpr std::uint32_t icon = grey2.argb;
inline constexpr std::uint32_t iconOver = grey4.argb;
} // namespace wavetableDisplay

namespace samplerWaveform
{
inline constexpr std::uint32_t caption = grey4.argb;
inline constexpr std::uint32_t regionBottom = violet2.atAlpha(0x40);
inline constexpr std::uint32_t regionTop = blue2.atAlpha(0x00);
inline constexpr std::uint32_t slope = cyan2.argb;
inline constexpr std::uint32_t grid = grey5.argb;
inline constexpr std::uint32_t randomWindow = cyan2.atAlpha(0x29);
inline constexpr std::uint32_t playHead = grey1.argb;
} // namespace samplerWaveform

namespace sampleDisplay
{
inline constexpr std::uint32_t dropIcon = violet2.argb;
inline constexpr std::uint32_t dropIconOver = violet1.argb;
inline constexpr std::uint32_t caption = grey4.argb;
inline constexpr std::uint32_t browse = grey2.argb;
inline constexpr std::uint32_t browseOver = grey4.argb;
inline constexpr std::uint32_t toggleOn = grey1.argb;
inline constexpr std::uint32_t toggleOff = grey3.argb;
} // namespace sampleDisplay

namespace smartOscDisplayControls
{
inline constexpr std::uint32_t caption = grey4.argb;
inline constexpr std::uint32_t buttonOn = grey1.argb;
inline constexpr std::uint32_t buttonOnOver = grey3.argb;
} // namespace smartOscDisplayControls

namespace smartOscPanel
{
inline constexpr std::uint32_t iconOn = violet2.argb;
inline constexpr std::uint32_t iconOff = grey5.argb;
inline constexpr std::uint32_t label = grey2.argb;
} // namespace smartOscPanel

namespace granularWaveformControls
{
inline constexpr std::uint32_t caption = grey4.argb;
} // namespace granularWaveformControls

namespace createWavetablePanel
{
inline constexpr std::uint32_t label = grey1.argb;
inline constexpr std::uint32_t noteText = grey2.argb;
inline constexpr std::uint32_t noteHighlight = violet2.atAlpha(0x99);
} // namespace createWavetablePanel

namespace grainShapeDisplay
{
inline constexpr std::uint32_t stroke = violet2.argb;
inline constexpr std::uint32_t fillTop = violet2.atAlpha(0x80);
inline constexpr std::uint32_t fillBottom = blue4.atAlpha(0x00);
} // namespace grainShapeDisplay

namespace granularWaveformDisplay
{
inline constexpr std::uint32_t regionBottom = violet2.atAlpha(0x40);
inline constexpr std::uint32_t regionTop = blue2.atAlpha(0x00);
inline constexpr std::uint32_t grid = grey5.argb;
inline constexpr std::uint32_t grain = grey1.argb;
inline constexpr std::uint32_t layerStart = grey1.argb;
inline constexpr std::uint32_t layerEnd = blue1.argb;
inline constexpr std::uint32_t line = violet2.argb;
} // namespace granularWaveformDisplay

namespace sampleDropTarget
{
inline constexpr std::uint32_t highlightTop = violet2.atAlpha(0x40);
inline constexpr std::uint32_t highlightBottom = blue2.atAlpha(0x00);
} // namespace sampleDropTarget

namespace oscillatorPanel
{
inline constexpr std::uint32_t voicesLabel = grey1.argb;
inline constexpr std::uint32_t pickerArrow = grey5.argb;
inline constexpr std::uint32_t pickerArrowOver = grey1.argb;
inline constexpr std::uint32_t unisonText = grey2.argb;
inline constexpr std::uint32_t effectName = grey4.argb;
inline constexpr std::uint32_t iconOn = violet2.argb;
inline constexpr std::uint32_t iconOff = grey5.argb;
inline constexpr std::uint32_t unisonLow = yellow1.argb;
inline constexpr std::uint32_t unisonHigh = red1.argb;
} // namespace oscillatorPanel

namespace browserTextBar
{
inline constexpr std::uint32_t fill = grey10.argb;
inline constexpr std::uint32_t outline = grey7.argb;
inline constexpr std::uint32_t text = grey2.argb;
inline constexpr std::uint32_t placeholder = grey4.argb;
} // namespace browserTextBar

namespace presetPopup
{
inline constexpr std::uint32_t bright = grey2.argb;
inline constexpr std::uint32_t dim = grey4.argb;
inline constexpr std::uint32_t topFill = grey6.argb;
inline constexpr std::uint32_t bottomFill = grey8.argb;
inline constexpr std::uint32_t fieldFill = grey10.argb;
inline constexpr std::uint32_t line = grey5.argb;
inline constexpr std::uint32_t outlineBottom = grey7.argb;
} // namespace presetPopup

namespace contentPopupBase
{
inline constexpr std::uint32_t listBackground = grey9.argb;
inline constexpr std::uint32_t mutedText = grey4.argb;
inline constexpr std::uint32_t brightText = grey2.argb;
inline constexpr std::uint32_t panelFill = grey10.argb;
inline constexpr std::uint32_t divider = grey7.argb;
inline constexpr std::uint32_t tagPlate = grey8.argb;
inline constexpr std::uint32_t favouriteOn = violet2.argb;
} // namespace contentPopupBase

namespace presetPopupPackCards
{
inline constexpr std::uint32_t fill = grey10.argb;
inline constexpr std::uint32_t bright = grey1.argb;
inline constexpr std::uint32_t dimText = grey4.argb;
inline constexpr std::uint32_t outline = grey7.argb;
} // namespace presetPopupPackCards

namespace presetPopupSearchBar
{
inline constexpr std::uint32_t fill = grey10.argb;
inline constexpr std::uint32_t icon = grey4.argb;
inline constexpr std::uint32_t text = grey2.argb;
} // namespace presetPopupSearchBar

namespace presetCardBadge
{
inline constexpr std::uint32_t plate = violet2.argb;
inline constexpr std::uint32_t word = grey1.argb;
} // namespace presetCardBadge

namespace browserRows
{
inline constexpr std::uint32_t textBright = grey2.argb;
inline constexpr std::uint32_t textDim = grey4.argb;
inline constexpr std::uint32_t accent = violet2.argb;
} // namespace browserRows

namespace mixerPanel
{
inline constexpr std::uint32_t veil = grey10.atAlpha(0x40);
// The clear ends of a channel's fill.
inline constexpr std::uint32_t fillClear = violet3.atAlpha(0x00);
} // namespace mixerPanel

namespace instrumentView
{
inline constexpr std::uint32_t bodyFill = grey8.argb;
inline constexpr std::uint32_t bodyStroke = grey7.argb;
} // namespace instrumentView

namespace filterPanel
{
inline constexpr std::uint32_t curve = violet2.argb;
inline constexpr std::uint32_t iconOn = violet2.argb;
inline constexpr std::uint32_t iconOff = grey5.argb;
inline constexpr std::uint32_t ownMarker = violet2.argb;
inline constexpr std::uint32_t siblingMarker = grey4.argb;
// The response fill's clear end.
inline constexpr std::uint32_t responseFillBottom = blue4.atAlpha(0x00);
} // namespace filterPanel

namespace changelogViewport
{
inline constexpr std::uint32_t text = grey2.argb;
inline constexpr std::uint32_t barBackground = grey2.argb;
inline constexpr std::uint32_t barThumb = grey5.argb;
} // namespace changelogViewport

namespace createUserPackView
{
inline constexpr std::uint32_t icon = grey2.argb;
inline constexpr std::uint32_t placeholder = grey4.argb;
inline constexpr std::uint32_t name = grey1.argb;
inline constexpr std::uint32_t title = grey2.argb;
inline constexpr std::uint32_t dot = grey10.argb;
} // namespace createUserPackView

namespace credits
{
inline constexpr std::uint32_t heading = grey2.argb;
inline constexpr std::uint32_t name = grey4.argb;
} // namespace credits

namespace amFmView
{
inline constexpr std::uint32_t iconOn = violet2.argb;
inline constexpr std::uint32_t iconOff = grey7.argb;
inline constexpr std::uint32_t veil = grey10.atAlpha(0x40);
inline constexpr std::uint32_t nameOn = grey1.argb;
inline constexpr std::uint32_t nameOff = grey5.argb;
} // namespace amFmView

namespace instrumentTabBar
{
inline constexpr std::uint32_t selectedTop = grey6.argb;
inline constexpr std::uint32_t selectedBottom = grey8.argb;
inline constexpr std::uint32_t selectedOutline = grey7.argb;
inline constexpr std::uint32_t selectedLine = violet2.argb;
inline constexpr std::uint32_t restingLine = grey4.argb;
inline constexpr std::uint32_t selectedTrack = grey10.argb;
inline constexpr std::uint32_t restingTrack = grey7.argb;
inline constexpr std::uint32_t divider = grey5.argb;
} // namespace instrumentTabBar

namespace walkthroughFlow
{
inline constexpr std::uint32_t dim = grey10.atAlpha(0x80);
inline constexpr std::uint32_t highlight = yellow1.argb;
inline constexpr std::uint32_t titleBar = grey10.argb;
inline constexpr std::uint32_t text = grey1.argb;
} // namespace walkthroughFlow

namespace accountView
{
inline constexpr std::uint32_t text = grey2.argb;
inline constexpr std::uint32_t fallbackTitle = grey4.argb;
inline constexpr std::uint32_t creditsBarBackground = grey2.argb;
inline constexpr std::uint32_t creditsBarThumb = grey5.argb;
} // namespace accountView

namespace floatingPanelBase
{
inline constexpr std::uint32_t backdrop = grey10.atAlpha(0x80);
} // namespace floatingPanelBase

namespace actionableIssueView
{
inline constexpr std::uint32_t text = grey2.argb;
inline constexpr std::uint32_t separator = grey5.argb;
inline constexpr std::uint32_t dot = grey10.argb;
} // namespace actionableIssueView

namespace browserTags
{
inline constexpr std::uint32_t text = grey4.argb;
} // namespace browserTags

namespace browserCategories
{
// A category button's accent: selected, selected under the pointer, plain, plain under the pointer.
inline constexpr std::uint32_t selected = violet2.argb;
inline constexpr std::uint32_t selectedOver = violet1.argb;
inline constexpr std::uint32_t plain = grey4.argb;
inline constexpr std::uint32_t plainOver = grey2.argb;
} // namespace browserCategories

namespace browserTabBar
{
inline constexpr std::uint32_t lit = grey2.argb;
inline constexpr std::uint32_t unlit = grey4.argb;
} // namespace browserTabBar

namespace browserRowParts
{
// A card's badge and its text, plain and new.
inline constexpr std::uint32_t badge = violet2.argb;
inline constexpr std::uint32_t newBadge = yellow1.argb;
inline constexpr std::uint32_t badgeText = grey1.argb;
inline constexpr std::uint32_t newBadgeText = grey11.argb;
} // namespace browserRowParts

namespace browserRowIcons
{
// The rows' icon buttons: off, off under the pointer, on, on under the pointer.
inline constexpr std::uint32_t exitOff = grey4.argb;
inline constexpr std::uint32_t exitOffOver = grey2.argb;
inline constexpr std::uint32_t exitOn = grey4.argb;
inline constexpr std::uint32_t exitOnOver = grey6.argb;
inline constexpr std::uint32_t downloadOff = grey4.argb;
inline constexpr std::uint32_t downloadOffOver = grey6.argb;
inline constexpr std::uint32_t downloadOn = violet2.argb;
inline constexpr std::uint32_t downloadOnOver = violet2.argb;
inline constexpr std::uint32_t playOff = grey5.argb;
inline constexpr std::uint32_t playOffOver = grey3.argb;
inline constexpr std::uint32_t playOn = grey5.argb;
inline constexpr std::uint32_t playOnOver = grey3.argb;
inline constexpr std::uint32_t pauseOff = violet2.argb;
inline constexpr std::uint32_t pauseOffOver = violet1.argb;
inline constexpr std::uint32_t pauseOn = violet2.argb;
inline constexpr std::uint32_t pauseOnOver = violet1.argb;
// A sample row's waveform past the playhead; the expand button and its chevron.
inline constexpr std::uint32_t waveformDim = grey5.argb;
inline constexpr std::uint32_t expandFill = grey2.argb;
inline constexpr std::uint32_t expandChevron = grey4.argb;
} // namespace browserRowIcons

namespace browserListBox
{
// A list card, selected and not, and its detail text.
inline constexpr std::uint32_t cardSelected = 0xff3d3280u;
inline constexpr std::uint32_t card = 0xff22262cu;
inline constexpr std::uint32_t detailText = 0xff8c93a3u;
} // namespace browserListBox

namespace instrumentTabPowerButton
{
// The icon: off, off under the pointer, on, on under the pointer; soloed and plain.
inline constexpr std::uint32_t soloOff = yellow2.argb;
inline constexpr std::uint32_t soloOffOver = yellow1.argb;
inline constexpr std::uint32_t soloOn = yellow1.argb;
inline constexpr std::uint32_t soloOnOver = yellow2.argb;
inline constexpr std::uint32_t plainOff = grey4.argb;
inline constexpr std::uint32_t plainOffOver = grey2.argb;
inline constexpr std::uint32_t plainOn = violet2.argb;
inline constexpr std::uint32_t plainOnOver = violet1.argb;
} // namespace instrumentTabPowerButton
} // namespace QXVPalette
