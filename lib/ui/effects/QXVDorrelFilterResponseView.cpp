/*
 * Draws a filter's response over the input and output spectra, with a pad for dragging the filter
 * and a handle for moving the crossover. Each vertical blank calls step, which tells the node's
 * analysers where they are shown and then has refresh poll the newest state. Refresh recomputes
 * the curves only when that state differs from the one last drawn, then places the crossover line
 * and handle, and paint uses the stored paths. Dragging writes to the parameters, and the curve
 * follows once the node's state reports the change. Pad, handle and curve share one logarithmic
 * frequency scale, so their formulas must change together.
 */
#include "ui/effects/QXVDorrelFilterResponseView.h"
#include "constants/QXVViewColours.h"

#include "constants/QXVFonts.h"
#include "constants/QXVPalette.h"
#include "dsp/analysis/QXVFrequencyAnalyzer.h"
#include "managers/modulation/QXVParameter.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace
{
constexpr float frequencySpan =
    QXVDorrelFilterResponseView::maximumFrequency - QXVDorrelFilterResponseView::minimumFrequency;
constexpr QXVPaletteColour curveColour = QXVPalette::violet2;
constexpr QXVPaletteColour lineColour = QXVPalette::grey1;
constexpr QXVPaletteColour spectrumColour = QXVPalette::grey5;

// The acquire load pairs with a release store of the flag: whatever was written before such a
// store is visible once this returns true. A null node counts as not prepared.
bool prepared(const QXVDorrelFilterNode* node) noexcept
{
    return node != nullptr && node->prepared.load(std::memory_order_acquire);
}

// Equal-tempered pitch with note 69 at 440 Hz; 12 notes more double it, so note 81 gives 880 Hz.
float noteToHz(float note) noexcept
{
    return 440.0f * std::exp2((note - 69.0f) / 12.0f);
}
} // namespace

//==============================================================================
QXVDorrelFilterResponse_XOverHandle::QXVDorrelFilterResponse_XOverHandle(
    QXVProcessorInterface* p, QXVDorrelFilterResponseView* response)
    : QXVEffectDragHandle(p, juce::MouseCursor::LeftRightResizeCursor, true), owner(response)
{
}

// A handle deleted in the middle of a drag still closes its gesture, so the host is not left with
// one open.
QXVDorrelFilterResponse_XOverHandle::~QXVDorrelFilterResponse_XOverHandle()
{
    endGesture();
}

// Maps 0..1 across the view to a frequency, the inverse of frequencyToX. At b = 1/3, 1000^b is 10,
// so the result lies 9/999 of the span above the minimum; frequencyToX turns that back into
// log10(10) / 3 = 1/3 of the width. The negated test also sends NaN to the minimum.
float QXVDorrelFilterResponse_XOverHandle::positionToFrequency(float b) noexcept
{
    if (!(b > 0.0f))
        return QXVDorrelFilterResponseView::minimumFrequency;
    if (b >= 1.0f)
        return QXVDorrelFilterResponseView::maximumFrequency;
    return (std::pow(1000.0f, b) - 1.0f) / 999.0f * frequencySpan +
           QXVDorrelFilterResponseView::minimumFrequency;
}

// Ends the gesture on the parameter it was begun on, even if the owner has since been given
// another one. Calling it with no open gesture does nothing, so both dragEnded and the destructor
// may call it.
void QXVDorrelFilterResponse_XOverHandle::endGesture()
{
    if (gestureOpen && gestureParameter != nullptr)
        gestureParameter->endChangeGesture();
    gestureOpen = false;
    gestureParameter = nullptr;
}

// No gesture is opened here, so pressing without changing the value sends nothing to the host.
// While held is set, placeCrossover leaves the handle alone and the value tag is drawn.
void QXVDorrelFilterResponse_XOverHandle::dragStarted()
{
    held = true;
    if (owner != nullptr)
        owner->repaint();
}

// The handle has already been moved when this runs, and its centre gives the position: 20 wide at
// x = 90 in a view 400 wide gives b = 100 / 400 = 0.25. A view without width gives 0 instead of a
// division by zero.
void QXVDorrelFilterResponse_XOverHandle::draggedTo()
{
    const float ownerWidth = static_cast<float>(owner->getWidth());
    const float b =
        ownerWidth > 0.0f
            ? std::clamp((static_cast<float>(getX()) + static_cast<float>(getWidth()) * 0.5f) / ownerWidth,
                         0.0f, 1.0f)
            : 0.0f;
    auto* parameter = owner->crossoverParameter;
    if (owner->node != nullptr && parameter != nullptr)
    {
        const auto& range = parameter->getActiveRange();
        const float f = QXVParameter::snapToRange(range, positionToFrequency(b));
        const float normalised = QXVParameter::toNormalised(range, f);
        // Compared after snapping, so mouse moves that stay on the same legal value neither open a
        // gesture nor write to the host.
        if (std::abs(normalised - parameter->getValue()) > 1.0e-6f)
        {
            if (!gestureOpen)
            {
                gestureOpen = true;
                gestureParameter = parameter;
                parameter->beginChangeGesture();
            }
            parameter->setValueNotifyingHost(normalised);
        }
    }
    // Puts the handle back inside the view and on the vertical middle, whatever the drag did to
    // it. It uses b and not the snapped frequency, so the handle stays under the mouse.
    setCentrePosition(juce::roundToInt(b * ownerWidth),
                      juce::roundToInt(static_cast<float>(owner->getHeight()) * 0.5f));
    owner->repaint();
}

// With held cleared, the next refresh moves the handle from the mouse position to the crossover
// that the node reports.
void QXVDorrelFilterResponse_XOverHandle::dragEnded()
{
    held = false;
    endGesture();
    if (owner != nullptr)
        owner->repaint();
}

//==============================================================================
float QXVDorrelFilterResponseView::XYPad::xValueToPosition(float value) const
{
    float f = value;
    if (xParameter != nullptr)
    {
        // The value is snapped in the parameter's own unit first. Under range index 1 or higher
        // that unit is a note, so it is converted to Hz before it is placed: note 69 lands at 440
        // Hz.
        const float legal = QXVParameter::snapToRange(xParameter->getActiveRange(), value);
        f = xParameter->getActiveRangeIndex() >= 1 ? noteToHz(legal) : legal;
    }
    float p = 0.0f;
    if (f >= maximumFrequency)
        p = 1.0f;
    else if (f > minimumFrequency)
        p = std::log10((f - minimumFrequency) / frequencySpan * 999.0f + 1.0f) / 3.0f;
    return static_cast<float>(getWidth()) * p;
}

// The inverse of xValueToPosition: position to Hz on the logarithmic scale, then to a note when
// the active range holds notes (880 Hz gives 12 * 1 + 69 = 81), then to the nearest legal value.
// Without a parameter the plain frequency is returned. Positions outside the pad give the end
// frequencies.
float QXVDorrelFilterResponseView::XYPad::xPositionToValue(float x) const
{
    const float width = static_cast<float>(getWidth());
    const float t = width > 0.0f ? x / width : 0.0f;
    float f = t <= 0.0f   ? minimumFrequency
              : t >= 1.0f ? maximumFrequency
                          : minimumFrequency + frequencySpan * (std::pow(1000.0f, t) - 1.0f) / 999.0f;
    if (xParameter == nullptr)
        return f;
    if (xParameter->getActiveRangeIndex() > 0)
        f = 12.0f * std::log2(f / 440.0f) + 69.0f;
    return QXVParameter::snapToRange(xParameter->getActiveRange(), f);
}

// Must run again whenever a parameter's active range changes, since the label width, the vertical
// limits and the handle's place all depend on it.
void QXVDorrelFilterResponseView::XYPad::updateRanges()
{
    valueLabelWidth = xParameter != nullptr && xParameter->getActiveRangeIndex() > 0 ? 40.0f : 58.0f;
    if (yParameter != nullptr)
    {
        const auto& range = yParameter->getActiveRange();
        const float s = range.start, e = range.end;
        // A twentieth of the range is added at both ends, so the handle does not sit on the edge
        // at the extremes: 0..10 becomes -0.5..10.5. A range with its end below its start gets no
        // margin, and the check below then makes both limits equal.
        const float c = (std::max(e, s) - s) / 20.0f;
        yMin = s - c;
        yMax = e + c;
        if (yMin > yMax)
            yMin = yMax;
    }
    placeHandle();
    repaint();
}

void QXVDorrelFilterResponseView::XYPad::parameterMappingChanged(const juce::String&)
{
    updateRanges();
}

//==============================================================================
QXVDorrelFilterResponseView::QXVDorrelFilterResponseView(QXVProcessorInterface* p) : QXVComponent(p)
{
    for (auto* path : {&outline, &leftCurve, &rightCurve, &crossoverLine})
        path->setUsingNonZeroWinding(true);
    getShadow().setDrawingEnabled(false, false);

    pad = std::make_unique<XYPad>(p);
    pad->handleStyle = QXVXYPad::VioletHalo;
    pad->xMin = minimumFrequency;
    pad->xMax = maximumFrequency;
    addAndMakeVisible(*pad);

    crossoverHandle = std::make_unique<QXVDorrelFilterResponse_XOverHandle>(p, this);
    // A double-click resets the crossover to its default inside a gesture of its own, so the host
    // sees one complete change.
    crossoverHandle->onDoubleClick = [this]
    {
        if (node == nullptr || crossoverParameter == nullptr)
            return;
        crossoverParameter->beginChangeGesture();
        crossoverParameter->setValueNotifyingHost(crossoverParameter->getDefaultValue());
        crossoverParameter->endChangeGesture();
    };
    // Stays hidden until placeCrossover finds the split active; addChildComponent, unlike
    // addAndMakeVisible, does not show it.
    crossoverHandle->setVisible(false);
    addChildComponent(*crossoverHandle);
    points.reserve(4 * 512);
}

// The frame callback is stopped first, so that no step registers the view again. Both analysers
// are then told that this view shows nothing, since they were given its address as the key. A node
// that is still set here must therefore still be alive.
QXVDorrelFilterResponseView::~QXVDorrelFilterResponseView()
{
    setCallVBlankCallback(false);
    if (node != nullptr)
    {
        node->getAnalyserPair().getInput().setDisplayArea(this, {}, false);
        node->getAnalyserPair().getOutput().setDisplayArea(this, {}, false);
    }
}

// The pair is handed to makeLogSpacedCurve as the density of the curve's points. A family change
// that gives another pair makes refresh build new points.
std::pair<float, float> QXVDorrelFilterResponseView::densityOf(int family) noexcept
{
    switch (family)
    {
    case 1:
    case 3:
        return {1.0f, 2.0f};
    case 2:
        return {2.0f, 4.0f};
    default:
        return {1.0f, 1.0f};
    }
}

// Turns a linear gain into a height, with +36 dB at the top. A gain of 1 is 0 dB and gives 1.125 *
// (1 - 36/72) = 0.5625 of the height, and the bottom edge is reached at -28 dB. Anything lower is
// held at 1.01, just out of sight. Zero or negative gains count as -100 dB, which keeps them out
// of the logarithm.
float QXVDorrelFilterResponseView::magnitudeToY(float m, float h) noexcept
{
    const float db = m > 0.0f ? std::max(-100.0f, 20.0f * std::log10(m)) : -100.0f;
    float v = db < -36.0f ? 1.125f : 1.125f * (1.0f - (std::min(db, 36.0f) + 36.0f) / 72.0f);
    v = std::clamp(v, -0.01f, 1.01f);
    return v * h;
}

// There is no upper limit: the maximum frequency gives w and higher ones go beyond it, so a caller
// that needs a visible place must clamp. NaN and anything up to the minimum give 0.
float QXVDorrelFilterResponseView::frequencyToX(float f, float w) noexcept
{
    if (!(f > minimumFrequency))
        return 0.0f;
    return w * std::log10((f - minimumFrequency) / frequencySpan * 999.0f + 1.0f) / 3.0f;
}

// Returns the left channel's gain at the curve point nearest in Hz, without interpolating; of two
// equally near points the earlier one wins. With no points yet the answer is 0.
float QXVDorrelFilterResponseView::curveMagnitudeAt(float frequency) const
{
    if (points.empty() || leftMagnitudes.size() != points.size())
        return 0.0f;
    size_t best = 0;
    for (size_t i = 1; i < points.size(); ++i)
        if (std::abs(points[i].value - frequency) < std::abs(points[best].value - frequency))
            best = i;
    return leftMagnitudes[best];
}

// The outline set here is shared by the shadow, the pad and the clipping in both paint methods.
// The fill gradient spans the height, so it has to be rebuilt as well. The handle keeps its x,
// which placeCrossover sets.
void QXVDorrelFilterResponseView::resized()
{
    const float w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    outline.clear();
    outline.addRoundedRectangle(0.0f, 0.0f, w, h, 7.0f, 7.0f, false, false, true, true);
    getShadow().setShadowPath(outline);
    fillGradient = juce::ColourGradient(
        juce::Colour(curveColour).withAlpha(static_cast<juce::uint8>(0x80)), 0.0f, 0.0f,
        juce::Colour(curveColour).withAlpha(static_cast<juce::uint8>(0)), 0.0f, h, false);
    crossoverHandle->setBounds(crossoverHandle->getX(), 0, 20, getHeight());
    pad->setBounds(getLocalBounds());
    pad->outline = outline;
}

void QXVDorrelFilterResponseView::vBlankCallback(double)
{
    step(isShownInWindow(*this));
}

// Decides whether the curve must be computed again, so a state field that starts to affect the
// curve has to be added here, or its changes would not be drawn. The comparison is exact: the
// smallest step in a value counts.
bool QXVDorrelFilterResponseView::sameState(const QXVDorrelFilterNode::ViewState& a,
                                            const QXVDorrelFilterNode::ViewState& b) noexcept
{
    const auto& s = a.settings;
    const auto& t = b.settings;
    return s.filterMode == t.filterMode && s.cutoff == t.cutoff && s.resonance == t.resonance &&
           s.spread == t.spread && s.morph == t.morph && s.keyTrack == t.keyTrack && s.note == t.note &&
           a.modelFamily == b.modelFamily && a.splitActive == b.splitActive && a.crossover == b.crossover &&
           a.sampleRate == b.sampleRate && a.dryWet == b.dryWet;
}

void QXVDorrelFilterResponseView::step(bool showing)
{
    if (!prepared(node))
        return;
    auto& pair = node->getAnalyserPair();
    // The analysers are told before the early return, so they also learn when the view is no
    // longer showing.
    pair.getInput().setDisplayArea(this, getLocalBounds(), showing);
    pair.getOutput().setDisplayArea(this, getLocalBounds(), showing);
    if (!showing)
        return;
    // Refresh returns true whenever it has a state, not only when the curve changed, so a shown
    // view repaints every frame and the spectra keep moving.
    if (refresh())
        repaint();
}

// Reads the node without checking it, so callers must first make sure that it is prepared, as step
// and paint do. Returns false while no state has arrived.
bool QXVDorrelFilterResponseView::refresh()
{
    ++reads;
    displayFeed.poll(node->getViewSnapshot(), node->getSettingsStamp(),
                     [this](QXVDorrelFilterNode::ViewState& s) { return node->buildViewFromSettings(s); });
    if (!displayFeed.hasRecord())
        return false;
    const auto& state = displayFeed.get();
    const auto density = densityOf(state.modelFamily);
    if (density != pointDensity || points.empty())
    {
        pointDensity = density;
        makeLogSpacedCurve(points, getWidth(), minimumFrequency, maximumFrequency, density);
        leftMagnitudes.assign(points.size(), 0.0f);
        rightMagnitudes.assign(points.size(), 0.0f);
        // An empty left curve forces the recompute below, even when the state equals the one last
        // drawn; otherwise the new points would keep their zero gains.
        leftCurve.clear();
    }
    // Called on its own line and not inside the condition, where an earlier true term would skip
    // the call.
    const bool splitFlipped = node->takeSplitChanged();
    if (!hasDrawn || !sameState(state, drawn) || splitFlipped || leftCurve.isEmpty())
        recompute(state);
    placeCrossover(state);
    return true;
}

void QXVDorrelFilterResponseView::recompute(const QXVDorrelFilterNode::ViewState& state)
{
    ++recomputes;
    drawn = state;
    hasDrawn = true;
    const float w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    leftCurve.clear();
    rightCurve.clear();
    // Both paths start below and left of the view, so the edges that close the fill later fall
    // outside the clipped area.
    leftCurve.startNewSubPath(-5.0f, h + 5.0f);
    rightCurve.startNewSubPath(-5.0f, h + 5.0f);
    juce::ignoreUnused(w);

    const float rate = state.sampleRate > 0.0f ? state.sampleRate : 48000.0f;
    if (rate != curveRate)
    {
        curve.prepare(rate);
        curveRate = rate;
    }
    curve.update(state);
    const float wet = std::clamp(state.dryWet, 0.0f, 1.0f);

    if (state.splitActive)
    {
        // The bank is needed only while the split is active, so it is made at first use and
        // replaced when the sample rate changes. The new one is fully prepared before it takes the
        // old one's place.
        if (bank == nullptr || rate != bankRate)
        {
            auto fresh = std::make_unique<QXVMultiBandBank>();
            fresh->setMaxNumBands(2);
            fresh->prepare(rate, 512.0f);
            bank = std::move(fresh);
            bankRate = rate;
        }
        const float crossover = state.crossover;
        bank->setCrossoverFrequencies(2, &crossover, true);
        // The crossovers design at their next sample: one silent sample through the split designs them.
        float silentLeft = 0.0f, silentRight = 0.0f;
        float* silent[2] = {&silentLeft, &silentRight};
        juce::AudioBuffer<float> one(silent, 2, 1);
        bank->splitIntoBands(one);
    }

    // Left responses start at slot 0 and right ones at slot maxBands. Everything starts at 1, and
    // the loop writes only slot 1 of each side, so the filter shapes the second band while the
    // first passes unchanged.
    std::array<std::complex<float>, 2 * QXVMultiBandBank::maxBands> responses{};
    std::array<float, 2 * QXVMultiBandBank::maxBands> gains{};
    responses.fill({1.0f, 0.0f});
    gains.fill(1.0f);
    rightEqualsLeft = true;
    for (size_t i = 0; i < points.size(); ++i)
    {
        const float f = points[i].value;
        float l = 1.0f, r = 1.0f;
        if (!state.splitActive)
        {
            curve.getMagnitude(f, l, r);
            // The dry share adds a constant gain of 1: with wet = 0.25, a filter gain of 0 still
            // gives 0.75. In the split branch wet is passed to the bank instead.
            l = wet * l + (1.0f - wet);
            r = wet * r + (1.0f - wet);
        }
        else
        {
            std::complex<float> hl, hr;
            curve.getComplexResponse(f, hl, hr);
            responses[1] = hl;
            responses[QXVMultiBandBank::maxBands + 1] = hr;
            bank->getBandMagnitudes(l, r, responses.data(), wet, f, gains.data());
        }
        leftMagnitudes[i] = l;
        rightMagnitudes[i] = r;
        // One differing point is enough to clear the flag for the whole curve; paint then strokes
        // the right curve too.
        rightEqualsLeft = rightEqualsLeft && r == l;
        const float x = points[i].position;
        const float yl = magnitudeToY(l, h);
        const float yr = r == l ? yl : magnitudeToY(r, h);
        // The first point is repeated at x = -5, so the curve enters level from outside the view
        // and its rising start edge stays hidden.
        if (i == 0)
        {
            leftCurve.lineTo(-5.0f, yl);
            rightCurve.lineTo(-5.0f, yr);
        }
        leftCurve.lineTo(x, yl);
        rightCurve.lineTo(x, yr);
    }
}

void QXVDorrelFilterResponseView::placeCrossover(const QXVDorrelFilterNode::ViewState& state)
{
    crossoverActive = state.splitActive;
    if (crossoverActive)
    {
        const float w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
        const float x = frequencyToX(state.crossover, w);
        // Keeps the line at least one pixel inside the view: with w = 300, an x of 0 is drawn at
        // 1. The inner max keeps the upper bound from falling below the lower one in a very narrow
        // view, which std::clamp does not allow.
        const float line = std::clamp(x, 1.0f, std::max(1.0f, w - 1.0f));
        crossoverLine.clear();
        crossoverLine.startNewSubPath(line, 0.0f);
        crossoverLine.lineTo(line, h);
        // During a drag the handle belongs to the mouse; moving it to the reported crossover,
        // which may lag behind, would make it jump.
        if (!crossoverHandle->isHeld())
            crossoverHandle->setCentrePosition(juce::roundToInt(x), getHeight() / 2);
    }
    crossoverHandle->setVisible(crossoverActive);
}

void QXVDorrelFilterResponseView::paint(juce::Graphics& g)
{
    const float w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    juce::Graphics::ScopedSaveState saved(g);
    g.reduceClipRegion(outline);
    if (prepared(node))
    {
        node->getAnalyserPair().getInput().fillSpectrum(g, juce::Colour(spectrumColour));
        node->getAnalyserPair().getOutput().drawSpectrum(g, juce::Colour(spectrumColour));
        // A picture taken before the first frame draws the curve too.
        if (leftCurve.isEmpty())
            refresh();
    }
    if (isEnabled() && !leftCurve.isEmpty())
    {
        // Works on copies, because the fill adds closing corners that must not end up in the
        // stored curves. The strokes come first, so those closing edges are not drawn as lines.
        juce::Path left(leftCurve), right(rightCurve);
        g.setColour(juce::Colour(curveColour));
        g.strokePath(left, juce::PathStrokeType(1.0f));
        if (!rightEqualsLeft)
            g.strokePath(right, juce::PathStrokeType(1.0f));
        for (auto* path : {&left, &right})
        {
            path->lineTo(w + 1.0f, h);
            path->lineTo(-5.0f, h + 5.0f);
            path->closeSubPath();
        }
        // Both are filled, also when they coincide (only the second stroke is left out).
        g.setGradientFill(fillGradient);
        g.fillPath(left);
        g.fillPath(right);
    }
    if (crossoverParameter != nullptr && crossoverActive)
    {
        // The line is vertical, so the centre of its bounds is its x; everything to the left of
        // it, the side below the crossover, is shaded.
        const float cx = crossoverLine.getBounds().getCentreX();
        g.setGradientFill(juce::ColourGradient(juce::Colour(QXVPalette::filter::crossoverShadeTop), 0.0f,
                                               0.0f, juce::Colour(QXVPalette::filter::crossoverShadeBottom),
                                               0.0f, h, false));
        g.fillRect(0.0f, 0.0f, cx, h);
    }
}

void QXVDorrelFilterResponseView::paintOverChildren(juce::Graphics& g)
{
    if (crossoverParameter == nullptr)
        return;
    const float w = static_cast<float>(getWidth());
    juce::Graphics::ScopedSaveState saved(g);
    g.reduceClipRegion(outline);
    if (crossoverActive)
    {
        const auto centre = crossoverLine.getBounds().getCentre();
        g.setColour(juce::Colour(lineColour));
        g.strokePath(crossoverLine, juce::PathStrokeType(1.0f));
        g.fillRoundedRectangle(centre.x - 2.5f, centre.y - 11.0f, 5.0f, 22.0f, 5.0f);
    }
    if (crossoverActive && crossoverHandle->isHeld())
    {
        juce::Path tag;
        // The tag sits flush with the right edge, so only its left corners are rounded.
        tag.addRoundedRectangle(w - 58.0f, 12.0f, 58.0f, 18.0f, 8.0f, 8.0f, true, false, true, false);
        g.setColour(QXVPalette::grey2);
        g.fillPath(tag);
        const auto& range = crossoverParameter->getActiveRange();
        const float plain = crossoverParameter->getPlainValue();
        // The range's own formatter is used when it has one; otherwise the bare number is shown.
        const auto text = range.valueToText ? range.valueToText(plain, true) : juce::String(plain);
        g.setColour(QXVPalette::grey9);
        g.setFont(QXVFonts::inter10());
        g.drawText(text, juce::Rectangle<float>(w - 50.0f, 12.0f, 50.0f, 18.0f),
                   juce::Justification::centredLeft, true);
    }
}
