/*
 * Animates two XY pads whose markers trail merging blobs that swell with the output level. On each
 * display frame advanceFrame() reads the output node's amplitudes, updates the level and the
 * breathing phases, steps the trailing positions and then repaints just what has visibly moved.
 * The snapshot in drawn links the two halves: repaintAnimatedArea() compares new geometry with it
 * and paintBlobs() draws from it, so whatever makes it stale must clear its valid flag. The blob
 * layer lies below the pads and paints ring and blobs over a kept copy of the background.
 */
#include "ui/play/QXVTessalyPlayViewXYPad.h"

#include "constants/QXVPalette.h"
#include "graph/QXVProcessorNodeBase.h"
#include "managers/modulation/QXVParameterManager.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "services/QXVProcessorInterface.h"
#include "ui/toolkit/QXVBackdrop.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>

namespace
{
constexpr float pi = juce::MathConstants<float>::pi;
constexpr float twoPi = juce::MathConstants<float>::twoPi;

// The fast sine, valid on -pi..pi, of an angle wrapped into that range.
float fastSine(float angle)
{
    // The remainder lands in half a turn either way: 1.5 pi becomes -0.5 pi. The limits catch
    // rounding at the ends, beyond which the approximation no longer holds.
    angle = std::remainder(angle, twoPi);
    return juce::dsp::FastMathApproximations::sin(juce::jlimit(-pi, pi, angle));
}

// Gives null when the processor, its graph or the node is absent, so callers test the result
// before use.
QXVProcessorNodeBase* outputNode(QXVProcessorInterface* processor)
{
    auto* graph = processor != nullptr ? processor->getAudioGraphManager() : nullptr;
    return graph != nullptr ? graph->getNode(QXVTessalyPlayViewXYPad::outputModule) : nullptr;
}
} // namespace

// Over the inner area, below the two pads: opaque to the framework, it draws
// the kept copy of what lies beneath, the part of the ring inside it and the
// blobs, dots and halos. It takes no clicks (the pads above do). Message thread.
class QXVTessalyPlayViewXYPad::BlobLayer : public juce::Component
{
public:
    explicit BlobLayer(QXVTessalyPlayViewXYPad& owner) : pads(owner)
    {
        // Opacity lets the framework leave out what lies behind, so paint() has to fill the whole
        // layer itself, beginning with the backdrop.
        setOpaque(true);
        setInterceptsMouseClicks(false, false);
    }

    void paint(juce::Graphics& g) override
    {
        // The macro groups' connectors below change with the active pad.
        juce::uint64 key = generation * 4;
        if (pads.playView != nullptr)
            key += (pads.playView->isActiveXYPad(1) ? 1u : 0u) + (pads.playView->isActiveXYPad(2) ? 2u : 0u);
        backdrop.setKey(key);
        // Drawing the copy may call the owner's paint(), which looks at this flag and leaves the
        // ring out. The ring changes with the level, and held in the copy it would go stale.
        copying = true;
        backdrop.drawBeneath(g);
        copying = false;
        const juce::Graphics::ScopedSaveState saved(g);
        // paintRing() and paintBlobs() work in the owner's coordinates, so the origin moves back
        // by this layer's position.
        g.setOrigin(-getPosition());
        // A layer that is not opaque (a translucent ancestor) has the ring drawn beneath it.
        if (isOpaque())
            pads.paintRing(g);
        pads.paintBlobs(g);
    }
    void enablementChanged() override { backdrop.followAncestorAlpha(); }

    // True while the copy of what lies beneath is drawn (and maybe rendered).
    bool isCopying() const noexcept { return copying; }
    void invalidate() noexcept
    {
        // A new generation changes the key of the next paint. Nothing is drawn here; the caller
        // asks for the repaint.
        ++generation;
        backdrop.invalidate();
    }

private:
    QXVTessalyPlayViewXYPad& pads;
    QXVBackdrop backdrop{*this};
    juce::uint64 generation = 0;
    bool copying = false;
};

QXVTessalyPlayViewXYPad::QXVTessalyPlayViewXYPad(QXVProcessorInterface* processorInterface,
                                                 QXVPlayViewInterface* view)
    : QXVComponent(processorInterface), playView(view),
      ringGradient(QXVPalette::grey6, 0.0f, 0.0f, QXVPalette::grey8, 0.0f, 1.0f, false)
{
    // Added before the pads so that it lies behind them.
    blobLayer = std::make_unique<BlobLayer>(*this);
    addAndMakeVisible(*blobLayer);
    for (auto& pad : pads)
    {
        pad = std::make_unique<QXVXYPad>(processorInterface);
        // The pads draw no handle of their own, since paintBlobs() draws the dots; the handle size
        // still counts, as the dots' boxes come from getHandleBounds().
        pad->handleStyle = QXVXYPad::NoHandle;
        pad->wheelEnabled = false;
        pad->jumpToClick = false;
        pad->handleWidth = 24.0f;
        pad->handleHeight = 24.0f;
        pad->valueLabelWidth = 0.0f;
        pad->discMode = true;
        pad->cursor = juce::MouseCursor::DraggingHandCursor;
        pad->resized();
        addAndMakeVisible(*pad);
    }
    // Both pads fill the same bounds, so their order decides which is on top: pad 1. paintBlobs()
    // keeps the same order for the dots.
    pads[0]->toFront(false);

    levelFollower.prepare(1000.0f);
    levelFollower.setTimes(0.0f, 0.05f, 1.0f);
    for (auto& pair : smoothers)
        for (auto& s : pair)
            s.reset(smootherSteps);
    // Switched on last, when everything that a frame touches has been built.
    setCallVBlankCallback(true);
}

QXVTessalyPlayViewXYPad::~QXVTessalyPlayViewXYPad()
{
    // Stops the frames before the members they use are destroyed.
    setCallVBlankCallback(false);
}

void QXVTessalyPlayViewXYPad::resized()
{
    // The size is held at zero or more, so a component smaller than both insets gets an empty
    // inner area instead of a negative one.
    innerArea = {innerInset, innerInset, juce::jmax(0, getWidth() - 2 * innerInset),
                 juce::jmax(0, getHeight() - 2 * innerInset)};
    for (auto& pad : pads)
        pad->setBounds(innerArea);
    // Two pixels wider than the pads, where there is room, for the antialiased edges;
    // getAnimatedArea() limits its boxes to the same margin.
    blobLayer->setBounds(innerArea.expanded(2).getIntersection(getLocalBounds()));
    auto* processor = getProcessorInterface();
    // Pad 1 takes parameters 0 and 1, pad 2 takes 2 and 3. This runs again on each resize, and
    // without a parameter manager the pads are left as they are.
    if (auto* parameters = processor != nullptr ? processor->getParameterManager() : nullptr)
    {
        pads[0]->setParameters(parameters->getParameter(0), parameters->getParameter(1), nullptr);
        pads[1]->setParameters(parameters->getParameter(2), parameters->getParameter(3), nullptr);
    }
    // The snapshot holds positions for the old size, so the next frame or paint must take a new
    // one.
    drawn.valid = false;
    const float x = static_cast<float>(innerArea.getX()) - ringOutset;
    // The gradient runs straight down over the ring's full height, so it has to follow the inner
    // area.
    ringGradient.point1 = {x, static_cast<float>(innerArea.getY()) - ringOutset};
    ringGradient.point2 = {x, static_cast<float>(innerArea.getBottom()) + ringOutset};
}

// The pad reports its handle in its own coordinates; adding the inner area's corner gives this
// component's. The pad index is 0 or 1 and is not checked.
juce::Point<float> QXVTessalyPlayViewXYPad::getMarkerCentre(int pad) const
{
    return innerArea.getTopLeft().toFloat() + pads[static_cast<size_t>(pad)]->getHandleCentre();
}

// Puts the trailing blobs straight onto their markers without a glide. Current and target value
// are set together; setting the target alone would start a ramp.
void QXVTessalyPlayViewXYPad::resetBlobPositions()
{
    for (int i = 0; i < 2; ++i)
    {
        const auto centre = getMarkerCentre(i);
        smoothers[static_cast<size_t>(i)][0].setCurrentAndTargetValue(centre.x);
        smoothers[static_cast<size_t>(i)][1].setCurrentAndTargetValue(centre.y);
        blobPositions[static_cast<size_t>(i)] = centre;
    }
    drawn.valid = false;
}

bool QXVTessalyPlayViewXYPad::isOutputPrepared() const
{
    const auto* node = outputNode(getProcessorInterface());
    // The acquire load keeps later reads of the node from moving ahead of the flag.
    return node != nullptr && node->prepared.load(std::memory_order_acquire);
}

bool QXVTessalyPlayViewXYPad::isPointerInGroup() const
{
    return isMouseOverOrDragging(true);
}

// Returns 1 or 2 for the pressed pad and 0 for none; pad 1 wins if both are held. The sources are
// all searched, as several fingers may be down at once. A source that is not a mouse counts as
// pressing merely by being over a pad.
int QXVTessalyPlayViewXYPad::getPressedPad() const
{
    for (int i = 0; i < 2; ++i)
        for (const auto& source : juce::Desktop::getInstance().getMouseSources())
        {
            auto* under = source.getComponentUnderMouse();
            const auto* pad = pads[static_cast<size_t>(i)].get();
            if (under != nullptr && (under == pad || pad->isParentOf(under)) &&
                (source.getCurrentModifiers().isAnyMouseButtonDown() || !source.isMouse()))
                return i + 1;
        }
    return 0;
}

void QXVTessalyPlayViewXYPad::vBlankCallback(double)
{
    // isShowing would ask the window system about the peer on every frame.
    advanceFrame(isShownInWindow(*this));
}

// The order matters: level first, then phases and active pad, then blob positions, and the repaint
// decision last because it measures the result of the others.
void QXVTessalyPlayViewXYPad::advanceFrame(bool showing)
{
    auto* node = outputNode(getProcessorInterface());
    // While hidden or unprepared nothing advances, so phases and trailing blobs resume from where
    // they stopped.
    if (!showing || node == nullptr || !node->prepared.load(std::memory_order_acquire))
        return;
    const double interval = getFrameIntervalMs();
    const float left = node->getAmplitude("OUTPUT_AMP_LEFT"), right = node->getAmplitude("OUTPUT_AMP_RIGHT");
    const float raw = juce::jlimit(0.0f, 1.0f,
                                   levelFollower.setRateDivisor(std::abs(left), std::abs(right),
                                                                static_cast<int>(std::lround(interval))));
    // Half the way to the new value per frame: a jump from 0 to 1 reads 0.5, then 0.75. A NaN
    // passes through the limits above, so a value that is not finite leaves the old level in
    // place; averaged in once, it would stay for good.
    level = juce::jlimit(0.0f, 1.0f, std::isfinite(raw) ? (raw + level) / 2.0f : level);
    // Maps -72 to 0 dB onto 0 to 1: a level of 0.1 is -20 dB and gives 52 / 72, about 0.72. Zero
    // is handled apart because it has no logarithm.
    dbLevel = level > 0.0f
                  ? juce::jlimit(0.0f, 1.0f, (juce::jmax(20.0f * std::log10(level), -72.0f) + 72.0f) / 72.0f)
                  : 0.0f;
    for (auto& phase : phases)
    {
        // Phases count in turns. In silence a second adds 0.125 * 4 * 0.5 = 0.25, one breath in
        // four seconds; at full level it adds a whole turn.
        phase += (0.125f + 0.375f * dbLevel) * static_cast<float>(interval / 250.0) * 0.5f;
        phase -= std::floor(phase);
    }
    // Inside the group the active pad is the pressed one, so hovering without a press sets 0. With
    // the pointer elsewhere the setting is left alone, as a macro group may hold it.
    if (playView != nullptr && isPointerInGroup())
        playView->setActiveXYPad(getPressedPad());
    stepTrailingBlobs();
    repaintAnimatedArea();
}

void QXVTessalyPlayViewXYPad::stepTrailingBlobs()
{
    // The interval is cut to whole milliseconds: 16.67 skips 16 steps.
    const int skip = static_cast<int>(getFrameIntervalMs());
    for (size_t i = 0; i < 2; ++i)
    {
        const auto target = getMarkerCentre(static_cast<int>(i));
        smoothers[i][0].setTargetValue(target.x);
        smoothers[i][1].setTargetValue(target.y);
        blobPositions[i] = {smoothers[i][0].skip(skip), smoothers[i][1].skip(skip)};
    }
}

// Collects what the blobs and dots are drawn from, so that a frame can be compared with the last
// repainted one and painted later without being computed again.
QXVTessalyPlayViewXYPad::Drawn QXVTessalyPlayViewXYPad::currentGeometry() const
{
    Drawn geometry;
    for (int n = 0; n < 3; ++n)
    {
        geometry.centres[static_cast<size_t>(n)] = getBlobCentres(n);
        geometry.diameters[static_cast<size_t>(n)] = getBlobDiameters(n);
    }
    // The dot's growth in pixels, from -1 to 1: phase 0 gives 0, phase 0.25 gives -1 and phase
    // 0.75 gives 1.
    for (size_t i = 0; i < 2; ++i)
        geometry.dotGrowth[i] = fastSine(twoPi * phases[i] - pi);
    geometry.pressed = getPressedPad();
    geometry.valid = true;
    return geometry;
}

// True if the two snapshots would look different by at least a step; an invalid one counts as
// different. A pressed pad changes a dot's colour without any movement, so it is compared too.
bool QXVTessalyPlayViewXYPad::movedVisibly(const Drawn& a, const Drawn& b, float step)
{
    if (!a.valid || !b.valid || a.pressed != b.pressed)
        return true;
    for (size_t n = 0; n < 3; ++n)
        for (size_t i = 0; i < 2; ++i)
            if (std::abs(a.diameters[n][i] - b.diameters[n][i]) >= 2.0f * step ||
                a.centres[n][i].getDistanceFrom(b.centres[n][i]) >= step)
                return true;
    for (size_t i = 0; i < 2; ++i)
        if (std::abs(a.dotGrowth[i] - b.dotGrowth[i]) >= step)
            return true;
    return false;
}

float QXVTessalyPlayViewXYPad::drawnStep() const
{
    // The display's pixels per component pixel (the editor's scale and the screen's).
    const float scale = juce::jmax(0.25f, juce::Component::getApproximateScaleFactorForComponent(this));
    // At a scale of 2 the step in component units is half as long, since each unit covers two
    // display pixels. The floor of 0.25 on the scale also keeps the division away from zero.
    return drawnStepPixels / scale;
}

juce::Rectangle<int> QXVTessalyPlayViewXYPad::getAnimatedArea() const
{
    return getAnimatedArea(0).getUnion(getAnimatedArea(1));
}

juce::Rectangle<int> QXVTessalyPlayViewXYPad::getAnimatedArea(int pad) const
{
    // Every layer's circle lies between its marker and its trailing position
    // (two merged circles within the two), and no dot, pulse or halo reaches
    // further than the largest circle or 14 pixels around the marker's box.
    float radius = 0.0f;
    // Both pads' diameters count for either box, because a merged outline has arcs of both
    // circles.
    for (int n = 0; n < 3; ++n)
        for (float d : getBlobDiameters(n))
            radius = juce::jmax(radius, d / 2.0f);
    radius += 3.0f;
    const auto i = static_cast<size_t>(juce::jlimit(0, 1, pad));
    const auto marker = getMarkerCentre(static_cast<int>(i));
    const auto dot =
        pads[i]
            ->getHandleBounds()
            .translated(static_cast<float>(innerArea.getX()), static_cast<float>(innerArea.getY()))
            .expanded(16.0f);
    // Two squares, around the marker and around the trailing position, joined into one box: the
    // layers' centres lie on the line between them.
    const auto area =
        juce::Rectangle<float>(marker, marker)
            .expanded(radius)
            .getUnion(juce::Rectangle<float>(blobPositions[i], blobPositions[i]).expanded(radius))
            .getUnion(dot);
    return area.getSmallestIntegerContainer().getIntersection(innerArea.expanded(2));
}

// Compares with what was last repainted, not with the previous frame, so slow movement adds up
// until it reaches a visible step. drawn, the painted levels and the last areas must therefore be
// updated only when a repaint is due.
void QXVTessalyPlayViewXYPad::repaintAnimatedArea()
{
    // The ring follows the level: while it stays, only the blobs and dots
    // move: each pad's box is repainted, one box while the two meet (markers
    // apart leave the space between them alone).
    const bool ringStays =
        std::abs(level - paintedLevel) < 1.0e-4f && std::abs(dbLevel - paintedDbLevel) < 1.0e-4f;
    // Empty areas mean that no frame has been repainted yet, or that there was no room; the whole
    // component is then repainted.
    const bool boxesKnown = !lastAnimatedAreas[0].isEmpty() && !lastAnimatedAreas[1].isEmpty();
    // Moves below a visible step leave the picture as it is: the blobs
    // breathe by a tenth of a pixel a frame in silence.
    auto now = currentGeometry();
    if (ringStays && boxesKnown && !movedVisibly(drawn, now, drawnStep()))
        return;
    drawn = now;
    ++repaintedFrames;
    const std::array<juce::Rectangle<int>, 2> areas{getAnimatedArea(0), getAnimatedArea(1)};
    // An area wholly beneath an opaque card (a floating panel's) changes no
    // pixel: it is left out, and uncovering it repaints it.
    const auto repaintUnlessHidden = [this](juce::Rectangle<int> area)
    {
        if (!QXVComponent::isHiddenBeneathOpaqueCover(*this, area))
            repaint(area);
    };
    if (ringStays && boxesKnown)
    {
        // The old box is included so that the blobs' previous picture is wiped as well.
        const auto first = areas[0].getUnion(lastAnimatedAreas[0]);
        const auto second = areas[1].getUnion(lastAnimatedAreas[1]);
        if (first.intersects(second))
            repaintUnlessHidden(first.getUnion(second));
        else
        {
            repaintUnlessHidden(first);
            repaintUnlessHidden(second);
        }
    }
    else
    {
        // Stored only with a full repaint, since the ring is drawn anew just then; a slow drift of
        // the level thus still reaches the threshold.
        paintedLevel = level;
        paintedDbLevel = dbLevel;
        repaintUnlessHidden(getLocalBounds());
    }
    lastAnimatedAreas = areas;
}

std::array<juce::Point<float>, 2> QXVTessalyPlayViewXYPad::getBlobCentres(int layer) const
{
    std::array<juce::Point<float>, 2> centres;
    for (size_t i = 0; i < 2; ++i)
    {
        const auto h = getMarkerCentre(static_cast<int>(i));
        // Layer 0 sits a third of the way from marker to trailing position and layer 2 all the
        // way: for x 100 and 130 the layers stand at 110, 120 and 130.
        centres[i] = h + (blobPositions[i] - h) * (static_cast<float>(layer + 1) / 3.0f);
    }
    return centres;
}

std::array<float, 2> QXVTessalyPlayViewXYPad::getBlobDiameters(int layer) const
{
    std::array<float, 2> diameters{};
    const auto centres = getBlobCentres(layer);
    // The width is a divisor below, so an unsized pad counts as 1 pixel wide.
    const float width = juce::jmax(1.0f, static_cast<float>(pads[0]->getWidth()));
    for (size_t i = 0; i < 2; ++i)
    {
        // Each layer runs a further eighteenth of a turn ahead, so the three do not breathe in
        // unison.
        const float s = fastSine(twoPi * (phases[i] + static_cast<float>(layer + 1) / 18.0f));
        // In silence this is 2s, and layer 0 breathes between 79 and 87 pixels. At full level it
        // is 12 - s, which makes the same layer 107 - 2s: larger and steadier.
        const float wobble = 2.0f * (s + (4.0f * level - s) * 1.5f * dbLevel);
        // Blobs shrink as they fall behind: 50 pixels from the marker on a pad 415 wide takes off
        // 166 * 50 / 415 = 20 here and so 40 from the diameter, which stops at zero.
        const float e =
            wobble - 166.0f * getMarkerCentre(static_cast<int>(i)).getDistanceFrom(centres[i]) / width;
        diameters[i] = juce::jmax(0.0f, 83.0f + 48.0f * static_cast<float>(layer) + 2.0f * e);
    }
    return diameters;
}

juce::Path QXVTessalyPlayViewXYPad::makeBlobOutline(juce::Point<float> c0, float r0, juce::Point<float> c1,
                                                    float r1)
{
    juce::Path path;
    const float d2 = c0.getDistanceSquaredFrom(c1);
    // Squares are compared to spare the root. Past this test and the next the circles really
    // cross, so d and both radii are above zero and the divisions below hold.
    if ((r0 - r1) * (r0 - r1) >= d2)
    {
        // One inside the other: the larger alone (pad 2's on a tie).
        const auto& c = r0 > r1 ? c0 : c1;
        const float r = juce::jmax(r0, r1);
        path.addEllipse(c.x - r, c.y - r, 2 * r, 2 * r);
        return path;
    }
    if (d2 >= (r0 + r1) * (r0 + r1))
    {
        path.addEllipse(c0.x - r0, c0.y - r0, 2 * r0, 2 * r0);
        path.addEllipse(c1.x - r1, c1.y - r1, 2 * r1, 2 * r1);
        return path;
    }
    // The outer contour of the union: the far arc of each circle.
    const float d = std::sqrt(d2);
    // Distance from c0 to the line through the two crossing points: radii 5 and 5 with centres 8
    // apart give (25 + 64 - 25) / 16 = 4.
    const float a = (r0 * r0 + d2 - r1 * r1) / (2.0f * d);
    // j and k are the angles between the line of centres and a crossing point, seen from c0 and
    // c1. In the same example the cosines are 0.8 and -0.8, so about 37 and 143 degrees.
    const float j = std::acos(juce::jlimit(-1.0f, 1.0f, a / r0));
    const float k = std::acos(juce::jlimit(-1.0f, 1.0f, (a - d) / r1));
    // Arc angles start at twelve o'clock while atan2 starts at three, hence the quarter turn.
    const float theta = std::atan2(c1.y - c0.y, c1.x - c0.x) + pi / 2.0f;
    // Goes the long way round c0, from one crossing point to the other, where the second arc picks
    // up. That arc continues the same subpath and stops a hair short of its start; closing the
    // path bridges the gap.
    path.addCentredArc(c0.x, c0.y, r0, r0, 0.0f, theta + j, theta - j + twoPi, true);
    path.addCentredArc(c1.x, c1.y, r1, r1, 0.0f, theta - k, theta + 0.999f * k, false);
    path.closeSubPath();
    return path;
}

// To be called when something beneath has changed that the key does not show. The copy is looked
// at during paint, so the repaint belongs to it.
void QXVTessalyPlayViewXYPad::invalidateBackdrop()
{
    blobLayer->invalidate();
    blobLayer->repaint();
}

juce::Component& QXVTessalyPlayViewXYPad::getBlobLayer() noexcept
{
    return *blobLayer;
}

// Zero for an inner area that is not square; the distance tests in isDrawnInsideDisc() and
// paintRing() hold for a circle and are then passed over.
float QXVTessalyPlayViewXYPad::discRadius() const noexcept
{
    return innerArea.getWidth() == innerArea.getHeight() ? static_cast<float>(innerArea.getWidth()) / 2.0f
                                                         : 0.0f;
}

bool QXVTessalyPlayViewXYPad::isDrawnInsideDisc() const
{
    // Before the first snapshot the present geometry is judged instead.
    return isDrawnInsideDisc(drawn.valid ? drawn : currentGeometry());
}

bool QXVTessalyPlayViewXYPad::isDrawnInsideDisc(const Drawn& geometry) const
{
    // Two pixels to spare for the clip's and the strokes' antialiasing.
    const float limit = discRadius() - 2.0f;
    if (limit <= 0.0f)
        return false;
    const auto centre = innerArea.toFloat().getCentre();
    for (size_t n = 0; n < 3; ++n)
        for (size_t i = 0; i < 2; ++i)
            if (geometry.centres[n][i].getDistanceFrom(centre) + geometry.diameters[n][i] / 2.0f + 0.5f >
                limit)
                return false;
    // Every dot's and halo's box (the dot grows by at most a pixel, the halo by 12 more).
    for (const auto& pad : pads)
    {
        const auto box =
            pad->getHandleBounds()
                .translated(static_cast<float>(innerArea.getX()), static_cast<float>(innerArea.getY()))
                .expanded(14.0f);
        // The corners lie further out than the round dot itself, so the test may ask for a clip
        // that is not needed but does not miss one that is.
        for (const auto corner :
             {box.getTopLeft(), box.getTopRight(), box.getBottomLeft(), box.getBottomRight()})
            if (corner.getDistanceFrom(centre) > limit)
                return false;
    }
    return true;
}

void QXVTessalyPlayViewXYPad::paint(juce::Graphics& g)
{
    // The blob layer draws the ring over its copy of what lies beneath (a
    // copy that another component takes holds it).
    if (!blobLayer->isCopying())
        paintRing(g);
}

void QXVTessalyPlayViewXYPad::paintRing(juce::Graphics& g) const
{
    const auto bounds = innerArea.toFloat().expanded(ringOutset);
    if (const float radius = discRadius(); radius > 0.0f)
    {
        // Nothing to draw when the clip lies inside the ring's hole.
        const auto clip = g.getClipBounds().toFloat();
        const auto centre = bounds.getCentre();
        // Two pixels less than the ring's radius leaves room for its stroke. A disc is convex, so
        // four corners inside mean that the whole clip is.
        const float hole = radius + ringOutset - 2.0f;
        bool inside = true;
        for (const auto corner :
             {clip.getTopLeft(), clip.getTopRight(), clip.getBottomLeft(), clip.getBottomRight()})
            inside = inside && corner.getDistanceFrom(centre) < hole;
        if (inside)
            return;
    }
    const auto primary = playView != nullptr ? playView->getPrimaryColour() : QXVPalette::violet2;
    // Works on a copy: ringGradient keeps the resting colours, and mixing into it directly would
    // pile up from paint to paint.
    auto ring = ringGradient;
    ring.clearColours();
    // The top takes the primary colour fully from a level of 0.5 on, and half of it at 0.25; the
    // bottom goes at most halfway.
    ring.addColour(0.0, ringGradient.getColour(0).interpolatedWith(primary, juce::jmin(1.0f, 2.0f * level)));
    ring.addColour(1.0, ringGradient.getColour(1).interpolatedWith(primary, level * dbLevel * 0.5f));
    g.setGradientFill(ring);
    g.drawEllipse(bounds, 1.0f);
}

void QXVTessalyPlayViewXYPad::paintBlobs(juce::Graphics& g)
{
    if (!isOutputPrepared())
        return;
    // Painting uses the stored snapshot, so the picture matches what the next frame is compared
    // with. One is taken here if a resize or reset has cleared it.
    if (!drawn.valid)
        drawn = currentGeometry();
    const auto primary = playView != nullptr ? playView->getPrimaryColour() : QXVPalette::violet2;
    juce::Graphics::ScopedSaveState saved(g);
    // Clipping to an ellipse costs time, so it is left out when nothing would cross the edge.
    if (!isDrawnInsideDisc(drawn))
    {
        juce::Path clip;
        clip.addEllipse(innerArea.toFloat());
        g.reduceClipRegion(clip);
    }

    const auto derived = playView != nullptr ? playView->getDerivedColour() : juce::Colour();
    const juce::PathStrokeType thin(1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
    // From the largest layer to the smallest, with alpha 0.25, 0.5 and 0.75, so that the smaller
    // ones stay visible on top.
    for (int n = 2; n >= 0; --n)
    {
        const auto& centres = drawn.centres[static_cast<size_t>(n)];
        const auto& diameters = drawn.diameters[static_cast<size_t>(n)];
        const auto outline =
            makeBlobOutline(centres[0], diameters[0] / 2.0f, centres[1], diameters[1] / 2.0f);
        const float alpha = 0.75f - 0.25f * static_cast<float>(n);
        g.setColour(derived.withAlpha(alpha));
        g.fillPath(outline);
        g.setColour(QXVPalette::grey1.withAlpha(alpha));
        g.strokePath(outline, thin);
    }

    const int pressed = getPressedPad();
    for (int i = 1; i >= 0; --i)
    {
        const auto& pad = *pads[static_cast<size_t>(i)];
        const float s = drawn.dotGrowth[static_cast<size_t>(i)];
        auto dot = pad.getHandleBounds().translated(static_cast<float>(innerArea.getX()),
                                                    static_cast<float>(innerArea.getY()));
        dot = dot.expanded(s);
        // A negative growth shrinks the box, which could fall below zero for a very small handle.
        dot.setSize(juce::jmax(0.0f, dot.getWidth()), juce::jmax(0.0f, dot.getHeight()));
        // Drawn before the dot so that the dot lies over its halo. The view counts pads from 1,
        // the array from 0.
        if (playView != nullptr && playView->isActiveXYPad(i + 1))
        {
            const auto halo = dot.expanded(12.0f);
            g.setColour(primary.withAlpha(static_cast<juce::uint8>(0x40)));
            g.fillEllipse(halo);
            g.setColour(QXVPalette::grey2);
            g.drawEllipse(halo, 1.0f);
        }
        g.setColour(
            (pressed == i + 1 ? primary : QXVPalette::grey11).withAlpha(static_cast<juce::uint8>(0xbf)));
        g.fillEllipse(dot);
        g.setColour(QXVPalette::grey2);
        g.drawEllipse(dot, 2.0f);
    }
}
