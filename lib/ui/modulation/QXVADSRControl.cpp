/*
 * Draws an envelope as a curve over time and lets the user reshape it by dragging. updateFromNode
 * copies the parameters into displayedValues, updateLayout turns those into point and handle
 * positions, and rebuildPaths derives the curves from the points. A drag runs the other way:
 * componentDragged turns the moved child's position into a parameter value, and a forced update
 * then puts the child where that value belongs. On each frame vBlankCallback picks up changed
 * values and moves the marker of the playing envelope. setNode lays nothing out, so updateFromNode
 * must follow it.
 */
#include "ui/modulation/QXVADSRControl.h"
#include "constants/QXVViewColours.h"

#include "constants/QXVFonts.h"
#include "dsp/modulators/QXVADSR.h"
#include "graph/QXVNodeHandler_Parameters.h"
#include "nodes/QXVADSRNode.h"
#include "parameters/QXVSyncRates.h"
#include "parameters/QXVTextFormatting.h"
#include "services/QXVProcessorInterface.h"
#include "ui/modulation/QXVADSRContainer.h"
#include "ui/modulation/QXVDisplayFillGradient.h"

#include <cmath>

const juce::Colour QXVADSRControl::gridColour{QXVPalette::envelope::grid};
const juce::Colour QXVADSRControl::labelColour{QXVPalette::envelope::label};
const juce::Colour QXVADSRControl::strokeColour{QXVPalette::envelope::stroke};
const juce::Colour QXVADSRControl::highlightColour{QXVPalette::envelope::highlight};
const juce::Colour QXVADSRControl::readoutColour{QXVPalette::envelope::readout};
const juce::Colour QXVADSRControl::readoutTextColour{QXVPalette::envelope::readoutText};
const juce::Colour QXVADSRControl::markerColour{QXVPalette::envelope::marker};

namespace
{
// The same property names are spelled out in QXVADSRContainer.cpp. Both files work on one node
// state, so a renamed property must change in both.
const juce::Identifier envelopeModeId{"EnvelopeMode"};
const juce::Identifier autoScalingId{"AutoTimeScalingActive"};
const juce::Identifier scalingSecId{"TimeScalingSec"};
const juce::Identifier scalingSyncedId{"TimeScalingSynced"};

constexpr float flatteningTolerance = 0.25f;

// Halves with whole numbers, so a box 23 wide has its centre 11 pixels in, where
// QXVADSRPoint::centre gives 11.5. createEnvelopeSegmentPath halves the same way, so the hold line
// meets the curves on either side.
juce::Point<float> centreOf(const juce::Component& c)
{
    const auto b = c.getBounds();
    return {static_cast<float>(b.getX() + b.getWidth() / 2),
            static_cast<float>(b.getY() + b.getHeight() / 2)};
}

bool isRealHover(const juce::MouseEvent& e)
{
    return !e.source.isTouch() || e.source.isDragging();
}
} // namespace

//==============================================================================
float envelopeSegmentShape(float curve, float u) noexcept
{
    return static_cast<float>(QXVADSR::shape(static_cast<double>(u), curve));
}

// Joins the centres of two boxes with a curve made of short lines. An equal x or y, a curve of 0
// or a curve that is not finite gives one straight line; the test for equal x also keeps the
// division by span below from meeting 0.
juce::Path createEnvelopeSegmentPath(juce::Rectangle<int> from, juce::Rectangle<int> to, float curve)
{
    const float x0 = static_cast<float>(from.getX() + from.getWidth() / 2);
    const float y0 = static_cast<float>(from.getY() + from.getHeight() / 2);
    const float x1 = static_cast<float>(to.getX() + to.getWidth() / 2);
    const float y1 = static_cast<float>(to.getY() + to.getHeight() / 2);
    juce::Path path;
    path.startNewSubPath(x0, y0);
    if (x0 == x1 || y0 == y1 || curve == 0.0f || !std::isfinite(curve))
    {
        path.lineTo(x1, y1);
        return path;
    }
    const float span = x1 - x0;
    // A backwards segment cannot occur (times are never negative); draw it straight.
    if (span < 0.0f)
    {
        path.lineTo(x1, y1);
        return path;
    }
    // Short segments get finer steps, so that they still look curved: a span of 10 pixels gives
    // 0.9 * 10 / 20 + 0.1 = 0.55 pixels, or 18 points before the end. At 20 pixels the formula
    // reaches 1, the step used from there on. The 0.1 keeps the step well above zero, so the loop
    // ends.
    const float step = span < 20.0f ? 0.9f * span / 20.0f + 0.1f : 1.0f;
    for (float o = step; o < span; o += step)
        path.lineTo(x0 + o, y0 + (y1 - y0) * envelopeSegmentShape(curve, juce::jlimit(0.0f, 1.0f, o / span)));
    path.lineTo(x1, y1);
    return path;
}

// Finds where the flattened path first reaches a share of its width, which needs a path that does
// not run backwards in x. For a line from (10, 100) to (110, 0) and a proportion of 0.25, the
// target is x = 35 and the result (35, 75). A vertical path has no width, so its start is
// returned; an empty path gives (0, 0).
juce::Point<float> pathPointAtXProportion(const juce::Path& path, float proportion)
{
    const auto bounds = path.getBounds();
    const float target = bounds.getX() + bounds.getWidth() * juce::jlimit(0.0f, 1.0f, proportion);
    juce::PathFlatteningIterator it(path, {}, flatteningTolerance);
    juce::Point<float> last;
    bool any = false;
    while (it.next())
    {
        if (!any)
        {
            last = {it.x1, it.y1};
            any = true;
            if (it.x1 >= target)
                return last;
        }
        if (it.x2 >= target)
        {
            const float dx = it.x2 - it.x1;
            const float t = dx > 0.0f ? (target - it.x1) / dx : 1.0f;
            return {target, it.y1 + (it.y2 - it.y1) * juce::jlimit(0.0f, 1.0f, t)};
        }
        last = {it.x2, it.y2};
    }
    return last;
}

//==============================================================================
QXVADSRPoint::QXVADSRPoint(QXVADSRControl& o, bool start) : isStartPoint(start), owner(o)
{
    setSize(size, size);
}

juce::Point<float> QXVADSRPoint::centre() const noexcept
{
    return {static_cast<float>(getX()) + static_cast<float>(getWidth()) * 0.5f,
            static_cast<float>(getY()) + static_cast<float>(getHeight()) * 0.5f};
}

// The owner is repainted too, because the value box of a hovered point is drawn by the owner's
// paintOverChildren, outside this component.
void QXVADSRPoint::mouseEnter(const juce::MouseEvent& e)
{
    hovered = isRealHover(e);
    repaint();
    owner.repaint();
}

void QXVADSRPoint::mouseExit(const juce::MouseEvent&)
{
    hovered = false;
    repaint();
    owner.repaint();
}

void QXVADSRPoint::mouseDown(const juce::MouseEvent& e)
{
    dragging = true;
    dragger.startDraggingComponent(this, e);
    owner.dragStarted(this);
}

void QXVADSRPoint::mouseDrag(const juce::MouseEvent& e)
{
    dragger.dragComponent(this, e, nullptr);
    owner.componentDragged(this);
}

void QXVADSRPoint::mouseUp(const juce::MouseEvent&)
{
    dragging = false;
    setMouseCursor(juce::MouseCursor::NormalCursor);
    owner.dragEnded();
    owner.updateFromNode(false);
    repaint();
}

void QXVADSRPoint::paint(juce::Graphics& g)
{
    // The start point stays plain when hovered: componentDragged has no parameter for it, so
    // dragging it changes no value.
    if (isHovered() && !isStartPoint)
    {
        g.setColour(juce::Colour(QXVPalette::envelope::pointHalo));
        g.fillEllipse(getLocalBounds().toFloat());
        g.setColour(QXVADSRControl::highlightColour);
    }
    else
    {
        g.setColour(QXVADSRControl::strokeColour);
    }
    g.fillEllipse(8.0f, 8.0f, 7.0f, 7.0f);
}

//==============================================================================
QXVADSRCurveSlider::QXVADSRCurveSlider(QXVADSRControl& o) : owner(o) {}

QXVADSRCurveSlider::~QXVADSRCurveSlider() = default;

void QXVADSRCurveSlider::mouseEnter(const juce::MouseEvent& e)
{
    hovered = isRealHover(e);
    owner.repaint();
}

void QXVADSRCurveSlider::mouseExit(const juce::MouseEvent&)
{
    hovered = false;
    owner.repaint();
}

void QXVADSRCurveSlider::mouseDown(const juce::MouseEvent& e)
{
    pressed = true;
    setMouseCursor(juce::MouseCursor::UpDownResizeCursor);
    dragger.startDraggingComponent(this, e);
    owner.dragStarted(this);
}

void QXVADSRCurveSlider::mouseDrag(const juce::MouseEvent& e)
{
    dragger.dragComponent(this, e, nullptr);
    owner.componentDragged(this);
}

void QXVADSRCurveSlider::mouseUp(const juce::MouseEvent&)
{
    pressed = false;
    setMouseCursor(juce::MouseCursor::NormalCursor);
    owner.dragEnded();
    owner.updateFromNode(false);
}

void QXVADSRCurveSlider::mouseDoubleClick(const juce::MouseEvent&)
{
    if (onDoubleClick)
        onDoubleClick();
}

//==============================================================================
QXVADSRControl::QXVADSRControl(QXVProcessorInterface* p)
    : QXVComponent(p), startPoint(*this, true), attackPoint(*this, false), holdPoint(*this, false),
      decayPoint(*this, false), releasePoint(*this, false), attackCurveHandle(*this), decayCurveHandle(*this),
      releaseCurveHandle(*this)
{
    getShadow().setDrawingEnabled(false, false);
    auto resetCurve = [this](int index)
    {
        if (auto* parameter = parameterAt(index))
        {
            // One gesture of its own: a host records the reset as a touch.
            parameter->beginChangeGesture();
            parameter->setValueNotifyingHost(parameter->getDefaultValue());
            parameter->endChangeGesture();
            updateFromNode(true);
        }
    };
    attackCurveHandle.onDoubleClick = [resetCurve] { resetCurve(attackCurve); };
    decayCurveHandle.onDoubleClick = [resetCurve] { resetCurve(decayCurve); };
    releaseCurveHandle.onDoubleClick = [resetCurve] { resetCurve(releaseCurve); };

    // Handles are added first because later children lie on top. A handle covers the full height
    // of its segment, so points added before it could not be grabbed.
    for (auto* handle : {&attackCurveHandle, &decayCurveHandle, &releaseCurveHandle})
        addAndMakeVisible(*handle);
    for (auto* point : {&holdPoint, &startPoint, &attackPoint, &decayPoint, &releasePoint})
        addAndMakeVisible(*point);
    attackPoint.toFront(false);
    font = QXVFonts::inter14();
    setCallVBlankCallback(true);
}

QXVADSRControl::~QXVADSRControl()
{
    // A drag cut short by the editor closing still ends its gestures.
    endGestures();
    setNode(nullptr);
    setCallVBlankCallback(false);
}

// Listeners are removed through the list kept from the last call, not through the old node's
// handler, so the old parameters must still exist when a node is replaced.
void QXVADSRControl::setNode(QXVADSRNode* newNode)
{
    for (auto* parameter : listenedParameters)
        parameter->removeListener(this);
    listenedParameters.clear();
    node = newNode;
    if (node != nullptr && node->parameterHandler != nullptr)
        for (auto* parameter : node->parameterHandler->parameters)
            if (parameter != nullptr)
            {
                parameter->addListener(this);
                listenedParameters.push_back(parameter);
            }
}

// Gives null without a node or handler and for an index out of range, and an entry may itself be
// null, so callers test the result before using it.
QXVParameter* QXVADSRControl::parameterAt(int index) const noexcept
{
    if (node == nullptr || node->parameterHandler == nullptr)
        return nullptr;
    const auto& parameters = node->parameterHandler->parameters;
    return index >= 0 && index < static_cast<int>(parameters.size()) ? parameters[static_cast<size_t>(index)]
                                                                     : nullptr;
}

// A ValueTree refers to shared data, so a property set on the returned copy lands in the node's
// state. Without a node the tree is invalid, and reads give the defaults passed to getProperty.
juce::ValueTree QXVADSRControl::state() const
{
    return node != nullptr ? node->nodeState : juce::ValueTree();
}

double QXVADSRControl::tempo() const
{
    auto* p = getProcessorInterface();
    return p != nullptr ? static_cast<double>(p->getHostBpm()) : 120.0;
}

//==============================================================================
double QXVADSRControl::rateSeconds(int n, double bpm) noexcept
{
    // Rate numbers start at 1 and 0 means no time at all, so the index passed on is n - 1.
    if (n <= 0)
        return 0.0;
    return juce::jmax(0.0, syncRateToSeconds(1.0, n - 1, bpm));
}

int QXVADSRControl::nearestRateNumber(double t, double bpm) noexcept
{
    if (!std::isfinite(t))
        return 0;
    // Looks for the first rate at least as long as t, which relies on lengths that rise with n.
    // Suppose rate 5 lasts 0.5 s and rate 6 lasts 0.75 s: 0.6 is 0.1 from the one and 0.15 from
    // the other and gives 5, while the midpoint 0.625 gives 6. Times below half of rate 1 give 0,
    // and times beyond rate 30 give 30.
    for (int n = 1; n <= 30; ++n)
    {
        const double d = rateSeconds(n, bpm);
        if (d == t)
            return n;
        if (d > t)
        {
            // Strictly nearer, by more than rounding: a tie goes to the longer rate.
            const double previous = rateSeconds(n - 1, bpm);
            return (d - t) - (t - previous) > 1.0e-9 ? n - 1 : n;
        }
    }
    return 30;
}

// The tiny offset sends halves upwards: 2.5 becomes 3, where nearbyint in its usual mode would
// give the even 2. The limit keeps the cast to int within range, and input that is not finite
// gives 0.
int QXVADSRControl::roundCoordinate(double value) noexcept
{
    if (!std::isfinite(value))
        return 0;
    const double v = juce::jlimit(-1.0e6, 1.0e6, value + 1.5e-8);
    return static_cast<int>(std::nearbyint(v));
}

// Doubles the step from 1/256 s until five steps cover v. For a view of 2 s, 0.25 is too small
// since 5 * 0.25 = 1.25, so 0.5 is returned; for 3.5 s the result is 1.
float QXVADSRControl::gridStep(float v) noexcept
{
    float s = 1.0f / 256.0f;
    while (s < v - 4.0f * s)
        s *= 2.0f;
    return s;
}

std::vector<QXVADSRControl::GridLine> QXVADSRControl::gridLines(float v)
{
    std::vector<GridLine> lines;
    const float s = gridStep(v);
    // Lines come at half steps, and those at whole steps get labels, except the one at 0. A view
    // of 2 s has lines from 0 to 2.25 in steps of 0.25, labelled at 0.5, 1, 1.5 and 2; the last
    // may thus lie past the right edge.
    for (int i = 0; i <= 9; ++i)
        lines.push_back({static_cast<float>(i) * s * 0.5f, i > 0 && i % 2 == 0});
    return lines;
}

juce::String QXVADSRControl::gridLabel(float seconds)
{
    auto text = formatTimeText(seconds, true);
    if (text.contains("sec"))
    {
        // Turns "1.50 sec" into "1.5 s" and "0.50 sec" into ".5 s". Zeros that count are removed
        // as well, so this suits only times like those gridLines labels: one to four times a power
        // of two, such as 8, 12, 16 or 96, with no 0 in their whole seconds.
        text = text.replace("sec", "s").replace(".00", "").removeCharacters("0");
        if (text.contains(". s"))
            text = text.removeCharacters(".");
    }
    return text;
}

// With a plot 450 pixels wide and a view of 2 s, the line at 0.5 s falls on 112.5, rounded to 113,
// and the inset of 6 makes it 119. updateLayout puts a point at 0.5 s on the same pixel.
float QXVADSRControl::gridLineX(const GridLine& line) const noexcept
{
    const float W = static_cast<float>(plotArea.getWidth());
    return viewSeconds > 0.0f ? std::round(W * line.seconds / viewSeconds) + 6.0f : 6.0f;
}

float QXVADSRControl::labelRowBottom() const noexcept
{
    // Above the points that sit on the plot's bottom line (start, release).
    return static_cast<float>(plotArea.getBottom() - QXVADSRPoint::size / 2 - 1);
}

std::optional<QXVADSRControl::TimeLabel> QXVADSRControl::timeLabelAt(const GridLine& line) const
{
    const auto plot = plotArea.toFloat();
    const float x = gridLineX(line);
    if (!line.labelled || isSynced || x > plot.getRight())
        return std::nullopt;
    TimeLabel label{gridLabel(line.seconds), {}};
    // The box holds the whole text, centred on its line and kept inside the plot.
    const float w = std::ceil(font.getStringWidthFloat(label.text)) + 2.0f;
    const float h = std::ceil(font.getHeight());
    if (w > plot.getWidth())
        return std::nullopt;
    const float left = juce::jlimit(plot.getX(), plot.getRight() - w, std::round(x - w / 2.0f));
    label.box = {left, labelRowBottom() - h, w, h};
    // Off the points: above one it would cover, or below it near the top.
    for (int tries = 0; tries < 5; ++tries)
    {
        const QXVADSRPoint* covered = nullptr;
        for (const auto* point : {&startPoint, &attackPoint, &holdPoint, &decayPoint, &releasePoint})
            if (point->isVisible() && label.box.intersects(point->getBounds().toFloat()))
                covered = point;
        if (covered == nullptr)
            break;
        const float above = static_cast<float>(covered->getY()) - h;
        label.box.setY(above >= plot.getY() ? above : static_cast<float>(covered->getBottom()));
    }
    return label;
}

std::vector<QXVADSRControl::TimeLabel> QXVADSRControl::getTimeLabels() const
{
    std::vector<TimeLabel> labels;
    if (isSynced)
        return labels;
    for (const auto& line : gridLines(viewSeconds))
        if (auto label = timeLabelAt(line))
            labels.push_back(std::move(*label));
    return labels;
}

juce::Rectangle<float> QXVADSRControl::readoutBox(float cx, float cy, int width, int height) noexcept
{
    // Keeps the 52-pixel box 12 pixels away from both sides: in a control 462 wide, a point at x =
    // 450 asks for 424 and gets 398. The inner jmax keeps the limits in order when the control is
    // narrower than 76.
    const float x = juce::jlimit(12.0f, juce::jmax(12.0f, static_cast<float>(width - 64)), cx - 26.0f);
    const float y = cy >= static_cast<float>(height) * 0.5f ? cy - 55.0f : cy + 40.0f;
    return {x, y, 52.0f, 15.0f};
}

//==============================================================================
void QXVADSRControl::updateFromNode(bool force)
{
    if (node == nullptr)
        return;
    std::array<float, 8> values{};
    const double bpm = tempo();
    auto* attackParameter = parameterAt(attack);
    // The attack parameter speaks for all four times, whose flags syncClicked switches together.
    isSynced = attackParameter != nullptr && attackParameter->getActiveRangeIndex() >= 1;
    auto plain = [this](int index)
    {
        auto* parameter = parameterAt(index);
        const float v = parameter != nullptr ? parameter->getPlainValue() : 0.0f;
        // A value comes back from the normalised round trip a float step off
        // (0.5 s as 0.49999997 s); held to the microsecond, a time typed as
        // 0.5 s lands on its own pixel instead of the one before.
        return std::isfinite(v) ? static_cast<float>(std::round(static_cast<double>(v) * 1.0e6) / 1.0e6)
                                : 0.0f;
    };
    // Rate numbers become seconds here, so the layout works in seconds whether synced or not. A
    // new tempo changes the results, and the comparison below then notices it.
    for (int index : {int(attack), int(hold), int(decay), int(release)})
    {
        float v = plain(index);
        if (isSynced)
            v = static_cast<float>(rateSeconds(static_cast<int>(std::round(v)), bpm));
        values[static_cast<size_t>(index)] = juce::jmax(0.0f, v);
    }
    for (int index : {int(attackCurve), int(decayCurve), int(sustain), int(releaseCurve)})
        values[static_cast<size_t>(index)] = plain(index);
    // Mode 2 is Loop. The stored sustain is left alone; just the drawn one is 0.
    if (static_cast<int>(state().getProperty(envelopeModeId, 0)) == 2)
        values[sustain] = 0.0f;

    // Without force, unchanged values cost no layout, which suits the call made on each frame. A
    // new view length or Auto setting is not part of values, so code that changes these must force
    // the update or call updateLayout.
    if (force || values != displayedValues)
    {
        displayedValues = values;
        updateLayout();
    }
}

// Does more than read: with Auto on it computes the length from the times and stores it in the
// node's state, in the properties the container's readouts are attached to. Storing an equal value
// notifies no listener, so a readout callback that calls updateLayout again does not go round for
// ever.
float QXVADSRControl::readViewSeconds()
{
    auto tree = state();
    const double bpm = tempo();
    double v = 0.0;
    if (static_cast<bool>(tree.getProperty(autoScalingId, false)))
    {
        const auto& d = displayedValues;
        // Each part counts as at least a millisecond: times of 0.1, 0, 0.4 and 0.5 s total 1.001
        // s, and an envelope of zeros still gets 0.004 s.
        const double total = juce::jmax(d[attack], 0.001f) + juce::jmax(d[hold], 0.001f) +
                             juce::jmax(d[decay], 0.001f) + juce::jmax(d[release], 0.001f);
        if (isSynced)
        {
            int n = numSyncRates;
            for (int k = 1; k <= numSyncRates; ++k)
                if (rateSeconds(k, bpm) >= total)
                {
                    n = k;
                    break;
                }
            tree.setProperty(scalingSyncedId, n, nullptr);
            v = rateSeconds(n, bpm);
        }
        else
        {
            v = juce::jlimit(static_cast<double>(minimumViewSeconds), static_cast<double>(maximumViewSeconds),
                             total);
            tree.setProperty(scalingSecId, v, nullptr);
        }
    }
    else if (isSynced)
    {
        // A stored 0 (or less) would give a view of no time: the shortest rate stands in.
        const int n = juce::jmax(1, static_cast<int>(tree.getProperty(scalingSyncedId, 1)));
        v = rateSeconds(n, bpm);
    }
    else
    {
        v = static_cast<double>(tree.getProperty(scalingSecId, 2.0));
    }
    // A stored length of 0, a negative one or no number at all gives the
    // shortest view instead of a division by zero.
    if (!std::isfinite(v) || v < minimumViewSeconds)
        v = minimumViewSeconds;
    return static_cast<float>(v);
}

// The steps depend on each other: the view length scales the points, the handles take their x from
// the placed points, and the paths are built from the points' bounds. This also runs without a
// node, on the values last displayed.
void QXVADSRControl::updateLayout()
{
    viewSeconds = readViewSeconds();

    const double X = plotArea.getX(), Y = plotArea.getY(), W = plotArea.getWidth(), H = plotArea.getHeight();
    const double V = viewSeconds;
    const auto& d = displayedValues;
    const double tA = d[attack], tH = d[hold], tD = d[decay], tR = d[release], s = d[sustain];
    auto place = [](QXVADSRPoint& point, double x, double y)
    { point.setCentrePosition(roundCoordinate(x), roundCoordinate(y)); };
    place(startPoint, X, Y + H);
    // The points sit at the running sum of the times, so a longer attack shifts the hold, decay
    // and release points too, if need be past the right edge.
    place(attackPoint, X + W * tA / V, Y);
    place(holdPoint, X + W * (tA + tH) / V, Y);
    place(decayPoint, X + W * (tA + tH + tD) / V, (Y + H) + (Y - (Y + H)) * s);
    place(releasePoint, X + W * (tA + tH + tD + tR) / V, Y + H);

    // Maps a curve of -1 to handleBottom and 1 to handleTop. In a control 100 high these are 200
    // and -100, so a curve of 0 lands at 50, the middle.
    auto handleY = [this](float c)
    { return (static_cast<double>(c) + 1.0) * (handleTop - handleBottom) * 0.5 + handleBottom; };
    auto placeHandle = [this](QXVADSRCurveSlider& handle, double width, double cx, double cy)
    {
        handle.setSize(juce::jmax(0, roundCoordinate(width)), handleSpan);
        handle.setCentrePosition(roundCoordinate(cx), roundCoordinate(cy));
    };
    const double a = attackPoint.centre().x, h = holdPoint.centre().x, dc = decayPoint.centre().x,
                 r = releasePoint.centre().x;
    placeHandle(attackCurveHandle, a, a / 2.0, handleY(d[attackCurve]));
    placeHandle(decayCurveHandle, dc - h, h + (dc - h) / 2.0, handleY(d[decayCurve]));
    placeHandle(releaseCurveHandle, r - dc, dc + (r - dc) / 2.0, handleY(d[releaseCurve]));
    rebuildPaths();
    repaint();
    ++repaintCount;
}

void QXVADSRControl::rebuildPaths()
{
    const auto& d = displayedValues;
    attackPath = createEnvelopeSegmentPath(startPoint.getBounds(), attackPoint.getBounds(), d[attackCurve]);
    holdPath.clear();
    if (d[hold] > 0.0f)
    {
        const auto a = centreOf(attackPoint), h = centreOf(holdPoint);
        holdPath.startNewSubPath(a);
        holdPath.lineTo(h);
    }
    // Without a hold, decay starts at the attack point. The sign of the curve is turned round for
    // the falling segments, decay and release.
    decayPath = createEnvelopeSegmentPath(d[hold] > 0.0f ? holdPoint.getBounds() : attackPoint.getBounds(),
                                          decayPoint.getBounds(), -d[decayCurve]);
    releasePath =
        createEnvelopeSegmentPath(decayPoint.getBounds(), releasePoint.getBounds(), -d[releaseCurve]);

    const float X = static_cast<float>(plotArea.getX()), Y = static_cast<float>(plotArea.getY());
    const float W = static_cast<float>(plotArea.getWidth()), H = static_cast<float>(plotArea.getHeight());
    fillPath.clear();
    bool started = false;
    for (const auto* path : {&attackPath, &holdPath, &decayPath, &releasePath})
    {
        if (path->isEmpty())
            continue;
        juce::PathFlatteningIterator it(*path, {}, flatteningTolerance);
        while (it.next())
        {
            if (!started)
            {
                fillPath.startNewSubPath(it.x1, it.y1);
                started = true;
            }
            fillPath.lineTo(it.x2, it.y2);
        }
    }
    if (started)
    {
        // The outline is closed 5 pixels below the plot. In a control 100 high the plot ends at 94
        // and the clip used by paint at 95, while the closing edge lies at 99, out of sight.
        fillPath.lineTo(X + W, Y + H);
        fillPath.lineTo(X + W, Y + H + 5.0f);
        fillPath.lineTo(X, Y + H + 5.0f);
        fillPath.lineTo(X, Y + H);
        fillPath.closeSubPath();
    }
}

std::optional<juce::Point<float>> QXVADSRControl::computeMarker() const
{
    if (node == nullptr)
        return std::nullopt;
    // The record gives a stage and a position in samples: 2205 of 8820 samples into the attack is
    // 0.25, a quarter of the way across the attack path. Sustain has no length and rests on the
    // decay point; a stage not listed shows no marker.
    const auto record = node->getDisplayRecord();
    const juce::Path* path = nullptr;
    int length = 0;
    switch (record.stage)
    {
    case QXVADSR::attack:
        path = &attackPath;
        length = record.attackSamples;
        break;
    case QXVADSR::hold:
        path = &holdPath;
        length = record.holdSamples;
        break;
    case QXVADSR::decay:
        path = &decayPath;
        length = record.decaySamples;
        break;
    case QXVADSR::release:
        path = &releasePath;
        length = record.releaseSamples;
        break;
    case QXVADSR::sustain:
        return centreOf(decayPoint);
    default:
        return std::nullopt;
    }
    if (path->isEmpty())
        return std::nullopt;
    const float p =
        length > 0
            ? juce::jlimit(0.0f, 1.0f, static_cast<float>(record.position) / static_cast<float>(length))
            : 0.0f;
    return pathPointAtXProportion(*path, p);
}

//==============================================================================
void QXVADSRControl::dragStarted(juce::Component* pressed)
{
    if (auto* point = dynamic_cast<QXVADSRPoint*>(pressed))
        dragStartCentre = dragCentre = point->centre();
    else if (pressed != nullptr)
        dragStartCentre = dragCentre = pressed->getBounds().toFloat().getCentre();
    dragStartValues = displayedValues;
    // Fixed for the whole drag. With Auto on, the view length follows the time being dragged, and
    // using the live length would change the scale under the pointer.
    dragTimeScale = 0.7f * viewSeconds;
}

void QXVADSRControl::dragEnded()
{
    endGestures();
}

void QXVADSRControl::beginGesture(int index)
{
    // insert reports whether the index is new, so a drag opens one gesture per parameter at its
    // first write, and a click without movement opens none.
    if (auto* parameter = parameterAt(index))
        if (openGestures.insert(index).second)
            parameter->beginChangeGesture();
}

void QXVADSRControl::endGestures()
{
    // The set is cleared before the calls go out, so a call that comes back here finds nothing
    // left to close and no gesture ends twice.
    const auto open = openGestures;
    openGestures.clear();
    for (int index : open)
        if (auto* parameter = parameterAt(index))
            parameter->endChangeGesture();
}

void QXVADSRControl::writePlain(int index, float plain)
{
    if (auto* parameter = parameterAt(index))
    {
        beginGesture(index);
        parameter->setPlainValueNotifyingHost(plain, this);
    }
}

void QXVADSRControl::writeNormalised(int index, float normalised)
{
    if (auto* parameter = parameterAt(index))
    {
        beginGesture(index);
        parameter->setValueIgnoringListener(normalised, this);
        parameter->sendValueChangedMessageToListeners(normalised);
    }
}

void QXVADSRControl::componentDragged(juce::Component* moved)
{
    if (node == nullptr || moved == nullptr || plotArea.getWidth() <= 0)
        return;
    const double bpm = tempo();
    const float X = static_cast<float>(plotArea.getX()), Y = static_cast<float>(plotArea.getY());
    const float W = static_cast<float>(plotArea.getWidth()), H = static_cast<float>(plotArea.getHeight());

    if (auto* handle = dynamic_cast<QXVADSRCurveSlider*>(moved))
    {
        // The handle stays over the middle of its segment; only its height counts.
        const int cy = juce::jlimit(handleTop, handleBottom, handle->getY() + handle->getHeight() / 2);
        const int cx = handle->getX() + handle->getWidth() / 2;
        handle->setCentrePosition(cx, cy);
        // The inverse of handleY, as a share from 0 at handleBottom to 1 at handleTop: in a
        // control 100 high, y = 125 gives (125 - 200) / -300 = 0.25. The full range takes a drag
        // of three control heights.
        const float n = static_cast<float>(cy - handleBottom) / static_cast<float>(handleTop - handleBottom);
        const int index = handle == &attackCurveHandle  ? int(attackCurve)
                          : handle == &decayCurveHandle ? int(decayCurve)
                                                        : int(releaseCurve);
        writeNormalised(index, juce::jlimit(0.0f, 1.0f, n));
        updateFromNode(true);
        return;
    }

    auto* point = dynamic_cast<QXVADSRPoint*>(moved);
    if (point == nullptr)
        return;
    dragCentre = point->centre();
    struct Target
    {
        QXVADSRPoint* point;
        int index;
        QXVADSRPoint* previous;
    };
    // A point sets the length of the segment that ends at it, so it is paired with the point
    // before it.
    const Target targets[] = {{&attackPoint, attack, &startPoint},
                              {&holdPoint, hold, &attackPoint},
                              {&decayPoint, decay, &holdPoint},
                              {&releasePoint, release, &decayPoint}};
    const bool autoScale = static_cast<bool>(state().getProperty(autoScalingId, false));
    for (const auto& target : targets)
    {
        if (target.point != point)
            continue;
        auto* parameter = parameterAt(target.index);
        if (parameter == nullptr)
            break;
        const auto& range = parameter->getActiveRange();
        float lo = range.start, hi = range.end;
        if (isSynced)
        {
            lo = static_cast<float>(rateSeconds(static_cast<int>(std::round(lo)), bpm));
            hi = static_cast<float>(rateSeconds(static_cast<int>(std::round(hi)), bpm));
        }
        float t;
        // With Auto on, the scale changes during the drag, so the distance moved counts: in a 2 s
        // view 450 pixels wide, 45 pixels add 45 / 450 * 1.4 = 0.14 s to the starting value.
        // Otherwise the distance from the previous point counts, plus one pixel: 99 pixels give
        // 100 * 2 / 450, about 0.44 s.
        if (autoScale)
            t = dragStartValues[static_cast<size_t>(target.index)] +
                (dragCentre.x - dragStartCentre.x) / W * dragTimeScale;
        else
            t = (point->centre().x - target.previous->centre().x + 1.0f + 6.0f - X) * viewSeconds / W;
        t = juce::jlimit(lo, juce::jmax(lo, hi), std::isfinite(t) ? t : lo);
        float value = t;
        if (isSynced)
        {
            const int n = juce::jlimit(static_cast<int>(std::round(range.start)),
                                       static_cast<int>(std::round(range.end)), nearestRateNumber(t, bpm));
            value = static_cast<float>(n);
        }
        writePlain(target.index, value);
        break;
    }
    // The decay point carries two parameters: its x was written as the decay above, and its y is
    // the sustain. Both gestures stay open until dragEnded.
    if (point == &decayPoint)
    {
        if (auto* parameter = parameterAt(sustain))
        {
            const float y = juce::jlimit(Y, Y + H, point->centre().y);
            const float s = H > 1.0f ? 1.0f - (y - Y) / (H - 1.0f) : 1.0f;
            const auto& range = parameter->getActiveRange();
            writePlain(sustain, juce::jlimit(range.start, range.end, s));
        }
    }
    // Forced, because the dragger has moved the component even when the value stayed the same, and
    // it must go back to where that value belongs.
    updateFromNode(true);
}

//==============================================================================
void QXVADSRControl::resized()
{
    const int w = getWidth(), h = getHeight();
    plotArea = {6, 6, juce::jmax(0, w - 12), juce::jmax(0, h - 12)};
    const int x = juce::jmin(w, 5), y = juce::jmin(h, 5);
    clipPath.clear();
    clipPath.addRectangle(static_cast<float>(x), static_cast<float>(y), static_cast<float>(w - x),
                          static_cast<float>((h - y) - juce::jmin(h - y, 5)));
    // The centre of a handle travels from -h to 2h. At four times the control's height, the handle
    // still covers the whole plot at both ends: it spans -3h to h, or 0 to 4h.
    handleSpan = 4 * h;
    handleTop = -h;
    handleBottom = 2 * h;
    updateFromNode(false);
    // Needed even when no value changed or no node is set, since the positions depend on the new
    // size.
    updateLayout();
}

bool QXVADSRControl::anyHandleHighlighted() const noexcept
{
    return attackCurveHandle.isHighlighted() || decayCurveHandle.isHighlighted() ||
           releaseCurveHandle.isHighlighted();
}

void QXVADSRControl::vBlankCallback(double)
{
    if (node == nullptr)
        return;
    // The count tells whether updateFromNode has asked for a repaint already; if so, a moved
    // marker or a new hover needs no second one.
    const int before = repaintCount;
    updateFromNode(false);
    const auto newMarker = computeMarker();
    const bool highlight[3]{attackCurveHandle.isHighlighted(), decayCurveHandle.isHighlighted(),
                            releaseCurveHandle.isHighlighted()};
    const bool hover[5]{startPoint.isHovered(), attackPoint.isHovered(), holdPoint.isHovered(),
                        decayPoint.isHovered(), releasePoint.isHovered()};
    const bool changed = newMarker != marker || !std::equal(highlight, highlight + 3, lastHighlight) ||
                         !std::equal(hover, hover + 5, lastHover);
    marker = newMarker;
    std::copy(highlight, highlight + 3, lastHighlight);
    std::copy(hover, hover + 5, lastHover);
    if (changed && repaintCount == before)
    {
        repaint();
        ++repaintCount;
    }
}

// Walks up through the parents, since isVisible speaks for one component alone. Inside a hidden
// panel the control then asks for no frames.
void QXVADSRControl::updateFrameCallback()
{
    bool shown = true;
    for (const juce::Component* c = this; c != nullptr; c = c->getParentComponent())
        shown = shown && c->isVisible();
    setCallVBlankCallback(shown);
}

void QXVADSRControl::visibilityChanged()
{
    updateFrameCallback();
}

void QXVADSRControl::parentHierarchyChanged()
{
    updateFrameCallback();
}

// In a container the call goes through refreshFromState, which also swaps the readouts if the unit
// changed and then calls updateFromNode(true) here.
void QXVADSRControl::parameterValueChanged(const juce::String&)
{
    if (auto* container = dynamic_cast<QXVADSRContainer*>(getParentComponent()))
        container->refreshFromState();
    else
        updateFromNode(true);
}

//==============================================================================
void QXVADSRControl::paint(juce::Graphics& g)
{
    // Paints from back to front: the grid and its labels, then, inside the clip, the fill and the
    // curves. The marker and the value boxes wait for paintOverChildren, because they must lie
    // above the points.
    const float W = static_cast<float>(plotArea.getWidth()), H = static_cast<float>(plotArea.getHeight());
    const float width = static_cast<float>(getWidth()), height = static_cast<float>(getHeight());
    g.setColour(gridColour);
    for (float q : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f})
    {
        const float y = std::floor(6.0f + H * q);
        g.fillRect(6.0f, y, width - 6.0f, 1.0f);
    }
    if (isSynced)
    {
        for (int j = 0; j <= 8; ++j)
        {
            const float x = static_cast<float>(std::round(W * static_cast<float>(j) / 8.0f) + 6.0f);
            g.fillRect(x, 6.0f, 1.0f, height - 12.0f);
        }
    }
    else
    {
        for (const auto& line : gridLines(viewSeconds))
        {
            const float x = gridLineX(line);
            if (!line.labelled)
            {
                g.setColour(gridColour);
                g.fillRect(x, 6.0f, 1.0f, height - 12.0f);
                continue;
            }
            // A labelled line fades out above its label.
            const auto label = timeLabelAt(line);
            const float top = label ? label->box.getY() : labelRowBottom() - font.getHeight();
            g.setGradientFill(juce::ColourGradient(gridColour, 0.0f, top - 12.0f, gridColour.withAlpha(0.0f),
                                                   0.0f, top, false));
            g.fillRect(x, 6.0f, 1.0f, juce::jmax(0.0f, top - 6.0f));
            if (!label)
                continue;
            g.setColour(labelColour);
            g.setFont(font);
            g.drawText(label->text, label->box, juce::Justification::centred, true);
        }
    }

    juce::Graphics::ScopedSaveState saved(g);
    g.reduceClipRegion(clipPath);
    if (!fillPath.isEmpty())
    {
        g.setGradientFill(makeDisplayFillGradient({0, plotArea.getY()}, {0, plotArea.getBottom()}));
        g.fillPath(fillPath);
    }
    const bool attackLit = attackCurveHandle.isHighlighted();
    // At most one segment is lit, with attack going before decay and decay before release.
    const bool decayLit = !attackLit && decayCurveHandle.isHighlighted();
    const bool releaseLit = !attackLit && !decayLit && releaseCurveHandle.isHighlighted();
    const juce::PathStrokeType stroke(2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
    g.setColour(attackLit ? highlightColour : strokeColour);
    g.strokePath(attackPath, stroke);
    if (!holdPath.isEmpty())
    {
        g.setColour(strokeColour);
        g.strokePath(holdPath, stroke);
    }
    g.setColour(decayLit ? highlightColour : strokeColour);
    g.strokePath(decayPath, stroke);
    g.setColour(releaseLit ? highlightColour : strokeColour);
    g.strokePath(releasePath, stroke);
}

void QXVADSRControl::paintOverChildren(juce::Graphics& g)
{
    if (marker.has_value())
    {
        const auto m = *marker;
        g.setColour(markerColour);
        g.fillRect(std::floor(m.x), static_cast<float>(plotArea.getY()), 1.0f,
                   static_cast<float>(plotArea.getHeight()));
        g.fillEllipse(m.x - 3.5f, m.y - 3.5f, 7.0f, 7.0f);
    }
    drawPointReadout(g, attack, attackPoint);
    drawPointReadout(g, hold, holdPoint);
    drawPointReadout(g, decay, decayPoint);
    drawPointReadout(g, release, releasePoint);
}

void QXVADSRControl::drawPointReadout(juce::Graphics& g, int index, const QXVADSRPoint& point)
{
    auto* parameter = parameterAt(index);
    if (!point.isHovered() || parameter == nullptr)
        return;
    const auto c = point.centre();
    const auto box = readoutBox(c.x, c.y, getWidth(), getHeight());
    g.setColour(readoutColour);
    g.drawLine(c.x, c.y, box.getX() + 26.0f, box.getY() + 7.5f, 1.0f);
    g.fillRoundedRectangle(box, 8.0f);
    // Read from the parameter and not from displayedValues, which holds seconds: in synced mode
    // formatSyncRateText needs the rate number.
    const float value = parameter->getPlainValue();
    g.setColour(readoutTextColour);
    g.setFont(font);
    g.drawText(isSynced ? formatSyncRateText(value, true) : formatTimeText(value, true), box,
               juce::Justification::centred, true);
}
