/*
 * Shows filters as draggable components over a frequency and gain graph and keeps them in step
 * with the audio node. A path owns its morph points and one filter point, which sits at the morph
 * value's share of the curve's length. Gestures move the components first and then call
 * commitState, which turns the paths into records and performs an undoable action that writes them
 * to the node. Undo and redo run the other way and rebuild the components from the node. On each
 * frame, frameStep polls the node, updates the cached curves and repaints if something changed.
 */
#include "ui/effects/QXVVelkorEQEditor.h"

#include "constants/QXVEffectHelpTexts.h"
#include "constants/QXVFonts.h"
#include "constants/QXVModuleIds.h"
#include "constants/QXVPalette.h"
#include "core/QXVMenus.h"
#include "managers/modulation/QXVParameter.h"
#include "managers/modulation/QXVParameterManager.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "services/QXVProcessorInterface.h"
#include "ui/effects/QXVVelkorEQControlBar.h"
#include "ui/effects/QXVVelkorEQView.h"
#include "ui/toolkit/QXVDropdown.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace
{
// Five sevenths: brightening shrinks the distance to white by it, darkening shrinks the distance
// to black.
constexpr float brightenFactor = 0.71428573f;

constexpr std::array<float, 28> gridFrequencies{20,   30,   40,   50,   60,   70,   80,    90,   100,  200,
                                                300,  400,  500,  600,  700,  800,  900,   1000, 2000, 3000,
                                                4000, 5000, 6000, 7000, 8000, 9000, 10000, 20000};
constexpr std::array<float, 10> labelFrequencies{20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000};
const char* const labelTexts[] = {"20", "50", "100", "200", "500", "1k", "2k", "5k", "10k", "20k"};

// The lists are static, so the returned reference stays valid for the whole run. An index outside
// 0 to 2 is held to the nearest scale.
const std::vector<float>& gainLinesOf(int scale)
{
    static const std::vector<float> lines[3] = {
        {-6.0f, -3.0f, -1.5f, 0.0f, 1.5f, 3.0f, 6.0f},
        {-18.0f, -12.0f, -6.0f, -3.0f, 0.0f, 3.0f, 6.0f, 12.0f, 18.0f},
        {-36.0f, -24.0f, -12.0f, -6.0f, 0.0f, 6.0f, 12.0f, 24.0f, 36.0f}};
    return lines[std::clamp(scale, 0, 2)];
}

// The gain labels between the top and bottom lines in the grid's 4x picture:
// right-aligned at x 80 in a box from x 8, wide enough for "-1.5".
std::vector<QXVVelkorEQComponent::GridLabel> gainLabelsAt4x(const std::vector<float>& lines, float range,
                                                            float H4)
{
    std::vector<QXVVelkorEQComponent::GridLabel> labels;
    // Leaves out the first and last line, whose labels would be cut by the editor's edge. Writing
    // i + 1 < size avoids the wrap-around that size - 1 would have on an empty list.
    for (size_t i = 1; i + 1 < lines.size(); ++i)
    {
        // Gain runs upwards and y downwards, hence the 1 minus. In an editor 238 high, H4 is 952,
        // so 0 dB lies at y 476 and its box of height 40 starts at 456.
        const float y = H4 * (1.0f - (lines[i] + range) / (2.0f * range));
        labels.push_back(
            {juce::String(lines[i]), juce::Rectangle<float>(8.0f, std::round(y - 20.0f), 72.0f, 40.0f)});
    }
    return labels;
}

constexpr QXVPaletteColour gridColour = QXVPalette::grey9;
constexpr QXVPaletteColour labelColour = QXVPalette::grey5;
constexpr QXVPaletteColour analyserColour = QXVPalette::blue1;
constexpr QXVPaletteColour firstChannelColour = QXVPalette::yellow1;
constexpr QXVPaletteColour secondChannelColour = QXVPalette::grey1;
constexpr QXVPaletteColour soloColour = QXVPalette::violet2;
constexpr QXVPaletteColour selectedDiscColour = QXVPalette::grey1;

// The negated test also catches NaN. Zero, NaN and tiny magnitudes all end at -100 dB, so the
// curve paths get finite heights; 0.5 gives about -6.02.
float toDb(double magnitude) noexcept
{
    if (!(magnitude > 0.0))
        return -100.0f;
    return std::max(-100.0f, static_cast<float>(20.0 * std::log10(magnitude)));
}

// Compares the fields that computeBand reads from a band. The comparison is exact, as its purpose
// is to detect an untouched record, not a similar one. A new field that shapes the curve has to be
// added here, or the old curve stays on screen.
bool designDiffers(const QXVVelkorEQNode::BandRecord& a, const QXVVelkorEQNode::BandRecord& b) noexcept
{
    return a.filterType != b.filterType || a.filterRouting != b.filterRouting || a.frequency != b.frequency ||
           a.q != b.q || a.gainDecibels != b.gainDecibels || a.passes != b.passes;
}

juce::Point<float> midpoint(juce::Point<float> a, juce::Point<float> b) noexcept
{
    return {(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f};
}
} // namespace

//==============================================================================
namespace QXVVelkorEQAxes
{
float rangeOf(int yScaleIndex) noexcept
{
    return gainScaleRanges[static_cast<size_t>(std::clamp(yScaleIndex, 0, 2))];
}

// Maps the editor's width to 10 to 22000 Hz. An x outside the editor is held to its edge, and a
// width of 0 gives 10 Hz. The middle of the editor is about 684 Hz.
float frequencyAt(float x, float width) noexcept
{
    const float t = width > 0.0f ? std::clamp(x / width, 0.0f, 1.0f) : 0.0f;
    return (std::pow(1000.0f, t) - 1.0f) / 999.0f * 21990.0f + 10.0f;
}

// The inverse of frequencyAt. For 1000 Hz, 990 / 21990 * 999 + 1 is about 45.98, its log10 about
// 1.66, and a third of that puts it at 55% of the width. A frequency that isn't finite goes to the
// left edge.
float xOfFrequency(float frequency, float width) noexcept
{
    const float f = std::isfinite(frequency) ? std::clamp(frequency, 10.0f, 22000.0f) : 10.0f;
    return width * std::log10((f - 10.0f) / 21990.0f * 999.0f + 1.0f) / 3.0f;
}

// Not clamped on purpose of use: a y above or below the editor gives a gain beyond the visible
// range, which setYScaleIndex relies on for points that lie out of sight. yOfGain is the inverse.
float gainAt(float y, float height, float range) noexcept
{
    return height > 0.0f ? range - 2.0f * range * y / height : 0.0f;
}

float yOfGain(float gain, float height, float range) noexcept
{
    return height * (1.0f - (gain + range) / (2.0f * range));
}

// For types 4 to 6 the height of a point is its gain. For the others, and for numbers outside the
// known types, the height is read as Q.
bool isQAxisType(int filterType) noexcept
{
    return filterType < 4 || filterType > 6;
}
} // namespace QXVVelkorEQAxes

using namespace QXVVelkorEQAxes;

// Alpha is kept. A channel of 100 is 155 away from white; five sevenths of that is 110.7, which
// leaves 144 after truncation.
juce::Colour brightenedFilterColour(juce::Colour c)
{
    const auto up = [](juce::uint8 v)
    {
        return static_cast<juce::uint8>(
            static_cast<int>(255.0f - (255.0f - static_cast<float>(v)) * brightenFactor));
    };
    return juce::Colour(up(c.getRed()), up(c.getGreen()), up(c.getBlue()), c.getAlpha());
}

// Scales each channel towards black and keeps alpha, so 100 becomes 71.
juce::Colour darkenedFilterColour(juce::Colour c)
{
    const auto down = [](juce::uint8 v)
    { return static_cast<juce::uint8>(static_cast<int>(static_cast<float>(v) * brightenFactor)); };
    return juce::Colour(down(c.getRed()), down(c.getGreen()), down(c.getBlue()), c.getAlpha());
}

// The six colours repeat, one step brighter per round: index 6 is the first colour brightened
// once, and index 13 the second brightened twice. The steps stop at 16. A negative index, as
// indexOf returns for an unknown path, gives a transparent colour.
juce::Colour getFilterColour(int index)
{
    static const std::array<juce::Colour, 6> palette{QXVPalette::red1,    QXVPalette::green1,
                                                     QXVPalette::yellow1, QXVPalette::orange1,
                                                     QXVPalette::cyan2,   QXVPalette::pink1};
    if (index < 0)
        return QXVPalette::transparent;
    juce::Colour c(palette[static_cast<size_t>(index % 6)]);
    for (int i = 0; i < index / 6 && i < 16; ++i)
        c = brightenedFilterColour(c);
    return c;
}

//==============================================================================
QXVVelkorEQ_UIPointBase::QXVVelkorEQ_UIPointBase(QXVProcessorInterface* p, QXVVelkorEQ_UIPath& path,
                                                 QXVVelkorEQComponent& owner)
    : QXVComponent(p), ownerPath(&path), editor(&owner)
{
    getShadow().setDrawingEnabled(false, false);
    setSize(QXVVelkorEQComponent::pointSize, QXVVelkorEQComponent::pointSize);
}

QXVVelkorEQ_UIPointBase::~QXVVelkorEQ_UIPointBase() = default;

juce::Rectangle<float> QXVVelkorEQ_UIPointBase::getRingZone() const noexcept
{
    // The ring is 13 pixels wide and grows by 4.5 on each side, so the zone is 22 across. Presses,
    // cursors and the test for appending a point share this zone, so they agree on where the point
    // ends.
    auto zone = ringBounds.expanded(4.5f);
    return zone.withSize(std::max(0.0f, zone.getWidth()), std::max(0.0f, zone.getHeight()));
}

bool QXVVelkorEQ_UIPointBase::isInRingZone(juce::Point<float> local) const noexcept
{
    return getRingZone().contains(local);
}

bool QXVVelkorEQ_UIPointBase::isMouseInRing() const
{
    const auto mouse = juce::Desktop::getInstance().getMainMouseSource().getScreenPosition();
    return isMouseOver() && isInRingZone(getLocalPoint(nullptr, mouse));
}

juce::Point<int> QXVVelkorEQ_UIPointBase::getComponentCentre() const noexcept
{
    // Uses the same integer halves as centreAt, so setting a point to its own centre doesn't shift
    // it by a pixel when the size is odd.
    return getPosition() + juce::Point<int>(getWidth() / 2, getHeight() / 2);
}

void QXVVelkorEQ_UIPointBase::centreAt(juce::Point<float> at)
{
    setTopLeftPosition(juce::roundToInt(at.x) - getWidth() / 2, juce::roundToInt(at.y) - getHeight() / 2);
}

void QXVVelkorEQ_UIPointBase::updateMouseCursor()
{
    // mouseDown hides the cursor for the length of a drag; changing it here would bring it back
    // too soon.
    if (moveDragActive || qDragActive)
        return;
    const auto mouse =
        getLocalPoint(nullptr, juce::Desktop::getInstance().getMainMouseSource().getScreenPosition());
    const bool over = isMouseOver();
    // Inside the ring the point can be dragged. Around the ring of the last morph point a press
    // starts a new point instead, which the crosshair announces.
    if (over && isInRingZone(mouse))
        setMouseCursor(juce::MouseCursor::DraggingHandCursor);
    else if (over && !isFilterPoint() && ownerPath != nullptr && !ownerPath->points.empty() &&
             ownerPath->points.back().get() == this)
        setMouseCursor(juce::MouseCursor::CrosshairCursor);
    else
        setMouseCursor(juce::MouseCursor::ParentCursor);
}

void QXVVelkorEQ_UIPointBase::mouseExit(const juce::MouseEvent&)
{
    if (!moveDragActive && !qDragActive)
        setMouseCursor(juce::MouseCursor::ParentCursor);
}

void QXVVelkorEQ_UIPointBase::resized()
{
    const float w = static_cast<float>(getWidth() / 2);
    const float h = static_cast<float>(getHeight() / 2);
    ringBounds = {w - 6.5f, h - 6.5f, 13.0f, 13.0f};
    shape.clear();
    shape.addEllipse(ringBounds);
    getShadow().setShadowPath(shape);
}

void QXVVelkorEQ_UIPointBase::mouseDown(const juce::MouseEvent& e)
{
    // A press outside the ring leaves pressStarted false, so mouseUp does nothing either. The path
    // also listens to this event and may treat such a press as the start of a new point.
    pressStarted = false;
    if (!isInRingZone(e.position))
        return;
    pressStarted = true;
    editor->undoManager.beginNewTransaction();
    editor->setSelection(ownerPath, this);
    // Set before the commit, because writeToNode passes the selected filter's index as the solo
    // index while this flag is on.
    editor->pointDragActive = true;
    editor->commitState();
    // Ctrl or the right button changes Q by vertical movement; a plain press moves the point. Just
    // one of the two flags is set per press.
    if (e.mods.isCtrlDown() || e.mods.isRightButtonDown())
    {
        qDragActive = true;
        qDragStartDb = ownerPath->qDb;
        qDragStartY = juce::roundToInt(e.position.y);
    }
    else
    {
        moveDragActive = true;
        dragger.startDraggingComponent(this, e);
    }
    setMouseCursor(juce::MouseCursor::NoCursor);
}

void QXVVelkorEQ_UIPointBase::mouseDrag(const juce::MouseEvent& e)
{
    if (moveDragActive)
    {
        // The dragger moves the component freely; the centre is then held inside the editor and
        // the component is put back on it. This branch only repaints, since the derived classes
        // update their geometry before they commit.
        dragger.dragComponent(this, e, nullptr);
        const auto centre = getComponentCentre();
        position = {std::clamp(static_cast<float>(centre.x), 0.0f, static_cast<float>(editor->getWidth())),
                    std::clamp(static_cast<float>(centre.y), 0.0f, static_cast<float>(editor->getHeight()))};
        centreAt(position);
        editor->repaint();
    }
    else if (qDragActive)
    {
        // The full height of the editor is worth 10 dB, and moving up raises Q. In an editor 238
        // high, 119 pixels up adds 5 dB. The distance is taken from the start of the press, so
        // rounding doesn't add up. The max with 1 avoids dividing by zero.
        const float h = static_cast<float>(std::max(1, editor->getHeight()));
        const float moved = static_cast<float>(juce::roundToInt(e.position.y) - qDragStartY);
        // Held to what the filters can play.
        ownerPath->qDb = std::clamp(qDragStartDb - 10.0f * moved / h, minimumQDb, maximumQDb);
        editor->commitState();
    }
}

// Ends a press from outside, as the point menu needs. With pressStarted cleared, the mouse release
// that follows finds nothing to finish and doesn't commit again.
void QXVVelkorEQ_UIPointBase::endGesture() noexcept
{
    pressStarted = false;
    moveDragActive = false;
    qDragActive = false;
    setMouseCursor(juce::MouseCursor::ParentCursor);
}

void QXVVelkorEQ_UIPointBase::mouseUp(const juce::MouseEvent&)
{
    if (!pressStarted)
        return;
    pressStarted = false;
    // The path is brought back inside its limits once, at the end of the drag, so that a shape
    // pushed over the edge isn't bent while the mouse is still down.
    ownerPath->constrainToArea(editor->getLocalBounds(), editor->getRange(), false);
    moveDragActive = false;
    qDragActive = false;
    // Cleared before the commit so that writeToNode sends -1 and ends the solo that the press
    // began.
    editor->pointDragActive = false;
    editor->commitState();
    updateMouseCursor();
}

void QXVVelkorEQ_UIPointBase::mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // Undoes the system's reversed scrolling, so the sign of d doesn't depend on that setting. The
    // next test drops steps of zero and values that aren't finite, which would otherwise spoil
    // qDb.
    const float d = wheel.isReversed ? wheel.deltaY : -wheel.deltaY;
    if (d == 0.0f || !std::isfinite(d))
        return;
    // Named by the position on the graph, so that steps over two points never merge.
    const auto at = e.getEventRelativeTo(editor).getPosition();
    const juce::String name = "mouseWheelMove_" + juce::String(at.y) + "_" + juce::String(at.x);
    // Steps at the same spot find their own name on the current transaction and join it, so a run
    // of wheel steps is undone at once.
    if (editor->undoManager.getCurrentTransactionName() != name)
        editor->undoManager.beginNewTransaction(name);
    // A wheel delta of 0.1 changes Q by 3.6 dB, within the same limits as a Q drag.
    ownerPath->qDb = std::clamp(ownerPath->qDb + 36.0f * d, minimumQDb, maximumQDb);
    editor->commitState();
}

//==============================================================================
QXVVelkorEQ_UIPathPoint::QXVVelkorEQ_UIPathPoint(QXVProcessorInterface* p, QXVVelkorEQ_UIPath& path,
                                                 QXVVelkorEQComponent& owner)
    : QXVVelkorEQ_UIPointBase(p, path, owner)
{
    setTooltip(QXVEffectHelpTexts::eq().morphPoint);
}

void QXVVelkorEQ_UIPathPoint::mouseDown(const juce::MouseEvent& e)
{
    // The base class decides what kind of press this is. The checks below matter just for a move,
    // so a Q drag or a press outside the ring stops here.
    QXVVelkorEQ_UIPointBase::mouseDown(e);
    if (!moveDragActive)
        return;
    const int k = ownerPath->indexOf(this);
    const auto centre = getComponentCentre().toFloat();
    // Remembers whether the segments on both sides are straight, meaning that the control point
    // equals the midpoint of its two ends exactly. The first point has no incoming segment and
    // counts as straight. This has to be read before the drag moves the centre.
    incomingStraight = k <= 0 || controlPoint == midpoint(ownerPath->centreOf(k - 1), centre);
    if (k >= 0 && k + 1 < static_cast<int>(ownerPath->points.size()))
        outgoingStraight = ownerPath->points[static_cast<size_t>(k + 1)]->controlPoint ==
                           midpoint(centre, ownerPath->centreOf(k + 1));
}

void QXVVelkorEQ_UIPathPoint::mouseDrag(const juce::MouseEvent& e)
{
    // For a Q drag the base class has already committed, so the method returns after it.
    QXVVelkorEQ_UIPointBase::mouseDrag(e);
    if (!moveDragActive)
        return;
    const int k = ownerPath->indexOf(this);
    const auto centre = getComponentCentre().toFloat();
    // Segments that were straight at the press get a new midpoint and stay straight; curved ones
    // keep their control point. Segment k ends at point k, so the outgoing segment's control point
    // belongs to point k + 1.
    if (incomingStraight && k > 0)
        controlPoint = midpoint(ownerPath->centreOf(k - 1), centre);
    if (outgoingStraight && k >= 0 && k + 1 < static_cast<int>(ownerPath->points.size()))
        ownerPath->points[static_cast<size_t>(k + 1)]->controlPoint =
            midpoint(centre, ownerPath->centreOf(k + 1));
    ownerPath->rebuild();
    // rebuild refreshes the offsets only if the filter point actually moved, so this point's own
    // offset is renewed in any case. Dragging the filter point later depends on it.
    ownerPath->refreshOffsets(*this);
    editor->commitState();
}

void QXVVelkorEQ_UIPathPoint::paint(juce::Graphics& g)
{
    const int index = editor->indexOf(ownerPath);
    const auto base = getFilterColour(index);
    const bool inRing = isMouseInRing();
    g.setColour(inRing ? brightenedFilterColour(base) : base);
    g.fillPath(shape);
    const auto inner = ringBounds.reduced(2.0f);
    g.setColour(editor->selectedPoint == this ? juce::Colour(selectedDiscColour)
                                              : darkenedFilterColour(base));
    g.fillEllipse(inner.withSize(std::max(0.0f, inner.getWidth()), std::max(0.0f, inner.getHeight())));
    // The last point gets an outer circle at the edge of the ring zone, to show where a press
    // starts a new point.
    if (!ownerPath->points.empty() && ownerPath->points.back().get() == this)
    {
        g.setColour(inRing ? brightenedFilterColour(base) : base);
        g.drawEllipse(ringBounds.expanded(4.5f), 1.5f);
    }
}

//==============================================================================
QXVVelkorEQ_UIMorphPoint::QXVVelkorEQ_UIMorphPoint(QXVProcessorInterface* p, QXVVelkorEQ_UIPath& path,
                                                   QXVVelkorEQComponent& owner)
    : QXVVelkorEQ_UIPointBase(p, path, owner)
{
    setTooltip(QXVEffectHelpTexts::eq().filterPoint);
}

bool QXVVelkorEQ_UIMorphPoint::hitTest(int x, int y)
{
    // Takes a smaller area than the component, so a press further out goes to what lies beneath.
    // That matters when the filter point covers the last morph point, whose outer area starts a
    // new point.
    return juce::Component::hitTest(x, y) &&
           ringBounds.expanded(4.0f).contains(static_cast<float>(x), static_cast<float>(y));
}

void QXVVelkorEQ_UIMorphPoint::mouseDown(const juce::MouseEvent& e)
{
    QXVVelkorEQ_UIPointBase::mouseDown(e);
    // The base class has begun a Q drag for the right button by now; showPointMenu ends it again
    // before the menu opens.
    if (pressStarted && e.mods.isRightButtonDown())
        editor->showPointMenu(e, *this);
}

void QXVVelkorEQ_UIMorphPoint::mouseDrag(const juce::MouseEvent& e)
{
    QXVVelkorEQ_UIPointBase::mouseDrag(e);
    if (!moveDragActive && !qDragActive)
        return;
    const auto centre = getComponentCentre().toFloat();
    const float w = static_cast<float>(editor->getWidth());
    const float h = static_cast<float>(editor->getHeight());
    // The path follows the filter point as a rigid shape, built from the stored offsets and not
    // from the previous positions, so repeated drags don't gather rounding errors. Points may
    // leave the editor here; the limits are applied on release.
    for (auto& point : ownerPath->points)
    {
        point->position =
            centre + juce::Point<float>(point->relativePosition.x * w, point->relativePosition.y * h);
        point->centreAt(point->position);
        point->controlPoint =
            centre + juce::Point<float>(point->relativeControlPoint.x * w, point->relativeControlPoint.y * h);
    }
    editor->commitState();
}

void QXVVelkorEQ_UIMorphPoint::paint(juce::Graphics& g)
{
    const int index = editor->indexOf(ownerPath);
    const auto base = getFilterColour(index);
    g.setColour(isMouseOver() ? brightenedFilterColour(base) : base);
    g.fillPath(shape);
    // A path with more than one point shows an arc over the top quarter, from 45 degrees left to
    // 45 degrees right of the top.
    if (ownerPath->points.size() > 1)
    {
        const auto centre = ringBounds.getCentre();
        juce::Path arc;
        arc.addCentredArc(centre.x, centre.y, ringBounds.getWidth() / 2.0f + 4.5f,
                          ringBounds.getHeight() / 2.0f + 4.5f, 0.0f, -juce::MathConstants<float>::pi / 4.0f,
                          juce::MathConstants<float>::pi / 4.0f, true);
        g.setColour(base);
        g.strokePath(
            arc, juce::PathStrokeType(1.5f, juce::PathStrokeType::mitered, juce::PathStrokeType::rounded));
    }
    const bool isSelected = editor->selectedPoint == this;
    const auto inner = ringBounds.reduced(2.0f);
    g.setColour(isSelected ? juce::Colour(selectedDiscColour) : darkenedFilterColour(base));
    g.fillEllipse(inner.withSize(std::max(0.0f, inner.getWidth()), std::max(0.0f, inner.getHeight())));
    // Stereo, routing 3, has no letter. For the others the routing minus 1 picks the label, and a
    // number outside the list gives an empty one.
    if (ownerPath->routing != 3)
    {
        const int r = ownerPath->routing - 1;
        const juce::String label = r >= 0 && r < routingLabels.size() ? routingLabels[r] : juce::String();
        g.setColour(isSelected ? darkenedFilterColour(base) : juce::Colour(selectedDiscColour));
        g.setFont(QXVFonts::inter10().withHeight(ringBounds.getHeight() - 4.0f));
        g.drawFittedText(label, ringBounds.toNearestInt(), juce::Justification::centred, 1);
    }
}

//==============================================================================
QXVVelkorEQ_UIPath::QXVVelkorEQ_UIPath(QXVVelkorEQComponent& owner) : editor(&owner) {}

QXVVelkorEQ_UIPath::~QXVVelkorEQ_UIPath()
{
    // The editor must stop sending mouse events to this path before its parts go. The points are
    // child components of the editor, so a path has to be destroyed while the editor still exists.
    editor->removeMouseListener(this);
    filterPoint.reset();
    while (!points.empty())
        points.pop_back();
}

// Gives -1 for the filter point too, as it isn't in the list. The undo records use that -1 to mean
// the filter point.
int QXVVelkorEQ_UIPath::indexOf(const QXVVelkorEQ_UIPointBase* point) const
{
    for (size_t i = 0; i < points.size(); ++i)
        if (points[i].get() == point)
            return static_cast<int>(i);
    return -1;
}

juce::Point<float> QXVVelkorEQ_UIPath::centreOf(int k) const
{
    return points[static_cast<size_t>(k)]->getComponentCentre().toFloat();
}

bool QXVVelkorEQ_UIPath::addPoint(juce::Point<int> at, int index, bool commit)
{
    // Returns false without any change once the group is full, and callers use the result to
    // decide whether to commit. A negative or too large index appends; index k from getSegmentAt
    // inserts between points k - 1 and k.
    if (static_cast<int>(points.size()) >= QXVVelkorEQ::maxPointsPerGroup)
        return false;
    auto made = std::make_unique<QXVVelkorEQ_UIPathPoint>(editor->getProcessorInterface(), *this, *editor);
    auto* point = made.get();
    juce::Point<float> position = at.toFloat();
    // While undo or redo rebuilds the filters, no transaction may begin and stored positions must
    // not be pulled inside the editor.
    if (!editor->undoManager.isPerformingUndoRedo())
    {
        editor->undoManager.beginNewTransaction();
        position = {std::clamp(position.x, 0.0f, static_cast<float>(editor->getWidth())),
                    std::clamp(position.y, 0.0f, static_cast<float>(editor->getHeight()))};
    }
    point->position = position;
    point->centreAt(position);
    editor->addAndMakeVisible(*point);
    if (index < 0 || index >= static_cast<int>(points.size()))
        index = static_cast<int>(points.size());
    points.insert(points.begin() + index, std::move(made));
    // The point is selected once it is in the list, so it can be found by index when the state is
    // committed.
    editor->setSelection(this, point);

    const auto centre = point->getComponentCentre().toFloat();
    // Both segments that touch the new point become straight, even if the segment it splits was
    // curved. The first point of a path has no segment, so its control point is its own centre.
    if (index > 0)
        point->controlPoint = midpoint(centreOf(index - 1), centre);
    else
        point->controlPoint = centre;
    if (index + 1 < static_cast<int>(points.size()))
        points[static_cast<size_t>(index + 1)]->controlPoint = midpoint(centre, centreOf(index + 1));
    if (filterPoint != nullptr)
        refreshOffsets(*point);
    if (commit)
    {
        rebuild();
        // rebuild skips the offsets if the filter point stays where it is, and the new point would
        // then lack its own.
        refreshOffsets(*point);
        editor->commitState();
    }
    rebuild();
    // The new point was added as a later child and so lies above the filter point, which has to
    // stay reachable on top.
    if (filterPoint != nullptr)
        filterPoint->toFront(false);
    editor->setSelection(editor->selectedPath, point);
    return true;
}

void QXVVelkorEQ_UIPath::rebuild()
{
    placeAt(editor->getMorph());
}

void QXVVelkorEQ_UIPath::placeAt(float morph)
{
    // Stored before the early return, so that refreshCurves sees this morph as handled and doesn't
    // ask again on each frame.
    placedMorph = morph;
    if (points.empty() || filterPoint == nullptr)
        return;
    const float w = static_cast<float>(std::max(1, editor->getWidth()));
    const float h = static_cast<float>(std::max(1, editor->getHeight()));
    // Works in fractions of the editor's width and height, so the length along the curve, and with
    // it the filter point's place, doesn't depend on the window's shape.
    juce::Point<float> result = centreOf(0) / juce::Point<float>(w, h);
    if (points.size() > 1)
    {
        juce::Path path;
        path.startNewSubPath(result);
        for (size_t k = 1; k < points.size(); ++k)
        {
            const auto c = points[k]->controlPoint;
            const auto end = points[k]->getComponentCentre().toFloat();
            path.quadraticTo(c.x / w, c.y / h, end.x / w, end.y / h);
        }
        const float length = path.getLength(juce::AffineTransform(), 0.001f);
        // When the points coincide the length is 0. A remainder of 1 then matches no segment, and
        // the loop ends with the shared position.
        float remaining = length != 0.0f ? length * morph : 1.0f;
        bool found = false;
        juce::PathFlatteningIterator it(path, juce::AffineTransform(), 0.001f);
        juce::Point<float> last = result;
        while (it.next())
        {
            const float dx = it.x2 - it.x1;
            const float dy = it.y2 - it.y1;
            const float segment = std::hypot(dx, dy);
            last = {it.x2, it.y2};
            // Walks the flattened curve until the remainder falls inside a piece. With length 0.8
            // and morph 0.25 the remainder is 0.2; a first piece of 0.15 leaves 0.05, and a next
            // piece of 0.1 is then cut halfway. The negated test also stops on NaN, and a piece of
            // length 0 yields its start instead of a division by zero.
            if (!(segment < remaining))
            {
                result = segment > 0.0f ? juce::Point<float>(it.x1 + dx * remaining / segment,
                                                             it.y1 + dy * remaining / segment)
                                        : juce::Point<float>(it.x1, it.y1);
                found = true;
                break;
            }
            remaining -= segment;
        }
        // Rounding can leave a small remainder after the last piece, as with morph 1; the end of
        // the curve is then the answer.
        if (!found)
            result = last;
    }
    const juce::Point<float> centre(result.x * w, result.y * h);
    // Nothing moved, so offsets and the control bar stay as they are. Callers that need the
    // refresh anyway first set the stored position far off the graph.
    if (centre == filterPoint->position)
        return;
    // The position has to be set before the offsets are refreshed, as they are measured from it.
    filterPoint->position = centre;
    filterPoint->centreAt(centre);
    refreshAllOffsets();
    // Keeps the readouts following the filter point while the morph value moves it.
    if (editor->selectedPoint == filterPoint.get() && editor->controlBar != nullptr)
        editor->controlBar->showSelection(editor->selectedPath, filterPoint.get());
}

void QXVVelkorEQ_UIPath::refreshOffsets(QXVVelkorEQ_UIPathPoint& point)
{
    if (filterPoint == nullptr)
        return;
    const float w = static_cast<float>(std::max(1, editor->getWidth()));
    const float h = static_cast<float>(std::max(1, editor->getHeight()));
    // Offsets are measured from the filter point in fractions of the editor's size. They are what
    // dragging the filter point, or editing it in the control bar, uses to carry the path along.
    const auto origin = filterPoint->position;
    const auto centre = point.getComponentCentre().toFloat();
    point.relativePosition = {(centre.x - origin.x) / w, (centre.y - origin.y) / h};
    point.relativeControlPoint = {(point.controlPoint.x - origin.x) / w,
                                  (point.controlPoint.y - origin.y) / h};
}

void QXVVelkorEQ_UIPath::refreshAllOffsets()
{
    for (auto& point : points)
        refreshOffsets(*point);
}

void QXVVelkorEQ_UIPath::straightenSegment(int k)
{
    // Segment k runs from point k - 1 to point k. An index of 0 or past the end is ignored, so
    // callers can pass the index left after an erase without checking it.
    if (k >= 1 && k < static_cast<int>(points.size()))
        points[static_cast<size_t>(k)]->controlPoint = midpoint(centreOf(k - 1), centreOf(k));
}

int QXVVelkorEQ_UIPath::getSegmentAt(juce::Point<int> at) const
{
    const auto target = at.toFloat();
    // Returns the index of the segment's end point, so results start at 1, and the earliest match
    // wins. The catch area is a square: a nearest point 8 pixels across and 9 down counts, one 10
    // pixels across doesn't.
    for (int k = 1; k < static_cast<int>(points.size()); ++k)
    {
        juce::Path curve;
        curve.startNewSubPath(centreOf(k - 1));
        curve.quadraticTo(points[static_cast<size_t>(k)]->controlPoint, centreOf(k));
        juce::Point<float> nearest;
        curve.getNearestPoint(target, nearest);
        if (std::abs(nearest.x - target.x) < 10.0f && std::abs(nearest.y - target.y) < 10.0f)
            return k;
    }
    return -1;
}

void QXVVelkorEQ_UIPath::constrainToArea(juce::Rectangle<int> area, float dbRange, bool wholeHeight)
{
    if (points.size() < 2)
        return;
    const float areaHeight = static_cast<float>(area.getHeight());
    float top = 0.0f;
    float bottom = areaHeight;
    if (!wholeHeight && dbRange > 0.0f)
    {
        // The limits are the lines of +36 and -36 dB in pixels. At a range of 36 they are the
        // editor's edges. At a range of 18 and a height of 238 they are -119 and 357, so points
        // may rest out of sight. With wholeHeight the editor's own edges are used instead.
        top = areaHeight * (dbRange - 36.0f) / (2.0f * dbRange);
        bottom = areaHeight * (dbRange + 36.0f) / (2.0f * dbRange);
    }
    // The border lines lie a pixel outside the limits, so a point that rests exactly on a limit
    // doesn't count as crossing.
    const float left = static_cast<float>(area.getX() - 1);
    const float right = static_cast<float>(area.getX() + area.getWidth() + 1);
    const float topLine = static_cast<float>(static_cast<int>(top) - 1);
    const float bottomLine = static_cast<float>(static_cast<int>(bottom) + 1);
    const juce::Line<float> lines[4] = {{left, topLine, right, topLine},
                                        {left, bottomLine, right, bottomLine},
                                        {left, topLine, left, bottomLine},
                                        {right, topLine, right, bottomLine}};
    const auto clampCentre = [&](QXVVelkorEQ_UIPathPoint& p)
    {
        const auto c = p.getComponentCentre().toFloat();
        p.centreAt(
            {std::clamp(c.x, 0.0f, static_cast<float>(area.getWidth())), std::clamp(c.y, top, bottom)});
        return p.getComponentCentre().toFloat();
    };
    const auto crosses = [](const juce::Path& curve, const juce::Line<float>& line)
    {
        // The curve is tested as straight pieces with a tolerance of one pixel, which is coarse
        // but cheap enough to repeat for each step below.
        juce::PathFlatteningIterator it(curve, juce::AffineTransform(), 1.0f);
        while (it.next())
            if (juce::Line<float>(it.x1, it.y1, it.x2, it.y2).intersects(line))
                return true;
        return false;
    };
    for (size_t k = 1; k < points.size(); ++k)
    {
        const auto start = clampCentre(*points[k - 1]);
        const auto end = clampCentre(*points[k]);
        auto& control = points[k]->controlPoint;
        // Pushes the control point one pixel at a time away from the borders that the curve
        // crosses, until it crosses none. The ends are already inside, so bending the curve less
        // is enough. The step limit makes sure the loop ends even if the control point lies too
        // far out.
        for (int step = 0; step <= 10000; ++step)
        {
            juce::Path curve;
            curve.startNewSubPath(start);
            curve.quadraticTo(control, end);
            bool any = false;
            for (const auto& line : lines)
                if (crosses(curve, line))
                {
                    any = true;
                    break;
                }
            if (!any)
                break;
            if (crosses(curve, lines[0]))
                control.y += 1.0f;
            if (crosses(curve, lines[1]))
                control.y -= 1.0f;
            if (crosses(curve, lines[2]))
                control.x += 1.0f;
            if (crosses(curve, lines[3]))
                control.x -= 1.0f;
        }
    }
}

void QXVVelkorEQ_UIPath::mouseMove(const juce::MouseEvent& e)
{
    // Paths receive the editor's mouse events together, so all but the selected one ignore this.
    // Coordinates are converted first, because the event may come from a point instead of the
    // editor.
    if (editor->selectedPath != this)
        return;
    const int segment = getSegmentAt(e.getEventRelativeTo(editor).getPosition());
    if (segment != activeSegment)
    {
        activeSegment = segment;
        editor->repaint();
    }
}

void QXVVelkorEQ_UIPath::mouseDown(const juce::MouseEvent& e)
{
    activeSegment = -1;
    if (!selected)
        return;
    auto* on = e.originalComponent;
    // A press on the last point but outside its ring is held as pending; the new point is made on
    // release, where the mouse is by then. Inside the ring the press belongs to the point itself.
    if (!points.empty() && on == points.back().get())
    {
        const auto local = e.getEventRelativeTo(on).position;
        if (!points.back()->isInRingZone(local))
        {
            appendPending = true;
            return;
        }
    }
    // The point's own handler may already have begun a Q drag for this press; showPointMenu ends
    // it. Presses in the ring of a morph point are matched here, and those on the filter point are
    // handled by that class.
    if (e.mods.isCtrlDown() || e.mods.isRightButtonDown())
        for (auto& point : points)
            if (on == point.get() && point->isInRingZone(e.getEventRelativeTo(on).position))
            {
                editor->showPointMenu(e, *point);
                return;
            }
    // Segment gestures start on the graph itself, never through a point.
    if (on != editor)
        return;
    const auto at = e.getEventRelativeTo(editor).getPosition();
    const int k = getSegmentAt(at);
    // No segment is near, or Ctrl is held, in which case the press is for adding a point and not
    // for bending a segment.
    if (k <= 0 || e.mods.isCtrlDown())
        return;
    if (e.mods.isShiftDown())
    {
        if (k < static_cast<int>(points.size()))
        {
            editor->undoManager.beginNewTransaction();
            straightenSegment(k);
            rebuild();
            editor->commitState();
        }
        return;
    }
    activeSegment = k;
    // The handle is never shown by this class; it stores where the control point was at the press,
    // and mouseDrag adds the mouse's movement to it.
    segmentHandle.setCentrePosition(points[static_cast<size_t>(k)]->controlPoint.roundToInt());
    editor->undoManager.beginNewTransaction("SegmentDrag_" + juce::String(k));
}

void QXVVelkorEQ_UIPath::mouseDrag(const juce::MouseEvent& e)
{
    if (appendPending || activeSegment <= 0 || activeSegment >= static_cast<int>(points.size()) ||
        e.originalComponent != editor)
        return;
    const juce::String name = "SegmentDrag_" + juce::String(activeSegment);
    // If another step has opened a transaction since the press, the drag gets one of its own again
    // instead of joining a foreign one.
    if (editor->undoManager.getCurrentTransactionName() != name)
        editor->undoManager.beginNewTransaction(name);
    const auto ee = e.getEventRelativeTo(editor);
    const auto handleStart = segmentHandle.getBounds().getCentre();
    // The movement is counted from the press and not from the last event, so the limits applied
    // below don't shift the control point away from the mouse for good.
    const auto moved = ee.getPosition() - ee.getMouseDownPosition();
    auto& point = *points[static_cast<size_t>(activeSegment)];
    point.controlPoint = (handleStart + moved).toFloat();
    // Limits first, then the filter point, then the offset: each step reads what the one before
    // has set.
    constrainToArea(editor->getLocalBounds(), editor->getRange(), true);
    rebuild();
    refreshOffsets(point);
    editor->commitState();
    editor->repaint();
}

void QXVVelkorEQ_UIPath::mouseUp(const juce::MouseEvent& e)
{
    if (!appendPending)
        return;
    appendPending = false;
    // The index -1 appends. addPoint opens the transaction and commits, so nothing more is needed
    // here.
    addPoint(e.getEventRelativeTo(editor).position.roundToInt(), -1, true);
}

//==============================================================================
QXVVelkorEQ_UndoableAction::QXVVelkorEQ_UndoableAction(QXVVelkorEQComponent& owner, Side made, Side before)
    : editor(&owner), oldSide(std::move(before)), newSide(std::move(made))
{
}

bool QXVVelkorEQ_UndoableAction::perform()
{
    // Runs once when the action is first performed and again on redo. Records and scale have to be
    // in place before writeToNode, which hands both to the node. The selection comes last, because
    // on redo writeToNode has just replaced the components, and indexes are what still identifies
    // them.
    editor->committedRecords = newSide.records;
    editor->yScaleIndex = newSide.yScaleIndex;
    editor->writeToNode();
    editor->applySelectionOf(newSide);
    return true;
}

bool QXVVelkorEQ_UndoableAction::undo()
{
    // The same order as perform, with the state from before the edit.
    editor->committedRecords = oldSide.records;
    editor->yScaleIndex = oldSide.yScaleIndex;
    editor->writeToNode();
    editor->applySelectionOf(oldSide);
    return true;
}

//==============================================================================
QXVVelkorEQCurveCache::QXVVelkorEQCurveCache() : scratch(std::make_unique<QXVMultiFilter<0, QXVIIRFilter>>())
{
}

QXVVelkorEQCurveCache::~QXVVelkorEQCurveCache()
{
    // Taking the lock lets a thread that still holds it finish before the members are destroyed.
    const juce::ScopedLock hold(lock);
}

void QXVVelkorEQCurveCache::computeBand(const QXVVelkorEQNode::BandRecord& band, float sampleRate,
                                        float spread, std::vector<double>& first, std::vector<double>& second)
{
    // This is the cache's own list, one frequency per pixel column, and not the constant of the
    // same name that places the grid lines. Both outputs start at a magnitude of 1, so a band that
    // passes, or a missing sample rate, gives a flat line.
    const size_t n = gridFrequencies.size();
    first.assign(n, 1.0);
    second.assign(n, 1.0);
    if (band.passes || !(sampleRate > 0.0f))
        return;
    // Preparing is needed just when the sample rate changes, so the last rate is remembered for
    // all bands.
    if (scratchRate != sampleRate)
    {
        scratch->prepare(sampleRate, 1.0f);
        scratchRate = sampleRate;
    }
    scratch->setParameters(band.filterType, band.frequency, band.q, spread, band.gainDecibels, true);
    // Bands on one channel, mid or side run the first design without spread, as the node does.
    scratch->updateCoefficients(band.filterRouting == 3);
    // The node's own designs, evaluated on the cached grid of z = e^(-iw).
    const auto magnitude = [](const QXVIIRCoefficients& c, std::complex<double> z) noexcept
    {
        // Order 0 leaves the signal as it is. Otherwise the response is the numerator over the
        // denominator at z, and the b2 and a2 terms count from order 2 upwards. std::norm gives
        // the squared size, so a single root at the end is enough.
        if (c.order == 0)
            return 1.0;
        std::complex<double> numerator = c.b0 + c.b1 * z;
        std::complex<double> denominator = 1.0 + c.a1 * z;
        if (c.order >= 2)
        {
            const auto z2 = z * z;
            numerator += c.b2 * z2;
            denominator += c.a2 * z2;
        }
        return std::sqrt(std::norm(numerator) / std::norm(denominator));
    };
    const bool stereo = band.filterRouting == 3;
    const auto& firstDesign = scratch->designs[0];
    const auto& secondDesign = scratch->designs[1];
    for (size_t j = 0; j < n; ++j)
    {
        first[j] = magnitude(firstDesign, gridZ[j]);
        // The second design has meaning for stereo bands alone; the others repeat the first, which
        // later makes both channels compare as identical.
        second[j] = stereo ? magnitude(secondDesign, gridZ[j]) : first[j];
    }
}

// Turns the stroked lines into fillable shapes when they are painted, and keeps them until update
// clears the flags. It takes no lock itself, so the caller has to hold it, as paint does.
void QXVVelkorEQCurveCache::makeOutlines()
{
    const juce::PathStrokeType thin(1.0f);
    for (size_t k = 0; k < outlinesMade.size(); ++k)
    {
        if (outlinesMade[k])
            continue;
        outlineFirst[k].clear();
        outlineSecond[k].clear();
        // With identical channels the second outline covers the first exactly, so the first is
        // left empty.
        if (!channelsIdentical[k])
            thin.createStrokedPath(outlineFirst[k], strokedFirst[k]);
        thin.createStrokedPath(outlineSecond[k], strokedSecond[k]);
        outlinesMade[k] = true;
    }
    if (!combinedOutlinesMade)
    {
        const juce::PathStrokeType wide(2.0f);
        combinedOutlineFirst.clear();
        combinedOutlineSecond.clear();
        wide.createStrokedPath(combinedOutlineFirst, combinedFirst);
        wide.createStrokedPath(combinedOutlineSecond, combinedSecond);
        combinedOutlinesMade = true;
    }
}

// Returns the number of curves computed, two per band, and 0 when the record asks for no new band.
// The lock is held throughout, so paint can't see half-built paths.
int QXVVelkorEQCurveCache::update(const QXVVelkorEQNode::DisplayRecord& record, int width, int height,
                                  float range, bool all)
{
    const int n = std::clamp(record.numBands, 0, QXVVelkorEQNode::maxBands);
    const juce::ScopedLock hold(lock);
    // The grid has one entry per pixel column plus one for the right edge. The z values depend on
    // width and sample rate, so a change of either rebuilds the grid and forces all bands to be
    // computed again.
    if (width != gridPoints || static_cast<double>(record.sampleRate) != gridRate)
    {
        gridPoints = std::max(1, width);
        gridRate = record.sampleRate;
        gridFrequencies.resize(static_cast<size_t>(gridPoints + 1));
        gridZ.resize(gridFrequencies.size());
        for (int j = 0; j <= gridPoints; ++j)
        {
            const double f =
                (std::pow(1000.0, static_cast<double>(j) / static_cast<double>(gridPoints)) - 1.0) / 999.0 *
                    21990.0 +
                10.0;
            gridFrequencies[static_cast<size_t>(j)] = static_cast<float>(f);
            gridZ[static_cast<size_t>(j)] =
                gridRate > 0.0 ? std::polar(1.0, -2.0 * juce::MathConstants<double>::pi * f / gridRate)
                               : std::complex<double>(1.0, 0.0);
        }
        all = true;
    }
    // These values shape each curve but aren't part of a band's own record, so comparing the bands
    // wouldn't notice them.
    if (!hasDrawn || lastRange != range || lastHeight != height || record.spread != lastDrawn.spread ||
        record.sampleRate != lastDrawn.sampleRate || record.parallel != lastDrawn.parallel)
        all = true;
    const bool sizeChanged = static_cast<int>(strokedFirst.size()) != n;
    // assign also empties the lists that keep their entries, so after a change in the number of
    // bands all of them are computed again.
    if (sizeChanged)
    {
        for (auto* list :
             {&filledFirst, &filledSecond, &strokedFirst, &strokedSecond, &outlineFirst, &outlineSecond})
            list->assign(static_cast<size_t>(n), juce::Path());
        channelsIdentical.assign(static_cast<size_t>(n), true);
        outlinesMade.assign(static_cast<size_t>(n), false);
        magnitudesFirst.resize(static_cast<size_t>(n));
        magnitudesSecond.resize(static_cast<size_t>(n));
    }
    int recomputed = 0;
    const float h = static_cast<float>(height);
    // A magnitude of 1 is 0 dB and lands at half the height, whatever the range.
    const auto yOf = [&](double magnitude)
    { return h * (1.0f - (toDb(magnitude) + range) / (2.0f * range)); };
    for (int k = 0; k < n; ++k)
    {
        const auto& band = record.bands[static_cast<size_t>(k)];
        // Skips a band that was drawn before from the same values. Its paths and magnitudes stay
        // valid, and the sum further down uses them again.
        if (!all && !sizeChanged && k < lastDrawn.numBands &&
            !designDiffers(band, lastDrawn.bands[static_cast<size_t>(k)]))
            continue;
        auto& first = magnitudesFirst[static_cast<size_t>(k)];
        auto& second = magnitudesSecond[static_cast<size_t>(k)];
        computeBand(band, record.sampleRate, record.spread, first, second);
        recomputed += 2;
        // An exact comparison is enough: for bands that aren't stereo the second list is a copy of
        // the first.
        channelsIdentical[static_cast<size_t>(k)] = first == second;
        const bool withoutGain = isQAxisType(band.filterType);
        // Types with gain are filled towards the 0 dB line in the middle, the others down to the
        // bottom. For the latter the line starts at x -1, so its vertical rise from the bottom
        // stays outside the picture.
        const float baseline = withoutGain ? h : h * 0.5f;
        const float startX = withoutGain ? -1.0f : 0.0f;
        const auto stroke = [&](juce::Path& stroked, juce::Path& filled, const std::vector<double>& m)
        {
            stroked.clear();
            stroked.preallocateSpace(3 * (gridPoints + 4));
            stroked.startNewSubPath(startX, baseline);
            if (withoutGain)
                stroked.lineTo(-1.0f, yOf(m[0]));
            stroked.lineTo(0.0f, yOf(m[0]));
            for (int j = 1; j <= gridPoints; ++j)
                stroked.lineTo(static_cast<float>(j), yOf(m[static_cast<size_t>(j)]));
            // The fill is the line plus a final step to the baseline at the right edge. Filling
            // closes the shape along the baseline.
            filled = stroked;
            filled.lineTo(static_cast<float>(gridPoints), baseline);
        };
        stroke(strokedFirst[static_cast<size_t>(k)], filledFirst[static_cast<size_t>(k)], first);
        stroke(strokedSecond[static_cast<size_t>(k)], filledSecond[static_cast<size_t>(k)], second);
        outlinesMade[static_cast<size_t>(k)] = false;
    }
    const bool countChanged = n != lastDrawn.numBands;
    if (recomputed > 0 || countChanged || all)
    {
        // The sum of both channels as the node runs the bands: in series the
        // product, in parallel the average of the bands' outputs.
        const size_t points = static_cast<size_t>(gridPoints + 1);
        // The start value is the neutral one: 0 for adding in parallel, 1 for multiplying in
        // series. Bands of magnitude 2 and 0.5 give 1 in series, which is 0 dB, and 1.25 in
        // parallel after the division below, about 1.9 dB.
        sumFirst.assign(points, record.parallel ? 0.0 : 1.0);
        sumSecond.assign(points, record.parallel ? 0.0 : 1.0);
        for (int k = 0; k < n; ++k)
        {
            const int routing = record.bands[static_cast<size_t>(k)].filterRouting;
            const auto& first = magnitudesFirst[static_cast<size_t>(k)];
            const auto& second = magnitudesSecond[static_cast<size_t>(k)];
            for (size_t j = 0; j < points; ++j)
            {
                // A band on one channel leaves the other as it is.
                const double a = routing == 2 ? 1.0 : first[j];
                const double b = routing == 1 ? 1.0 : second[j];
                if (record.parallel)
                {
                    sumFirst[j] += a;
                    sumSecond[j] += b;
                }
                else
                {
                    sumFirst[j] *= a;
                    sumSecond[j] *= b;
                }
            }
        }
        // Dividing by a single band would change nothing, and with no bands it would divide by
        // zero.
        if (record.parallel && n >= 2)
            for (size_t j = 0; j < points; ++j)
            {
                sumFirst[j] /= static_cast<double>(n);
                sumSecond[j] /= static_cast<double>(n);
            }
        combinedFirst.clear();
        combinedSecond.clear();
        // Without bands the combined paths stay empty, and paint draws a flat line instead.
        if (n > 0)
        {
            combinedFirst.startNewSubPath(0.0f, yOf(sumFirst[0]));
            combinedSecond.startNewSubPath(0.0f, yOf(sumSecond[0]));
            for (size_t j = 1; j < points; ++j)
            {
                combinedFirst.lineTo(static_cast<float>(j), yOf(sumFirst[j]));
                combinedSecond.lineTo(static_cast<float>(j), yOf(sumSecond[j]));
            }
        }
        combinedOutlinesMade = false;
    }
    lastDrawn = record;
    // The clamped count is stored, as the comparisons at the next call use it as an index limit.
    lastDrawn.numBands = n;
    lastRange = range;
    lastHeight = height;
    hasDrawn = true;
    recomputedCurves += recomputed;
    return recomputed;
}

//==============================================================================
QXVVelkorEQComponent::QXVVelkorEQComponent(QXVProcessorInterface* p, int module)
    : QXVComponent(p), curveCache(std::make_unique<QXVVelkorEQCurveCache>()), moduleNumber(module)
{
    // The first commit takes this as its state before the edit: nothing selected, at the starting
    // gain scale.
    lastCommitSelection = {-1, -1, yScaleIndex};
    if (p != nullptr)
    {
        // The cast gives null for a node of another kind. The node stays optional throughout the
        // class, so its users check it first.
        if (auto* graph = p->getAudioGraphManager())
            eqNode = dynamic_cast<QXVVelkorEQNode*>(graph->getNode(module));
        if (auto* parameters = p->getParameterManager())
            morphParameter = parameters->getParameter(QXVModuleIds::moduleIdForNumber(module) + "_Morph");
    }
    getShadow().setDrawingEnabled(false, false);
    setCallVBlankCallback(true);
    setWantsKeyboardFocus(false);
}

QXVVelkorEQComponent::~QXVVelkorEQComponent()
{
    // Frames are stopped first and the analysers are told to forget this viewer, so neither can
    // call into a half-destroyed editor. The bar's pointer is dropped before anything below could
    // try to refresh it.
    setCallVBlankCallback(false);
    if (eqNode != nullptr)
    {
        eqNode->getAnalyserPair().getInput().removeViewer(this);
        eqNode->getAnalyserPair().getOutput().removeViewer(this);
    }
    selectedPath = nullptr;
    selectedPoint = nullptr;
    controlBar = nullptr;
    // The actions hold a pointer to this editor, so they go before it does. The paths follow while
    // the component still exists, because their destructor calls back into it.
    undoManager.clearUndoHistory();
    paths.clear();
}

int QXVVelkorEQComponent::indexOf(const QXVVelkorEQ_UIPath* path) const
{
    for (size_t i = 0; i < paths.size(); ++i)
        if (paths[i].get() == path)
            return static_cast<int>(i);
    return -1;
}

float QXVVelkorEQComponent::getMorph() const
{
    // The node's displayed value comes first, as it is what the curves are drawn from. Without a
    // record, or if the value isn't finite, the parameter is asked, and 0 is the last resort.
    if (displayFeed.hasRecord() && std::isfinite(displayFeed.get().morph))
        return std::clamp(displayFeed.get().morph, 0.0f, 1.0f);
    if (morphParameter != nullptr)
    {
        const float value = morphParameter->getPlainValue();
        return std::isfinite(value) ? std::clamp(value, 0.0f, 1.0f) : 0.0f;
    }
    return 0.0f;
}

bool QXVVelkorEQComponent::isParallelMode() const
{
    return eqNode != nullptr && static_cast<bool>(eqNode->nodeState.getProperty("ParallelMode", false));
}

bool QXVVelkorEQComponent::isSoloFilterDifference() const
{
    return eqNode != nullptr &&
           static_cast<bool>(eqNode->nodeState.getProperty("SoloFilterDifference", false));
}

QXVVelkorEQView* QXVVelkorEQComponent::findView() const
{
    // The view is the parent of the container that holds this editor. Until both are attached the
    // result is null, and callers have to allow for that.
    auto* parent = getParentComponent();
    return parent != nullptr ? dynamic_cast<QXVVelkorEQView*>(parent->getParentComponent()) : nullptr;
}

QXVVelkorEQ_UIPath* QXVVelkorEQComponent::makeFilter()
{
    // The path is handed out as a raw pointer that the caller must own; both callers wrap it at
    // once. It isn't in the list of paths yet.
    auto* path = new QXVVelkorEQ_UIPath(*this);
    path->filterPoint = std::make_unique<QXVVelkorEQ_UIMorphPoint>(getProcessorInterface(), *path, *this);
    addAndMakeVisible(*path->filterPoint);
    return path;
}

void QXVVelkorEQComponent::addFilterListener(QXVVelkorEQ_UIPath& path)
{
    // The second argument asks for the events of all nested children as well. That is why the
    // path's handlers compare originalComponent with the editor before they act.
    addMouseListener(&path, true);
}

void QXVVelkorEQComponent::loadFromNode()
{
    // The selection is cleared before the paths are destroyed, so neither the editor nor the
    // control bar keeps a pointer to an old one.
    setSelection(nullptr, nullptr);
    hoveredFilterIndex = -1;
    pointDragActive = false;
    paths.clear();
    if (eqNode == nullptr)
        return;
    const auto groups = eqNode->getPointGroups();
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    for (const auto& group : groups)
    {
        if (group.points.empty())
            continue; // the store never publishes one; nothing to place it on
        std::unique_ptr<QXVVelkorEQ_UIPath> path(makeFilter());
        path->filterType = group.filterType;
        path->routing = group.filterRouting;
        // The store holds Q as a linear gain, the path in dB: 0.7071 becomes about -3.01. The
        // floor of one millionth keeps the logarithm finite and ends at -120 dB.
        path->qDb = 20.0f * std::log10(std::max(group.gainQ, 1.0e-6f));
        for (const auto& p : group.points)
        {
            const juce::Point<int> at{juce::roundToInt(p.x * w), juce::roundToInt(p.y * h)};
            path->addPoint(at, -1, false);
            // A point beyond the editor's edge (kept through a gain-scale change) stays there:
            // the node has held it to the points' band.
            auto& made = *path->points.back();
            made.position = at.toFloat();
            made.centreAt(made.position);
            made.controlPoint = {p.controlX * w, p.controlY * h};
        }
        // Now that the points and control points are final, the filter point is placed. The
        // offsets are refreshed separately, because those worked out while points were being added
        // used older control points.
        path->rebuild();
        path->refreshAllOffsets();
        addFilterListener(*path);
        paths.push_back(std::move(path));
    }
    backgroundDirty = true;
    yScaleIndex = std::clamp(eqNode->getYScaleIndex(), 0, 2);
    if (auto* view = findView(); view != nullptr && view->gainScaleOption != nullptr)
        view->gainScaleOption->getDropdown().getDropdownBase().setSelectedItemIndex(
            yScaleIndex, juce::dontSendNotification);
    if (auto* parent = getParentComponent())
        parent->repaint();
    // The first filter is selected by default. During undo and redo applySelectionOf runs
    // afterwards and replaces this choice.
    if (!paths.empty())
        setSelection(paths.front().get(), paths.front()->filterPoint.get());
    else
        setSelection(nullptr, nullptr);
    if (eqNode->prepared.load())
        refreshCurves();
}

void QXVVelkorEQComponent::setSelection(QXVVelkorEQ_UIPath* path, QXVVelkorEQ_UIPointBase* point)
{
    // Both pointers are set before the control bar is told, as the bar reads selectedPath back to
    // choose its list entry. Selecting alone records nothing for undo.
    selectedPath = path;
    selectedPoint = point;
    for (auto& p : paths)
    {
        const bool wanted = p.get() == path;
        if (wanted == p->selected)
            continue;
        p->selected = wanted;
        // Morph points show for the selected path alone, while the filter points of the others
        // stay visible and can be picked.
        for (auto& m : p->points)
            m->setVisible(wanted);
        p->filterPoint->toFront(false);
    }
    if (controlBar != nullptr)
        controlBar->showSelection(path, point);
    repaint();
}

// Takes a full snapshot of the paths, whichever one changed, and performs it as an action. It
// doesn't open a transaction: the gesture that began the edit did, so the many commits of one drag
// are undone together.
void QXVVelkorEQComponent::commitState()
{
    if (undoManager.isPerformingUndoRedo())
        return; // an undo or redo rebuilds the filters; nothing to record
    const float w = static_cast<float>(std::max(1, getWidth()));
    const float h = static_cast<float>(std::max(1, getHeight()));
    pendingRecords.clear();
    pendingRecords.reserve(paths.size());
    for (const auto& path : paths)
    {
        QXVVelkorEQ_FilterRecord record;
        record.filterType = path->filterType;
        record.filterRouting = path->routing;
        // The inverse of the conversion in loadFromNode: -3.0103 dB becomes 0.7071.
        record.gainQ = std::pow(10.0f, path->qDb / 20.0f);
        record.points.reserve(path->points.size());
        for (const auto& point : path->points)
        {
            // Positions are stored as fractions of the editor's size, taken from the component's
            // centre in whole pixels. Control points keep their fractional pixels.
            const auto c = point->getComponentCentre().toFloat();
            record.points.push_back({c.x / w, c.y / h, point->controlPoint.x / w, point->controlPoint.y / h});
        }
        pendingRecords.push_back(std::move(record));
    }
    Selection selection;
    selection.filterIndex = indexOf(selectedPath);
    // A selected filter point gives -1, as does having no point at all; applySelectionOf reads
    // both as the filter point.
    selection.pointIndex =
        selectedPath != nullptr && selectedPoint != nullptr ? selectedPath->indexOf(selectedPoint) : -1;
    selection.yScaleIndex = yScaleIndex;
    // The records of the last commit become this action's state before the edit. They have to be
    // copied now, since performing the action overwrites them.
    previousRecords = committedRecords;
    auto* action = new QXVVelkorEQ_UndoableAction(
        *this, {pendingRecords, selection.filterIndex, selection.pointIndex, selection.yScaleIndex},
        {previousRecords, lastCommitSelection.filterIndex, lastCommitSelection.pointIndex,
         lastCommitSelection.yScaleIndex});
    // Updated after the action has taken the old value and before it is performed.
    lastCommitSelection = selection;
    // The undo manager takes ownership of the action and runs its perform at once, which is where
    // the node is written.
    undoManager.perform(action);
    if (auto* view = findView())
        view->updateBypassState();
}

void QXVVelkorEQComponent::writeToNode()
{
    // A filter is soloed just while one of its points is being dragged; otherwise -1 is sent.
    const int solo = pointDragActive ? indexOf(selectedPath) : -1;
    lastSoloIndex = solo;
    if (controlBar != nullptr)
        controlBar->showSelection(selectedPath, selectedPoint);
    if (eqNode != nullptr)
        eqNode->setPointGroups(committedRecords, yScaleIndex, solo);
    // After an ordinary edit the components already show the new state, and rebuilding them would
    // destroy the point under the mouse. Undo and redo changed the records alone, so here the
    // components are rebuilt from the node, which has just received them.
    if (undoManager.isPerformingUndoRedo())
    {
        loadFromNode();
        curvesStale = true;
    }
}

void QXVVelkorEQComponent::applySelectionOf(const QXVVelkorEQ_UndoableAction::Side& side)
{
    // Works with indexes because the components may have been rebuilt since the action was
    // recorded. An index outside the list clears the selection.
    if (side.filterIndex < 0 || side.filterIndex >= static_cast<int>(paths.size()))
    {
        setSelection(nullptr, nullptr);
        return;
    }
    auto* path = paths[static_cast<size_t>(side.filterIndex)].get();
    QXVVelkorEQ_UIPointBase* point = nullptr;
    // -1 stands for the filter point. An index past the end leaves the point null while the filter
    // itself is still selected.
    if (side.pointIndex < 0)
        point = path->filterPoint.get();
    else if (side.pointIndex < static_cast<int>(path->points.size()))
        point = path->points[static_cast<size_t>(side.pointIndex)].get();
    setSelection(path, point);
}

void QXVVelkorEQComponent::setYScaleIndex(int index, bool userChange)
{
    index = std::clamp(index, 0, 2);
    backgroundDirty = true;
    auto* view = findView();
    // A change that doesn't come from the user, or that changes nothing, just aligns the menu and
    // the stored index. The points stay put and no undo step is recorded.
    if (!userChange || index == yScaleIndex)
    {
        if (view != nullptr && view->gainScaleOption != nullptr)
            view->gainScaleOption->getDropdown().getDropdownBase().setSelectedItemIndex(
                index, juce::dontSendNotification);
        yScaleIndex = index;
    }
    else
    {
        if (!undoManager.isPerformingUndoRedo())
            undoManager.beginNewTransaction();
        const float h = static_cast<float>(std::max(1, getHeight()));
        const float oldRange = getRange();
        const float newRange = rangeOf(index);
        const auto remap = [&](float y)
        {
            // Reads the gain from the old scale and finds its height on the new one. Going from a
            // range of 18 to 36 at a height of 238, the top edge at y 0 is +18 dB and moves to 238
            // * 18 / 72 = 59.5.
            const float g = oldRange - 2.0f * oldRange * y / h;
            return h * (newRange - g) / (2.0f * newRange);
        };
        for (auto& path : paths)
        {
            for (auto& point : path->points)
            {
                // Every point keeps its gain, also beyond the editor's edge, where it lies out of sight.
                const auto c = point->getComponentCentre();
                // Centres are whole pixels, so reading the gain back from them after each change
                // of scale would make it drift. If the point hasn't moved since the last change,
                // the gain remembered then is used; a moved point is measured afresh.
                const float g = point->scaleChangeCentre == c ? point->scaleChangeGain
                                                              : gainAt(static_cast<float>(c.y), h, oldRange);
                point->position = {static_cast<float>(c.x),
                                   static_cast<float>(juce::roundToInt(yOfGain(g, h, newRange)))};
                point->centreAt(point->position);
                point->scaleChangeGain = g;
                point->scaleChangeCentre = point->getComponentCentre();
                point->controlPoint.y = remap(point->controlPoint.y);
            }
        }
        yScaleIndex = index;
        for (auto& path : paths)
        {
            path->filterPoint->position = {-1.0e9f, -1.0e9f}; // placed anew
            path->rebuild();
        }
        // Committed once, after the points, the index and the filter points agree with the new
        // scale.
        commitState();
    }
    if (auto* parent = getParentComponent())
        parent->repaint();
    repaint();
}

void QXVVelkorEQComponent::deleteFilter(QXVVelkorEQ_UIPath* path)
{
    const int i = indexOf(path);
    if (i < 0)
        return;
    // The selection leaves the filter before it is destroyed, to the one before it or to nothing
    // if it was the first. The commit below then selects that neighbour's filter point, as a null
    // point is recorded as -1.
    setSelection(i > 0 ? paths[static_cast<size_t>(i - 1)].get() : nullptr, nullptr);
    // Filters behind the deleted one move up by one, so a hover index from there on would point at
    // the wrong filter. The next frame finds it anew.
    if (hoveredFilterIndex >= i)
        hoveredFilterIndex = -1;
    paths.erase(paths.begin() + i);
    commitState();
    repaint();
}

void QXVVelkorEQComponent::showPointMenu(const juce::MouseEvent& e, QXVVelkorEQ_UIPointBase& point)
{
    auto* path = point.ownerPath;
    if (indexOf(path) < 0)
        return;
    // The menu ends the press's gesture: no drag stays open, no filter stays soloed.
    point.endGesture();
    for (auto& p : path->points)
        p->endGesture();
    path->filterPoint->endGesture();
    // Cleared before the commit, so that the node is told that no filter is soloed.
    pointDragActive = false;
    commitState();

    // The menu counts filters and points from 1, matching the numbers in the control bar's
    // selector.
    const int n = indexOf(path) + 1;
    const int m = selectedPath != nullptr ? selectedPath->indexOf(&point) + 1 : 0;
    const bool several = path->points.size() >= 2;
    juce::PopupMenu menu;
    menu.addItem(1, "DELETE FILTER " + juce::String(n));
    if (!point.isFilterPoint() && several)
    {
        menu.addSeparator();
        menu.addItem(2, "DELETE MORPH POINT " + juce::String(std::max(0, m)));
        menu.addSeparator();
        menu.addItem(3, "DELETE MORPH PATH");
        menu.addItem(4, "STRAIGHTEN MORPH PATH");
    }
    else if (point.isFilterPoint() && several)
    {
        menu.addSeparator();
        menu.addItem(3, "DELETE MORPH PATH");
        menu.addItem(4, "STRAIGHTEN MORPH PATH");
    }
    // The menu answers later, and by then the editor or the point may be gone. The path needs no
    // safe pointer of its own: it owns its points, so a living point means a living path.
    juce::Component::SafePointer<QXVVelkorEQComponent> self(this);
    juce::Component::SafePointer<QXVVelkorEQ_UIPointBase> target(&point);
    QXVMenus::showAsyncAt(menu, juce::PopupMenu::Options(), *this, e.getEventRelativeTo(this).getPosition(),
                          [self, target](int result)
                          {
                              if (self != nullptr && target != nullptr)
                                  self->applyPointMenuResult(target->ownerPath, target.getComponent(),
                                                             result);
                          });
}

void QXVVelkorEQComponent::applyPointMenuResult(QXVVelkorEQ_UIPath* path, QXVVelkorEQ_UIPointBase* point,
                                                int result)
{
    // A result of 0 means that the menu was dismissed. The path and the point are checked again
    // because the filters may have changed while it was open.
    if (result <= 0 || indexOf(path) < 0 || point == nullptr)
        return;
    if (point != path->filterPoint.get() && path->indexOf(point) < 0)
        return;
    switch (result)
    {
    case 1:
        deleteFilter(path);
        break;
    case 2:
    {
        const int k = path->indexOf(point);
        if (k < 0 || path->points.size() < 2)
            return;
        // The point that is about to be erased may be the selected one, so the selection moves to
        // the filter point first.
        setSelection(path, path->filterPoint.get());
        path->points.erase(path->points.begin() + k);
        // Index k now holds the point that followed, and its segment is drawn straight from point
        // k - 1. If the first point was removed, the new first one has no incoming segment; if the
        // last was removed, there is nothing to join.
        if (k < static_cast<int>(path->points.size()) && k > 0)
            path->straightenSegment(k);
        path->filterPoint->position = {-1.0e9f, -1.0e9f};
        path->rebuild();
        commitState();
        break;
    }
    case 3:
    {
        if (path->points.size() < 2)
            return;
        setSelection(path, path->filterPoint.get());
        // The path shrinks to one new point at the filter point's current place, so the filter
        // keeps its present setting. The position is read before the old points are cleared.
        auto made = std::make_unique<QXVVelkorEQ_UIPathPoint>(getProcessorInterface(), *path, *this);
        made->position = path->filterPoint->position;
        made->centreAt(made->position);
        made->controlPoint = made->getComponentCentre().toFloat();
        addAndMakeVisible(*made);
        path->points.clear();
        path->points.push_back(std::move(made));
        path->filterPoint->toFront(false);
        path->filterPoint->position = {-1.0e9f, -1.0e9f};
        path->rebuild();
        setSelection(path, path->points.front().get());
        commitState();
        break;
    }
    case 4:
        // Point 0 has no segment leading to it, so the loop starts at 1. The ends stay in place
        // and just the control points move.
        for (int k = 1; k < static_cast<int>(path->points.size()); ++k)
            path->straightenSegment(k);
        path->rebuild();
        commitState();
        break;
    default:
        break;
    }
    repaint();
}

bool QXVVelkorEQComponent::addFilterAt(juce::Point<int> at)
{
    // Returns false without any change when the limit is reached. On success the caller has to
    // commit, as the filter joins the list after addPoint has made its own commit.
    if (static_cast<int>(paths.size()) >= QXVVelkorEQ::maxGroups)
        return false;
    std::unique_ptr<QXVVelkorEQ_UIPath> path(makeFilter());
    // This opens the transaction and commits while the path isn't listed yet, so that record
    // doesn't contain it. The caller's commit adds the filter in the same transaction, and one
    // undo removes it.
    path->addPoint(at, -1, true);
    const float f = frequencyAt(path->centreOf(0).x, static_cast<float>(getWidth()));
    // The starting type follows the place that was clicked: High Pass below 40 Hz, Low Shelf below
    // 100, Peak below 5000 or Band Pass in parallel mode, High Shelf below 10000 and Low Pass
    // above. A Q of -3.0103 dB is 0.7071 as a linear value.
    if (f < 40.0f)
        path->filterType = 2, path->qDb = -3.0103f;
    else if (f < 100.0f)
        path->filterType = 5, path->qDb = 0.0f;
    else if (f < 5000.0f)
    {
        const bool parallel = isParallelMode();
        path->filterType = parallel ? 1 : 4;
        path->qDb = parallel ? -3.0103f : 0.0f;
    }
    else if (f < 10000.0f)
        path->filterType = 6, path->qDb = 0.0f;
    else
        path->filterType = 0, path->qDb = -3.0103f;
    auto* made = path.get();
    addFilterListener(*path);
    paths.push_back(std::move(path));
    setSelection(made, made->filterPoint.get());
    return true;
}

void QXVVelkorEQComponent::resized()
{
    backgroundDirty = true;
    outline.clear();
    outline.addRoundedRectangle(0.5f, 0.5f, std::max(0.0f, static_cast<float>(getWidth()) - 1.0f),
                                std::max(0.0f, static_cast<float>(getHeight()) - 1.0f), 8.0f);
    getShadow().setShadowPath(outline);
    // The components sit at pixel positions that fit just one size, so they are made again from
    // the node's fractions.
    loadFromNode();
}

void QXVVelkorEQComponent::mouseMove(const juce::MouseEvent& e)
{
    lastMouse = e.getPosition();
    if (selectedPath != nullptr && e.mods.isCtrlDown() && selectedPath->activeSegment <= 0)
        setMouseCursor(juce::MouseCursor::CrosshairCursor);
    else
        setMouseCursor(juce::MouseCursor::NormalCursor);
    if (selectedPath != nullptr && selectedPath->appendPending)
        repaint();
}

void QXVVelkorEQComponent::mouseDown(const juce::MouseEvent& e)
{
    if (e.originalComponent != this)
        return;
    const auto at = e.getPosition();
    // A press near a segment belongs to the path, which hears the same event. Clearing the
    // selection here would make the path ignore it, as an unselected path does.
    if (selectedPath != nullptr && selectedPath->getSegmentAt(at) != -1)
        return;
    if (e.mods.isCtrlDown() && selectedPath != nullptr)
        selectedPath->addPoint(at, -1, true);
    else
        setSelection(nullptr, nullptr);
}

void QXVVelkorEQComponent::mouseDoubleClick(const juce::MouseEvent& e)
{
    if (e.originalComponent != this)
        return;
    const auto at = e.position.roundToInt();
    const int segment = selectedPath != nullptr ? selectedPath->getSegmentAt(e.getPosition()) : -1;
    // Near a segment of the selected path a point is inserted into that segment; anywhere else a
    // new filter is made.
    if (segment >= 0)
    {
        if (selectedPath->addPoint(at, segment, true))
            commitState();
    }
    else if (addFilterAt(at))
        commitState();
}

void QXVVelkorEQComponent::visibilityChanged()
{
    if (!isVisible() && eqNode != nullptr)
    {
        // Both analysers are told at once that nothing is shown, instead of waiting for the next
        // frame.
        eqNode->getAnalyserPair().getInput().setDisplayArea(this, getLocalBounds(), false);
        eqNode->getAnalyserPair().getOutput().setDisplayArea(this, getLocalBounds(), false);
        analysersActive = false;
    }
}

void QXVVelkorEQComponent::vBlankCallback(double)
{
    frameStep();
}

void QXVVelkorEQComponent::frameStep()
{
    if (eqNode == nullptr || !eqNode->prepared.load())
        return;
    auto& pair = eqNode->getAnalyserPair();
    if (!isShownInWindow(*this))
    {
        // The flag makes sure that the analysers are switched off once, on the first hidden frame,
        // and not again on each later one.
        if (analysersActive)
        {
            pair.getInput().setDisplayArea(this, getLocalBounds(), false);
            pair.getOutput().setDisplayArea(this, getLocalBounds(), false);
            analysersActive = false;
        }
        return;
    }
    pair.getInput().setDisplayArea(this, getLocalBounds(), true);
    pair.getOutput().setDisplayArea(this, getLocalBounds(), true);
    analysersActive = true;
    bool changed = refreshCurves();
    // The sum of both counters serves as a change mark: if it differs from the last frame there is
    // new analysis to draw, even if no curve moved.
    const auto hops = pair.getInput().getNumHops() + pair.getOutput().getNumHops();
    if (hops != lastHops)
    {
        lastHops = hops;
        changed = true;
    }
    if (changed)
        repaint();
}

// Returns true when something visible changed, and leaves the repaint to the caller.
bool QXVVelkorEQComponent::refreshCurves()
{
    if (eqNode == nullptr)
        return false;
    bool changed = false;

    displayFeed.poll(eqNode->getDisplaySnapshot(), eqNode->getSettingsStamp(),
                     [this](QXVVelkorEQNode::DisplayRecord& r)
                     { return eqNode->buildDisplayFromSettings(r); });
    const bool published = displayFeed.hasRecord();
    const auto& record = displayFeed.get();
    // During an edit the record can differ from the components in the number of bands, and its
    // curves would be drawn in the wrong colours. It is then passed over, and curvesStale stays
    // set until a matching one arrives.
    if (published && record.numBands == static_cast<int>(paths.size()))
    {
        if (curveCache->update(record, getWidth(), getHeight(), getRange(), curvesStale) > 0 ||
            !curveCache->hasDrawn)
            changed = true;
        else if (curvesStale)
            changed = true;
        curvesStale = false;
    }

    int hovered = -1;
    // Stops at the first filter with the mouse over one of its points, so overlapping filters give
    // the one earliest in the list. Hidden morph points don't count.
    for (size_t i = 0; i < paths.size() && hovered < 0; ++i)
    {
        if (paths[i]->filterPoint->isMouseOver())
            hovered = static_cast<int>(i);
        for (auto& p : paths[i]->points)
            if (p->isVisible() && p->isMouseOver())
                hovered = static_cast<int>(i);
    }
    if (hovered != hoveredFilterIndex)
    {
        hoveredFilterIndex = hovered;
        changed = true;
    }

    const float morph =
        published && std::isfinite(record.morph) ? std::clamp(record.morph, 0.0f, 1.0f) : getMorph();
    // The exact comparison works because placeAt stores the value it was given. A path whose morph
    // hasn't changed costs nothing here.
    for (auto& path : paths)
        if (path->placedMorph != morph)
        {
            path->placeAt(morph);
            changed = true;
        }
    return changed;
}

void QXVVelkorEQComponent::drawGrid()
{
    const int w = std::max(1, getWidth());
    const int h = std::max(1, getHeight());
    backgroundImage = juce::Image(juce::Image::ARGB, std::max(1, 4 * w), std::max(1, 4 * h), true);
    juce::Graphics g(backgroundImage);
    const float W4 = 4.0f * static_cast<float>(w);
    const float H4 = 4.0f * static_cast<float>(h);
    const juce::Colour grid(gridColour);
    for (const float f : gridFrequencies)
    {
        const float x = W4 * std::log10((f - 10.0f) / 21990.0f * 999.0f + 1.0f) / 3.0f;
        g.setColour(grid);
        // The vertical lines are solid down to 40 editor pixels above the bottom and then fade out
        // over the next 30, which leaves the labels at the bottom readable.
        g.drawLine(x, 4.0f, x, H4 - 160.0f, 4.0f);
        g.setGradientFill(
            juce::ColourGradient(grid, x, H4 - 160.0f, grid.withAlpha(0.0f), x, H4 - 40.0f, false));
        g.drawLine(x, H4 - 160.0f, x, H4 - 40.0f, 4.0f);
    }
    const float range = getRange();
    const auto& lines = gainLinesOf(yScaleIndex);
    for (const float v : lines)
    {
        const float y = H4 * (1.0f - (v + range) / (2.0f * range));
        g.setColour(grid);
        g.drawLine(160.0f, y, W4 - 4.0f, y, 4.0f);
        // The horizontal lines fade in from the left in the same way, to make room for the gain
        // labels.
        g.setGradientFill(juce::ColourGradient(grid.withAlpha(0.0f), 80.0f, y, grid, 160.0f, y, false));
        g.drawLine(40.0f, y, 160.0f, y, 4.0f);
    }
    g.setColour(juce::Colour(labelColour));
    g.setFont(gridLabelFont().withHeight(40.0f));
    for (size_t i = 0; i < labelFrequencies.size(); ++i)
    {
        const float f = std::clamp(labelFrequencies[i], 10.0f, 22000.0f);
        const int x = juce::roundToInt(W4 * std::log10((f - 10.0f) / 21990.0f * 999.0f + 1.0f) / 3.0f);
        g.drawText(labelTexts[i], x - 40, static_cast<int>(H4) - 56, 80, 40, juce::Justification::centred,
                   true);
    }
    for (const auto& label : gainLabelsAt4x(lines, range, H4))
        g.drawText(label.text, label.box, juce::Justification::centredRight, true);
    backgroundDirty = false;
    // paint compares this count with the one its scaled copy was made from, and so notices a new
    // grid of the same size.
    ++gridRebuilds;
}

juce::Font QXVVelkorEQComponent::gridLabelFont()
{
    return QXVFonts::inter10().withHeight(10.0f).withExtraKerningFactor(0.025f);
}

std::vector<QXVVelkorEQComponent::GridLabel> QXVVelkorEQComponent::getGainLabels() const
{
    const float H4 = 4.0f * static_cast<float>(std::max(1, getHeight()));
    // Uses the same layout as the drawn grid and divides it by four, so the boxes match the labels
    // on screen in editor pixels.
    auto labels = gainLabelsAt4x(gainLinesOf(yScaleIndex), getRange(), H4);
    for (auto& label : labels)
        label.box = label.box / 4.0f;
    return labels;
}

void QXVVelkorEQComponent::paint(juce::Graphics& g)
{
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    juce::Graphics::ScopedSaveState save(g);
    hasPainted = true;
    g.reduceClipRegion(outline);
    if (backgroundDirty)
        drawGrid();
    // The 4x grid resampled once per pixel scale, then drawn pixel for pixel.
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    // The size in physical pixels, at least 1, so that the scaled copy is valid even for an empty
    // editor.
    const int gridW = std::max(1, juce::roundToInt(w * scale)),
              gridH = std::max(1, juce::roundToInt(h * scale));
    if (!scaledGrid.isValid() || scaledGrid.getWidth() != gridW || scaledGrid.getHeight() != gridH ||
        scaledGridBuild != gridRebuilds)
    {
        scaledGrid = backgroundImage.rescaled(gridW, gridH, juce::Graphics::highResamplingQuality);
        scaledGridBuild = gridRebuilds;
    }
    g.drawImage(scaledGrid, juce::Rectangle<float>(0.0f, 0.0f, w, h));
    if (eqNode != nullptr && eqNode->prepared.load())
    {
        eqNode->getAnalyserPair().getInput().fillSpectrum(g, juce::Colour(analyserColour));
        eqNode->getAnalyserPair().getOutput().drawSpectrum(g, juce::Colour(analyserColour));
    }
    const int selectedIndex = indexOf(selectedPath);
    {
        // Held while the cached paths are drawn, as update may replace them. makeOutlines relies
        // on this lock too.
        const juce::ScopedLock hold(curveCache->lock);
        curveCache->makeOutlines();
        const auto& cache = *curveCache;
        const bool solo = pointDragActive && isSoloFilterDifference();
        for (size_t i = 0; i < cache.strokedFirst.size(); ++i)
        {
            const int index = static_cast<int>(i);
            const auto colour =
                solo && index == selectedIndex ? juce::Colour(soloColour) : getFilterColour(index);
            g.setColour(colour);
            if (!cache.channelsIdentical[i])
                g.fillPath(cache.outlineFirst[i]);
            g.fillPath(cache.outlineSecond[i]);
            // The selected and the hovered filter also get a filled area, about 25% opaque down to
            // the middle and fading to about 10% at the bottom.
            if (index == selectedIndex || index == hoveredFilterIndex)
            {
                g.setGradientFill(
                    juce::ColourGradient(colour.withAlpha(static_cast<juce::uint8>(0x40)), 0.0f, h * 0.5f,
                                         colour.withAlpha(static_cast<juce::uint8>(0x1a)), 0.0f, h, false));
                g.fillPath(cache.filledFirst[i]);
                g.fillPath(cache.filledSecond[i]);
            }
        }
        // Without bands the response is flat, so a line is drawn at 0 dB, half the height.
        if (cache.strokedFirst.empty())
        {
            g.setColour(juce::Colour(secondChannelColour));
            g.drawLine(0.0f, h * 0.5f, w, h * 0.5f, 2.0f);
        }
        else
        {
            // The first channel lies beneath the second, so its colour shows just where the two
            // differ.
            g.setColour(juce::Colour(firstChannelColour));
            g.fillPath(cache.combinedOutlineFirst);
            g.setColour(juce::Colour(secondChannelColour));
            g.fillPath(cache.combinedOutlineSecond);
        }
    }
    for (size_t k = 0; k < paths.size(); ++k)
    {
        const auto& path = *paths[k];
        if (path.points.empty())
            continue;
        const auto colour = getFilterColour(static_cast<int>(k));
        // While a new point is pending, a line runs from the last point to the mouse, to show
        // where the segment will go.
        if (path.appendPending)
        {
            g.setColour(darkenedFilterColour(colour));
            const auto mouse = getMouseXYRelative().toFloat();
            g.drawLine(juce::Line<float>(path.centreOf(static_cast<int>(path.points.size()) - 1), mouse),
                       1.0f);
        }
        // The morph curve and its points are drawn for the selected filter and for one under the
        // mouse, so the others don't clutter the graph.
        bool hot = path.selected || path.filterPoint->isMouseOver();
        for (auto& p : path.points)
            hot = hot || p->isMouseOver();
        if (hot)
        {
            juce::Path morphPath;
            morphPath.startNewSubPath(path.centreOf(0));
            for (size_t j = 1; j < path.points.size(); ++j)
                morphPath.quadraticTo(path.points[j]->controlPoint, path.centreOf(static_cast<int>(j)));
            g.setColour(colour);
            g.strokePath(morphPath, juce::PathStrokeType(2.0f, juce::PathStrokeType::mitered,
                                                         juce::PathStrokeType::butt));
            for (size_t j = 0; j < path.points.size(); ++j)
            {
                const auto c = path.centreOf(static_cast<int>(j));
                g.fillEllipse(c.x - 4.0f, c.y - 4.0f, 8.0f, 8.0f);
            }
        }
        const int s = path.activeSegment;
        // The index is checked against the list because points may have been removed since it was
        // set; -1 means that no segment is active.
        if (s > 0 && s < static_cast<int>(path.points.size()))
        {
            juce::Path segment;
            segment.startNewSubPath(path.centreOf(s - 1));
            segment.quadraticTo(path.points[static_cast<size_t>(s)]->controlPoint, path.centreOf(s));
            g.setColour(brightenedFilterColour(colour));
            g.strokePath(segment, juce::PathStrokeType(2.0f));
        }
    }
}

//==============================================================================
QXVVelkorEQContainer::QXVVelkorEQContainer(QXVProcessorInterface* p) : QXVComponent(p)
{
    getShadow().setDrawingEnabled(false, false);
}

QXVVelkorEQContainer::~QXVVelkorEQContainer()
{
    // The editor's pointer to the bar is cleared first, then the bar goes and the editor last. The
    // bar holds a pointer to the editor, so the editor has to outlive it.
    if (editor != nullptr)
        editor->controlBar = nullptr;
    controlBar.reset();
    editor.reset();
}

void QXVVelkorEQContainer::resized()
{
    const int w = getWidth();
    // The editor takes 238 pixels from y 5 and ends at 243; the bar follows 2 below it at 245 and
    // ends at 265. Without an editor the bar uses the same 243, so it doesn't move. Widths stop at
    // 0 if the container is narrower than its margins.
    if (editor != nullptr)
        editor->setBounds(5, 5, std::max(0, w - 10), 238);
    if (controlBar != nullptr)
        controlBar->setBounds(5, (editor != nullptr ? editor->getBottom() : 243) + 2, std::max(0, w - 10),
                              20);
}
