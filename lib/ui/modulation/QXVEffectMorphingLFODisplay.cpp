/*
 * Turns two level histories of one node into scrolling traces. On each frame the callback drains
 * both readers, converts every value to a y and pushes it into a deque with one entry per pixel
 * column; a repaint is asked for only when something moved, and painting builds its paths from the
 * deques. The geometry set on resizing is what the rest relies on, so without a width neither
 * draining nor painting does anything.
 */
#include "ui/modulation/QXVEffectMorphingLFODisplay.h"
#include "constants/QXVViewColours.h"

#include "services/QXVAudioGraphManagerInterface.h"
#include "services/QXVProcessorInterface.h"

#include <cmath>

const juce::Colour QXVEffectMorphingLFODisplay::strokeA{QXVPalette::morphingLfo::shapeAStroke};
const juce::Colour QXVEffectMorphingLFODisplay::fillColourA{QXVPalette::morphingLfo::shapeAFill};
const juce::Colour QXVEffectMorphingLFODisplay::strokeB{QXVPalette::morphingLfo::shapeB};
const juce::Colour QXVEffectMorphingLFODisplay::fillColourB{QXVPalette::morphingLfo::shapeB};

std::atomic<int> QXVEffectMorphingLFODisplay::numInstances{0};

QXVEffectMorphingLFODisplay::QXVEffectMorphingLFODisplay(QXVProcessorInterface* p) : QXVComponent(p)
{
    ++numInstances;
    getShadow().setDrawingEnabled(false, false);
    // Clicks pass through the picture to whatever lies beneath it.
    setInterceptsMouseClicks(false, false);
    setCallVBlankCallback(true);
}

QXVEffectMorphingLFODisplay::~QXVEffectMorphingLFODisplay()
{
    // Stops the frame callback while the traces and readers it works on still exist.
    setCallVBlankCallback(false);
    --numInstances;
}

void QXVEffectMorphingLFODisplay::setModuleNumber(int module)
{
    // Setting the same module again keeps the running traces and the readers' positions.
    if (module == moduleNumber)
        return;
    moduleNumber = module;
    resetTraces();
    repaint();
}

float QXVEffectMorphingLFODisplay::valueToY(float value) const noexcept
{
    // NaN passes through jlimit unchanged, so non-finite values are caught first and drawn at mid
    // height. With plotHeight 100 and top 1, the value 1 gives y 6, 0.5 gives 51 and 0 gives 96,
    // which leaves five pixels free at each end.
    const float v = std::isfinite(value) ? juce::jlimit(0.0f, 1.0f, value) : 0.5f;
    return static_cast<float>(plotHeight - 10) * (1.0f - v) + static_cast<float>(top) + 5.0f;
}

void QXVEffectMorphingLFODisplay::resetTraces()
{
    // Both deques are kept exactly `columns` long; takeNewValues relies on that when it pops one
    // entry for each one it pushes.
    valuesA.assign(static_cast<size_t>(columns), restY);
    valuesB.assign(static_cast<size_t>(columns), restY);
    // A fresh reader starts at the oldest value the node still holds, and the
    // first frame keeps the newest of them.
    readerA = {};
    readerB = {};
}

void QXVEffectMorphingLFODisplay::resized()
{
    const int w = getWidth(), h = getHeight();
    clipOutline.clear();
    clipOutline.addRoundedRectangle(1.0f, 1.0f, static_cast<float>(juce::jmax(w - 2, 0)),
                                    static_cast<float>(juce::jmax(h - 2, 0)), cornerRadius);
    left = 0;
    columns = juce::jmax(0, w);
    top = h > 0 ? 1 : 0;
    plotHeight = juce::jmax(h - 2, 0);
    // The same y as valueToY(0.5), so a fresh trace lies on the middle line.
    restY = static_cast<float>(plotHeight - 10) * 0.5f + static_cast<float>(top) + 5.0f;

    // A resize drops the drawn history but leaves the readers where they are.
    valuesA.assign(static_cast<size_t>(columns), restY);
    valuesB.assign(static_cast<size_t>(columns), restY);
    // A path point takes three slots, a marker and two coordinates. A width of 200 reserves 608:
    // 600 for the trace, the rest for the two corners and the closing mark of the fill.
    const auto room = 3 * columns + 8;
    tracePathA.preallocateSpace(room);
    tracePathB.preallocateSpace(room);
    strokePath.preallocateSpace(room);

    const auto bandTop = static_cast<float>(top), bandBottom = static_cast<float>(top + plotHeight);
    fillA = juce::ColourGradient(fillColourA.withAlpha(static_cast<juce::uint8>(0x80)), 0.0f, bandTop,
                                 fillColourA.withAlpha(static_cast<juce::uint8>(0)), 0.0f, bandBottom, false);
    fillB = juce::ColourGradient(fillColourB.withAlpha(static_cast<juce::uint8>(0x80)), 0.0f, bandTop,
                                 fillColourB.withAlpha(static_cast<juce::uint8>(0)), 0.0f, bandBottom, false);
}

int QXVEffectMorphingLFODisplay::takeNewValues()
{
    auto* processor = getProcessorInterface();
    auto* graph = processor != nullptr ? processor->getAudioGraphManager() : nullptr;
    auto* node = graph != nullptr && moduleNumber >= 0 ? graph->getNode(moduleNumber) : nullptr;
    // With no columns the deques are empty, and popping from them would be undefined.
    if (node == nullptr || columns <= 0)
        return 0;
    // Fetched afresh each frame: a prepare replaces the rings.
    auto* first = node->getLevelHistory(0);
    auto* second = node->getLevelHistory(1);
    if (first == nullptr)
        return 0;

    // The first channel alone decides how many columns move; the second follows it.
    int count = first->getUnreadCount(readerA);
    if (count <= 0)
        return 0;
    // Only the newest `columns` can still show: the older ones are passed over
    // on both channels alike, as if they had scrolled out.
    if (count > columns)
    {
        // With 300 columns and 420 unread values, 120 are skipped and 300 are read.
        const int passed = count - columns;
        first->skip(readerA, passed);
        if (second != nullptr)
            second->skip(readerB, passed);
        count = columns;
    }

    int moved = 0;
    for (; moved < count; ++moved)
    {
        // A read can still come back empty, so the loop ends there and the result counts only the
        // columns that really moved.
        const auto a = first->readNext(readerA);
        if (!a.has_value())
            break;
        const auto b = second != nullptr ? second->readNext(readerB) : std::nullopt;
        valuesA.pop_front();
        valuesA.push_back(valueToY(*a));
        valuesB.pop_front();
        // A second channel that runs dry continues at the value 0.
        valuesB.push_back(valueToY(b.value_or(0.0f)));
    }
    return moved;
}

void QXVEffectMorphingLFODisplay::vBlankCallback(double)
{
    if (takeNewValues() > 0)
        repaint();
}

void QXVEffectMorphingLFODisplay::buildTrace(juce::Path& path, const std::deque<float>& values) const
{
    path.clear();
    if (values.empty())
        return;
    // Each later point is the mean of a column and its left neighbour, which softens jumps: the
    // values 20, 40, 40 are drawn at 20, 30, 40.
    path.startNewSubPath(static_cast<float>(left), values.front());
    for (size_t i = 1; i < values.size(); ++i)
        path.lineTo(static_cast<float>(left + static_cast<int>(i)), (values[i - 1] + values[i]) * 0.5f);
}

void QXVEffectMorphingLFODisplay::paint(juce::Graphics& g)
{
    // Counts every call, including those that return early for an empty size.
    ++paintCount;
    if (columns <= 0 || plotHeight <= 0)
        return;
    juce::Graphics::ScopedSaveState saved(g);
    g.reduceClipRegion(clipOutline);

    buildTrace(tracePathA, valuesA);
    buildTrace(tracePathB, valuesB);
    const juce::PathStrokeType stroke(1.0f);
    const auto bottom = static_cast<float>(top + plotHeight);

    // The fills first, so that both lines lie over them.
    for (auto [path, fill] : {std::pair<juce::Path*, const juce::ColourGradient*>{&tracePathA, &fillA},
                              std::pair<juce::Path*, const juce::ColourGradient*>{&tracePathB, &fillB}})
    {
        // The fill works on a copy, because the open trace is still needed for the line and must
        // not gain the bottom edge.
        strokePath = *path;
        strokePath.lineTo(static_cast<float>(left + columns), bottom);
        strokePath.lineTo(static_cast<float>(left), bottom);
        strokePath.closeSubPath();
        g.setGradientFill(*fill);
        g.fillPath(strokePath);
    }
    g.setColour(strokeA);
    g.strokePath(tracePathA.createPathWithRoundedCorners(1.0f), stroke);
    g.setColour(strokeB);
    g.strokePath(tracePathB.createPathWithRoundedCorners(1.0f), stroke);
}
