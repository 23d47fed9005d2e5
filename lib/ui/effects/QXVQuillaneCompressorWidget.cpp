/*
 * Lets the user edit bands by dragging over the graph and shows the value being edited in a small
 * readout. A drag turns pixels into a level, ratio or frequency, writes it to the node's state
 * tree, then calls updateLayout, which reads the cached state and places every handle from it. The
 * state, not the handles, therefore decides where things stand, and each handle's value is
 * overwritten on every layout. Drags are computed from a value saved at mouse-down for that
 * reason. Each column also lays itself out once per frame, so changes made elsewhere show up
 * without a click.
 */
#include "ui/effects/QXVQuillaneCompressorWidget.h"
#include "constants/QXVViewColours.h"

#include "constants/QXVEffectKeys.h"
#include "constants/QXVFonts.h"
#include "constants/QXVNumberedHelpTexts.h"
#include "constants/QXVPalette.h"
#include "managers/modulation/QXVParameter.h"
#include "managers/modulation/QXVParameterManager.h"
#include "parameters/QXVTextFormatting.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "services/QXVProcessorInterface.h"
#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVControlFactories.h"
#include "ui/toolkit/QXVLooks.h"

#include <QXVBinaryData.h>

#include <algorithm>
#include <cmath>

namespace Keys = QXVCompressorKeys;
using Node = QXVQuillaneCompressorNode;

//==============================================================================
namespace QXVCompressorAxes
{
// The axis spans 120 dB, from 42 dB at y = 0 down to -78 dB at the bottom. At height 238, -18 dB
// gives 238 - 60 * 238 / 120 = 119, the middle.
float levelToY(float decibels, float height) noexcept
{
    return height - (decibels + 78.0f) * height / 120.0f;
}

// Inverse of levelToY: y = 119 at height 238 gives 42 - 60 = -18 dB. A height of zero, before the
// first layout, returns 0 dB instead of dividing by it.
float yToLevel(float y, float height) noexcept
{
    return height > 0.0f ? 42.0f - 120.0f * y / height : 0.0f;
}

// Maps 20 Hz to 22 kHz onto 0 to 1 along a logarithmic curve: 650 Hz lands at about 0.49. The 999
// and the + 1 make the logarithm run from log10(1) = 0 to log10(1000) = 3, hence the division by
// 3.
float frequencyToPosition(float f) noexcept
{
    // Written as a negated comparison so that NaN also ends up at the left edge.
    if (!(f > 20.0f))
        return 0.0f;
    if (f >= 22000.0f)
        return 1.0f;
    return std::log10((f - 20.0f) / 21980.0f * 999.0f + 1.0f) / 3.0f;
}

// Exact inverse of frequencyToPosition, so a dragged handle returns to the place it was dropped.
// Position 0.5 is about 694 Hz. NaN gives 20 Hz.
float positionToFrequency(float p) noexcept
{
    if (!(p > 0.0f))
        return 20.0f;
    if (p >= 1.0f)
        return 22000.0f;
    return 20.0f + 21980.0f * (std::pow(1000.0f, p) - 1.0f) / 999.0f;
}

// Ratios from 1 to 64 become 0 to 1, with the exponent 0.3 giving the low ratios most of the
// travel: 4 gives (3 / 63)^0.3, about 0.40. Values outside the range are clamped.
float ratioToNormalised(float r) noexcept
{
    if (!std::isfinite(r))
        return 0.0f;
    return std::pow(std::clamp((r - 1.0f) / 63.0f, 0.0f, 1.0f), 0.3f);
}

// Inverse of ratioToNormalised: 0.5 gives 1 + 63 * 0.5^(1 / 0.3), about 7.25. The result stays
// within 1 to 64 whatever comes in.
float normalisedToRatio(float v) noexcept
{
    const float clamped = std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
    return 1.0f + 63.0f * std::pow(clamped, 1.0f / 0.3f);
}

float defaultCrossover(int n, int index) noexcept
{
    // The row is the number of crossovers and the column the crossover's index, so three
    // crossovers start at 80, 650 and 5000 Hz. The 650 entries past a row's count are filler, the
    // same value the range check returns.
    static constexpr float rows[6][5] = {{650, 650, 650, 650, 650},  {650, 650, 650, 650, 650},
                                         {100, 2500, 650, 650, 650}, {80, 650, 5000, 650, 650},
                                         {80, 320, 1000, 5000, 650}, {80, 320, 1000, 2500, 8000}};
    if (n < 0 || n > 5 || index < 0 || index >= n)
        return 650.0f;
    return rows[n][index];
}

// A frequency that is not finite is shown as 650 Hz, the fallback defaultCrossover uses as well.
juce::String frequencyText(float f)
{
    return formatFrequencyText(std::isfinite(f) ? f : 650.0f, true);
}

// Two decimals below 10, one below 64, and the infinity sign from 64 up, which is the end of the
// normalised range: 4 reads "Ratio: 4.00 : 1".
juce::String ratioText(float r)
{
    juce::String number;
    if (r < 10.0f)
        number = juce::String(r, 2);
    else if (r < 64.0f)
        number = juce::String(r, 1);
    else
        number = juce::String::charToString(0x221e);
    return "Ratio: " + number + " : 1";
}
} // namespace QXVCompressorAxes

namespace Axes = QXVCompressorAxes;

namespace
{
const juce::String arrowUp = juce::String::charToString(0x2191);
const juce::String arrowDown = juce::String::charToString(0x2193);

bool slowDrag(const juce::MouseEvent& e)
{
    return e.mods.isShiftDown() || e.mods.isCtrlDown();
}

// Vertical travel since the button went down, in whole pixels and positive downwards. It is the
// total distance, not the step since the last event.
float pixelDistance(const juce::MouseEvent& e)
{
    return static_cast<float>(juce::roundToInt(e.position.y - e.mouseDownPosition.y));
}
} // namespace

//==============================================================================
QXVQuillaneCompressorWidgetCrossoverHandle::QXVQuillaneCompressorWidgetCrossoverHandle(
    QXVQuillaneCompressorWidget& owner, int crossoverIndex)
    : QXVEffectDragHandle(owner.getProcessorInterface(), juce::MouseCursor::LeftRightResizeCursor, false),
      index(crossoverIndex), widget(owner)
{
}

void QXVQuillaneCompressorWidgetCrossoverHandle::paint(juce::Graphics& g)
{
    const auto w = static_cast<float>(getWidth());
    const auto h = static_cast<float>(getHeight());
    g.setColour(isMouseOverOrDragging() ? QXVPalette::grey1 : QXVPalette::grey2);
    // The line runs through the middle of the handle, which is the point updateLayout puts on the
    // crossover's frequency and draggedTo reads back.
    g.drawLine(w / 2.0f, 1.0f, w / 2.0f, h - 1.0f, 1.0f);
    g.fillRoundedRectangle(w / 2.0f - 2.5f, h / 2.0f - 11.0f, 5.0f, 22.0f, 5.0f);
}

void QXVQuillaneCompressorWidgetCrossoverHandle::hoverStarted()
{
    repaint();
    widget.showReadout(this);
}

void QXVQuillaneCompressorWidgetCrossoverHandle::hoverEnded()
{
    repaint();
    widget.hideReadout();
}

void QXVQuillaneCompressorWidgetCrossoverHandle::dragStarted()
{
    widget.showReadout(this);
}

// Reads the frequency from the handle's present centre, limits it, stores it and pushes the
// neighbours away. The final layout places the handle by the stored frequency, so it does not stay
// beyond a limit.
void QXVQuillaneCompressorWidgetCrossoverHandle::draggedTo()
{
    const int n = widget.getNumberOfCrossovers();
    const auto width = static_cast<float>(std::max(1, widget.getWidth()));
    const float centre =
        std::clamp(static_cast<float>(getX()) + static_cast<float>(getWidth()) / 2.0f, 0.0f, width);
    float f = Axes::positionToFrequency(centre / width);
    // The limits leave one octave for each crossover on either side, so pushed neighbours stay in
    // range. With three crossovers, the middle one may go from 80 to 5500 Hz: at 80 the lower one
    // is pushed to 40, at 5500 the upper one to 11000.
    const float lowest = 20.0f * std::pow(2.0f, static_cast<float>(index + 1));
    const float highest = 22000.0f / std::pow(2.0f, static_cast<float>(n - index));
    f = std::clamp(f, lowest, std::max(lowest, highest));
    // The dragged crossover is written first, since _spreadCrossovers writes just the others.
    widget.writeCrossover(index, f);
    widget._spreadCrossovers(index, f);
    widget.updateLayout();
    widget.showReadout(this);
}

//==============================================================================
QXVQuillaneCompressorWidgetBandHandle::QXVQuillaneCompressorWidgetBandHandle(
    QXVQuillaneCompressorWidget& owner, QXVQuillaneCompressorWidgetBandContainer& column, Kind handleKind)
    : QXVComponent(owner.getProcessorInterface()), kind(handleKind), widget(owner), band(column)
{
}

void QXVQuillaneCompressorWidgetBandHandle::mouseEnter(const juce::MouseEvent&)
{
    if (band.isBypassed())
        return;
    widget.showReadout(this);
    // The parent draws the hover state, so it has to repaint when the mouse enters or leaves a
    // handle.
    if (auto* display = widget.getParentComponent())
        display->repaint();
}

// There is no bypass test here, unlike in mouseEnter: a band bypassed while the mouse is over it
// must still lose its readout.
void QXVQuillaneCompressorWidgetBandHandle::mouseExit(const juce::MouseEvent&)
{
    widget.hideReadout();
    if (auto* display = widget.getParentComponent())
        display->repaint();
}

// Saves the start value and picks the speed for the whole drag, so pressing Shift or Ctrl later
// changes nothing. Threshold handles move a third of the mouse's distance, or a tenth when slowed;
// ratio handles two thirds, or a fifth.
void QXVQuillaneCompressorWidgetBandHandle::mouseDown(const juce::MouseEvent& e)
{
    if (band.isBypassed())
        return;
    dragStartValue = value;
    dragDelta = 0.0f;
    if (isThreshold())
        dragSpeed = slowDrag(e) ? 0.1f : 0.333f;
    else
        dragSpeed = slowDrag(e) ? 0.2f : 0.667f;
    setMouseCursor(juce::MouseCursor::UpDownResizeCursor);
}

// The value is worked out from the start value and the total distance, because applyBandHandle
// lays the column out again and overwrites value between events. For a threshold, 30 pixels down
// move the line by about 10, which is 5 dB at height 238.
void QXVQuillaneCompressorWidgetBandHandle::mouseDrag(const juce::MouseEvent& e)
{
    if (band.isBypassed())
        return;
    const float d = pixelDistance(e) * dragSpeed;
    // Kept for the handle that moves both thresholds: applyBandHandle adds this distance to each
    // line's own start value.
    dragDelta = d;
    const auto h = static_cast<float>(std::max(1, getHeight()));
    // Dragging away from the threshold line raises the ratio: upwards for neither case by accident
    // of sign, but by the signs here, up raises UpwardRatio and down raises DownwardRatio. A ratio
    // handle is as tall as its column, so 100 pixels at height 238 change the value by 66.7 / 238,
    // about 0.28.
    if (kind == UpwardRatio)
        value = std::clamp(dragStartValue - d / h, 0.0f, 1.0f);
    else if (kind == DownwardRatio)
        value = std::clamp(dragStartValue + d / h, 0.0f, 1.0f);
    else
        value = dragStartValue + d;
    widget.applyBandHandle(*this);
    widget.showReadout(this);
}

void QXVQuillaneCompressorWidgetBandHandle::mouseDoubleClick(const juce::MouseEvent&)
{
    if (band.isBypassed())
        return;
    if (onReset)
        onReset();
}

//==============================================================================
QXVQuillaneCompressorWidgetBandPoint::QXVQuillaneCompressorWidgetBandPoint(
    QXVQuillaneCompressorWidget& owner, QXVQuillaneCompressorWidgetBandContainer& column)
    : QXVComponent(owner.getProcessorInterface()), widget(owner), band(column)
{
}

// Draws two discs, 12 and 8 pixels wide, inside a larger component that makes the point easier to
// grab. Bypass wins over hover, so a bypassed point shows no halo.
void QXVQuillaneCompressorWidgetBandPoint::paint(juce::Graphics& g)
{
    const bool bypassed = band.isBypassed();
    const bool hot = isMouseOverOrDragging() && !bypassed;
    const auto area = getLocalBounds().toFloat();
    if (hot)
    {
        g.setColour(juce::Colour(QXVPalette::compressor::bandHandleHalo));
        g.fillEllipse(area.reduced(4.0f));
    }
    const auto centre = area.getCentre();
    g.setColour(juce::Colour(bypassed ? QXVPalette::compressor::bandHandleOuterBypassed
                                      : QXVPalette::compressor::bandHandleOuter));
    g.fillEllipse(juce::Rectangle<float>(12.0f, 12.0f).withCentre(centre));
    g.setColour(juce::Colour(bypassed ? QXVPalette::compressor::bandHandleInnerBypassed
                             : hot    ? QXVPalette::compressor::bandHandleInnerHot
                                      : QXVPalette::compressor::bandHandleInner));
    g.fillEllipse(juce::Rectangle<float>(8.0f, 8.0f).withCentre(centre));
}

void QXVQuillaneCompressorWidgetBandPoint::mouseEnter(const juce::MouseEvent&)
{
    if (band.isBypassed())
        return;
    widget.showReadout(this);
    repaint();
    if (auto* display = widget.getParentComponent())
        display->repaint();
}

// Runs for a bypassed band too, so a readout opened before the bypass is still closed.
void QXVQuillaneCompressorWidgetBandPoint::mouseExit(const juce::MouseEvent&)
{
    widget.hideReadout();
    repaint();
    if (auto* display = widget.getParentComponent())
        display->repaint();
}

void QXVQuillaneCompressorWidgetBandPoint::mouseDown(const juce::MouseEvent& e)
{
    if (band.isBypassed())
        return;
    // The unrounded y set by the layout is the start, so repeated short drags do not gather
    // rounding errors.
    dragStartY = y;
    dragSpeed = slowDrag(e) ? 0.1f : 0.333f;
}

void QXVQuillaneCompressorWidgetBandPoint::mouseDrag(const juce::MouseEvent& e)
{
    if (band.isBypassed())
        return;
    y = dragStartY + pixelDistance(e) * dragSpeed;
    // The limits apply to the level on the graph. The property holds the band's own gain, so the
    // makeup gain is taken off afterwards: a point at 10 dB with 6 dB of makeup stores 4 dB.
    const float dB = std::clamp(Axes::yToLevel(y, static_cast<float>(widget.getHeight())), -72.0f, 36.0f);
    widget.writeProperty("OutputGain_", band.band, dB - widget.parameterValue(Node::makeupGainDB));
    widget.updateLayout();
    widget.showReadout(this);
}

void QXVQuillaneCompressorWidgetBandPoint::mouseDoubleClick(const juce::MouseEvent&)
{
    if (band.isBypassed())
        return;
    if (onReset)
        onReset();
}

//==============================================================================
namespace
{
// A 24 x 24 ring icon for the band buttons.
void setRingIcon(QXVButton& button, bool solo)
{
    if (solo)
        setButtonIcon(button, QXVBinaryData::Band_Solo_Icon_svg,
                      static_cast<size_t>(QXVBinaryData::Band_Solo_Icon_svgSize));
    else
        setButtonIcon(button, QXVBinaryData::Band_Bypass_Icon_svg,
                      static_cast<size_t>(QXVBinaryData::Band_Bypass_Icon_svgSize));
}
} // namespace

QXVQuillaneCompressorWidgetBandContainer::QXVQuillaneCompressorWidgetBandContainer(
    QXVQuillaneCompressorWidget& owner, int bandIndex)
    : QXVComponent(owner.getProcessorInterface()), band(bandIndex), widget(owner)
{
    auto* p = owner.getProcessorInterface();
    const auto texts = QXVNumberedHelpTexts::compressorBandTexts(bandIndex);

    const auto makeBandButton = [&](bool solo)
    {
        auto button = std::make_unique<QXVButton>(p);
        button->setStyle(QXVButtonLook::FlatSVG);
        setRingIcon(*button, solo);
        auto& s = *button->style;
        // The colours are reversed between the two buttons: solo is violet while on, bypass while
        // off, since a band that is not bypassed is the active one.
        if (solo)
        {
            s.colourOff = QXVPalette::grey4;
            s.colourOffOver = QXVPalette::grey6;
            s.colourOn = QXVPalette::violet2;
            s.colourOnOver = QXVPalette::violet1;
        }
        else
        {
            s.colourOff = QXVPalette::violet2;
            s.colourOffOver = QXVPalette::violet1;
            s.colourOn = QXVPalette::grey4;
            s.colourOnOver = QXVPalette::grey3;
        }
        // Only the bypass icon turns a quarter while on; the solo "S" stays upright.
        button->iconRotationOn = solo ? 0.0f : juce::MathConstants<float>::halfPi;
        button->setTooltip(solo ? texts.solo : texts.bypass);
        // The property name carries the band's index, as in "BandSolo_2", so each column's buttons
        // switch their own band.
        button->attachToProperty(owner.getModuleNumber(),
                                 (solo ? "BandSolo_" : "BandBypass_") + juce::String(bandIndex));
        button->onClick = [this] { widget.updateLayout(); };
        return button;
    };
    bypassButton = makeBandButton(false);
    soloButton = makeBandButton(true);

    using Handle = QXVQuillaneCompressorWidgetBandHandle;
    const auto makeHandle = [&](Handle::Kind kind, const juce::String& tooltip)
    {
        auto handle = std::make_unique<Handle>(owner, *this, kind);
        handle->setTooltip(tooltip);
        // The kind doubles as the slot in the array, so the enum's values must stay valid indices.
        handles[static_cast<size_t>(kind)] = std::move(handle);
    };
    makeHandle(Handle::BothThresholds, texts.thresholds);
    makeHandle(Handle::DownwardThreshold, texts.downwardThreshold);
    makeHandle(Handle::UpwardThreshold, texts.upwardThreshold);
    makeHandle(Handle::DownwardRatio, texts.downwardRatio);
    makeHandle(Handle::UpwardRatio, texts.upwardRatio);
    point = std::make_unique<QXVQuillaneCompressorWidgetBandPoint>(owner, *this);
    point->setTooltip(texts.outputGain);

    auto& w = widget;
    const int k = bandIndex;
    // Resets the upper threshold to -18 dB and takes the lower one along if it would end up above:
    // a lower threshold of -10 also becomes -18. The test uses stored values, without the global
    // offsets.
    getHandle(Handle::DownwardThreshold).onReset = [&w, k, this]
    {
        w.writeProperty("TopThreshold_", k, -18.0f);
        if (w.readBand(k).stored.bottomThreshold >= -18.0f)
            w.writeProperty("BottomThreshold_", k, -18.0f);
        w.updateLayout();
        w.showReadout(&getHandle(Handle::DownwardThreshold));
    };
    // The mirror case: the lower threshold returns to -40 dB, and an upper one stored at -50 is
    // raised to -40 with it.
    getHandle(Handle::UpwardThreshold).onReset = [&w, k, this]
    {
        w.writeProperty("BottomThreshold_", k, -40.0f);
        if (w.readBand(k).stored.topThreshold <= -40.0f)
            w.writeProperty("TopThreshold_", k, -40.0f);
        w.updateLayout();
        w.showReadout(&getHandle(Handle::UpwardThreshold));
    };
    // The defaults are already in order, so neither needs a test. This handle has no readout to
    // show.
    getHandle(Handle::BothThresholds).onReset = [&w, k]
    {
        w.writeProperty("TopThreshold_", k, -18.0f);
        w.writeProperty("BottomThreshold_", k, -40.0f);
        w.updateLayout();
    };
    getHandle(Handle::DownwardRatio).onReset = [&w, k, this]
    {
        w.writeProperty("TopRatio_", k, 4.0f);
        w.updateLayout();
        w.showReadout(&getHandle(Handle::DownwardRatio));
    };
    getHandle(Handle::UpwardRatio).onReset = [&w, k, this]
    {
        w.writeProperty("BottomRatio_", k, 4.0f);
        w.updateLayout();
        w.showReadout(&getHandle(Handle::UpwardRatio));
    };
    // This is the band's own gain, so the point itself lands at a level that also reflects the
    // global settings.
    point->onReset = [&w, k, this]
    {
        w.writeProperty("OutputGain_", k, 3.0f);
        w.updateLayout();
        w.showReadout(point.get());
    };

    // Later children lie in front. The ratio handles are as tall as the column and come first, or
    // they would take the clicks meant for the threshold strips, the point and the buttons.
    for (auto* child : std::initializer_list<juce::Component*>{
             &getHandle(Handle::UpwardRatio), &getHandle(Handle::DownwardRatio),
             &getHandle(Handle::BothThresholds), &getHandle(Handle::UpwardThreshold),
             &getHandle(Handle::DownwardThreshold), point.get(), soloButton.get(), bypassButton.get()})
        addAndMakeVisible(*child);
    // The buttons show while the mouse is in the column.
    bypassButton->setVisible(false);
    soloButton->setVisible(false);
    // The per-frame callback keeps the layout and the buttons' visibility current without any
    // mouse event.
    setCallVBlankCallback(true);
}

QXVQuillaneCompressorWidgetBandContainer::~QXVQuillaneCompressorWidgetBandContainer() = default;

// Adding the band to the first key relies on the six bypass keys being consecutive, as readBand
// does for its keys. Without a node a band counts as not bypassed.
bool QXVQuillaneCompressorWidgetBandContainer::isBypassed() const
{
    auto* node = widget.getNode();
    return node != nullptr && node->getCachedState().getBool(Keys::BandBypass_0 + band);
}

void QXVQuillaneCompressorWidgetBandContainer::updateButtonVisibility()
{
    // Children are included, otherwise the buttons would vanish as soon as the mouse reached a
    // handle or the buttons themselves.
    const bool inside = isMouseOverOrDragging(true);
    bypassButton->setVisible(inside);
    soloButton->setVisible(inside);
}

// Places the column's parts from a fresh reading of the band. Exact positions go into the value
// fields and rounded ones into the bounds, so drags start from the precise level.
void QXVQuillaneCompressorWidgetBandContainer::updateLayout()
{
    using Handle = QXVQuillaneCompressorWidgetBandHandle;
    const auto reading = widget.readBand(band);
    const auto h = static_cast<float>(getHeight());
    const int w = getWidth();

    bypassButton->setTopLeftPosition(0, 0);
    soloButton->setTopLeftPosition(w - soloButton->getWidth(), 0);

    const float outY = Axes::levelToY(reading.effective.output, h);
    point->y = outY;
    point->setCentrePosition(w / 2, juce::roundToInt(outY));

    const float dExact = Axes::levelToY(reading.effective.downwardThreshold, h);
    const float uExact = Axes::levelToY(reading.effective.upwardThreshold, h);
    const int dY = juce::roundToInt(dExact);
    const int uY = juce::roundToInt(uExact);

    auto& down = getHandle(Handle::DownwardThreshold);
    // Each threshold has a strip reaching 9 pixels either side of its line but not past the other
    // line. With lines at 119 and 163 the strips are 110 to 128 and 154 to 172, and the handle for
    // both fills 128 to 154. With both lines at 119 each strip keeps its outer 9 pixels, so they
    // can still be pulled apart.
    down.setBounds(0, dY - 9, w, std::max(0, std::min(uY, dY + 9) - (dY - 9)));
    down.value = dExact;
    auto& up = getHandle(Handle::UpwardThreshold);
    const int upTop = std::max(dY, uY - 9);
    up.setBounds(0, upTop, w, std::max(0, uY + 9 - upTop));
    up.value = uExact;
    auto& both = getHandle(Handle::BothThresholds);
    both.value =
        Axes::levelToY(0.5f * (reading.effective.downwardThreshold + reading.effective.upwardThreshold), h);
    // When the strips meet or overlap, the height is held at zero and the shared handle cannot be
    // grabbed.
    both.setBounds(0, down.getBottom(), w, std::max(0, up.getY() - down.getBottom()));

    auto& downRatio = getHandle(Handle::DownwardRatio);
    // The stored ratio is used, not the effective one, because a drag writes this value back
    // without the global ratio scalar.
    downRatio.value = Axes::ratioToNormalised(reading.stored.topRatio);
    // The bottom edge sits on the downward line, so this handle covers the area above it. The
    // upward ratio handle hangs from its own line in the same way and covers the area below.
    downRatio.setCentrePosition(w / 2, dY - getHeight() / 2);
    auto& upRatio = getHandle(Handle::UpwardRatio);
    upRatio.value = Axes::ratioToNormalised(reading.stored.bottomRatio);
    upRatio.setCentrePosition(w / 2, uY + getHeight() / 2);
}

void QXVQuillaneCompressorWidgetBandContainer::mouseDown(const juce::MouseEvent& e)
{
    if (e.eventComponent == this && !isBypassed())
        setMouseCursor(juce::MouseCursor::UpDownResizeCursor);
}

// Sizes are set before updateLayout, which needs the solo button's width and centres the point and
// ratio handles by their size.
void QXVQuillaneCompressorWidgetBandContainer::resized()
{
    bypassButton->setSize(26, 26);
    soloButton->setSize(26, 26);
    point->setSize(30, 30);
    using Handle = QXVQuillaneCompressorWidgetBandHandle;
    getHandle(Handle::DownwardRatio).setSize(getWidth(), getHeight());
    getHandle(Handle::UpwardRatio).setSize(getWidth(), getHeight());
    updateLayout();
}

void QXVQuillaneCompressorWidgetBandContainer::vBlankCallback(double)
{
    // Columns that are not on screen skip the work; they are laid out again when next shown.
    if (!isShownInWindow(*this))
        return;
    updateLayout();
    updateButtonVisibility();
}

//==============================================================================
QXVQuillaneCompressorWidget::QXVQuillaneCompressorWidget(QXVProcessorInterface* p, int module)
    : QXVComponent(p), moduleNumber(module)
{
    auto* graph = p != nullptr ? p->getAudioGraphManager() : nullptr;
    // The node stays null when there is no graph or the module is of another type. The getters
    // then return fallbacks.
    node = graph != nullptr ? dynamic_cast<Node*>(graph->getNode(module)) : nullptr;

    // All six columns and five crossover handles are made once; updateLayout shows as many as the
    // count needs. The crossover handles are added after the columns and so lie over the column
    // edges they straddle.
    for (int k = 0; k < 6; ++k)
    {
        bands[static_cast<size_t>(k)] = std::make_unique<QXVQuillaneCompressorWidgetBandContainer>(*this, k);
        addAndMakeVisible(*bands[static_cast<size_t>(k)]);
    }
    for (int i = 0; i < 5; ++i)
    {
        auto handle = std::make_unique<QXVQuillaneCompressorWidgetCrossoverHandle>(*this, i);
        handle->setTooltip(QXVNumberedHelpTexts::compressorCrossoverText(i));
        handle->onDoubleClick = [this, i]
        {
            // The default depends on the count at the moment of the click, and the neighbours are
            // pushed away just as after a drag.
            const float f = Axes::defaultCrossover(getNumberOfCrossovers(), i);
            writeCrossover(i, f);
            _spreadCrossovers(i, f);
            updateLayout();
        };
        addAndMakeVisible(*handle);
        crossoverHandles[static_cast<size_t>(i)] = std::move(handle);
    }
    // Listening to nested children lets mouseDown below run for a press on any handle, whichever
    // component takes the click.
    addMouseListener(this, true);
}

QXVQuillaneCompressorWidget::~QXVQuillaneCompressorWidget()
{
    removeMouseListener(this);
}

int QXVQuillaneCompressorWidget::getNumberOfCrossovers() const
{
    if (node == nullptr)
        return 0;
    // The count is used to index fixed arrays, so whatever the state holds is limited to 0 to 5.
    return std::clamp(node->getCachedState().getInt(Keys::NumberOfCrossovers), 0, 5);
}

// Without a node, or when the stored value is not finite, the default for five crossovers stands
// in.
float QXVQuillaneCompressorWidget::getCrossover(int index) const
{
    if (node == nullptr)
        return Axes::defaultCrossover(5, index);
    const float f = node->getCachedState().getFloat(Keys::CrossoverFreq_0 + std::clamp(index, 0, 4));
    return std::isfinite(f) ? f : Axes::defaultCrossover(5, index);
}

// The row is a position in the module's parameter list. Anything missing or not finite reads as 0,
// which means no offset for the thresholds.
float QXVQuillaneCompressorWidget::parameterValue(int row) const
{
    auto* p = getProcessorInterface();
    auto* parameters = p != nullptr ? p->getParameterManager() : nullptr;
    if (parameters == nullptr)
        return 0.0f;
    const auto& list = parameters->getModuleParameters(moduleNumber);
    if (row < 0 || row >= static_cast<int>(list.size()) || list[static_cast<size_t>(row)] == nullptr)
        return 0.0f;
    const float v = list[static_cast<size_t>(row)]->getPlainValue();
    return std::isfinite(v) ? v : 0.0f;
}

// Returns both views of a band: the stored settings, which drags and resets edit, and the
// effective ones after the global knobs, which place the lines and the point. Without a node the
// stored part keeps its initial values.
QXVCompressorBandReading QXVQuillaneCompressorWidget::readBand(int k) const
{
    QXVCompressorBandReading r;
    k = std::clamp(k, 0, 5);
    if (node != nullptr)
    {
        const auto& state = node->getCachedState();
        r.stored.topThreshold = state.getFloat(Keys::TopThreshold_0 + k);
        r.stored.bottomThreshold = state.getFloat(Keys::BottomThreshold_0 + k);
        r.stored.topRatio = state.getFloat(Keys::TopRatio_0 + k);
        r.stored.bottomRatio = state.getFloat(Keys::BottomRatio_0 + k);
        r.stored.outputGain = state.getFloat(Keys::OutputGain_0 + k);
        r.bypass = state.getBool(Keys::BandBypass_0 + k);
        r.solo = state.getBool(Keys::BandSolo_0 + k);
    }
    Node::BandGlobals globals;
    globals.upwardRatioScalar = parameterValue(Node::upwardRatioScalar);
    globals.downwardRatioScalar = parameterValue(Node::downwardRatioScalar);
    globals.upwardThresholdOffset = parameterValue(Node::upwardThresholdOffset);
    globals.downwardThresholdOffset = parameterValue(Node::downwardThresholdOffset);
    globals.makeupGain = parameterValue(Node::makeupGainDB);
    r.effective = Node::effectiveBand(r.stored, globals, 0.5f, 1);
    return r;
}

// Writes to the state tree under the prefix plus the index, so "TopThreshold_" and 2 give
// "TopThreshold_2". No undo manager is passed, so the change is not recorded for undo. Without a
// graph or a valid tree the write is dropped.
void QXVQuillaneCompressorWidget::writeProperty(const juce::String& name, int index, const juce::var& value)
{
    auto* p = getProcessorInterface();
    auto* graph = p != nullptr ? p->getAudioGraphManager() : nullptr;
    if (graph == nullptr)
        return;
    auto tree = graph->getNodeStateTree(moduleNumber);
    if (tree.isValid())
        tree.setProperty(juce::Identifier(name + juce::String(index)), value, nullptr);
}

void QXVQuillaneCompressorWidget::writeCrossover(int index, float frequency)
{
    writeProperty("CrossoverFreq_", index, static_cast<double>(frequency));
}

// Keeps the crossovers at least an octave apart around the one just set, moving those that are too
// close. With crossover 1 at 1000 Hz, number 2 is raised to at least 2000, number 3 to at least
// 4000, and number 0 lowered to at most 500. Each is compared with x itself, so the order of
// writes does not matter.
void QXVQuillaneCompressorWidget::_spreadCrossovers(int k, float x)
{
    const int n = getNumberOfCrossovers();
    for (int i = k + 1; i < n; ++i)
    {
        const float least = x * std::pow(2.0f, static_cast<float>(i - k));
        if (getCrossover(i) < least)
            writeCrossover(i, least);
    }
    for (int j = 1; j <= k; ++j)
    {
        const float most = x / std::pow(2.0f, static_cast<float>(j));
        if (getCrossover(k - j) > most)
            writeCrossover(k - j, most);
    }
}

void QXVQuillaneCompressorWidget::_setBandRatio(float normalised, int band, bool downward)
{
    writeProperty(downward ? "TopRatio_" : "BottomRatio_", band,
                  static_cast<double>(Axes::normalisedToRatio(normalised)));
}

// Turns a handle's pixel value into stored settings. The lines are drawn with the global offsets
// included, so these are subtracted before writing: with a downward offset of 0.5, which is 12 dB,
// a line dragged to -18 stores -30.
void QXVQuillaneCompressorWidget::applyBandHandle(QXVQuillaneCompressorWidgetBandHandle& handle)
{
    using Handle = QXVQuillaneCompressorWidgetBandHandle;
    auto* column = dynamic_cast<QXVQuillaneCompressorWidgetBandContainer*>(handle.getParentComponent());
    if (column == nullptr)
        return;
    const int k = column->band;
    const float h = static_cast<float>(std::max(1, getHeight()));
    const float downOffset = 24.0f * parameterValue(Node::downwardThresholdOffset);
    const float upOffset = 24.0f * parameterValue(Node::upwardThresholdOffset);

    const auto writeDownward = [&](float y)
    {
        const float e = std::clamp(Axes::yToLevel(y, h), -72.0f, 36.0f);
        writeProperty("TopThreshold_", k, static_cast<double>(e - downOffset));
        // The downward line may not pass below the upward one. If it would, the upward threshold
        // is set to the same effective level, so the two move on together. writeUpward does the
        // same the other way round.
        if (e < readBand(k).stored.bottomThreshold + upOffset)
            writeProperty("BottomThreshold_", k, static_cast<double>(e - upOffset));
    };
    const auto writeUpward = [&](float y)
    {
        const float e = std::clamp(Axes::yToLevel(y, h), -72.0f, 36.0f);
        writeProperty("BottomThreshold_", k, static_cast<double>(e - upOffset));
        if (e > readBand(k).stored.topThreshold + downOffset)
            writeProperty("TopThreshold_", k, static_cast<double>(e - downOffset));
    };

    switch (handle.kind)
    {
    case Handle::DownwardThreshold:
        writeDownward(handle.value);
        break;
    case Handle::UpwardThreshold:
        writeUpward(handle.value);
        break;
    case Handle::BothThresholds:
    {
        auto& down = column->getHandle(Handle::DownwardThreshold);
        auto& up = column->getHandle(Handle::UpwardThreshold);
        // Both lines start from their own saved values, so their distance is kept. At a limit it
        // shrinks: -18 and -40 moved down by 40 dB become -58 and -72. Dragging back restores it,
        // as the start values have not changed.
        down.value = down.dragStartValue + handle.dragDelta;
        writeDownward(down.value);
        up.value = up.dragStartValue + handle.dragDelta;
        writeUpward(up.value);
        break;
    }
    case Handle::DownwardRatio:
        _setBandRatio(handle.value, k, true);
        break;
    case Handle::UpwardRatio:
        _setBandRatio(handle.value, k, false);
        break;
    }
    // Brings every handle in line with the state, including a threshold that was pushed along.
    updateLayout();
}

void QXVQuillaneCompressorWidget::updateLayout()
{
    const int w = getWidth();
    const int h = getHeight();
    const int n = getNumberOfCrossovers();
    std::array<int, 5> x{};
    for (int i = 0; i < 5; ++i)
    {
        auto& handle = *crossoverHandles[static_cast<size_t>(i)];
        if (i < n)
        {
            const float p = Axes::frequencyToPosition(getCrossover(i));
            // This is the left edge of a handle 10 pixels wide whose centre marks the frequency:
            // 650 Hz at width 600 gives 294 - 5 = 289. The + 5 in the column areas below leads
            // back to that centre.
            x[static_cast<size_t>(i)] = static_cast<int>(static_cast<float>(w) * p) - 5;
            handle.setBounds(x[static_cast<size_t>(i)], 0, 10, h);
            handle.setVisible(true);
        }
        else
            handle.setVisible(false);
    }
    for (int k = 0; k < 6; ++k)
    {
        auto& column = *bands[static_cast<size_t>(k)];
        // n crossovers make n + 1 bands, so column n is the last one shown.
        if (k > n)
        {
            column.setVisible(false);
            continue;
        }
        juce::Rectangle<int> area;
        // Neighbouring columns meet at the handles' centres. With two handles at x = 100 and 300
        // and width 600, the columns cover 0 to 105, 105 to 305 and 305 to 600.
        if (n == 0)
            area = {0, 0, w, h};
        else if (k == 0)
            area = {0, 0, x[0] + 5, h};
        else if (k < n)
            area = {x[static_cast<size_t>(k - 1)] + 5, 0,
                    x[static_cast<size_t>(k)] - x[static_cast<size_t>(k - 1)], h};
        else
            area = {x[static_cast<size_t>(n - 1)] + 5, 0, w - x[static_cast<size_t>(n - 1)] - 5, h};
        // Crossovers stored out of order would give a negative width, which becomes zero here.
        area.setWidth(std::max(0, area.getWidth()));
        // Unchanged bounds trigger no resized(), so the column is then laid out directly to pick
        // up new thresholds and ratios.
        if (column.getBounds() != area)
            column.setBounds(area);
        else
            column.updateLayout();
        column.setVisible(true);
    }
    repaint();
}

// Picks the text by the component's type and reads the value from the state, so callers write
// first and show afterwards. Thresholds and ratios appear with the global knobs applied, the
// output gain as stored.
void QXVQuillaneCompressorWidget::showReadout(juce::Component* component)
{
    using Handle = QXVQuillaneCompressorWidgetBandHandle;
    juce::String text;
    bool visible = true;
    if (auto* crossover = dynamic_cast<QXVQuillaneCompressorWidgetCrossoverHandle*>(component))
        text = "Crossover: " + Axes::frequencyText(getCrossover(crossover->index));
    else if (auto* handle = dynamic_cast<Handle*>(component))
    {
        auto* column = dynamic_cast<QXVQuillaneCompressorWidgetBandContainer*>(handle->getParentComponent());
        const auto reading = readBand(column != nullptr ? column->band : 0);
        switch (handle->kind)
        {
        case Handle::UpwardThreshold:
            text = arrowUp + " Threshold: " + juce::String(reading.effective.upwardThreshold, 1) + " dB";
            break;
        case Handle::DownwardThreshold:
            text = arrowDown + " Threshold: " + juce::String(reading.effective.downwardThreshold, 1) + " dB";
            break;
        case Handle::BothThresholds:
            // Two thresholds do not fit one line of text, so this handle hides the readout.
            visible = false;
            break;
        case Handle::UpwardRatio:
            text = arrowUp + " " + Axes::ratioText(reading.effective.upwardRatio);
            break;
        case Handle::DownwardRatio:
            text = arrowDown + " " + Axes::ratioText(reading.effective.downwardRatio);
            break;
        }
    }
    else if (auto* point = dynamic_cast<QXVQuillaneCompressorWidgetBandPoint*>(component))
    {
        auto* column = dynamic_cast<QXVQuillaneCompressorWidgetBandContainer*>(point->getParentComponent());
        const float gain = readBand(column != nullptr ? column->band : 0).stored.outputGain;
        // From -72 dB down, the lowest level a drag can reach on the graph, the gain is shown as
        // minus infinity, as is a value that is not finite.
        const bool floor = !std::isfinite(gain) || gain <= -72.0f;
        text =
            "Output: " + (floor ? "-" + juce::String::charToString(0x221e) : juce::String(gain, 1)) + " dB";
    }
    readoutVisible = visible;
    readoutText = text;
    repaint();
}

void QXVQuillaneCompressorWidget::hideReadout()
{
    readoutVisible = false;
    repaint();
}

// Saves the start value of every threshold and ratio handle, not just the pressed one. Dragging
// both thresholds needs this, since the press lands on the shared handle and the two single ones
// see no mouseDown of their own.
void QXVQuillaneCompressorWidget::mouseDown(const juce::MouseEvent&)
{
    using Handle = QXVQuillaneCompressorWidgetBandHandle;
    for (auto& column : bands)
        for (int kind = Handle::DownwardThreshold; kind <= Handle::UpwardRatio; ++kind)
        {
            auto& handle = column->getHandle(static_cast<Handle::Kind>(kind));
            handle.dragStartValue = handle.value;
        }
}

// Fixed widths by kind of text keep the tab from changing size as the digits change during a drag.
// The words tested must match those showReadout writes.
int QXVQuillaneCompressorWidget::readoutWidth(const juce::String& text)
{
    if (text.contains("Threshold"))
        return 130;
    if (text.contains("Crossover"))
        return 116;
    if (text.contains("Output"))
        return 96;
    if (text.contains("Ratio"))
        return 98;
    return 100;
}

// Painted after the children so that the readout lies over the columns and handles.
void QXVQuillaneCompressorWidget::paintOverChildren(juce::Graphics& g)
{
    if (!readoutVisible)
        return;
    const int a = readoutWidth(readoutText);
    // The tab sits flush with the right edge, so just its left corners are rounded. A threshold
    // text at width 600 starts at x = 470.
    const auto tab =
        juce::Rectangle<float>(static_cast<float>(getWidth() - a), 24.0f, static_cast<float>(a), 18.0f);
    juce::Path path;
    path.addRoundedRectangle(tab.getX(), tab.getY(), tab.getWidth(), tab.getHeight(), 8.0f, 8.0f, true, false,
                             true, false);
    g.setColour(juce::Colour(readoutFill));
    g.fillPath(path);
    g.setColour(juce::Colour(readoutTextColour));
    g.setFont(QXVFonts::inter10());
    g.drawText(readoutText, tab.withTrimmedLeft(8.0f), juce::Justification::centredLeft, true);
}

void QXVQuillaneCompressorWidget::resized()
{
    updateLayout();
}
