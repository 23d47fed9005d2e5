/*
 * Draws a grain's window curve from a shape and a skew value that are refreshed on every frame
 * callback. updateShownValues reads, randomises and clamps the pair and reports whether it
 * changed; vBlankCallback turns a change into a repaint. paint works from the stored pair and from
 * the curve area that resized computed, so it reads no parameters itself.
 */
#include "ui/sources/QXVGrainShapeDisplay.h"

#include "graph/QXVNodeHandler_Parameters.h"
#include "managers/modulation/QXVParameter.h"
#include "managers/modulation/QXVParameterManager.h"
#include "nodes/QXVTessalyNode.h"
#include "parameters/QXVValueConversions.h"
#include "services/QXVProcessorInterface.h"
#include "ui/sources/QXVGranularWaveformDisplay.h"

#include <cmath>

namespace
{
// Rows in the parameter manager; each random amount directly follows the value it varies.
constexpr int shapeRow = 211, shapeRandomRow = 212, skewRow = 213, skewRandomRow = 214;

QXVParameter* parameterAt(QXVProcessorInterface* p, int row)
{
    auto* manager = p != nullptr ? p->getParameterManager() : nullptr;
    return manager != nullptr ? manager->getParameter(row) : nullptr;
}

// One disabled ancestor is enough for false, and then paint draws nothing.
bool enabledUpwards(const juce::Component& component)
{
    for (const juce::Component* c = &component; c != nullptr; c = c->getParentComponent())
        if (!c->isEnabled())
            return false;
    return true;
}
} // namespace

QXVGrainShapeDisplay::QXVGrainShapeDisplay(QXVProcessorInterface* processorInterface)
    : QXVComponent(processorInterface)
{
    setRepaintsOnMouseActivity(false);
    setInterceptsMouseClicks(false, false);
    synthNode = QXVSampleImport::findSynthNode(processorInterface);
    shape = parameterAt(processorInterface, shapeRow);
    shapeRandom = parameterAt(processorInterface, shapeRandomRow);
    skew = parameterAt(processorInterface, skewRow);
    skewRandom = parameterAt(processorInterface, skewRandomRow);
    // Replaces the -10000 start values, which lie outside both clamp ranges, and counts as the
    // first picture change.
    updateShownValues();
    setCallVBlankCallback(true);
}

QXVGrainShapeDisplay::~QXVGrainShapeDisplay() = default;

bool QXVGrainShapeDisplay::updateShownValues()
{
    using namespace QXVGranularValues;
    float s = presentPlain(synthNode, shape);
    float k = presentPlain(synthNode, skew);
    const float sAmount = presentPlain(synthNode, shapeRandom);
    const float kAmount = presentPlain(synthNode, skewRandom);
    // The node's rule with this display's own generator: the voices' stays untouched.
    if (synthNode != nullptr && synthNode->parameterHandler != nullptr)
    {
        const auto& handler = *synthNode->parameterHandler;
        // At amount 0 no offset is applied, so an unmoved knob gives the same value each frame and
        // the picture rests.
        if (shape != nullptr && sAmount > 0.0f)
            s = handler.applyRandomOffset(shape->getLocalIndex(), s, sAmount, random);
        if (skew != nullptr && kAmount > 0.0f)
            k = handler.applyRandomOffset(skew->getLocalIndex(), k, kAmount, random);
    }
    // The finite test must come first: NaN would slip through the comparisons and, being unequal
    // to itself, count as a change on every frame. A shape of 1.3 becomes 1, a skew of 0 becomes
    // 0.01, and NaN or infinity gives 0 and 0.5.
    s = std::isfinite(s) ? (s < -1.0f ? -1.0f : juce::jmin(s, 1.0f)) : 0.0f;
    k = std::isfinite(k) ? (k < 0.01f ? 0.01f : juce::jmin(k, 0.99f)) : 0.5f;
    if (s == shownShape && k == shownSkew)
        return false;
    shownShape = s;
    shownSkew = k;
    ++pictureChanges;
    return true;
}

void QXVGrainShapeDisplay::vBlankCallback(double)
{
    // The update runs first even while hidden, so the next paint finds current values.
    if (updateShownValues() && isShownInWindow(*this) && enabledUpwards(*this))
        repaint();
}

void QXVGrainShapeDisplay::resized()
{
    const float w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    outline.clear();
    outline.addRoundedRectangle(0.5f, 0.5f, juce::jmax(w - 1.0f, 0.0f), juce::jmax(h - 1.0f, 0.0f), 10.0f);
    getShadow().setShadowPath(outline);
    // Margins are 6 left, top and right and 1 below: a 200 by 80 display gets a curve area of 188
    // by 73. The jmin calls keep tiny sizes from going negative; a width of 4 gives curveWidth 0
    // and paint stops early.
    x0 = juce::jmin(w, 6.0f);
    y0 = juce::jmin(h, 6.0f);
    const float rx = w - x0, ry = h - y0;
    curveWidth = rx - juce::jmin(rx, 6.0f);
    curveHeight = ry - juce::jmin(ry, 1.0f);
}

void QXVGrainShapeDisplay::paint(juce::Graphics& g)
{
    if (!enabledUpwards(*this))
        return;
    const int n = static_cast<int>(curveWidth);
    if (n <= 0)
        return;
    juce::Graphics::ScopedSaveState saved(g);
    g.reduceClipRegion(outline);
    curve.resize(static_cast<size_t>(n));
    juce::Path path;
    path.startNewSubPath(x0, y0 + curveHeight);
    for (int i = 0; i < n; ++i)
    {
        const float v = computeGrainWindow(n, i, shownShape, shownSkew);
        curve[static_cast<size_t>(i)] = v;
        // A window value of 1 lies on the top edge and 0 on the baseline; with y0 = 6 and a height
        // of 73, 0.5 lands at 42.5.
        path.lineTo(x0 + static_cast<float>(i), y0 + curveHeight * (1.0f - v));
    }
    // The last sample sits one pixel short of the right edge, so this ends the path on the
    // baseline, level with its start, and the fill closes along it.
    path.lineTo(x0 + curveWidth, y0 + curveHeight);
    if (g.getClipBounds().isEmpty() || path.isEmpty())
        return;
    g.setColour(juce::Colour(strokeColour));
    g.strokePath(path, juce::PathStrokeType(1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    // The gradient spans the display's full height, not the curve area. Filling after the stroke
    // lays it over the line's inner half.
    g.setGradientFill(juce::ColourGradient(juce::Colour(fillTopColour), 0.0f, 0.0f,
                                           juce::Colour(fillBottomColour), 0.0f,
                                           static_cast<float>(getHeight()), false));
    g.fillPath(path);
}
