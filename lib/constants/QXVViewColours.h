#pragma once

#include <cstdint>

// The views' own colours (ARGB numbers, so that constant members and tables
// can hold them), by view and use; the shared editor colours are the
// QXVPalette entries in QXVPalette.h.
namespace QXVPalette
{
namespace effectPanel
{
// Over a part that is switched off.
inline constexpr std::uint32_t switchedOffCover = 0x401c1f24u;
// The input and output mini meters.
inline constexpr std::uint32_t meterTrack = 0xff6f788au;
inline constexpr std::uint32_t meterLevel = 0xff8d7affu;
inline constexpr std::uint32_t meterClip = 0xffff4647u;
inline constexpr std::uint32_t presetBarSeparator = 0xff4e5765u;
} // namespace effectPanel

namespace delay
{
// The mode icons.
inline constexpr std::uint32_t iconOn = 0xff8d7affu;
inline constexpr std::uint32_t iconOff = 0xff6f788au;
// The taps display, start to end.
inline constexpr std::uint32_t tapGradientStart = 0xffa68bfau;
inline constexpr std::uint32_t tapGradientEnd = 0xffe69effu;
} // namespace delay

namespace compressor
{
// The transfer curves.
inline constexpr std::uint32_t leftCurve = 0xffe4e4ebu;
inline constexpr std::uint32_t rightCurve = 0xfffbcb15u;
// A solo band's fill while bypassed.
inline constexpr std::uint32_t soloBypassedTop = 0x80a6aec0u;
inline constexpr std::uint32_t soloBypassedBottom = 0x00a6aec0u;
// The value readout.
inline constexpr std::uint32_t readoutFill = 0xffe4e4ebu;
inline constexpr std::uint32_t readoutText = 0xff282c33u;
// A band handle: halo under the pointer, outer and inner disc.
inline constexpr std::uint32_t bandHandleHalo = 0x408d7affu;
inline constexpr std::uint32_t bandHandleOuter = 0xffe69effu;
inline constexpr std::uint32_t bandHandleOuterBypassed = 0xff6f788au;
inline constexpr std::uint32_t bandHandleInner = 0xffbf85d5u;
inline constexpr std::uint32_t bandHandleInnerHot = 0xfff2f2f5u;
inline constexpr std::uint32_t bandHandleInnerBypassed = 0xff434c5au;
} // namespace compressor

namespace flanger
{
// The captions.
inline constexpr std::uint32_t captionOff = 0xbfe4e4ebu;
inline constexpr std::uint32_t caption = 0xffa6aec0u;
inline constexpr std::uint32_t captionDimmed = 0xbfa6aec0u;
// The note keyboard.
inline constexpr std::uint32_t keyboardWhiteKey = 0xff6f788au;
inline constexpr std::uint32_t keyboardBlackKey = 0xff282c33u;
inline constexpr std::uint32_t keyboardOutline = 0xff1c1f24u;
} // namespace flanger

namespace filter
{
// The shade left of the crossover.
inline constexpr std::uint32_t crossoverShadeTop = 0x2a434c5au;
inline constexpr std::uint32_t crossoverShadeBottom = 0x551c1f24u;
} // namespace filter

namespace distortion
{
// The selected band between its crossovers.
inline constexpr std::uint32_t bandRange = 0x208d7affu;
// The curve fill at the centre line.
inline constexpr std::uint32_t curveFillCentre = 0x003a4d97u;
// Over the tone row.
inline constexpr std::uint32_t toneCover = 0x401c1f24u;
} // namespace distortion

namespace shifter
{
// The display.
inline constexpr std::uint32_t displayGrid = 0xff353d47u;
inline constexpr std::uint32_t displayText = 0xff6f788au;
// The bandpass fill, top to bottom.
inline constexpr std::uint32_t bandpassFillTop = 0x808d7affu;
inline constexpr std::uint32_t bandpassFillBottom = 0x008d7affu;
// The lanes.
inline constexpr std::uint32_t firstLane = 0xff8d7affu;
inline constexpr std::uint32_t secondLane = 0xffe69effu;
inline constexpr std::uint32_t spectrum = 0xff6f788au;
// The amount shape, by amount.
inline constexpr std::uint32_t amountUnlit = 0xff434c5au;
inline constexpr std::uint32_t amountHalf = 0xffa68bfau;
inline constexpr std::uint32_t amountLit = 0xff8d7affu;
} // namespace shifter

namespace phaser
{
// The notch display.
inline constexpr std::uint32_t leftChannel = 0xffe69effu;
inline constexpr std::uint32_t rightChannel = 0xff57a7e1u;
inline constexpr std::uint32_t analyser = 0xff6f788au;
inline constexpr std::uint32_t notchBackground = 0xff1c1f24u;
// The blend lines.
inline constexpr std::uint32_t blendUnlit = 0xff434c5au;
inline constexpr std::uint32_t blendLit = 0xff8d7affu;
} // namespace phaser

namespace reverb
{
// The early bars and the tails.
inline constexpr std::uint32_t barStart = 0xffa68bfau;
inline constexpr std::uint32_t barEnd = 0xffe69effu;
inline constexpr std::uint32_t tailNear = 0xff8d7affu;
inline constexpr std::uint32_t tailFar = 0xff3676d4u;
// The decay response and its handle.
inline constexpr std::uint32_t decayCurve = 0xff8d7affu;
inline constexpr std::uint32_t decayHandleHalo = 0x40e69effu;
inline constexpr std::uint32_t decayHandleRing = 0xffa68bfau;
inline constexpr std::uint32_t decayHandleCentre = 0xfff2f2f5u;
// The early/late balance paths.
inline constexpr std::uint32_t balanceUnlit = 0xff434c5au;
inline constexpr std::uint32_t balanceLit = 0xff8d7affu;
} // namespace reverb

namespace editor
{
// The editor window behind everything.
inline constexpr std::uint32_t background = 0xff1c1f24u;
} // namespace editor

namespace topBar
{
inline constexpr std::uint32_t line = 0xff434c5au;
// The output meter's track on the play page and the others.
inline constexpr std::uint32_t outputMeterPlayView = 0xff131619u;
inline constexpr std::uint32_t outputMeterOtherView = 0xff282c33u;
} // namespace topBar

namespace highlight
{
// The veil around a highlighted control and its ring.
inline constexpr std::uint32_t veil = 0x80282c33u;
inline constexpr std::uint32_t ring = 0xffa6aec0u;
} // namespace highlight

namespace rack
{
// An effect panel: fill, fill behind the effect list, veil while bypassed.
inline constexpr std::uint32_t panelFill = 0xff353d47u;
inline constexpr std::uint32_t panelFillSelecting = 0xff1c1f24u;
inline constexpr std::uint32_t bypassedVeil = 0x801c1f24u;
// An effect list entry, plain and under the pointer, and its selected outline.
inline constexpr std::uint32_t selectorButton = 0xff282c33u;
inline constexpr std::uint32_t selectorButtonOver = 0xff353d47u;
inline constexpr std::uint32_t selectorOutline = 0xff8d7affu;
inline constexpr std::uint32_t selectorOutlineOver = 0xffa68bfau;
} // namespace rack

namespace playPage
{
// The accent while a pack's art gives no palette; no derived colour yet.
inline constexpr std::uint32_t defaultAccent = 0xff8d7affu;
inline constexpr std::uint32_t noDerivedColour = 0x00000000u;
// The oscilloscope's and the spectrum's trace.
inline constexpr std::uint32_t analyserTrace = 0xff8d7affu;
// The page: disc behind the art, pack name, preset title, dividing lines.
inline constexpr std::uint32_t backdropDisc = 0xff131619u;
inline constexpr std::uint32_t packName = 0xffa6aec0u;
inline constexpr std::uint32_t presetTitle = 0xffe4e4ebu;
inline constexpr std::uint32_t line = 0xff353d47u;
// The macro group.
inline constexpr std::uint32_t macroLabel = 0xffe4e4ebu;
inline constexpr std::uint32_t macroReadout = 0xffa6aec0u;
inline constexpr std::uint32_t macroActive = 0xff8d7affu;
inline constexpr std::uint32_t macroConnector = 0xff353d47u;
inline constexpr std::uint32_t macroIcon = 0xfff2f2f5u;
// The engine group's entries, on and off.
inline constexpr std::uint32_t engineTextOn = 0xffe4e4ebu;
inline constexpr std::uint32_t engineTextOff = 0xff6f788au;
inline constexpr std::uint32_t engineOutline = 0xff353d47u;
inline constexpr std::uint32_t engineOutlineLit = 0xff8d7affu;
// An instrument tab's meter.
inline constexpr std::uint32_t tabMeterBackground = 0xff353d47u;
inline constexpr std::uint32_t tabMeterBar = 0xff8d7affu;
} // namespace playPage

namespace packArt
{
// The art analysis: the page colour under the art and the k-means start colours.
inline constexpr std::uint32_t backgroundBase = 0xff131619u;
inline constexpr std::uint32_t seed1 = 0xffebb301u;
inline constexpr std::uint32_t seed2 = 0xff8c6987u;
inline constexpr std::uint32_t seed3 = 0xfff9ba3cu;
inline constexpr std::uint32_t seed4 = 0xff08f86du;
inline constexpr std::uint32_t seed5 = 0xff719ca2u;
inline constexpr std::uint32_t seed6 = 0xffbae80fu;
} // namespace packArt

namespace modulationToolbar
{
inline constexpr std::uint32_t label = 0xffa6aec0u;
} // namespace modulationToolbar

namespace leftBar
{
// The navigation buttons' text, light and dim.
inline constexpr std::uint32_t navTextLight = 0xffe4e4ebu;
inline constexpr std::uint32_t navTextDim = 0xffa6aec0u;
} // namespace leftBar

namespace keyModDisplay
{
inline constexpr std::uint32_t gradientTop = 0xff6f788au;
inline constexpr std::uint32_t gradientBottom = 0xff434c5au;
inline constexpr std::uint32_t selectedText = 0xffe4e4ebu;
inline constexpr std::uint32_t text = 0xffa6aec0u;
} // namespace keyModDisplay

namespace keyboardPanels
{
// The bottom panel's text and its muted text, tab outline and separator.
inline constexpr std::uint32_t text = 0xffe4e4ebu;
inline constexpr std::uint32_t mutedText = 0xffa6aec0u;
inline constexpr std::uint32_t tabOutline = 0xff4e5765u;
inline constexpr std::uint32_t separator = 0xff6f788au;
} // namespace keyboardPanels

namespace chordGen
{
inline constexpr std::uint32_t label = 0xffa6aec0u;
inline constexpr std::uint32_t separator = 0xff353d47u;
} // namespace chordGen

namespace arpeggiator
{
inline constexpr std::uint32_t accent = 0xff8d7affu;
inline constexpr std::uint32_t accentHover = 0xffa68bfau;
inline constexpr std::uint32_t offsetCaption = 0xffa6aec0u;
inline constexpr std::uint32_t modifierCaption = 0xff6f788au;
} // namespace arpeggiator

namespace keyMod
{
// A key's modulation view.
inline constexpr std::uint32_t curve = 0xff8d7affu;
inline constexpr std::uint32_t highlight = 0xff0dcbe0u;
inline constexpr std::uint32_t voiceDot = 0xffe69effu;
inline constexpr std::uint32_t voiceLine = 0xff6f788au;
inline constexpr std::uint32_t title = 0xffe4e4ebu;
} // namespace keyMod

namespace keyboard
{
// A pad's gradient middle, the octave buttons' fade and arrow (pressed and not).
inline constexpr std::uint32_t padMiddle = 0xff2b313au;
inline constexpr std::uint32_t octaveFadeEdge = 0x00282c33u;
inline constexpr std::uint32_t octaveArrowDown = 0xffe4e4ebu;
inline constexpr std::uint32_t octaveArrow = 0xffa6aec0u;
} // namespace keyboard

namespace scaleDegree
{
// A scale degree: fill selected and not, outline under the pointer and not.
inline constexpr std::uint32_t text = 0xffe4e4ebu;
inline constexpr std::uint32_t fillSelectedTop = 0xff665ceau;
inline constexpr std::uint32_t fillSelectedBottom = 0xff8d7affu;
inline constexpr std::uint32_t fillTop = 0xff434c5au;
inline constexpr std::uint32_t fillBottom = 0xff353d47u;
inline constexpr std::uint32_t outlineHoverSelected = 0xfff2f2f5u;
inline constexpr std::uint32_t outlineHover = 0xff8d7affu;
inline constexpr std::uint32_t outlineSelectedTop = 0xff8d7affu;
inline constexpr std::uint32_t outlineSelectedBottom = 0xff541daau;
inline constexpr std::uint32_t outlineTop = 0xff6f788au;
inline constexpr std::uint32_t outlineBottom = 0xff434c5au;
} // namespace scaleDegree

namespace keyboardTab
{
// The icon: off, off under the pointer, on, on under the pointer; then on a selected tab.
inline constexpr std::uint32_t iconOff = 0xff6f788au;
inline constexpr std::uint32_t iconOffOver = 0xffa6aec0u;
inline constexpr std::uint32_t iconOn = 0xff8d7affu;
inline constexpr std::uint32_t iconOnOver = 0xffa68bfau;
inline constexpr std::uint32_t selectedIcon = 0xffe4e4ebu;
inline constexpr std::uint32_t selectedIconOver = 0xffa6aec0u;
// The inner fill and the grip lines, selected and not.
inline constexpr std::uint32_t innerSelected = 0xff8d7affu;
inline constexpr std::uint32_t inner = 0xff1c1f24u;
inline constexpr std::uint32_t gripSelected = 0xffe4e4ebu;
inline constexpr std::uint32_t grip = 0xff434c5au;
} // namespace keyboardTab

namespace morphingLfo
{
// The two shapes' strokes and fills.
inline constexpr std::uint32_t shapeAStroke = 0xff0dcbe0u;
inline constexpr std::uint32_t shapeAFill = 0xff57a7e1u;
inline constexpr std::uint32_t shapeB = 0xffe69effu;
} // namespace morphingLfo

namespace modulationDrag
{
// The drag handle, normal and while its source is displayed, and its arrow.
inline constexpr std::uint32_t normal = 0xff8d7affu;
inline constexpr std::uint32_t displayed = 0xfffbcb15u;
inline constexpr std::uint32_t arrow = 0xff1c1f24u;
} // namespace modulationDrag

namespace modulatorViews
{
// The modulator views' captions.
inline constexpr std::uint32_t caption = 0xffa6aec0u;
} // namespace modulatorViews

namespace modMatrix
{
// The panel.
inline constexpr std::uint32_t panelFill = 0xff353d47u;
inline constexpr std::uint32_t darkFill = 0xff1c1f24u;
inline constexpr std::uint32_t separator = 0xff434c5au;
inline constexpr std::uint32_t secondaryText = 0xffa6aec0u;
inline constexpr std::uint32_t primaryText = 0xffe4e4ebu;
// A row's bypass toggle (off, off under the pointer, on, on under the pointer) and its text toggles.
inline constexpr std::uint32_t bypassOff = 0xff8d7affu;
inline constexpr std::uint32_t bypassOffOver = 0xffa68bfau;
inline constexpr std::uint32_t bypassOn = 0xff6f788au;
inline constexpr std::uint32_t bypassOnOver = 0xff434c5au;
inline constexpr std::uint32_t toggleText = 0xffe4e4ebu;
inline constexpr std::uint32_t toggleTextOver = 0xffa6aec0u;
// The skew widget.
inline constexpr std::uint32_t skewCurve = 0xff8d7affu;
inline constexpr std::uint32_t skewHover = 0xffa394ffu;
inline constexpr std::uint32_t skewDisabled = 0xff6f788au;
// The matrix button.
inline constexpr std::uint32_t buttonFill = 0xff1c1f24u;
inline constexpr std::uint32_t buttonCaption = 0xffe4e4ebu;
inline constexpr std::uint32_t buttonHoverOutline = 0xff8d7affu;
inline constexpr std::uint32_t buttonOpenOutline = 0xff4e5765u;
inline constexpr std::uint32_t buttonGradientTop = 0xff6f788au;
inline constexpr std::uint32_t buttonGradientBottom = 0xff434c5au;
// A row's property slider.
inline constexpr std::uint32_t sliderTrack = 0xff1c1f24u;
inline constexpr std::uint32_t sliderBar = 0xff8d7affu;
inline constexpr std::uint32_t sliderDisabled = 0xff6f788au;
inline constexpr std::uint32_t sliderHandleFace = 0xff353d47u;
inline constexpr std::uint32_t sliderLabel = 0xffe4e4ebu;
// The response selector.
inline constexpr std::uint32_t responseFill = 0xff1c1f24u;
inline constexpr std::uint32_t responseIdleIcon = 0xff434c5au;
inline constexpr std::uint32_t responseHoverIcon = 0xffa6aec0u;
inline constexpr std::uint32_t responseLabel = 0xffa6aec0u;
inline constexpr std::uint32_t responseOpenLabel = 0xffe4e4ebu;
// The list: clear scroll track and background.
inline constexpr std::uint32_t listScrollTrack = 0x00e4e4ebu;
inline constexpr std::uint32_t listClear = 0x00ffffffu;
// The selection overlay.
inline constexpr std::uint32_t selectionNormal = 0xff8d7affu;
inline constexpr std::uint32_t selectionHighlighted = 0xfffbcb15u;
} // namespace modMatrix

namespace modWaveform
{
// A modulator's waveform display.
inline constexpr std::uint32_t ghost = 0xff434c5au;
inline constexpr std::uint32_t curve = 0xff8d7affu;
inline constexpr std::uint32_t playhead = 0xffe69effu;
inline constexpr std::uint32_t preview = 0xff0dcbe0u;
} // namespace modWaveform

namespace envelope
{
// The envelope editor.
inline constexpr std::uint32_t grid = 0xff353d47u;
inline constexpr std::uint32_t label = 0xffe4e4ebu;
inline constexpr std::uint32_t stroke = 0xff8d7affu;
inline constexpr std::uint32_t highlight = 0xff0dcbe0u;
inline constexpr std::uint32_t readout = 0xfff2f2f5u;
inline constexpr std::uint32_t readoutText = 0xff353d47u;
inline constexpr std::uint32_t marker = 0xffe69effu;
inline constexpr std::uint32_t pointHalo = 0x808d7affu;
} // namespace envelope

namespace modulatorPopup
{
inline constexpr std::uint32_t closeIcon = 0xfff2f2f5u;
inline constexpr std::uint32_t closeIconHover = 0xffc9c9d2u;
} // namespace modulatorPopup

namespace envelopeFollower
{
inline constexpr std::uint32_t majorGrid = 0xff434c5au;
inline constexpr std::uint32_t minorGrid = 0xff353d47u;
inline constexpr std::uint32_t trace = 0xff8d7affu;
} // namespace envelopeFollower

namespace curveEditor
{
// A style colour not set yet.
inline constexpr std::uint32_t unset = 0x00000000u;
} // namespace curveEditor

namespace singleModDisplay
{
inline constexpr std::uint32_t fill = 0xff1c1f24u;
inline constexpr std::uint32_t bright = 0xffe4e4ebu;
inline constexpr std::uint32_t muted = 0xffa6aec0u;
inline constexpr std::uint32_t outlineTop = 0xff6f788au;
inline constexpr std::uint32_t outlineBottom = 0xff434c5au;
} // namespace singleModDisplay

namespace samplerPanel
{
inline constexpr std::uint32_t voicesLow = 0xfffbcb15u;
inline constexpr std::uint32_t voicesHigh = 0xffff4647u;
inline constexpr std::uint32_t greyLabel = 0xffa6aec0u;
inline constexpr std::uint32_t lightLabel = 0xfff2f2f5u;
inline constexpr std::uint32_t bpmText = 0xfffbcb15u;
} // namespace samplerPanel

namespace smartOscDisplay
{
inline constexpr std::uint32_t firstBar = 0xff8d7affu;
inline constexpr std::uint32_t secondBarTop = 0xff72e0e7u;
inline constexpr std::uint32_t secondBarBottom = 0xff3676d4u;
inline constexpr std::uint32_t phaseMarker = 0xff0dcbe0u;
inline constexpr std::uint32_t label = 0xff6f788au;
inline constexpr std::uint32_t labelOver = 0xffa6aec0u;
inline constexpr std::uint32_t badge = 0xfff2f2f5u;
inline constexpr std::uint32_t badgeText = 0xff353d47u;
inline constexpr std::uint32_t fade = 0xff8d7affu;
inline constexpr std::uint32_t fillTop = 0xff3676d4u;
} // namespace smartOscDisplay

namespace samplePickers
{
inline constexpr std::uint32_t divider = 0xff6f788au;
inline constexpr std::uint32_t stepColourOff = 0xff6f788au;
inline constexpr std::uint32_t stepColourOffOver = 0xfff2f2f5u;
} // namespace samplePickers

namespace sampleSourcePanel
{
inline constexpr std::uint32_t iconOn = 0xff8d7affu;
inline constexpr std::uint32_t iconOff = 0xff6f788au;
} // namespace sampleSourcePanel

namespace wavetableDisplayControls
{
inline constexpr std::uint32_t caption = 0xffa6aec0u;
inline constexpr std::uint32_t switchOn = 0xfff2f2f5u;
inline constexpr std::uint32_t switchOnOver = 0xffc9c9d2u;
} // namespace wavetableDisplayControls

namespace granulatorPanel
{
inline constexpr std::uint32_t readoutText = 0xffe4e4ebu;
} // namespace granulatorPanel

namespace wavetableDisplay
{
inline constexpr std::uint32_t frames = 0xff8d7affu;
inline constexpr std::uint32_t activeFrame = 0xffff4647u;
inline constexpr std::uint32_t stackBottom = 0x003a4d97u;
inline constexpr std::uint32_t windowFill = 0x290dcbe0u;
inline constexpr std::uint32_t windowLine = 0xff0dcbe0u;
inline constexpr std::uint32_t icon = 0xffe4e4ebu;
inline constexpr std::uint32_t iconOver = 0xffa6aec0u;
} // namespace wavetableDisplay

namespace samplerWaveform
{
inline constexpr std::uint32_t caption = 0xffa6aec0u;
inline constexpr std::uint32_t regionBottom = 0x408d7affu;
inline constexpr std::uint32_t regionTop = 0x003676d4u;
inline constexpr std::uint32_t slope = 0xff0dcbe0u;
inline constexpr std::uint32_t grid = 0xff6f788au;
inline constexpr std::uint32_t randomWindow = 0x290dcbe0u;
inline constexpr std::uint32_t playHead = 0xfff2f2f5u;
} // namespace samplerWaveform

namespace sampleDisplay
{
inline constexpr std::uint32_t dropIcon = 0xff8d7affu;
inline constexpr std::uint32_t dropIconOver = 0xffa68bfau;
inline constexpr std::uint32_t caption = 0xffa6aec0u;
inline constexpr std::uint32_t browse = 0xffe4e4ebu;
inline constexpr std::uint32_t browseOver = 0xffa6aec0u;
inline constexpr std::uint32_t toggleOn = 0xfff2f2f5u;
inline constexpr std::uint32_t toggleOff = 0xffc9c9d2u;
} // namespace sampleDisplay

namespace smartOscDisplayControls
{
inline constexpr std::uint32_t caption = 0xffa6aec0u;
inline constexpr std::uint32_t buttonOn = 0xfff2f2f5u;
inline constexpr std::uint32_t buttonOnOver = 0xffc9c9d2u;
} // namespace smartOscDisplayControls

namespace smartOscPanel
{
inline constexpr std::uint32_t iconOn = 0xff8d7affu;
inline constexpr std::uint32_t iconOff = 0xff6f788au;
inline constexpr std::uint32_t label = 0xffe4e4ebu;
} // namespace smartOscPanel

namespace granularWaveformControls
{
inline constexpr std::uint32_t caption = 0xffa6aec0u;
} // namespace granularWaveformControls

namespace createWavetablePanel
{
inline constexpr std::uint32_t label = 0xfff2f2f5u;
inline constexpr std::uint32_t noteText = 0xffe4e4ebu;
inline constexpr std::uint32_t noteHighlight = 0x998d7affu;
} // namespace createWavetablePanel

namespace grainShapeDisplay
{
inline constexpr std::uint32_t stroke = 0xff8d7affu;
inline constexpr std::uint32_t fillTop = 0x808d7affu;
inline constexpr std::uint32_t fillBottom = 0x003a4d97u;
} // namespace grainShapeDisplay

namespace granularWaveformDisplay
{
inline constexpr std::uint32_t regionBottom = 0x408d7affu;
inline constexpr std::uint32_t regionTop = 0x003676d4u;
inline constexpr std::uint32_t grid = 0xff6f788au;
inline constexpr std::uint32_t grain = 0xfff2f2f5u;
inline constexpr std::uint32_t layerStart = 0xfff2f2f5u;
inline constexpr std::uint32_t layerEnd = 0xff57a7e1u;
inline constexpr std::uint32_t line = 0xff8d7affu;
} // namespace granularWaveformDisplay

namespace sampleDropTarget
{
inline constexpr std::uint32_t highlightTop = 0x408d7affu;
inline constexpr std::uint32_t highlightBottom = 0x003676d4u;
} // namespace sampleDropTarget

namespace oscillatorPanel
{
inline constexpr std::uint32_t voicesLabel = 0xfff2f2f5u;
inline constexpr std::uint32_t pickerArrow = 0xff6f788au;
inline constexpr std::uint32_t pickerArrowOver = 0xfff2f2f5u;
inline constexpr std::uint32_t unisonText = 0xffe4e4ebu;
inline constexpr std::uint32_t effectName = 0xffa6aec0u;
inline constexpr std::uint32_t iconOn = 0xff8d7affu;
inline constexpr std::uint32_t iconOff = 0xff6f788au;
inline constexpr std::uint32_t unisonLow = 0xfffbcb15u;
inline constexpr std::uint32_t unisonHigh = 0xffff4647u;
} // namespace oscillatorPanel

namespace browserTextBar
{
inline constexpr std::uint32_t fill = 0xff1c1f24u;
inline constexpr std::uint32_t outline = 0xff434c5au;
inline constexpr std::uint32_t text = 0xffe4e4ebu;
inline constexpr std::uint32_t placeholder = 0xffa6aec0u;
} // namespace browserTextBar

namespace presetPopup
{
inline constexpr std::uint32_t bright = 0xffe4e4ebu;
inline constexpr std::uint32_t dim = 0xffa6aec0u;
inline constexpr std::uint32_t topFill = 0xff4e5765u;
inline constexpr std::uint32_t bottomFill = 0xff353d47u;
inline constexpr std::uint32_t fieldFill = 0xff1c1f24u;
inline constexpr std::uint32_t line = 0xff6f788au;
inline constexpr std::uint32_t outlineBottom = 0xff434c5au;
} // namespace presetPopup

namespace contentPopupBase
{
inline constexpr std::uint32_t listBackground = 0xff282c33u;
inline constexpr std::uint32_t mutedText = 0xffa6aec0u;
inline constexpr std::uint32_t brightText = 0xffe4e4ebu;
inline constexpr std::uint32_t panelFill = 0xff1c1f24u;
inline constexpr std::uint32_t divider = 0xff434c5au;
inline constexpr std::uint32_t tagPlate = 0xff353d47u;
inline constexpr std::uint32_t favouriteOn = 0xff8d7affu;
} // namespace contentPopupBase

namespace presetPopupPackCards
{
inline constexpr std::uint32_t fill = 0xff1c1f24u;
inline constexpr std::uint32_t bright = 0xfff2f2f5u;
inline constexpr std::uint32_t dimText = 0xffa6aec0u;
inline constexpr std::uint32_t outline = 0xff434c5au;
} // namespace presetPopupPackCards

namespace presetPopupSearchBar
{
inline constexpr std::uint32_t fill = 0xff1c1f24u;
inline constexpr std::uint32_t icon = 0xffa6aec0u;
inline constexpr std::uint32_t text = 0xffe4e4ebu;
} // namespace presetPopupSearchBar

namespace presetCardBadge
{
inline constexpr std::uint32_t plate = 0xff8d7affu;
inline constexpr std::uint32_t word = 0xfff2f2f5u;
} // namespace presetCardBadge

namespace browserRows
{
inline constexpr std::uint32_t textBright = 0xffe4e4ebu;
inline constexpr std::uint32_t textDim = 0xffa6aec0u;
inline constexpr std::uint32_t accent = 0xff8d7affu;
} // namespace browserRows

namespace mixerPanel
{
inline constexpr std::uint32_t veil = 0x401c1f24u;
// The clear ends of a channel's fill.
inline constexpr std::uint32_t fillClear = 0x006d29d9u;
} // namespace mixerPanel

namespace instrumentView
{
inline constexpr std::uint32_t bodyFill = 0xff353d47u;
inline constexpr std::uint32_t bodyStroke = 0xff434c5au;
} // namespace instrumentView

namespace filterPanel
{
inline constexpr std::uint32_t curve = 0xff8d7affu;
inline constexpr std::uint32_t iconOn = 0xff8d7affu;
inline constexpr std::uint32_t iconOff = 0xff6f788au;
inline constexpr std::uint32_t ownMarker = 0xff8d7affu;
inline constexpr std::uint32_t siblingMarker = 0xffa6aec0u;
// The response fill's clear end.
inline constexpr std::uint32_t responseFillBottom = 0x003a4d97u;
} // namespace filterPanel

namespace changelogViewport
{
inline constexpr std::uint32_t text = 0xffe4e4ebu;
inline constexpr std::uint32_t barBackground = 0xffe4e4ebu;
inline constexpr std::uint32_t barThumb = 0xff6f788au;
} // namespace changelogViewport

namespace createUserPackView
{
inline constexpr std::uint32_t icon = 0xffe4e4ebu;
inline constexpr std::uint32_t placeholder = 0xffa6aec0u;
inline constexpr std::uint32_t name = 0xfff2f2f5u;
inline constexpr std::uint32_t title = 0xffe4e4ebu;
inline constexpr std::uint32_t dot = 0xff1c1f24u;
} // namespace createUserPackView

namespace credits
{
inline constexpr std::uint32_t heading = 0xffe4e4ebu;
inline constexpr std::uint32_t name = 0xffa6aec0u;
} // namespace credits

namespace amFmView
{
inline constexpr std::uint32_t iconOn = 0xff8d7affu;
inline constexpr std::uint32_t iconOff = 0xff434c5au;
inline constexpr std::uint32_t veil = 0x401c1f24u;
inline constexpr std::uint32_t nameOn = 0xfff2f2f5u;
inline constexpr std::uint32_t nameOff = 0xff6f788au;
} // namespace amFmView

namespace instrumentTabBar
{
inline constexpr std::uint32_t selectedTop = 0xff4e5765u;
inline constexpr std::uint32_t selectedBottom = 0xff353d47u;
inline constexpr std::uint32_t selectedOutline = 0xff434c5au;
inline constexpr std::uint32_t selectedLine = 0xff8d7affu;
inline constexpr std::uint32_t restingLine = 0xffa6aec0u;
inline constexpr std::uint32_t selectedTrack = 0xff1c1f24u;
inline constexpr std::uint32_t restingTrack = 0xff434c5au;
inline constexpr std::uint32_t divider = 0xff6f788au;
} // namespace instrumentTabBar

namespace walkthroughFlow
{
inline constexpr std::uint32_t dim = 0x801c1f24u;
inline constexpr std::uint32_t highlight = 0xfffbcb15u;
inline constexpr std::uint32_t titleBar = 0xff1c1f24u;
inline constexpr std::uint32_t text = 0xfff2f2f5u;
} // namespace walkthroughFlow

namespace accountView
{
inline constexpr std::uint32_t text = 0xffe4e4ebu;
inline constexpr std::uint32_t fallbackTitle = 0xffa6aec0u;
inline constexpr std::uint32_t creditsBarBackground = 0xffe4e4ebu;
inline constexpr std::uint32_t creditsBarThumb = 0xff6f788au;
} // namespace accountView

namespace floatingPanelBase
{
inline constexpr std::uint32_t backdrop = 0x801c1f24u;
} // namespace floatingPanelBase

namespace actionableIssueView
{
inline constexpr std::uint32_t text = 0xffe4e4ebu;
inline constexpr std::uint32_t separator = 0xff6f788au;
inline constexpr std::uint32_t dot = 0xff1c1f24u;
} // namespace actionableIssueView

namespace browserTags
{
inline constexpr std::uint32_t text = 0xffa6aec0u;
} // namespace browserTags

namespace browserCategories
{
// A category button's accent: selected, selected under the pointer, plain, plain under the pointer.
inline constexpr std::uint32_t selected = 0xff8d7affu;
inline constexpr std::uint32_t selectedOver = 0xffa68bfau;
inline constexpr std::uint32_t plain = 0xffa6aec0u;
inline constexpr std::uint32_t plainOver = 0xffe4e4ebu;
} // namespace browserCategories

namespace browserTabBar
{
inline constexpr std::uint32_t lit = 0xffe4e4ebu;
inline constexpr std::uint32_t unlit = 0xffa6aec0u;
} // namespace browserTabBar

namespace browserRowParts
{
// A card's badge and its text, plain and new.
inline constexpr std::uint32_t badge = 0xff8d7affu;
inline constexpr std::uint32_t newBadge = 0xfffbcb15u;
inline constexpr std::uint32_t badgeText = 0xfff2f2f5u;
inline constexpr std::uint32_t newBadgeText = 0xff131619u;
} // namespace browserRowParts

namespace browserRowIcons
{
// The rows' icon buttons: off, off under the pointer, on, on under the pointer.
inline constexpr std::uint32_t exitOff = 0xffa6aec0u;
inline constexpr std::uint32_t exitOffOver = 0xffe4e4ebu;
inline constexpr std::uint32_t exitOn = 0xffa6aec0u;
inline constexpr std::uint32_t exitOnOver = 0xff4e5765u;
inline constexpr std::uint32_t downloadOff = 0xffa6aec0u;
inline constexpr std::uint32_t downloadOffOver = 0xff4e5765u;
inline constexpr std::uint32_t downloadOn = 0xff8d7affu;
inline constexpr std::uint32_t downloadOnOver = 0xff8d7affu;
inline constexpr std::uint32_t playOff = 0xff6f788au;
inline constexpr std::uint32_t playOffOver = 0xffc9c9d2u;
inline constexpr std::uint32_t playOn = 0xff6f788au;
inline constexpr std::uint32_t playOnOver = 0xffc9c9d2u;
inline constexpr std::uint32_t pauseOff = 0xff8d7affu;
inline constexpr std::uint32_t pauseOffOver = 0xffa68bfau;
inline constexpr std::uint32_t pauseOn = 0xff8d7affu;
inline constexpr std::uint32_t pauseOnOver = 0xffa68bfau;
// A sample row's waveform past the playhead; the expand button and its chevron.
inline constexpr std::uint32_t waveformDim = 0xff6f788au;
inline constexpr std::uint32_t expandFill = 0xffe4e4ebu;
inline constexpr std::uint32_t expandChevron = 0xffa6aec0u;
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
inline constexpr std::uint32_t soloOff = 0xffa78500u;
inline constexpr std::uint32_t soloOffOver = 0xfffbcb15u;
inline constexpr std::uint32_t soloOn = 0xfffbcb15u;
inline constexpr std::uint32_t soloOnOver = 0xffa78500u;
inline constexpr std::uint32_t plainOff = 0xffa6aec0u;
inline constexpr std::uint32_t plainOffOver = 0xffe4e4ebu;
inline constexpr std::uint32_t plainOn = 0xff8d7affu;
inline constexpr std::uint32_t plainOnOver = 0xffa68bfau;
} // namespace instrumentTabPowerButton
} // namespace QXVPalette
