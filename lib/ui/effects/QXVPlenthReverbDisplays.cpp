/*
 * Draws two pictures of a reverb node: bars with decaying tails for the arrivals of its delay
 * stages, and a high-shelf response curve with a draggable handle. Both work from a member copy of
 * the node's view state, which the frame callback polls before asking for a repaint and which
 * paint polls again before drawing. Neither paints before its node is prepared and a first copy
 * has been numbered. In the shelf display, control also runs the other way: a drag writes the
 * frequency and gain parameters, and their change callback puts the handle back in place unless a
 * press holds it.
 */
#include "ui/effects/QXVPlenthReverbDisplays.h"

#include "managers/modulation/QXVParameterManager.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "services/QXVProcessorInterface.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <utility>

namespace
{
// A colour whose opacity is scaled (rounded, at most 255).
juce::Colour withScaledAlpha(juce::uint32 argb, float factor)
{
    const juce::Colour colour(argb);
    const int alpha = juce::jlimit(0, 255, juce::roundToInt(static_cast<float>(colour.getAlpha()) * factor));
    // The cast selects the overload that takes 0 to 255; a float argument would be read as an
    // opacity from 0 to 1.
    return colour.withAlpha(static_cast<juce::uint8>(alpha));
}

bool isPrepared(const QXVPlenthReverbNode* node) noexcept
{
    // A null node counts as not prepared, so callers need no test of their own. With acquire
    // ordering, whatever the preparing thread wrote before a release store of the flag is visible
    // here once it reads true.
    return node != nullptr && node->prepared.load(std::memory_order_acquire);
}
} // namespace

//==============================================================================
QXVPlenthReverbDisplay::QXVPlenthReverbDisplay(QXVProcessorInterface* processorInterface)
    : QXVComponent(processorInterface)
{
    setInterceptsMouseClicks(false, false);
    setCallVBlankCallback(true);
}

QXVPlenthReverbDisplay::~QXVPlenthReverbDisplay()
{
    // Frames are switched off first, while the members that a callback would use still exist.
    setCallVBlankCallback(false);
}

void QXVPlenthReverbDisplay::setNode(QXVPlenthReverbNode* newNode)
{
    node = newNode;
    // Zero means that nothing has been copied, so paint draws no bars of the previous node while
    // the new one has yet to deliver.
    copiedPublication = 0;
    displayFeed.reset();
    repaint();
}

void QXVPlenthReverbDisplay::resized()
{
    // A margin of 12 pixels on each side: a width of 100 leaves 76, and a component narrower than
    // 24 gets an empty area instead of a negative one.
    area = {12, 12, std::max(0, getWidth() - 24), std::max(0, getHeight() - 24)};
    palette.clearColours();
    palette.addColour(0.0, juce::Colour(barStartColour));
    palette.addColour(0.6, juce::Colour(barEndColour));
    repaint();
}

bool QXVPlenthReverbDisplay::copyLatest()
{
    if (node == nullptr)
        return false;
    // The number read is the one of the copy taken: a publication landing
    // after the feed's test is copied by it, or seen by the next frame.
    displayFeed.betweenTestAndReadForTesting = betweenTestAndCopyForTesting;
    const bool changed = displayFeed.poll(node->getViewSnapshot(), node->getSettingsStamp(),
                                          [this](QXVPlenthReverbNode::ViewState& state)
                                          { return node->buildViewFromSettings(state); });
    // Taken before the early return, so the number is up to date even when the poll reports no
    // change.
    copiedPublication = displayFeed.getBlockNumber();
    if (!changed)
        return false;
    shown = displayFeed.get();
    return true;
}

bool QXVPlenthReverbDisplay::step(bool showing)
{
    // The tests run from left to right, so a hidden display or an unprepared node is not polled at
    // all. The result is true only when a repaint was requested.
    if (!showing || !isPrepared(node) || !copyLatest())
        return false;
    repaint();
    return true;
}

void QXVPlenthReverbDisplay::vBlankCallback(double)
{
    step(isShownInWindow(*this));
}

// Returns what layoutElements stored last, in units of the reference length and not in samples. An
// index out of range gives 0.
float QXVPlenthReverbDisplay::getArrival(int stage, int line) const noexcept
{
    if (stage < 0 || stage >= numStages || line < 0 || line >= numLines)
        return 0.0f;
    return rows[static_cast<size_t>(stage)][static_cast<size_t>(line)];
}

void QXVPlenthReverbDisplay::layoutElements()
{
    const auto& s = shown;
    // Each row's arrival adds the arrivals of all rows above it.
    std::array<std::array<float, numLines>, numStages> arrival{};
    for (size_t l = 0; l < static_cast<size_t>(numLines); ++l)
    {
        float above = 0.0f;
        for (size_t k = 0; k < static_cast<size_t>(numStages); ++k)
        {
            // With d = 1 in each row, the first four arrivals of a line are 1, 2, 4 and 8, because
            // the running sum takes in whole arrivals and not just the rows' own delays.
            const float d = s.ratios[k][l] * s.stageFactors[k] * s.sizeSamples;
            arrival[k][l] = d + above;
            above += arrival[k][l];
        }
    }
    // A reference that is zero, negative or NaN is replaced by 1, so the division below stays
    // defined. The rows then hold only finite values of 0 or more, which the square roots further
    // down rely on.
    const float reference = s.referenceSamples > 0.0f ? s.referenceSamples : 1.0f;
    for (size_t k = 0; k < static_cast<size_t>(numStages); ++k)
        for (size_t l = 0; l < static_cast<size_t>(numLines); ++l)
            rows[k][l] = std::isfinite(arrival[k][l]) ? std::max(0.0f, arrival[k][l] / reference) : 0.0f;

    const auto x0 = static_cast<float>(area.getX());
    const auto y0 = static_cast<float>(area.getY());
    const auto wa = static_cast<float>(area.getWidth());
    const auto ha = static_cast<float>(area.getHeight());
    const float yc = y0 + ha / 2.0f;
    const float decay = juce::jlimit(0.0f, 1.0f, s.decay);
    const float damping = juce::jlimit(0.0f, 1.0f, s.damping);
    const float attack = juce::jlimit(-1.0f, 1.0f, s.attack);
    // The tail's duration in the same units as the rows: 0.1 at decay 0, about 0.22 at 0.5 and 2.0
    // at 1. The fourth power keeps it short over most of the range, and the 0.1 keeps it from
    // vanishing.
    const float tailTime = std::pow(decay, 4.0f) * 1.9f + 0.1f;
    // Places the control point of the tail's curve. At damping 0 the value 0.5 puts it on the
    // middle of the chord, giving a straight slope; at damping 1 it is 0, the corner at the bar's
    // foot, and the slope sags most.
    const float bow = 0.5f - 0.5f * damping;

    for (int k = 0; k < numStages; ++k)
        for (int l = 0; l < numLines; l += 2)
        {
            auto& element = elements[static_cast<size_t>(k * 4 + l / 2)];
            element.upward = (l / 2) % 2 == 0;
            // The position in the palette grows with line and stage, from 1/32 for the first bar.
            // The palette's last stop is at 0.6, so positions beyond it, such as 28/32, all take
            // the end colour.
            const float e = static_cast<float>((l + 1) * (k + 1)) / 32.0f;
            element.barColour = (e <= 0.0f || palette.getNumColours() < 2 ? juce::Colour(barStartColour)
                                                                          : palette.getColourAtPosition(e))
                                    .withAlpha(barAlpha);

            float g = 1.0f - static_cast<float>(l) * 0.125f;
            const float kf = static_cast<float>(k) / 3.0f;
            if (attack > 0.0f)
                g *= (1.0f - attack * (1.0f - kf)) * 0.7f + 0.3f;
            else if (attack < 0.0f)
                g *= (1.0f + attack * kf) * 0.7f + 0.3f;

            const float v = rows[static_cast<size_t>(k)][static_cast<size_t>(l)];
            // The square root widens the early part of the time axis: a value of 0.1875 lands
            // halfway across and 0.75 at the right edge. Larger values fall to the right of the
            // area.
            const float x1 = x0 + wa * std::sqrt(v / 0.75f);
            const float x2 = x0 + wa * std::sqrt((v + tailTime) / 0.75f);
            const float left = std::min(x1, x2), right = x2;
            // The tail starts after the 2 pixel bar, so the two don't overlap. When less than 2
            // pixels are available, the stem takes them all and the tail's length becomes 0.
            const float stem = std::min(right - left, 2.0f);
            const float length = right - left - stem;
            const float start = left + stem;

            const float span = g * ha / 2.0f;
            const float near = yc;
            const float far = element.upward ? yc - span : yc + span;
            element.bar = {left, element.upward ? far : yc, 2.0f, span};

            auto& tail = element.tail;
            tail.clear();
            tail.startNewSubPath(start, near);
            tail.lineTo(start, far);
            tail.quadraticTo(start + (x2 - start) * bow, near + (far - near) * bow, x2, near);
            tail.closeSubPath();

            const float d2 = length * length + span * span;
            // With no length and no height the divisions below would be 0/0, so such an element
            // keeps only its bar.
            element.hasFill = d2 > 0.0f && std::isfinite(d2);
            if (element.hasFill)
            {
                // The gradient starts at the foot of the perpendicular from the bar's base onto
                // the straight chord of the tail, and ends at that base, so it runs square to the
                // slope. For length 3 and span 4, d2 is 25 and the foot lies 1.92 along and 1.44
                // up, before rounding.
                const float rise = length * length * span / d2;
                element.fillFrom = {std::round(start + length * span * span / d2),
                                    std::round(element.upward ? near - rise : near + rise)};
                element.fillTo = {std::round(start), std::round(near)};
            }
        }
}

void QXVPlenthReverbDisplay::paint(juce::Graphics& g)
{
    if (!isPrepared(node))
        return;
    // The result is ignored because a paint can have other causes, such as a resize, and must draw
    // from the held copy either way.
    copyLatest();
    if (copiedPublication == 0)
        return;
    ++paints;
    layoutElements();

    const auto nearColour = withScaledAlpha(tailNearColour, 0.1f);
    const auto farColour = withScaledAlpha(tailFarColour, 0.1f);
    for (const auto& element : elements)
    {
        if (element.hasFill)
        {
            g.setGradientFill(
                juce::ColourGradient(nearColour, element.fillFrom, farColour, element.fillTo, false));
            g.fillPath(element.tail);
        }
        g.setColour(element.barColour);
        g.fillRect(element.bar);
    }
}

//==============================================================================
QXVPlenthReverbShelfDisplay::Handle::Handle(QXVProcessorInterface* processorInterface,
                                            QXVPlenthReverbShelfDisplay& owner)
    : QXVComponent(processorInterface), display(owner)
{
}

QXVPlenthReverbShelfDisplay::Handle::~Handle()
{
    // A press cut short (the editor closing mid-drag) still ends its gestures.
    closeGestures();
}

void QXVPlenthReverbShelfDisplay::Handle::openGestures()
{
    // Ends a press that never got its mouseUp, so that begin and end calls stay paired.
    closeGestures();
    // The pair is remembered at the press, so the release ends the gestures on the same parameters
    // even if the display has been bound to others meanwhile.
    held = {display.getFrequencyParameter(), display.getGainParameter()};
    gesturesOpen = true;
    for (auto& p : held)
        if (auto* parameter = p.get())
            parameter->beginChangeGesture();
}

void QXVPlenthReverbShelfDisplay::Handle::closeGestures()
{
    if (!gesturesOpen)
        return;
    // Cleared before the calls below, so a nested call made while a gesture ends returns at once
    // and ends nothing twice.
    gesturesOpen = false;
    for (auto& p : held)
    {
        if (auto* parameter = p.get())
            parameter->endChangeGesture();
        p = nullptr;
    }
}

bool QXVPlenthReverbShelfDisplay::Handle::isHighlighted() const
{
    // A touch counts only while it is dragging, since a finger has no hover. The open gestures
    // keep the handle lit when the pointer runs ahead of it during a drag.
    for (auto& source : juce::Desktop::getInstance().getMouseSources())
        if (source.getComponentUnderMouse() == this && (source.isDragging() || !source.isTouch()))
            return true;
    return gesturesOpen;
}

void QXVPlenthReverbShelfDisplay::Handle::mouseEnter(const juce::MouseEvent&)
{
    repaint();
}

void QXVPlenthReverbShelfDisplay::Handle::mouseExit(const juce::MouseEvent&)
{
    repaint();
}

void QXVPlenthReverbShelfDisplay::Handle::mouseDown(const juce::MouseEvent& e)
{
    dragger.startDraggingComponent(this, e);
    openGestures();
    repaint();
}

void QXVPlenthReverbShelfDisplay::Handle::mouseDrag(const juce::MouseEvent& e)
{
    // No constrainer is passed, so the handle may leave the display for a moment; dragHandleTo
    // then clamps its centre and writes the parameters.
    dragger.dragComponent(this, e, nullptr);
    display.dragHandleTo(getBounds().getCentre());
}

void QXVPlenthReverbShelfDisplay::Handle::mouseUp(const juce::MouseEvent&)
{
    closeGestures();
    repaint();
}

//==============================================================================
QXVPlenthReverbShelfDisplay::QXVPlenthReverbShelfDisplay(QXVProcessorInterface* processorInterface)
    : QXVComponent(processorInterface)
{
    handle = std::make_unique<Handle>(processorInterface, *this);
    addAndMakeVisible(*handle);
    handle->setSize(20, 20);
    setCallVBlankCallback(true);
}

QXVPlenthReverbShelfDisplay::~QXVPlenthReverbShelfDisplay()
{
    setCallVBlankCallback(false);
    // Detaching before the handle goes means no parameter callback can reach a missing handle. The
    // handle still ends an open press, because it keeps its own references to the parameters.
    detach();
    handle.reset();
}

void QXVPlenthReverbShelfDisplay::detach()
{
    for (auto* p : {frequencyParameter, gainParameter})
        if (p != nullptr)
            p->removeListener(this);
    frequencyParameter = nullptr;
    gainParameter = nullptr;
    node = nullptr;
    copiedPublication = 0;
    displayFeed.reset();
}

void QXVPlenthReverbShelfDisplay::setNode(int nodeId)
{
    detach();
    auto* processor = getProcessorInterface();
    auto* graph = processor != nullptr ? processor->getAudioGraphManager() : nullptr;
    auto* parameters = processor != nullptr ? processor->getParameterManager() : nullptr;
    // The cast yields null for a node of another type. If the node is found but its parameters
    // aren't, the curve is still drawn and the handle moves without writing anything.
    node = graph != nullptr ? dynamic_cast<QXVPlenthReverbNode*>(graph->getNode(nodeId)) : nullptr;
    if (node != nullptr && parameters != nullptr)
    {
        const auto& list = parameters->getModuleParameters(nodeId);
        if (list.size() > QXVPlenthReverbNode::highShelfGain)
        {
            frequencyParameter = list[QXVPlenthReverbNode::highShelfFreq];
            gainParameter = list[QXVPlenthReverbNode::highShelfGain];
        }
    }
    for (auto* p : {frequencyParameter, gainParameter})
        if (p != nullptr)
            p->addListener(this);
    placeHandle();
    repaint();
}

int QXVPlenthReverbShelfDisplay::frequencyToX(float f) const noexcept
{
    const auto w = static_cast<float>(getWidth());
    // The axis is logarithmic over two decades of 1 + t. At the highest frequency t is 99 and x is
    // the full width; 1/11 of the way up the range t is 9 and x is half the width. Frequencies
    // below the lowest give 0.
    const float t = std::max(0.0f, 99.0f * (f - lowFrequency) / (highFrequency - lowFrequency));
    return juce::roundToInt(w * 0.5f * std::log10(1.0f + t));
}

int QXVPlenthReverbShelfDisplay::gainToY(float gain) const noexcept
{
    const auto h = static_cast<float>(getHeight());
    return static_cast<int>(h - h * (gain - minimumGain) / (maximumGain - minimumGain));
}

float QXVPlenthReverbShelfDisplay::positionToFrequency(float t) noexcept
{
    // Written as a negation so that NaN also gives the lowest frequency. Both ends return the
    // exact limits, free of rounding from the power; between them this inverts frequencyToX.
    if (!(t > 0.0f))
        return lowFrequency;
    if (t >= 1.0f)
        return highFrequency;
    return (std::pow(100.0f, t) - 1.0f) / 99.0f * (highFrequency - lowFrequency) + lowFrequency;
}

juce::Point<int> QXVPlenthReverbShelfDisplay::placedHandleCentre() const noexcept
{
    if (frequencyParameter == nullptr || gainParameter == nullptr)
        return handle->getBounds().getCentre();
    const auto& range = frequencyParameter->getActiveRange();
    const float f = juce::jlimit(range.start, range.end, frequencyParameter->getPlainValue());
    return {frequencyToX(f), gainToY(gainParameter->getPlainValue())};
}

void QXVPlenthReverbShelfDisplay::placeHandle()
{
    // A handle held by a press stays where the pointer put it.
    if (node == nullptr || handle->isHoldingGestures())
        return;
    handle->setCentrePosition(placedHandleCentre());
}

void QXVPlenthReverbShelfDisplay::dragHandleTo(juce::Point<int> centre)
{
    const int x = juce::jlimit(0, getWidth(), centre.x);
    const int y = juce::jlimit(0, getHeight(), centre.y);
    handle->setCentrePosition(x, y);
    if (frequencyParameter == nullptr || gainParameter == nullptr || getWidth() <= 0 || getHeight() <= 0)
        return;
    // The values come from where the handle ended up after clamping. The top edge is the maximum
    // gain and the bottom the minimum: y = 50 in a height of 200 is three quarters of the way up.
    const auto c = handle->getBounds().getCentre();
    const float t = static_cast<float>(c.x) / static_cast<float>(getWidth());
    const auto& fRange = frequencyParameter->getActiveRange();
    const auto& gRange = gainParameter->getActiveRange();
    const float f = juce::jlimit(fRange.start, fRange.end, positionToFrequency(t));
    const float gain = juce::jlimit(gRange.start, gRange.end,
                                    (1.0f - static_cast<float>(c.y) / static_cast<float>(getHeight())) *
                                            (maximumGain - minimumGain) +
                                        minimumGain);
    // Inside a press the gestures are the handle's; a drag without one is a gesture of its own.
    const bool own = !handle->isHoldingGestures();
    // Both values are computed before the first write. Without a press, a change callback from the
    // frequency write can move the handle while the gain is still the old one, and reading the
    // position again then would lose the dragged gain.
    for (auto [p, v] : {std::pair{frequencyParameter, f}, std::pair{gainParameter, gain}})
    {
        const float normalised = QXVParameter::toNormalised(p->getActiveRange(), v);
        if (own)
            p->beginChangeGesture();
        p->setValueNotifyingHost(normalised);
        if (own)
            p->endChangeGesture();
    }
    repaint();
}

void QXVPlenthReverbShelfDisplay::parameterValueChanged(const juce::String& parameterID)
{
    const bool ours =
        (frequencyParameter != nullptr && parameterID == frequencyParameter->getParameterID()) ||
        (gainParameter != nullptr && parameterID == gainParameter->getParameterID());
    if (!ours)
        return;
    placeHandle();
    repaint();
}

void QXVPlenthReverbShelfDisplay::resized()
{
    if (node != nullptr)
    {
        // The handle's position is derived from the width and height, so it has to be worked out
        // again for the new size.
        placeHandle();
        repaint();
    }
    backgroundPath.clear();
    backgroundPath.addRoundedRectangle(1.0f, 1.0f, static_cast<float>(std::max(0, getWidth() - 2)),
                                       static_cast<float>(std::max(0, getHeight() - 2)), 15.0f, 15.0f);
}

bool QXVPlenthReverbShelfDisplay::copyLatest()
{
    if (node == nullptr)
        return false;
    if (!displayFeed.poll(node->getViewSnapshot(), node->getSettingsStamp(),
                          [this](QXVPlenthReverbNode::ViewState& state)
                          { return node->buildViewFromSettings(state); }))
        return false;
    const auto& state = displayFeed.get();
    // Read before the number is overwritten. The first copy after binding is accepted even if its
    // bytes equal the shelf already held, so that the curve gets its first drawing.
    const bool first = copiedPublication == 0;
    copiedPublication = displayFeed.getNumber();
    // The record comes every block while the reverb is modulated: only a new shelf design redraws.
    if (!first && std::memcmp(&state.shelf, &shelf, sizeof(shelf)) == 0)
        return false;
    shelf = state.shelf;
    return true;
}

void QXVPlenthReverbShelfDisplay::vBlankCallback(double)
{
    // The copy comes last, so a hidden display takes nothing and the change is still there to be
    // found when it is shown.
    if (isShownInWindow(*this) && isPrepared(node) && copyLatest())
        repaint();
}

void QXVPlenthReverbShelfDisplay::paint(juce::Graphics& g)
{
    if (!isPrepared(node))
        return;
    copyLatest();
    if (copiedPublication == 0)
        return;
    ++paints;
    juce::Graphics::ScopedSaveState saved(g);
    g.reduceClipRegion(backgroundPath);

    const int width = getWidth();
    const auto w = static_cast<float>(width);
    const auto h = static_cast<float>(getHeight());
    const auto yOf = [&](float frequency)
    {
        std::complex<float> left, right;
        shelf.getComplexResponse(frequency, left, right);
        // The floor of 1.0e-6, or -120 dB, keeps a magnitude of zero away from the logarithm. A
        // result that is still not finite is placed 5 pixels below the bottom edge.
        const float magnitude = std::max(std::abs(left), 1.0e-6f);
        const float y = h - (20.0f * std::log10(magnitude) - minimumGain) * h / (maximumGain - minimumGain);
        return std::isfinite(y) ? y : h + 5.0f;
    };
    responsePath.clear();
    float lastY = yOf(lowFrequency);
    // The outline starts and ends 5 pixels outside the display, and its lower edge is 5 pixels
    // below it, so the stroke around the closed path shows only the curve itself.
    responsePath.startNewSubPath(-5.0f, lastY);
    for (int i = 0; i < width; ++i)
    {
        const float t = static_cast<float>(i) / w;
        // The same mapping as positionToFrequency, so the curve at a given x and a handle centred
        // there stand for the same frequency.
        lastY = yOf((std::pow(100.0f, t) - 1.0f) / 99.0f * (highFrequency - lowFrequency) + lowFrequency);
        responsePath.lineTo(static_cast<float>(i), lastY);
    }
    const float bottom = h + 5.0f;
    responsePath.lineTo(w + 5.0f, lastY);
    responsePath.lineTo(w + 5.0f, bottom);
    responsePath.lineTo(-5.0f, bottom);
    responsePath.closeSubPath();

    const juce::Colour curve(curveColour);
    g.setGradientFill(juce::ColourGradient(curve.withAlpha(static_cast<juce::uint8>(0x80)), 0.0f, 0.0f,
                                           curve.withAlpha(static_cast<juce::uint8>(0)), 0.0f, h, false));
    g.fillPath(responsePath);
    g.setColour(curve);
    g.strokePath(responsePath,
                 juce::PathStrokeType(1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    const auto bounds = handle->getBounds().toFloat();
    const bool highlighted = handle->isHighlighted();
    if (highlighted)
    {
        g.setColour(juce::Colour(haloColour));
        g.fillEllipse(bounds);
    }
    // Limits the inset to half the size, so small bounds shrink to a point at most. For the 20
    // pixel handle the discs are 20 (halo), 12 (ring) and 8 (centre) pixels wide, painted from
    // largest to smallest.
    const auto shrunk = [&](float by) {
        return bounds.reduced(std::min(by, bounds.getWidth() / 2.0f),
                              std::min(by, bounds.getHeight() / 2.0f));
    };
    g.setColour(juce::Colour(ringColour));
    g.fillEllipse(shrunk(4.0f));
    g.setColour(juce::Colour(highlighted ? centreHighlightColour : curveColour));
    g.fillEllipse(shrunk(6.0f));
}
