/*
 * Draws one cycle of a morphing LFO with its playhead, from snapshots the node publishes.
 * takeSnapshot copies a new publication into a private LFO, sampleShape evaluates that across the
 * width, buildShapePaths makes outlines of the samples, and drawShapeLayer keeps them as a picture
 * together with the backdrop. Each stage redoes its work only when a flag or counter from the
 * stage before says so. The frame callback compares the newest state with what paint last
 * recorded, and repaints everything, just the playhead's columns, or nothing.
 */
#include "ui/modulation/QXVWaveformDisplay.h"

#include "services/QXVAudioGraphManagerInterface.h"
#include "services/QXVProcessorInterface.h"
#include "ui/toolkit/QXVControlFactories.h"

#include <cmath>

const juce::Colour QXVWaveformDisplay::ghostColour{0xff434c5au};
const juce::Colour QXVWaveformDisplay::curveColour{0xff8d7affu};
const juce::Colour QXVWaveformDisplay::playheadColour{0xffe69effu};
const juce::Colour QXVWaveformDisplay::previewColour{0xff0dcbe0u};

namespace
{
// The plot starts below this many rows; the playhead and preview lines still cross them.
constexpr int bandTop = 24;

// The level's sign as the LFO applies it: a negative level inverts the shape.
float polarise(float value, float level) noexcept
{
    // A negative level gives a = -1 and so 1 - value: 0.3 becomes 0.7, still within 0..1. A level
    // of 0 counts as positive. The size of the level is left to displayLevel.
    const float a = level >= 0.0f ? 1.0f : -1.0f;
    return a >= 0.0f ? value : value * a - std::max(a, -1.0f);
}
} // namespace

QXVWaveformDisplay::QXVWaveformDisplay(QXVProcessorInterface* p) : QXVComponent(p)
{
    getShadow().setDrawingEnabled(false, false);
    setInterceptsMouseClicks(false, false);
    // Opaque promises JUCE that paint covers every pixel, which is why even the path without a
    // snapshot draws the backdrop.
    setOpaque(true);
    // Shapes are evaluated on an LFO owned by the display, so sampling does not touch the one the
    // node runs.
    displayLfo.prepare(48000.0f, 512.0f);
    setCallVBlankCallback(true);
}

QXVWaveformDisplay::~QXVWaveformDisplay()
{
    setCallVBlankCallback(false);
}

void QXVWaveformDisplay::setModuleNumber(int module)
{
    if (module == moduleNumber)
        return;
    moduleNumber = module;
    // Publication numbers belong to one node, so the old snapshot and number are dropped; an equal
    // number from the new node would otherwise pass for already shown. The module number is set
    // first because takeSnapshot looks the node up by it.
    hasSnapshot = false;
    shownPublication = 0;
    takeSnapshot();
    repaint();
}

void QXVWaveformDisplay::setPreview(bool active, float phase, float ratio)
{
    previewActive = active;
    // Both values are made finite and limited, as paint multiplies them by the width. The ratio
    // keeps its sign: below 0 it means a fade out.
    previewPhase = std::isfinite(phase) ? juce::jlimit(0.0f, 1.0f, phase) : 0.0f;
    fadeRatio = std::isfinite(ratio) ? juce::jlimit(-1.0f, 1.0f, ratio) : 0.0f;
    repaint();
}

QXVSynthMorphingLFONode* QXVWaveformDisplay::findNode() const
{
    // Looked up at each use, so no node pointer is held between frames. A negative module number
    // stands for none.
    auto* p = getProcessorInterface();
    auto* graph = p != nullptr ? p->getAudioGraphManager() : nullptr;
    return graph != nullptr && moduleNumber >= 0
               ? dynamic_cast<QXVSynthMorphingLFONode*>(graph->getNode(moduleNumber))
               : nullptr;
}

bool QXVWaveformDisplay::takeSnapshot()
{
    auto* node = findNode();
    // False without a node, even if an older snapshot is still held; the frame callback then
    // leaves the picture alone.
    if (node == nullptr)
        return false;
    QXVSynthMorphingLFONode::DisplaySnapshot fresh;
    const auto publication = node->readDisplaySnapshot(fresh);
    // Publication 0 brings nothing new, so the answer depends on whether an earlier snapshot is
    // there.
    if (publication == 0)
        return hasSnapshot;
    // An unchanged number means unchanged data. Otherwise the snapshot goes into the display's LFO
    // before the shape is marked for sampling, because sampleAt needs the two to agree.
    if (publication != shownPublication || !hasSnapshot)
    {
        snapshot = fresh;
        QXVSynthMorphingLFONode::applySnapshot(snapshot, displayLfo);
        shownPublication = publication;
        hasSnapshot = true;
        shapeDirty = true;
    }
    return true;
}

float QXVWaveformDisplay::displayLevel() const noexcept
{
    // Only the magnitude, as polarise has dealt with the sign: -0.5 gives 0.5. Without a snapshot
    // the scale is 1, and a level that is not finite draws flat.
    const float level = hasSnapshot ? snapshot.level : 1.0f;
    return std::isfinite(level) ? juce::jlimit(0.0f, 1.0f, std::abs(level)) : 0.0f;
}

float QXVWaveformDisplay::sampleAt(double phase) const noexcept
{
    if (!hasSnapshot)
        return 0.0f;
    // The result is always finite and within 0..1, which sampleShape relies on when it compares
    // buffers: a NaN would never equal itself.
    const float v = displayLfo.evaluateShape(static_cast<float>(phase));
    const float o = polarise(v, snapshot.level);
    return std::isfinite(o) ? juce::jlimit(0.0f, 1.0f, o) : 0.0f;
}

double QXVWaveformDisplay::playheadPhase() const noexcept
{
    if (!hasSnapshot)
        return 0.0;
    const double q = snapshot.phase + snapshot.phaseOffset;
    if (!std::isfinite(q))
        return 0.0;
    // Wraps into one cycle: 1.25 gives 0.25 and -0.25 gives 0.75. In loop mode the limit matters
    // for a tiny negative q, where the subtraction rounds up to 1.
    const double f = q - std::floor(q);
    if (snapshot.playbackMode == QXVMorphingLFO::loop)
        return juce::jlimit(0.0, 0.9999999999999998, f);
    // Outside loop mode a whole, nonzero phase is a finished cycle: 1.0 stays at the right edge
    // instead of jumping back to 0.
    return (f == 0.0 && q != 0.0) ? 1.0 : f;
}

float QXVWaveformDisplay::presentValue() const noexcept
{
    // Takes the value the node last produced rather than evaluating the shape again. It is not
    // limited here; the callers clamp it.
    return hasSnapshot ? polarise(snapshot.lastShapeValue, snapshot.level) : 0.0f;
}

float QXVWaveformDisplay::valueToY(float value, float scale) const noexcept
{
    // With a plot height of 100, value 1 lies at 24 and value 0 at 124; at scale 0.5 value 1 comes
    // down to 74 while 0 stays on the base line.
    return (1.0f - value * scale) * static_cast<float>(plotHeight) + static_cast<float>(bandTop);
}

void QXVWaveformDisplay::resized()
{
    // A height of 127 leaves 103 rows and a plot of 100, with three rows spare below. At least 3
    // rows are assumed, so the plot height never goes negative.
    const int rows = juce::jmax(getHeight() - bandTop, 3);
    plotHeight = rows - 3;
    // The sampled cycle lives in the display's own buffer, sized here, never while painting.
    samples.assign(static_cast<size_t>(juce::jmax(0, getWidth())), 0.0f);
    sampling.assign(samples.size(), 0.0f);
    // displayLevel stays within 0..1, so -1 cannot match and the next sampling counts as a change
    // even if every sample is 0.
    sampledLevel = -1.0f;
    shapeDirty = pathsDirty = true;
    const int room = 3 * getWidth() + 16;
    ghostPath.preallocateSpace(room);
    curvePath.preallocateSpace(room);
    fillPath.preallocateSpace(room + 8);
}

bool QXVWaveformDisplay::sampleShape()
{
    if (!shapeDirty)
        return false;
    shapeDirty = false;
    const int w = static_cast<int>(sampling.size());
    // Column i stands for phase i / w: at width 400 column 100 is 0.25 and the last is 0.9975, so
    // phase 1 is not sampled.
    for (int i = 0; i < w; ++i)
        sampling[static_cast<size_t>(i)] = sampleAt(static_cast<double>(i) / static_cast<double>(w));
    const float level = displayLevel();
    // A publication that moved only the phase ends here without new paths. The level is compared
    // separately because the samples carry its sign but not its size.
    if (level == sampledLevel && sampling == samples)
        return false;
    // Swapping keeps both buffers at the width set in resized and allocates nothing.
    samples.swap(sampling);
    sampledLevel = level;
    pathsDirty = true;
    return true;
}

void QXVWaveformDisplay::buildShapePaths(float physicalScale)
{
    // The display scale is part of the key because the strokes are flattened to suit it; moving to
    // another scale rebuilds them.
    if (!pathsDirty && physicalScale == pathsScale)
        return;
    pathsDirty = false;
    pathsScale = physicalScale;
    // drawShapeLayer compares this count to learn that its picture is out of date.
    ++pathBuilds;
    auto build = [this](juce::Path& path, float scale)
    {
        path.clear();
        for (size_t i = 0; i < samples.size(); ++i)
        {
            const float x = static_cast<float>(i), y = valueToY(samples[i], scale);
            if (i == 0)
                path.startNewSubPath(x, y);
            else
                path.lineTo(x, y);
        }
    };
    const float level = displayLevel();
    const juce::PathStrokeType stroke(2.0f);
    // The ghost is the shape at full level, the curve the same samples scaled down to the present
    // one.
    build(ghostPath, 1.0f);
    stroke.createStrokedPath(ghostStroke, ghostPath, {}, physicalScale);
    build(curvePath, level);
    stroke.createStrokedPath(curveStroke, curvePath, {}, physicalScale);

    // The fill runs between the scaled curve and the centre of the band it spans.
    const float yc =
        static_cast<float>(bandTop + plotHeight / 2) + static_cast<float>(plotHeight) * (1.0f - level) / 2.0f;
    // With a plot of 100 and level 0.5 the curve spans 74 to 124, and yc = 74 + 25 = 99 is its
    // middle.
    fillPath = curvePath;
    fillPath.lineTo(static_cast<float>(samples.size()), yc);
    fillPath.lineTo(0.0f, yc);
    fillPath.closeSubPath();
}

juce::Rectangle<int> QXVWaveformDisplay::playheadArea() const noexcept
{
    // The one-pixel line and the 7-pixel dot around it, with a pixel of smoothing.
    const int x = static_cast<int>(std::floor(playheadPhase() * getWidth()));
    // At width 400 and phase 0.25 the line is at 100 and the area covers columns 95 to 105.
    return {x - 5, 0, 11, getHeight()};
}

bool QXVWaveformDisplay::fadeRampShown() const
{
    // The node's state is the message thread's own: read it, not the audio side's cache.
    auto* node = findNode();
    // A free-running LFO gets no ramp, though the preview line is still drawn.
    return node != nullptr && static_cast<int>(node->nodeState.getProperty("TriggerMode", 0)) !=
                                  QXVSynthMorphingLFONode::freeRunning;
}

void QXVWaveformDisplay::vBlankCallback(double)
{
    if (!takeSnapshot() || shownPublication == 0)
        return;
    const bool previewMoved =
        previewActive != shownPreview ||
        (previewActive && (previewPhase != shownPreviewPhase || fadeRatio != shownFadeRatio));
    // Called outside the condition below so that it runs in each frame that gets here, whatever
    // the other tests say.
    const bool shapeChanged = sampleShape();
    if (previewMoved || paintCount == 0 || shapeChanged)
    {
        repaint();
        return;
    }
    if (shownPublication == paintedPublication)
        return;
    const float x = static_cast<float>(playheadPhase() * getWidth());
    const float y = valueToY(juce::jlimit(0.0f, 1.0f, presentValue()), displayLevel());
    // Exact comparison works because paint derives its recorded position by the same formulas.
    if (x == paintedPlayheadX && y == paintedPlayheadY)
        return;
    // Only the playhead moved: its old and new columns.
    repaint(paintedPlayhead);
    repaint(playheadArea());
}

void QXVWaveformDisplay::enablementChanged()
{
    QXVComponent::enablementChanged();
    backdrop.followAncestorAlpha();
}

void QXVWaveformDisplay::drawShape(juce::Graphics& g)
{
    const int w = getWidth();
    const float level = displayLevel();
    // At full level the curve would cover the ghost exactly, so it is left out.
    if (level < 1.0f)
    {
        g.setColour(ghostColour);
        g.fillPath(ghostStroke);
    }
    const float top =
        std::round((1.0f - level) * static_cast<float>(plotHeight)) + static_cast<float>(bandTop);
    // The gradient spans the scaled curve only: at level 0.5 and a plot of 100 it runs from 74 to
    // 124.
    g.setGradientFill(
        makeCentreFadeGradient({w / 2.0f, top}, {w / 2.0f, static_cast<float>(bandTop + plotHeight)}));
    g.fillPath(fillPath);
    g.setColour(curveColour);
    g.fillPath(curveStroke);
}

void QXVWaveformDisplay::drawShapeLayer(juce::Graphics& g, float scale)
{
    // Brings the plate's copy up to date without drawing it.
    backdrop.drawBeneath(g, juce::RectangleList<int>());
    // The layer is measured in device pixels, rounded up so that no edge is lost: 401 at scale
    // 1.25 gives 502.
    const int w = juce::jmax(1, static_cast<int>(std::ceil(static_cast<float>(getWidth()) * scale)));
    const int h = juce::jmax(1, static_cast<int>(std::ceil(static_cast<float>(getHeight()) * scale)));
    // The picture holds while size, scale, backdrop and paths are the same. A moving playhead
    // changes none of these, so such a frame merely copies pixels.
    if (!shapeLayer.isValid() || shapeLayer.getWidth() != w || shapeLayer.getHeight() != h ||
        shapeLayerScale != scale || shapeLayerBackdrop != backdrop.getRenderCount() ||
        shapeLayerPaths != pathBuilds)
    {
        if (!shapeLayer.isValid() || shapeLayer.getWidth() != w || shapeLayer.getHeight() != h)
            shapeLayer = juce::Image(juce::Image::ARGB, w, h, true);
        else
            shapeLayer.clear(shapeLayer.getBounds());
        juce::Graphics lg(shapeLayer);
        lg.addTransform(juce::AffineTransform::scale(scale));
        lg.reduceClipRegion(getLocalBounds());
        backdrop.drawBeneath(lg);
        drawShape(lg);
        shapeLayerScale = scale;
        shapeLayerBackdrop = backdrop.getRenderCount();
        shapeLayerPaths = pathBuilds;
        ++shapeLayerRenders;
    }
    if (scale == 1.0f)
        g.drawImageAt(shapeLayer, 0, 0);
    else
        g.drawImageTransformed(shapeLayer, juce::AffineTransform::scale(1.0f / scale));
}

void QXVWaveformDisplay::paint(juce::Graphics& g)
{
    ++paintCount;
    // A paint of part of the display shows the snapshot the frame asked it for;
    // a whole one may take a newer.
    if (!hasSnapshot || g.getClipBounds().contains(getLocalBounds()))
        takeSnapshot();
    // Records what this paint shows, for the next frame callback to compare with.
    paintedPublication = shownPublication;
    shownPreview = previewActive;
    shownPreviewPhase = previewPhase;
    shownFadeRatio = fadeRatio;
    const int w = getWidth(), h = getHeight();
    if (w <= 0 || h <= 0 || !hasSnapshot)
    {
        backdrop.drawBeneath(g);
        return;
    }
    // A snapshot taken just above may have changed the shape, so sampling has to precede the paths
    // and the paths the drawing.
    sampleShape();
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    buildShapePaths(scale);
    const float level = displayLevel();
    // Opaque over the plate's copy, the plate and the shape come from one
    // picture: a frame that moves the playhead draws its columns from it.
    backdrop.followAncestorAlpha();
    if (isOpaque() && scale > 0.0f && std::isfinite(scale))
        drawShapeLayer(g, scale);
    else
    {
        backdrop.drawBeneath(g);
        drawShape(g);
    }

    const float x = static_cast<float>(playheadPhase() * w);
    g.setColour(playheadColour);
    // The line is snapped to a whole pixel, while the dot keeps the fractional position and
    // glides.
    g.fillRect(std::floor(x), 0.0f, 1.0f, static_cast<float>(h));
    const float y = valueToY(juce::jlimit(0.0f, 1.0f, presentValue()), level);
    g.fillEllipse(x - 3.5f, y - 3.5f, 7.0f, 7.0f);
    // Remembered so that the next move can also repaint, and thereby erase, the columns left
    // behind.
    paintedPlayhead = playheadArea();
    paintedPlayheadX = x;
    paintedPlayheadY = y;
    if (previewActive)
    {
        const float xp = static_cast<float>(w) * previewPhase;
        g.setColour(previewColour);
        g.fillRect(xp - 1.0f, 0.0f, 2.0f, static_cast<float>(h));
        if (fadeRampShown())
        {
            // At width 400, phase 0.25 and ratio 0.5 the ramp runs from 100 to 300. A fade in is
            // shaded above an edge that rises from the bottom left; a fade out is shaded below one
            // that falls from the top left.
            const float d = std::abs(fadeRatio) * static_cast<float>(w);
            juce::Path ramp;
            if (fadeRatio >= 0.0f)
                ramp.addTriangle(xp, 0.0f, xp, static_cast<float>(h), xp + d, 0.0f);
            else
                ramp.addTriangle(xp, 0.0f, xp + d, static_cast<float>(h), xp, static_cast<float>(h));
            g.setColour(previewColour.withAlpha(static_cast<juce::uint8>(0x29)));
            g.fillPath(ramp);
        }
    }
}

void QXVWaveformDisplay::updateFrameCallback()
{
    // Any hidden ancestor stops the frames, since the display's own flag stays set when only a
    // parent is hidden.
    bool shown = true;
    for (const juce::Component* c = this; c != nullptr; c = c->getParentComponent())
        shown = shown && c->isVisible();
    setCallVBlankCallback(shown);
}

void QXVWaveformDisplay::visibilityChanged()
{
    updateFrameCallback();
}

void QXVWaveformDisplay::parentHierarchyChanged()
{
    updateFrameCallback();
}
