/*
 * Turns drags of the markers, of the region and of the loop strip into three parameter values, and
 * parameter changes back into marker positions. Drags end up in _dragMarker, which makes the
 * marker's centre a fraction, limits and perhaps snaps it, recentres the marker and calls
 * _writeParameters. The other way, listener callbacks and layout go through _updateFromParameters,
 * which places the four markers from startValue, endValue and loopStartValue. End and loop end
 * share one value. Limits come from where the other markers stand at that moment, so the order in
 * which several markers are moved matters.
 */
#include "QXVStartEndMarkerGroup.h"

#include "graph/QXVNodeHandler_Parameters.h"
#include "graph/QXVProcessorNodeBase.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "services/QXVProcessorInterface.h"

#include <algorithm>
#include <cmath>

namespace
{
// v limited to lo..hi; when the limits cross (a group narrower than the
// markers' spacing), the lower one wins, and the result stays within 0..1.
float limit(float v, float lo, float hi) noexcept
{
    return juce::jlimit(0.0f, 1.0f, std::max(lo, std::min(v, hi)));
}

std::atomic<int> liveGroups{0};

// Indexes into centresAtPress and into the markers array of mouseDrag; both must list the markers
// in this order.
enum MarkerSlot
{
    startSlot,
    endSlot,
    loopStartSlot,
    loopEndSlot
};
} // namespace

//==============================================================================
QXVSampleMarker::QXVSampleMarker(QXVStartEndMarkerGroup& owner, bool endSide, bool loopMarker)
    : isEnd(endSide), isLoopMarker(loopMarker), group(owner)
{
    setRepaintsOnMouseActivity(true);
    setInterceptsMouseClicks(true, false);
}

juce::MouseCursor QXVSampleMarker::resizeCursor() const
{
    return isEnd ? juce::MouseCursor::LeftEdgeResizeCursor : juce::MouseCursor::RightEdgeResizeCursor;
}

void QXVSampleMarker::mouseEnter(const juce::MouseEvent&)
{
    setMouseCursor(resizeCursor());
}

void QXVSampleMarker::mouseExit(const juce::MouseEvent&)
{
    setMouseCursor(juce::MouseCursor::NormalCursor);
}

void QXVSampleMarker::mouseDown(const juce::MouseEvent& e)
{
    setMouseCursor(juce::MouseCursor::NoCursor);
    dragger.startDraggingComponent(this, e);
}

void QXVSampleMarker::mouseDrag(const juce::MouseEvent& e)
{
    // With no constrainer the marker follows the mouse freely, even vertically and past the edges.
    // _dragMarker then takes only its horizontal centre and puts it back on its row. The snap
    // state must be worked out in between, so that pressing or releasing shift takes effect in the
    // middle of a drag.
    dragger.dragComponent(this, e, nullptr);
    group._recomputeSnap(e);
    group._dragMarker(*this, true);
}

void QXVSampleMarker::mouseUp(const juce::MouseEvent&)
{
    setMouseCursor(resizeCursor());
}

void QXVSampleMarker::draw(juce::Graphics& g, float top, float height) const
{
    const float cx = static_cast<float>(getX()) + static_cast<float>(width) * 0.5f;
    const float bottom = top + height;
    g.drawLine(cx, top + 1.0f, cx, bottom - 1.0f, 2.0f);

    const float d = isEnd ? 1.0f : -1.0f;
    const float tip = isEnd ? -7.0f : 7.0f;
    juce::Path flags;
    if (isLoopMarker)
        flags.addTriangle(cx + d, 0.0f, cx + tip, 3.5f, cx + d, 7.0f);
    else
    {
        flags.addTriangle(cx + d, top, cx + tip, top + 3.5f, cx + d, top + 7.0f);
        flags.addTriangle(cx + d, bottom - 7.0f, cx + tip, bottom - 3.5f, cx + d, bottom);
    }
    g.fillPath(flags.createPathWithRoundedCorners(1.0f));
}

//==============================================================================
QXVStartEndMarkerGroup::QXVStartEndMarkerGroup(QXVProcessorInterface* processorInterface)
    : QXVComponent(processorInterface)
{
    setRepaintsOnMouseActivity(true);
    startMarker = std::make_unique<QXVSampleMarker>(*this, false, false);
    endMarker = std::make_unique<QXVSampleMarker>(*this, true, false);
    loopStartMarker = std::make_unique<QXVSampleMarker>(*this, false, true);
    loopEndMarker = std::make_unique<QXVSampleMarker>(*this, true, true);
    addAndMakeVisible(*startMarker);
    addAndMakeVisible(*endMarker);
    addChildComponent(*loopStartMarker);
    addChildComponent(*loopEndMarker);
    liveGroups.fetch_add(1, std::memory_order_relaxed);
}

QXVStartEndMarkerGroup::~QXVStartEndMarkerGroup()
{
    _disconnect();
    liveGroups.fetch_sub(1, std::memory_order_relaxed);
}

int QXVStartEndMarkerGroup::getNumInstances() noexcept
{
    return liveGroups.load(std::memory_order_relaxed);
}

bool QXVStartEndMarkerGroup::isBound() const noexcept
{
    // The references are weak, so this turns false by itself once one of the parameters is
    // deleted.
    return startParameter != nullptr && endParameter != nullptr && loopStartParameter != nullptr;
}

void QXVStartEndMarkerGroup::_disconnect()
{
    for (auto* p : {startParameter.get(), endParameter.get(), loopStartParameter.get()})
        if (p != nullptr)
            p->removeListener(this);
    // A listener is registered with this ValueTree object and not with the data it shares, so it
    // comes off before nodeTree is reassigned.
    if (nodeTree.isValid())
        nodeTree.removeListener(this);
    nodeTree = {};
    startParameter = endParameter = loopStartParameter = nullptr;
    synthNode = nullptr;
}

void QXVStartEndMarkerGroup::connectToParameters(int startIndex, int endIndex, int loopStartIndex,
                                                 const juce::Identifier& syncPropertyId)
{
    // Comes first, so that each early return below leaves the group unbound, with no listener of
    // an earlier binding left behind. The marker values stay as they were.
    _disconnect();
    syncProperty = syncPropertyId;

    auto* processor = getProcessorInterface();
    auto* graph = processor != nullptr ? processor->getAudioGraphManager() : nullptr;
    auto* node = graph != nullptr ? graph->getNode(synthModuleNumber) : nullptr;
    if (node == nullptr || node->parameterHandler == nullptr)
        return;
    const auto& rows = node->parameterHandler->parameters;
    const auto at = [&rows](int index) -> QXVParameter*
    {
        return index >= 0 && static_cast<size_t>(index) < rows.size() ? rows[static_cast<size_t>(index)]
                                                                      : nullptr;
    };
    auto* start = at(startIndex);
    auto* end = at(endIndex);
    auto* loopStart = at(loopStartIndex);
    // All three or none: nothing is bound until each index has been found, so no partial binding
    // needs undoing.
    if (start == nullptr || end == nullptr || loopStart == nullptr)
        return;

    synthNode = node;
    startParameter = start;
    endParameter = end;
    loopStartParameter = loopStart;
    for (auto* p : {start, end, loopStart})
        p->addListener(this);
    nodeTree = node->nodeState;
    nodeTree.addListener(this);
    _updateFromParameters(true, true, true);
}

void QXVStartEndMarkerGroup::setShowLoopMarkers(bool show)
{
    showLoopMarkers = show;
    loopStartMarker->setVisible(show);
    loopEndMarker->setVisible(show);
    // The group's own size has not changed, so no resize would come by itself, yet the main
    // markers need a new height and row.
    resized();
}

//==============================================================================
int QXVStartEndMarkerGroup::_toPixels(float value) const noexcept
{
    return juce::roundToInt(value * static_cast<float>(getWidth()));
}

float QXVStartEndMarkerGroup::_mainY() const noexcept
{
    // In loop mode this is the middle of what lies below the strip: for a height of 107 the strip
    // takes 7 and the result is 7 + 50 = 57. A group lower than the strip gives its own height.
    const int h = getHeight();
    const int s = std::min(h, loopStripHeight);
    return showLoopMarkers ? static_cast<float>(s) + static_cast<float>(h - s) * 0.5f
                           : static_cast<float>(h) * 0.5f;
}

float QXVStartEndMarkerGroup::_loopY() const noexcept
{
    return static_cast<float>(std::min(getHeight(), loopStripHeight)) * 0.5f;
}

namespace
{
void centreAt(QXVSampleMarker& marker, int x, float y)
{
    // Needs the marker's final height: a marker 100 pixels high, centred at 57, gets its top at 7,
    // just below the strip.
    marker.setTopLeftPosition(x - QXVSampleMarker::width / 2,
                              juce::roundToInt(y - marker.getHeight() * 0.5f));
}
} // namespace

// Each flag says which value to read again; the others are kept. All four markers are placed in
// any case, so a call with three false flags still lays them out. Nothing is written to a
// parameter here, which keeps listener callbacks from starting new writes.
void QXVStartEndMarkerGroup::_updateFromParameters(bool readStart, bool readEnd, bool readLoopStart)
{
    if (nodeTree.isValid() && syncProperty.isValid())
        syncLoopToStart = static_cast<bool>(nodeTree.getProperty(syncProperty, false));
    else
        syncLoopToStart = false;

    if (readStart && startParameter != nullptr)
        startValue = startParameter->getPlainValue();
    if (readEnd && endParameter != nullptr)
        endValue = endParameter->getPlainValue();
    if (readLoopStart && loopStartParameter != nullptr)
        loopStartValue = loopStartParameter->getPlainValue();
    // Comes after the reads, so that the start wins over what the loop-start parameter holds.
    if (syncLoopToStart)
        loopStartValue = startValue;

    centreAt(*startMarker, _toPixels(startValue), _mainY());
    centreAt(*endMarker, _toPixels(endValue), _mainY());
    centreAt(*loopStartMarker, _toPixels(loopStartValue), _loopY());
    centreAt(*loopEndMarker, _toPixels(endValue), _loopY());
}

void QXVStartEndMarkerGroup::resized()
{
    const int h = getHeight();
    const int mainHeight = showLoopMarkers ? std::max(0, h - loopStripHeight) : h;
    // Sizes come before positions, since centreAt works from the marker's height.
    for (auto* m : {startMarker.get(), endMarker.get()})
        m->setSize(QXVSampleMarker::width, mainHeight);
    for (auto* m : {loopStartMarker.get(), loopEndMarker.get()})
        m->setSize(QXVSampleMarker::width, loopStripHeight);
    _updateFromParameters(true, true, true);
}

void QXVStartEndMarkerGroup::parameterValueChanged(const juce::String& parameterID)
{
    const auto is = [&parameterID](const QXVParameter* p)
    { return p != nullptr && p->getParameterID() == parameterID; };
    // Only the parameter that changed is read. During _writeParameters the others may still hold
    // old values, and reading them too would undo the drag in their members. An ID that matches
    // none only places the markers again.
    _updateFromParameters(is(startParameter.get()), is(endParameter.get()), is(loopStartParameter.get()));
}

void QXVStartEndMarkerGroup::valueTreePropertyChanged(juce::ValueTree&, const juce::Identifier& property)
{
    if (!syncProperty.isNull() && property != syncProperty)
        return;
    // A tree calls its listeners on the thread that made the change, but the markers may be moved
    // only on the message thread, so other threads post the update.
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        _updateFromParameters(true, true, true);
        return;
    }
    juce::Component::SafePointer<QXVStartEndMarkerGroup> safe(this);
    juce::MessageManager::callAsync(
        [safe]
        {
            if (auto* group = safe.getComponent())
                group->_updateFromParameters(true, true, true);
        });
}

//==============================================================================
bool QXVStartEndMarkerGroup::shouldSnap(juce::ModifierKeys mods) const noexcept
{
    // Written as !(x > 0) so that a NaN tempo or length is refused as well as zero and negative
    // ones.
    if (!(tempoBpm > 0.0f) || !(sampleLengthSeconds > 0.0f) || mods.isShiftDown() || !snapEnabled)
        return false;
    const double beats = static_cast<double>(sampleLengthSeconds) * static_cast<double>(tempoBpm) / 60.0;
    // At least two whole beats are needed: 1 second at 120 bpm is 2 beats and snaps, while 0.9
    // seconds is 1.8 beats, rounds down to 1 and does not.
    return std::isfinite(beats) && std::floor(beats) > 1.0;
}

float QXVStartEndMarkerGroup::snap(float value) const noexcept
{
    if (!(tempoBpm > 0.0f) || !(sampleLengthSeconds > 0.0f))
        return value;
    const double step = 30.0 / static_cast<double>(tempoBpm); // half a beat, in seconds
    const double length = static_cast<double>(sampleLengthSeconds);
    // At 120 bpm the step is 0.25 s. In a 2 s sample, 0.3 is 0.6 s or 2.4 steps, which rounds to 2
    // steps, 0.5 s, so 0.25. The result can pass 1 when the length is no whole number of steps (in
    // 1.9 s, 1 becomes 8 steps, about 1.05), so _dragMarker limits it again.
    const double n = std::round(static_cast<double>(value) * length / step);
    return static_cast<float>(n * step / length);
}

void QXVStartEndMarkerGroup::_dragMarker(QXVSampleMarker& marker, bool gesture)
{
    const int w = getWidth();
    if (w <= 0)
        return;
    const float width = static_cast<float>(w);
    const float x = static_cast<float>(marker.getCentreX()) / width;
    const float spacing = static_cast<float>(minimumDistance) / width;
    const auto centre = [width](const QXVSampleMarker& m)
    { return static_cast<float>(m.getCentreX()) / width; };

    // Start-side positions: snapped, or 1 when the limit is 1 and 1 lies nearer.
    const auto startSide = [this, x](float lo, float hi)
    {
        float v = limit(x, lo, hi);
        if (snapActive)
        {
            const float snapped = snap(v);
            v = (hi == 1.0f && std::abs(1.0f - v) < std::abs(snapped - v)) ? 1.0f : snapped;
            // Snapping may have carried the value over a limit, so it is limited once more;
            // keeping clear of the other side counts for more than being on the beat.
            v = limit(v, lo, hi);
        }
        return v;
    };
    // End-side positions: snapped, or 1 whenever 1 lies nearer.
    const auto endSide = [this, x](float lo, float hi)
    {
        float v = limit(x, lo, hi);
        if (snapActive)
        {
            const float snapped = snap(v);
            v = std::abs(1.0f - v) < std::abs(snapped - v) ? 1.0f : snapped;
            v = limit(v, lo, hi);
        }
        return v;
    };

    QXVParameter* written = nullptr;
    float writtenValue = 0.0f;
    if (&marker == startMarker.get())
    {
        // At a width of 400 with the end at pixel 300, the highest start is 0.75 - 0.035 = 0.715.
        // A marker dragged to pixel 290 (0.725) is put back to 286, 14 pixels from the end.
        startValue = startSide(0.0f, centre(*endMarker) - spacing);
        centreAt(*startMarker, _toPixels(startValue), _mainY());
        if (syncLoopToStart)
        {
            loopStartValue = startValue;
            centreAt(*loopStartMarker, _toPixels(loopStartValue), _loopY());
        }
        written = startParameter.get();
        writtenValue = startValue;
    }
    else if (&marker == endMarker.get())
    {
        endValue = endSide(centre(*startMarker) + spacing, 1.0f);
        if (showLoopMarkers)
            endValue = limit(endValue, centre(*loopStartMarker) + spacing, 1.0f);
        else if (_toPixels(endValue) - loopStartMarker->getCentreX() < minimumDistance)
        {
            // The hidden loop start stays clear of the end for when loop mode comes on.
            loopStartValue = std::max(0.0f, endValue - spacing);
            // At a width of 400, an end at pixel 200 and a hidden loop start at 195 are only 5
            // apart; the loop start becomes 0.5 - 0.035 = 0.465, pixel 186.
            centreAt(*loopStartMarker, _toPixels(loopStartValue), _loopY());
        }
        centreAt(*endMarker, _toPixels(endValue), _mainY());
        centreAt(*loopEndMarker, _toPixels(endValue), _loopY());
        written = endParameter.get();
        writtenValue = endValue;
    }
    else if (&marker == loopStartMarker.get())
    {
        loopStartValue = startSide(0.0f, centre(*loopEndMarker) - spacing);
        centreAt(*loopStartMarker, _toPixels(loopStartValue), _loopY());
        if (syncLoopToStart)
        {
            startValue = loopStartValue;
            centreAt(*startMarker, _toPixels(startValue), _mainY());
        }
        written = loopStartParameter.get();
        writtenValue = loopStartValue;
    }
    else if (&marker == loopEndMarker.get())
    {
        // The end marker moves along with the loop end, so the limit comes from whichever of the
        // two start-side markers lies further right.
        endValue = endSide(std::max(centre(*loopStartMarker), centre(*startMarker)) + spacing, 1.0f);
        centreAt(*loopEndMarker, _toPixels(endValue), _loopY());
        endMarker->setTopLeftPosition(_toPixels(endValue) - QXVSampleMarker::width / 2, endMarker->getY());
        written = endParameter.get();
        writtenValue = endValue;
    }
    else
        return;

    _writeParameters(written, writtenValue, gesture);

    if (waveformView != nullptr)
        waveformView->repaint();
    repaint();
}

void QXVStartEndMarkerGroup::_writeParameters(QXVParameter* dragged, float draggedValue, bool gesture)
{
    if (!isBound())
        return;
    // Keep the values: each write re-reads its own parameter through the listener.
    const float start = startValue, end = endValue, loopStart = loopStartValue;
    const auto normalised = [](QXVParameter& p, float v)
    { return QXVParameter::toNormalised(p.getActiveRange(), v); };
    // All three are written, since a drag can change a value besides the dragged one, such as a
    // synced or pushed loop start.
    startParameter->setValue(normalised(*startParameter, start));
    endParameter->setValue(normalised(*endParameter, end));
    loopStartParameter->setValue(normalised(*loopStartParameter, loopStart));
    if (dragged == nullptr)
        return;
    // Only the dragged parameter goes through the call that notifies the host. The gesture opens
    // and closes around this one write, so a mouse drag makes a gesture for each step and not one
    // for the whole drag.
    if (gesture)
        dragged->beginChangeGesture();
    dragged->setValueNotifyingHost(normalised(*dragged, draggedValue));
    if (gesture)
        dragged->endChangeGesture();
}

//==============================================================================
bool QXVStartEndMarkerGroup::_isInsideRegion(juce::Point<int> p) const noexcept
{
    // The region starts below the strip in loop mode, so no point belongs to both. The right edge
    // is excluded, and the region is empty if the start lies at or past the end.
    const int top = showLoopMarkers ? loopStripHeight : 0;
    return p.x >= startMarker->getCentreX() && p.x < endMarker->getCentreX() && p.y >= top &&
           p.y < getHeight();
}

bool QXVStartEndMarkerGroup::_isInsideLoopStrip(juce::Point<int> p) const noexcept
{
    const int left = loopStartMarker->getCentreX();
    const int width = loopEndMarker->getCentreX() - left;
    return showLoopMarkers && p.x >= left && p.x < left + width && p.y >= 0 && p.y < loopStripHeight;
}

bool QXVStartEndMarkerGroup::_isMarkerAt(juce::Point<int> p) const noexcept
{
    for (auto* m : {startMarker.get(), endMarker.get(), loopStartMarker.get(), loopEndMarker.get()})
        if (m->isVisible() && m->getBounds().contains(p))
            return true;
    return false;
}

bool QXVStartEndMarkerGroup::isRegionHovered() const
{
    if (draggingRegion)
        return true;
    if (juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown() || !hoverPosition ||
        _isMarkerAt(*hoverPosition))
        return false;
    return _isInsideRegion(*hoverPosition);
}

bool QXVStartEndMarkerGroup::isLoopStripHovered() const
{
    if (draggingLoopStrip)
        return true;
    if (juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown() || !hoverPosition ||
        _isMarkerAt(*hoverPosition))
        return false;
    return _isInsideLoopStrip(*hoverPosition);
}

void QXVStartEndMarkerGroup::_updateCursor()
{
    const bool hand = draggingRegion || isRegionHovered() || isLoopStripHovered();
    setMouseCursor(hand ? juce::MouseCursor::DraggingHandCursor : juce::MouseCursor::NormalCursor);
}

void QXVStartEndMarkerGroup::mouseMove(const juce::MouseEvent& e)
{
    hoverPosition = e.getPosition();
    _updateCursor();
}

void QXVStartEndMarkerGroup::mouseEnter(const juce::MouseEvent& e)
{
    hoverPosition = e.getPosition();
    _updateCursor();
}

void QXVStartEndMarkerGroup::mouseExit(const juce::MouseEvent&)
{
    hoverPosition.reset();
    setMouseCursor(juce::MouseCursor::NormalCursor);
}

void QXVStartEndMarkerGroup::mouseDown(const juce::MouseEvent& e)
{
    const auto p = e.getPosition();
    hoverPosition = p;
    pressX = p.x;
    appliedOffset = 0;
    // Region and strip drags are measured from these centres and not from the last position, so
    // snapping and limiting do not add up from one step to the next.
    centresAtPress = {startMarker->getCentreX(), endMarker->getCentreX(), loopStartMarker->getCentreX(),
                      loopEndMarker->getCentreX()};
    if (_isInsideRegion(p))
    {
        setMouseCursor(juce::MouseCursor::NoCursor);
        draggingRegion = true;
    }
    else if (_isInsideLoopStrip(p))
    {
        setMouseCursor(juce::MouseCursor::NoCursor);
        draggingLoopStrip = true;
    }
}

int QXVStartEndMarkerGroup::_limitOffset(int offset) const noexcept
{
    const int w = getWidth();
    int lo = 0, hi = 0;
    if (draggingRegion)
    {
        // The start and the end, and the loop start while it is shown.
        int left = std::min(centresAtPress[startSlot], centresAtPress[endSlot]);
        int right = std::max(centresAtPress[startSlot], centresAtPress[endSlot]);
        if (showLoopMarkers)
        {
            left = std::min(left, centresAtPress[loopStartSlot]);
            right = std::max(right, centresAtPress[loopStartSlot]);
        }
        // A start at 100 and an end at 300 in a width of 400 allow offsets from -100 to 100, so
        // the region stops at the edges instead of being squeezed there.
        lo = -left;
        hi = w - right;
    }
    else
    {
        // The loop end also keeps clear of the start, which stays.
        lo = std::max(-centresAtPress[loopStartSlot],
                      centresAtPress[startSlot] + minimumDistance - centresAtPress[loopEndSlot]);
        // With the start at 200, the loop start at 100 and the loop end at 230, the strip may go
        // left by only 16, leaving the loop end at 214. A synced start moves along with the loop
        // start, so then only the left edge of the group counts.
        if (syncLoopToStart)
            lo = -centresAtPress[loopStartSlot];
        hi = w - centresAtPress[loopEndSlot];
    }
    // std::clamp is undefined for crossed limits, so this has to come first.
    if (lo > hi) // already out of range: the drag moves nothing
        return 0;
    return std::clamp(offset, lo, hi);
}

void QXVStartEndMarkerGroup::mouseDrag(const juce::MouseEvent& e)
{
    _recomputeSnap(e);
    hoverPosition = e.getPosition();
    if (!draggingRegion && !draggingLoopStrip)
        return;
    const int offset = _limitOffset(e.getPosition().x - pressX);
    // A move to the right goes end side first: a start that moved first would
    // stop at the old end.
    const bool rightwards = offset > appliedOffset;
    // Stored after the comparison, because the next step judges its direction against this offset:
    // going back from 50 to 30 counts as a move to the left.
    appliedOffset = offset;
    QXVSampleMarker* const markers[] = {startMarker.get(), endMarker.get(), loopStartMarker.get(),
                                        loopEndMarker.get()};
    const auto drag = [this, offset, &markers](int slot)
    {
        auto& marker = *markers[slot];
        marker.setTopLeftPosition(
            centresAtPress[static_cast<size_t>(slot)] + offset - QXVSampleMarker::width / 2, marker.getY());
        _dragMarker(marker, true);
    };
    if (draggingRegion)
    {
        // With the start at 100 and the end at 120, a move of 30 begun on the start side would
        // hold the start at 106, 14 short of the old end; end side first, they reach 130 and 150.
        if (rightwards)
            for (int slot : {loopEndSlot, endSlot, loopStartSlot, startSlot})
                drag(slot);
        else
            for (int slot : {startSlot, endSlot, loopStartSlot, loopEndSlot})
                drag(slot);
    }
    else if (rightwards)
        for (int slot : {loopEndSlot, loopStartSlot})
            drag(slot);
    else
        for (int slot : {loopStartSlot, loopEndSlot})
            drag(slot);
    if (waveformView != nullptr)
        waveformView->repaint();
}

void QXVStartEndMarkerGroup::mouseUp(const juce::MouseEvent& e)
{
    hoverPosition = e.getPosition();
    // Runs while the drag flags still stand, so a finished drag shows the hand again wherever it
    // was released, until the next mouse move.
    _updateCursor();
    draggingRegion = draggingLoopStrip = false;
}

//==============================================================================
void QXVStartEndMarkerGroup::drawMarkers(juce::Graphics& g, bool startFullHeight) const
{
    g.setColour(juce::Colour(markerColour));
    const float h = static_cast<float>(getHeight());
    if (!showLoopMarkers)
    {
        for (auto* m : {startMarker.get(), endMarker.get()})
            m->draw(g, static_cast<float>(m->getY()), static_cast<float>(m->getHeight()));
        return;
    }

    const int left = loopStartMarker->getCentreX();
    const juce::Rectangle<float> strip(static_cast<float>(left), 0.0f,
                                       static_cast<float>(std::max(0, loopEndMarker->getCentreX() - left)),
                                       static_cast<float>(loopStripHeight));
    g.drawRect(strip, 1.0f);
    if (isLoopStripHovered())
    {
        g.setColour(juce::Colour(markerColour).withAlpha(static_cast<juce::uint8>(0x40)));
        g.fillRect(strip);
        // The markers draw in the current colour, so the faint fill colour must not stay set.
        g.setColour(juce::Colour(markerColour));
    }
    loopStartMarker->draw(g, 0.0f, static_cast<float>(loopStripHeight));
    loopEndMarker->draw(g, 0.0f, static_cast<float>(loopStripHeight));
    // The start's own bounds begin below the strip; startFullHeight carries its line up through
    // the strip, as the end's always goes in loop mode.
    if (startFullHeight)
        startMarker->draw(g, 0.0f, h);
    else
        startMarker->draw(g, static_cast<float>(startMarker->getY()),
                          static_cast<float>(startMarker->getHeight()));
    endMarker->draw(g, 0.0f, h);
}
