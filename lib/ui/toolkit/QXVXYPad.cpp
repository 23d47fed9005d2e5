/*
 * Shows parameters as the position of a handle and turns presses, drags and wheel moves into
 * parameter writes. The mouse handlers write through writePlain, and placeHandle then derives the
 * handle's corner (hx, hy) from the parameters' values, both after a drag step and when a
 * parameter reports a change from elsewhere. A drag maps a value to pixels and back, so valueToX
 * and xToValue, and likewise the y pair, must stay inverses, also in subclasses. Gestures opened
 * during a press are held in pressGestures until endPressGestures closes them.
 */
#include "QXVXYPad.h"

#include "constants/QXVFonts.h"
#include "constants/QXVPalette.h"
#include "ui/toolkit/QXVDrawingHelpers.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// Equal within float tolerance: the smallest normal float, or a float step of the larger magnitude.
bool sameValue(float a, float b) noexcept
{
    const float difference = std::abs(a - b);
    return difference <= std::numeric_limits<float>::min() ||
           difference <= std::numeric_limits<float>::epsilon() * juce::jmax(std::abs(a), std::abs(b));
}

float plainOf(const QXVParameter& p, float normalised)
{
    return QXVParameter::toPlain(p.getActiveRange(), normalised);
}

juce::Rectangle<float> shrunk(juce::Rectangle<float> box, float n)
{
    // The size stops at zero, while the origin moves by n regardless. A box 20 wide shrunk by 5 is
    // 10 wide and starts 5 further in.
    const float w = juce::jmax(0.0f, box.getWidth() - 2.0f * n);
    const float h = juce::jmax(0.0f, box.getHeight() - 2.0f * n);
    return {box.getX() + n, box.getY() + n, w, h};
}

juce::Colour translucent(juce::Colour c)
{
    return c.withAlpha(static_cast<juce::uint8>(0x40));
}

// Red, green and blue each scaled by 8/9 (truncated), alpha kept.
juce::Colour darkened(juce::Colour c)
{
    const auto scale = [](juce::uint8 v)
    { return static_cast<juce::uint8>(static_cast<float>(v) * 0.8888889f); };
    return juce::Colour(scale(c.getRed()), scale(c.getGreen()), scale(c.getBlue()), c.getAlpha());
}
} // namespace

QXVXYPad::QXVXYPad(QXVProcessorInterface* processorInterface) : QXVComponent(processorInterface)
{
    // Gives the centre, the radius and the handle's corner their first values while the size is
    // still zero. In a constructor this runs the version of this class, not a subclass's override.
    resized();
    jumpToClick = true;
}

QXVXYPad::~QXVXYPad()
{
    // The parameters must still exist at this point, as the pad is taken off their listener lists.
    detachParameters();
}

void QXVXYPad::detachParameters()
{
    // A press may be under way when the parameters are replaced. Its gestures are ended first, so
    // each begin the host was told of gets its end.
    endPressGestures();
    for (auto* p : {xParameter, yParameter, thirdParameter})
        if (p != nullptr)
            p->removeListener(this);
}

void QXVXYPad::setParameters(QXVParameter* x, QXVParameter* y, QXVParameter* third)
{
    // Must come before the assignments, since it works on the old pointers.
    detachParameters();
    xParameter = x;
    yParameter = y;
    thirdParameter = third;
    for (auto* p : {xParameter, yParameter, thirdParameter})
        if (p != nullptr)
            p->addListener(this);
    placeHandle();
    repaint();
}

//==============================================================================
float QXVXYPad::valueToX(float value) const
{
    // An empty axis would divide by zero below.
    if (!(xMax != xMin))
        return 0.0f;
    // The limits are sorted for the clamp only, so an axis may run backwards (xMin above xMax).
    // With 0..10 over 200 px, 2.5 lands at 50.
    return (juce::jlimit(juce::jmin(xMin, xMax), juce::jmax(xMin, xMax), value) - xMin) *
           static_cast<float>(getWidth()) / (xMax - xMin);
}

float QXVXYPad::valueToY(float value) const
{
    const auto height = static_cast<float>(getHeight());
    if (!(yMax != yMin))
        return height;
    // Pixels grow downwards and values upwards: yMin sits at the full height and yMax at 0. With
    // 0..1 over 100 px, 0.25 gives 0.25 * -100 + 100 = 75.
    return (juce::jlimit(juce::jmin(yMin, yMax), juce::jmax(yMin, yMax), value) - yMin) * (0.0f - height) /
               (yMax - yMin) +
           height;
}

float QXVXYPad::xToValue(float x) const
{
    const auto width = static_cast<float>(getWidth());
    float v = width > 0.0f ? (xMax - xMin) * x / width + xMin : xMin;
    v = juce::jlimit(juce::jmin(xMin, xMax), juce::jmax(xMin, xMax), v);
    // Snapping follows the clamp, so the result is a value the parameter can take and may differ
    // slightly from the one under the pointer.
    return xParameter != nullptr ? QXVParameter::snapToRange(xParameter->getActiveRange(), v) : v;
}

float QXVXYPad::yToValue(float y) const
{
    const auto height = static_cast<float>(getHeight());
    // Inverts valueToY: 75 of 100 px over 0..1 gives (75 - 100) / -100 = 0.25. A pad without
    // height yields yMin.
    float v = height > 0.0f ? (y - height) * (yMax - yMin) / (0.0f - height) + yMin : yMin;
    v = juce::jlimit(juce::jmin(yMin, yMax), juce::jmax(yMin, yMax), v);
    return yParameter != nullptr ? QXVParameter::snapToRange(yParameter->getActiveRange(), v) : v;
}

juce::Point<float> QXVXYPad::valuesToPosition(float xValue, float yValue) const
{
    // Disc mode takes both values as 0..1, whatever the axis limits, and stretches them to -1..1.
    // The square they span is then squeezed into the disc: the corner (1, 1) becomes 0.707 of the
    // radius in each direction, which is on the rim.
    const double X = 2.0 * xValue - 1.0, Y = 2.0 * yValue - 1.0;
    const double px = cx + radius * X * std::sqrt(juce::jmax(0.0, 1.0 - Y * Y / 2.0));
    const double py = cy - radius * Y * std::sqrt(juce::jmax(0.0, 1.0 - X * X / 2.0));
    return {static_cast<float>(px), static_cast<float>(py)};
}

std::pair<float, float> QXVXYPad::positionToValues(juce::Point<float> position) const
{
    // Without a usable disc the present values are returned, so that writing them back changes
    // nothing. This also keeps the divisions below away from a zero radius.
    if (getWidth() == 0 || getHeight() == 0 || radius < 1.0f)
        return {xParameter != nullptr ? xParameter->getPlainValue() : 0.0f,
                yParameter != nullptr ? yParameter->getPlainValue() : 0.0f};
    double u = (position.x - cx) / radius, v = (cy - position.y) / radius;
    const double length = std::sqrt(u * u + v * v);
    // A point outside the disc is pulled onto the rim along its direction, so a drag may leave the
    // disc and still steer the angle.
    if (length > 1.0)
    {
        u /= length;
        v /= length;
    }
    // Twice the square root of 2, from inverting the mapping of valuesToPosition. At u = v = 0.707
    // the roots are about 2 and 0, so X is 1 again. The jmax calls catch terms that rounding
    // pushes just below zero.
    constexpr double k = 2.828427;
    const double X = (std::sqrt(juce::jmax(0.0, 2.0 + u * u - v * v + k * u)) -
                      std::sqrt(juce::jmax(0.0, 2.0 + u * u - v * v - k * u))) /
                     2.0;
    const double Y = (std::sqrt(juce::jmax(0.0, 2.0 - u * u + v * v + k * v)) -
                      std::sqrt(juce::jmax(0.0, 2.0 - u * u + v * v - k * v))) /
                     2.0;
    const auto toUnit = [](double w)
    { return w < -1.0 ? 0.0f : static_cast<float>((juce::jmin(1.0, w) + 1.0) / 2.0); };
    return {toUnit(X), toUnit(Y)};
}

//==============================================================================
void QXVXYPad::writePlain(QXVParameter* parameter, float plainValue)
{
    if (parameter == nullptr)
        return;
    const auto& range = parameter->getActiveRange();
    const float normalised = QXVParameter::toNormalised(range, QXVParameter::snapToRange(range, plainValue));
    // An unchanged value is not written, and opens no gesture either. The comparison comes after
    // snapping, so pointer moves within one step of the range stay silent.
    if (sameValue(normalised, parameter->getValue()))
        return;
    // During a press the first write to a parameter opens its gesture, and the later ones reuse
    // it, so the host sees the whole drag as one change.
    if (pressOpen)
    {
        auto slot = std::find(pressGestures.begin(), pressGestures.end(), parameter);
        if (slot == pressGestures.end())
        {
            // An empty slot holds null. If none is left, the write falls through to a gesture of
            // its own below.
            slot = std::find(pressGestures.begin(), pressGestures.end(), nullptr);
            if (slot != pressGestures.end())
            {
                *slot = parameter;
                parameter->beginChangeGesture();
            }
        }
        if (slot != pressGestures.end())
        {
            parameter->setValueNotifyingHost(normalised);
            return;
        }
    }
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost(normalised);
    parameter->endChangeGesture();
}

void QXVXYPad::writeNormalised(QXVParameter* parameter, float normalisedValue)
{
    if (parameter == nullptr)
        return;
    // Goes through the plain value so that the snapping and the comparison in writePlain apply
    // here too.
    writePlain(parameter, plainOf(*parameter, juce::jlimit(0.0f, 1.0f, normalisedValue)));
}

void QXVXYPad::placeHandle()
{
    // An axis without a parameter keeps the handle at the centre of the pad.
    juce::Point<float> centre{cx, cy};
    if (discMode && xParameter != nullptr && yParameter != nullptr)
        centre = valuesToPosition(xParameter->getPlainValue(), yParameter->getPlainValue());
    else
    {
        if (xParameter != nullptr)
            centre.x = valueToX(xParameter->getPlainValue());
        if (yParameter != nullptr)
            centre.y = valueToY(yParameter->getPlainValue());
    }
    const float newX = centre.x - handleWidth / 2.0f, newY = centre.y - handleHeight / 2.0f;
    // Change reports that do not move the handle, such as those of the third parameter, cause no
    // repaint.
    if (newX == hx && newY == hy)
        return;
    hx = newX;
    hy = newY;
    repaint();
}

void QXVXYPad::resized()
{
    cx = static_cast<float>(getWidth()) / 2.0f;
    cy = static_cast<float>(getHeight()) / 2.0f;
    // Half a handle is left free at the rim: a pad 100 wide with a handle of 20 has a radius of
    // 40. The centre and radius must be set before placeHandle reads them.
    radius = cx - handleWidth / 2.0f;
    placeHandle();
    repaint();
}

void QXVXYPad::parameterValueChanged(const juce::String&)
{
    placeHandle();
}

bool QXVXYPad::isInHandleBox(juce::Point<float> p) const noexcept
{
    // The box reaches 1 px beyond the handle, its right and bottom edges excluded. A handle 10
    // wide at 20 takes x from 19 up to, but not including, 31.
    const float left = hx - 1.0f, top = hy - 1.0f;
    return p.x >= left && p.x < left + juce::jmax(0.0f, handleWidth + 2.0f) && p.y >= top &&
           p.y < top + juce::jmax(0.0f, handleHeight + 2.0f);
}

//==============================================================================
void QXVXYPad::updateCursor(bool overHandle)
{
    // With the default cursor the pad has none of its own to show, and leaves the component's
    // cursor alone.
    if (cursor == juce::MouseCursor())
        return;
    setMouseCursor(overHandle || dragging || thirdDrag ? cursor : juce::MouseCursor());
}

void QXVXYPad::mouseMove(const juce::MouseEvent& e)
{
    updateCursor(isInHandleBox(e.position) && getLocalBounds().toFloat().contains(e.position));
    // Hovering is worked out in paint from the pointer's position, so each move has to repaint.
    repaint();
}

void QXVXYPad::mouseEnter(const juce::MouseEvent&)
{
    repaint();
}

void QXVXYPad::mouseExit(const juce::MouseEvent&)
{
    repaint();
}

void QXVXYPad::beginDrag(const juce::MouseEvent& e)
{
    dragging = true;
    thirdDrag = e.mods.isCtrlDown();
    updateCursor(true);
    // The anchor and the start values belong together: mouseDrag works from them and not from the
    // last step, so small moves that snapping swallows still add up.
    dragAnchor = e.position;
    if (xParameter != nullptr)
        startX = xParameter->getValue();
    // Only the vertical parameter in use is recorded. When Ctrl changes during a drag, mouseDrag
    // calls this again and so records the other one.
    if (thirdDrag && thirdParameter != nullptr)
        startThird = thirdParameter->getValue();
    else if (yParameter != nullptr)
        startY = yParameter->getValue();
}

void QXVXYPad::endPressGestures()
{
    // Cleared before the gestures end, and each slot is emptied before its call, so a write or a
    // second call arriving from a listener neither joins a closing gesture nor ends one twice.
    pressOpen = false;
    for (auto& parameter : pressGestures)
        if (auto* open = std::exchange(parameter, nullptr))
            open->endChangeGesture();
}

void QXVXYPad::mouseDown(const juce::MouseEvent& e)
{
    wheelLatch = false;
    // Closes what an earlier press left open if its mouseUp did not arrive.
    endPressGestures();
    pressOpen = gesturePerPress;
    if (!(isInHandleBox(e.position) && getLocalBounds().toFloat().contains(e.position)))
    {
        if (!jumpToClick)
        {
            // With both flags clear, the drag events that follow this press are ignored.
            dragging = thirdDrag = false;
            return;
        }
        if (discMode && xParameter != nullptr && yParameter != nullptr)
        {
            const auto [vx, vy] = positionToValues(e.position);
            writePlain(xParameter, vx);
            writePlain(yParameter, vy);
        }
        else
        {
            if (xParameter != nullptr)
                writePlain(xParameter, xToValue(e.position.x));
            if (yParameter != nullptr)
                writePlain(yParameter, yToValue(e.position.y));
        }
    }
    // Comes after the jump, so that the start values are those of the place clicked.
    beginDrag(e);
    placeHandle();
    repaint();
}

void QXVXYPad::mouseDrag(const juce::MouseEvent& e)
{
    if (!dragging && !thirdDrag)
        return;
    if (thirdParameter != nullptr && e.mods.isCtrlDown() != thirdDrag)
        beginDrag(e); // the other parameter from here on, no jump
    // Disc mode follows the pointer itself and uses no anchor. If one of its two parameters is
    // missing, a drag writes nothing.
    if (discMode && xParameter != nullptr && yParameter != nullptr)
    {
        const auto [vx, vy] = positionToValues(e.position);
        writePlain(xParameter, vx);
        writePlain(yParameter, vy);
    }
    else if (!discMode)
    {
        const float dx = dragAnchor.x - e.position.x, dy = dragAnchor.y - e.position.y;
        if (thirdDrag && thirdParameter != nullptr)
        {
            // A drag over the full height covers the whole range, upwards raising the value: 50 px
            // up at height 200 from 0.3 gives 0.55. The minimum of 1 avoids a division by zero.
            const auto height = static_cast<float>(juce::jmax(1, getHeight()));
            const float u = juce::jlimit(0.0f, 1.0f, dy / height + startThird);
            writePlain(thirdParameter, plainOf(*thirdParameter, u));
        }
        else if (yParameter != nullptr)
        {
            writePlain(yParameter, yToValue(valueToY(plainOf(*yParameter, startY)) - dy));
        }
        if (xParameter != nullptr)
            writePlain(xParameter, xToValue(valueToX(plainOf(*xParameter, startX)) - dx));
    }
    placeHandle();
    repaint();
}

void QXVXYPad::mouseUp(const juce::MouseEvent&)
{
    endPressGestures();
    dragging = thirdDrag = false;
    // Must follow the clearing of the flags, which updateCursor reads as well.
    updateCursor(false);
    repaint();
}

void QXVXYPad::mouseDoubleClick(const juce::MouseEvent&)
{
    // Defaults are normalised, hence writeNormalised. The third parameter keeps its value.
    if (xParameter != nullptr)
        writeNormalised(xParameter, xParameter->getDefaultValue());
    if (yParameter != nullptr)
        writeNormalised(yParameter, yParameter->getDefaultValue());
}

void QXVXYPad::mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (!wheelEnabled || dragging || thirdDrag || discMode)
        return;
    // Undoes the system's reversed scrolling, so that the direction follows the wheel itself.
    const float delta = wheel.isReversed ? -wheel.deltaY : wheel.deltaY;
    QXVParameter* target = nullptr;
    if (thirdParameter != nullptr)
    {
        // The third parameter answers the wheel only over the handle. Without one, the wheel works
        // wherever hitTest lets it in and moves y, or x if there is no y.
        if (!(isInHandleBox(e.position) && getLocalBounds().toFloat().contains(e.position)))
            return;
        target = thirdParameter;
    }
    else
        target = yParameter != nullptr ? yParameter : xParameter;
    if (target == nullptr)
        return;
    // The handle may move away from under the pointer as the value changes. Until the next press,
    // the latch lets hitTest accept the whole pad, so further wheel events still arrive.
    wheelLatch = true;
    // A delta of 0.1 moves the normalised value by 0.05.
    writeNormalised(target, target->getValue() + 0.5f * delta);
}

bool QXVXYPad::hitTest(int x, int y)
{
    const juce::Point<float> p{static_cast<float>(x), static_cast<float>(y)};
    if (discMode)
    {
        // Disc mode takes the mouse on the handle alone, and only within half the longer side from
        // the centre.
        const float r = static_cast<float>(juce::jmax(getWidth(), getHeight())) / 2.0f;
        return isInHandleBox(p) && p.getDistanceFrom({cx, cy}) <= r;
    }
    if (jumpToClick || wheelLatch || revealOnHover)
        return juce::Component::hitTest(x, y);
    // Elsewhere the pad lets the mouse through to what lies beneath it.
    return isInHandleBox(p);
}

//==============================================================================
bool QXVXYPad::isPointerOverHandle() const
{
    const auto position = getMouseXYRelative().toFloat();
    // isMouseOver rules out a pointer that is within the box but over another component.
    return isInHandleBox(position) && isMouseOver();
}

bool QXVXYPad::isPointerShowingHandle() const
{
    // A touch has no hovering, so it counts only while it drags.
    for (const auto& source : juce::Desktop::getInstance().getMouseSources())
        if (source.getComponentUnderMouse() == this && (source.isDragging() || !source.isTouch()))
            return true;
    return false;
}

void QXVXYPad::paint(juce::Graphics& g)
{
    // Nothing to draw: the outline's clip is not built either.
    if (handleStyle == NoHandle && valueLabelWidth <= 0.0f)
        return;
    juce::Graphics::ScopedSaveState state(g);
    if (!outline.isEmpty())
        g.reduceClipRegion(outline);
    const bool hovered = isPointerOverHandle();
    const bool active = dragging || thirdDrag;
    if (!revealOnHover || isPointerShowingHandle())
        drawHandle(g, hovered, active);
    if ((active || hovered) && valueLabelWidth > 0.0f)
        drawValueLabel(g);
}

void QXVXYPad::drawHandle(juce::Graphics& g, bool hovered, bool isDraggingNow)
{
    const auto box = getHandleBounds();
    const bool active = hovered || isDraggingNow;
    switch (handleStyle)
    {
    case PinkHalo:
        if (active)
        {
            g.setColour(translucent(QXVPalette::pink1));
            g.fillEllipse(box);
        }
        g.setColour(QXVPalette::violet1);
        // The ring starts 5 px in and the core 7 px in, which leaves a ring 2 px wide around the
        // core.
        g.fillEllipse(shrunk(box, 5.0f));
        g.setColour(active ? QXVPalette::grey1 : QXVPalette::violet2);
        g.fillEllipse(shrunk(box, 7.0f));
        break;
    case VioletHalo:
        if (active)
        {
            g.setColour(translucent(QXVPalette::violet2));
            g.fillEllipse(box);
            g.setColour(isDraggingNow ? QXVPalette::violet2 : QXVPalette::violet1);
            // The inset of half the line's thickness keeps the outline inside the handle's box.
            g.drawEllipse(shrunk(box, 0.5f), 1.0f);
        }
        g.setColour(QXVPalette::grey1);
        g.fillEllipse(shrunk(box, 5.0f));
        g.setColour(isDraggingNow ? darkened(QXVPalette::violet2) : QXVPalette::violet2);
        g.fillEllipse(shrunk(box, 7.0f));
        break;
    case VerticalLine:
    {
        g.setColour(QXVPalette::grey1);
        const float x = box.getX() + box.getWidth() / 2.0f;
        g.drawLine(x, box.getY(), x, box.getBottom(), 2.0f);
        break;
    }
    case VioletHaloOnHover:
    {
        const auto c = isDraggingNow ? QXVPalette::violet2 : QXVPalette::violet1;
        if (active)
        {
            g.setColour(translucent(c));
            g.fillEllipse(box);
            g.setColour(c);
            g.drawEllipse(box, 1.0f);
        }
        g.setColour(QXVPalette::grey1);
        g.fillEllipse(shrunk(box, 5.0f));
        g.setColour(hovered && !isDraggingNow ? QXVPalette::violet1 : QXVPalette::violet2);
        g.fillEllipse(shrunk(box, 7.0f));
        break;
    }
    default:
        break;
    }
}

juce::String QXVXYPad::getValueLabelText() const
{
    if (xParameter == nullptr)
        return {};
    const auto& range = xParameter->getActiveRange();
    // A range may come without a text function; the label then shows its tab with no text.
    if (!range.valueToText)
        return {};
    return normaliseAccidentals(range.valueToText(xParameter->getPlainValue(), true));
}

void QXVXYPad::drawValueLabel(juce::Graphics& g)
{
    if (xParameter == nullptr)
        return;
    const auto width = static_cast<float>(getWidth());
    const float L = valueLabelWidth;
    juce::Path tab;
    // The tab sits against the right edge of the pad, so only its left corners are rounded.
    tab.addRoundedRectangle(width - L, 12.0f, L, 18.0f, 8.0f, 8.0f, true, false, true, false);
    g.setColour(QXVPalette::grey2);
    g.fillPath(tab);
    // The text inset is limited to the label's width, so the text box cannot get a negative width.
    const float m = juce::jmin(L, 8.0f);
    g.setColour(QXVPalette::grey9);
    g.setFont(QXVFonts::inter10());
    g.drawText(getValueLabelText(), juce::Rectangle<float>(width - L + m, 12.0f, L - m, 18.0f),
               juce::Justification::centredLeft, true);
}
