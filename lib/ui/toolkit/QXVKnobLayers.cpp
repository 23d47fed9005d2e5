/*
 * Draws the modulation state of a knob or linear slider over its face or track. Helpers read the
 * routings from the audio graph and the amounts from the modulation manager. The rings turn these
 * into a picture, a list of strokes; paint draws the picture, and refreshFrame compares a fresh
 * one with the one on screen and repaints just the parts that moved. The lines keep no such
 * picture and read the state at each paint. The group stacks the layers and, when the value or
 * look changes, makes the rings renew their copy of what lies beneath.
 */
#include "QXVKnobLayers.h"

#include "constants/QXVFonts.h"
#include "constants/QXVPalette.h"
#include "constants/QXVToolkitColours.h"
#include "graph/QXVNodeHandler_Parameters.h"
#include "graph/QXVProcessorNodeBase.h"
#include "managers/modulation/QXVParameter.h"
#include "managers/modulation/QXVParameterManager.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "services/QXVProcessorInterface.h"
#include "ui/toolkit/QXVKnobContainer.h"
#include "ui/toolkit/QXVModulationSlider.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
std::atomic<int> layerCount{0};
// The angle between an arc's inner points (the framework's own step for arcs).
constexpr float arcStep = 0.05f;
std::atomic<int> groupCount{0};

// A missing processor gives null just like a missing manager, so callers need a single test.
QXVAudioGraphManagerInterface* graphOf(QXVProcessorInterface* processor)
{
    return processor != nullptr ? processor->getAudioGraphManager() : nullptr;
}

QXVModulationManager* modulationOf(QXVProcessorInterface* processor)
{
    return processor != nullptr ? processor->getModulationManager() : nullptr;
}

// Read as a normalised value by the callers; 0 when there is no processor or parameter manager.
float modulatedValueOf(QXVProcessorInterface* processor, int index)
{
    auto* parameters = processor != nullptr ? processor->getParameterManager() : nullptr;
    return parameters != nullptr ? parameters->getModulatedValue(index) : 0.0f;
}

// The container's selected modulator when it is routed into the knob's parameter; else -1.
int routedModulatorOf(const QXVParameterKnob& knob)
{
    const auto* p = knob.getBoundParameter();
    if (p == nullptr || !p->isModulatable())
        return -1;
    const int u = knob.getContainer().getModulationSlider().modulator;
    auto* graph = graphOf(knob.getProcessorInterface());
    if (u < 0 || graph == nullptr)
        return -1;
    // Modulator u is the graph node u + 3, and its amount enters at the parameter's first
    // modulation input plus u. With a first input of 10, modulator 4 counts as routed when output
    // 0 of node 7 feeds input 14.
    return graph->isConnected(u + 3, 0, p->getModuleNumber(), p->getModInputChannel() + u) ? u : -1;
}

// The randomisation amount R of a linked bar in its own range.
float randomisationSpan(const QXVParameterKnob& knob)
{
    auto* bar = knob.randomisationControl.getComponent();
    const auto* p = bar != nullptr ? bar->getBoundParameter() : nullptr;
    if (p == nullptr)
        return 0.0f;
    // The bar is a parameter with modulation of its own, so its modulated value counts, not its
    // setting. It is clamped because convertFrom0to1 expects 0 to 1; an even range of 0 to 0.5
    // turns 0.6 into a span of 0.3.
    const auto normalised = modulatedValueOf(knob.getProcessorInterface(), bar->getParameterIndex());
    return static_cast<float>(
        p->getActiveRange().range.convertFrom0to1(juce::jlimit(0.0f, 1.0f, normalised)));
}
} // namespace

//==============================================================================
namespace QXVKnobModulation
{
// The depth inputs follow the amount inputs in the same order. With 4 sources and a first input of
// 10, the amounts would use 10 to 13 and the depths 14 to 17, so k = 1 is looked up at 15.
bool hasDepthModulation(QXVProcessorInterface* processor, const QXVParameter& p, int k)
{
    auto* graph = graphOf(processor);
    return p.isModulatable() && k >= 0 && graph != nullptr &&
           graph->isInputConnected(p.getModuleNumber(),
                                   p.getModInputChannel() + QXVParameter::numModulationSources + k);
}

int depthModulatorOf(QXVProcessorInterface* processor, const QXVParameter& p, int k)
{
    if (!hasDepthModulation(processor, p, k))
        return -1;
    // The graph needs no null test here, since hasDepthModulation has just returned true.
    const int module = graphOf(processor)->getInputSource(
        p.getModuleNumber(), p.getModInputChannel() + QXVParameter::numModulationSources + k);
    // Nodes 3 to 49 are modulators 0 to 46. A depth input fed by another node gives -1, the same
    // answer as no depth modulation.
    return module >= 3 && module <= 49 ? module - 3 : -1;
}

// Shared by the rings and the lines so that both show a routing in the same pair. While k is the
// highlighted modulator its plain colours apply and its depth source has no say.
QXVModulationManager::Colours depthRoutingColours(QXVProcessorInterface* processor,
                                                  QXVModulationManager& modulation, const QXVParameter& p,
                                                  int index, int k)
{
    if (modulation.getHighlightState().getPreferredModulator() == k)
        return modulation.getModulationColours(index, k);
    return modulation.getModulationColoursFor(index, k, depthModulatorOf(processor, p, k));
}

// Looks at the amount inputs alone; a connected depth input does not make the parameter count as
// modulated.
bool anyInputConnected(QXVProcessorInterface* processor, const QXVParameter& p)
{
    auto* graph = graphOf(processor);
    if (!p.isModulatable() || graph == nullptr)
        return false;
    for (int i = 0; i < QXVParameter::numModulationSources; ++i)
        if (graph->isInputConnected(p.getModuleNumber(), p.getModInputChannel() + i))
            return true;
    return false;
}

// The handler takes the parameter's local index, while the modulation manager's calls in this code
// take the knob's parameter index; the two must not be mixed up. Without a node or handler the
// amount is 0.
float liveAmount(QXVProcessorInterface* processor, const QXVParameter& p, int k)
{
    auto* graph = graphOf(processor);
    auto* node = graph != nullptr ? graph->getNode(p.getModuleNumber()) : nullptr;
    if (node == nullptr || node->parameterHandler == nullptr)
        return 0.0f;
    return node->parameterHandler->getEffectiveAmount(p.getLocalIndex(), k);
}
} // namespace QXVKnobModulation

//==============================================================================
QXVKnobLayerBase::QXVKnobLayerBase(QXVParameterKnob& knob)
    : QXVComponent(knob.getProcessorInterface()), owner(knob)
{
    ++layerCount;
    // The layers and their group cover the whole slider. Both let the mouse through, or the slider
    // beneath would never get its drags.
    setInterceptsMouseClicks(false, false);
}

QXVKnobLayerBase::~QXVKnobLayerBase()
{
    --layerCount;
}

int QXVKnobLayerBase::getNumInstances() noexcept
{
    return layerCount.load();
}

// The slider's own position, including any skew of its range, without modulation.
float QXVKnobLayerBase::proportion() const
{
    return static_cast<float>(juce::jlimit(0.0, 1.0, owner.valueToProportionOfLength(owner.getValue())));
}

// Callers may pass proportions outside 0 to 1, as a value plus its amount often is. With a sweep
// from 4 to 8 radians, 0.25 gives 5, and 1.3 gives 9.2, which is cut to 8, so arcs stop at the end
// of the dial.
float QXVKnobLayerBase::angleOf(float p) const
{
    const auto rotary = owner.getRotaryParameters();
    return juce::jlimit(rotary.startAngleRadians, rotary.endAngleRadians,
                        rotary.startAngleRadians + (rotary.endAngleRadians - rotary.startAngleRadians) * p);
}

//==============================================================================
QXVKnobLayerGroupBase::QXVKnobLayerGroupBase()
{
    ++groupCount;
    setInterceptsMouseClicks(false, false);
}

// The loop is explicit because a vector's own destructor does not promise an order for its
// elements.
QXVKnobLayerGroupBase::~QXVKnobLayerGroupBase()
{
    // Top to bottom, as the layers were stacked.
    while (!layers.empty())
        layers.pop_back();
    --groupCount;
}

int QXVKnobLayerGroupBase::getNumInstances() noexcept
{
    return groupCount.load();
}

void QXVKnobLayerGroupBase::repaintAllLayers()
{
    repaintLayers(false);
}

void QXVKnobLayerGroupBase::repaintForValue()
{
    repaintLayers(true);
}

// The flag decides only how much of the rings' copy is dropped; every layer is repainted either
// way.
void QXVKnobLayerGroupBase::repaintLayers(bool valueOnly)
{
    // What lies beneath the rings (the face) may have changed with them; a
    // new value changes only the face, not the panels beneath it.
    for (auto& layer : layers)
    {
        if (auto* rings = dynamic_cast<QXVRotaryModulationRings*>(layer.get()))
        {
            if (valueOnly)
                rings->getBackdrop().invalidateSiblings();
            else
                rings->getBackdrop().invalidate();
            // The rings are opaque and cover the face, so a changed face becomes visible only when
            // they paint again.
            rings->repaintWhole();
        }
        else
            layer->repaint();
    }
}

juce::Font QXVKnobLayerGroupBase::getLabelFont() const
{
    return QXVFonts::inter10();
}

// Each layer gets the group's full area, so the positions in their geometry share one coordinate
// system.
void QXVKnobLayerGroupBase::resized()
{
    for (auto& layer : layers)
        layer->setBounds(getLocalBounds());
}

//==============================================================================
QXVRotaryModulationRings::QXVRotaryModulationRings(QXVParameterKnob& knob)
    : QXVKnobLayerBase(knob), QXVModulationManager::Listener(knob.getProcessorInterface()),
      QXVModulationHighlightState::Listener(knob.getProcessorInterface())
{
    // The rings paint their whole area over a copy of what lies beneath.
    setOpaque(true);
}

QXVRotaryModulationRings::~QXVRotaryModulationRings() = default;

int QXVRotaryModulationRings::routedSelectedModulator() const
{
    return routedModulatorOf(owner);
}

// Only the routing on display matters; a notice about another parameter or modulator changes
// nothing drawn here.
void QXVRotaryModulationRings::connectionBypassChanged(int parameterIndex, int modulatorIndex)
{
    if (parameterIndex == owner.getParameterIndex() &&
        modulatorIndex == owner.getContainer().getModulationSlider().modulator)
        repaintWhole();
}

// Repaints only when the displayed modulator gains or loses the highlight. makePicture stores the
// same flag, so a highlight already drawn causes no second repaint.
void QXVRotaryModulationRings::modulationHighlightChanged()
{
    const int u = owner.getContainer().getModulationSlider().modulator;
    bool now = false;
    if (u >= 0)
        if (auto* modulation = modulationOf(owner.getProcessorInterface()))
            now = modulation->getHighlightState().getPreferredModulator() == u;
    if (now != highlighted)
    {
        highlighted = now;
        repaintWhole();
    }
}

// Takes proportions and stores angles. An arc may run backwards (from above to), as one does when
// the live amount is below the set one.
void QXVRotaryModulationRings::addArc(Picture& picture, float from, float to, float radius, float thickness,
                                      juce::Colour colour, bool roundedEnds) const
{
    // A full list drops further strokes silently. The most makePicture asks for is 13: nine for a
    // bipolar routing with depth modulation, two for the track, the pointer and the randomisation
    // arc.
    if (picture.numStrokes >= Picture::maxStrokes)
        return;
    auto& stroke = picture.strokes[static_cast<size_t>(picture.numStrokes++)];
    stroke.from = angleOf(from);
    stroke.to = angleOf(to);
    stroke.radius = radius;
    stroke.thickness = thickness;
    stroke.colour = colour.getARGB();
    stroke.rounded = roundedEnds;
    stroke.pointer = false;
    // An empty arc keeps its place in the list undrawn, because refreshFrame compares strokes by
    // their position.
    stroke.drawn = from != to;
}

void QXVRotaryModulationRings::drawStroke(juce::Graphics& g, const Stroke& stroke)
{
    if (!stroke.drawn || !g.clipRegionIntersects(strokeArea(stroke)))
        return;
    trackPath.clear();
    if (stroke.pointer)
    {
        // From the knob's edge out to the track's outer edge.
        const float angle = stroke.from - juce::MathConstants<float>::halfPi;
        const float inner = knobDiameter / 2.0f, outer = stroke.radius;
        // Dial angles start at the top, while cos and sin count from the right, hence the quarter
        // turn taken off above: dial angle 0 gives cos 0 and sin -1, which is straight up on
        // screen.
        trackPath.startNewSubPath(centre.x + inner * std::cos(angle), centre.y + inner * std::sin(angle));
        trackPath.lineTo(centre.x + outer * std::cos(angle), centre.y + outer * std::sin(angle));
    }
    else
    {
        // The arc's inner points sit at fixed angles (whole steps of the
        // framework's own arc step), so that a moved end changes only the
        // segments next to it and a part repainted matches a whole paint.
        const auto pointAt = [this, &stroke](float angle)
        {
            return juce::Point<float>(centre.x + stroke.radius * std::sin(angle),
                                      centre.y - stroke.radius * std::cos(angle));
        };
        trackPath.startNewSubPath(pointAt(stroke.from));
        // Starts at the first whole step past the start angle. From 0.12 to 0.27 the inner points
        // are 0.15, 0.20 and 0.25; the backward branch from 0.27 to 0.12 visits the same three in
        // reverse.
        if (stroke.from < stroke.to)
            for (auto i = static_cast<int>(std::floor(stroke.from / arcStep)) + 1;
                 static_cast<float>(i) * arcStep < stroke.to; ++i)
                trackPath.lineTo(pointAt(static_cast<float>(i) * arcStep));
        else
            for (auto i = static_cast<int>(std::ceil(stroke.from / arcStep)) - 1;
                 static_cast<float>(i) * arcStep > stroke.to; --i)
                trackPath.lineTo(pointAt(static_cast<float>(i) * arcStep));
        trackPath.lineTo(pointAt(stroke.to));
    }
    g.setColour(juce::Colour(stroke.colour));
    g.strokePath(trackPath, juce::PathStrokeType(stroke.thickness, juce::PathStrokeType::mitered,
                                                 stroke.rounded ? juce::PathStrokeType::rounded
                                                                : juce::PathStrokeType::butt));
}

// The rectangle that holds the part of a stroke between two angles, given in either order. It
// serves both for the path of a moved end and, through strokeArea, for a whole stroke.
juce::Rectangle<int> QXVRotaryModulationRings::sweptArea(float a, float b, const Stroke& stroke) const
{
    if (a > b)
        std::swap(a, b);
    // The segment from an end to the inner point before it moves with the end.
    if (!stroke.pointer && a != b)
    {
        a -= arcStep;
        b += arcStep;
    }
    const auto pointAt = [this](float angle, float radius)
    { return centre + juce::Point<float>(radius * std::sin(angle), -radius * std::cos(angle)); };
    // The anti-aliased edge and a rounded end reach past the stroke's width.
    const float margin = stroke.thickness / 2.0f + 2.0f;
    // The bounds start inside out, so the first point included sets all four.
    float left = std::numeric_limits<float>::max(), top = left, right = -left, bottom = -left;
    const auto include = [&](juce::Point<float> p)
    {
        left = juce::jmin(left, p.x);
        right = juce::jmax(right, p.x);
        top = juce::jmin(top, p.y);
        bottom = juce::jmax(bottom, p.y);
    };
    // Two points per angle are enough for a pointer because strokeArea passes one angle twice; a
    // pointer that moves has the whole layer repainted instead.
    if (stroke.pointer)
        for (float angle : {a, b})
        {
            include(pointAt(angle, knobDiameter / 2.0f));
            include(pointAt(angle, stroke.radius));
        }
    else
    {
        include(pointAt(a, stroke.radius));
        include(pointAt(b, stroke.radius));
        // The circle's extreme points that the sweep passes.
        const float quarter = juce::MathConstants<float>::halfPi;
        // An arc can bulge past the box of its two ends. From 1.2 to 3.5 radians it passes quarter
        // turns 1 and 2 (1.57 and 3.14), so the circle's rightmost and lowest points are included.
        for (float q = std::ceil(a / quarter) * quarter; q < b; q += quarter)
            include(pointAt(q, stroke.radius));
    }
    return juce::Rectangle<float>::leftTopRightBottom(left, top, right, bottom)
        .expanded(margin)
        .getSmallestIntegerContainer();
}

juce::Rectangle<int> QXVRotaryModulationRings::strokeArea(const Stroke& stroke) const
{
    return sweptArea(stroke.from, stroke.pointer ? stroke.from : stroke.to, stroke);
}

float QXVRotaryModulationRings::deviceScale() const
{
    float scale = juce::Component::getApproximateScaleFactorForComponent(this);
    if (auto* peer = getPeer())
        scale *= static_cast<float>(peer->getPlatformScaleFactor());
    // The result is used as a divisor, so a scale that is zero, negative or not finite is replaced
    // by 1.
    return scale > 0.0f && std::isfinite(scale) ? scale : 1.0f;
}

void QXVRotaryModulationRings::enablementChanged()
{
    QXVComponent::enablementChanged();
    backdrop.followAncestorAlpha();
}

// Strokes are listed bottom first, and refreshFrame matches them by index, so their order must
// depend on the routing's kind and not on its values. Besides the picture this renews the last
// angles, the ring radius and the highlight flag.
QXVRotaryModulationRings::Picture QXVRotaryModulationRings::makePicture()
{
    Picture picture;
    picture.valid = true;
    auto* processor = owner.getProcessorInterface();
    const auto* p = owner.getBoundParameter();
    const float value = proportion();
    // A knob with no bound parameter shows its own position as the modulated value.
    const float modulated = p != nullptr ? modulatedValueOf(processor, owner.getParameterIndex()) : value;
    lastValueAngle = angleOf(value);
    lastModulatedAngle = angleOf(modulated);
    ringRadius = knobDiameter / 2.0f + ringGap + ringThickness / 2.0f;

    // The ring of the displayed routing.
    auto* modulation = modulationOf(processor);
    const int u = routedSelectedModulator();
    if (p != nullptr && u >= 0 && modulation != nullptr)
    {
        const int index = owner.getParameterIndex();
        highlighted = modulation->getHighlightState().getPreferredModulator() == u;
        const bool bipolar = modulation->getModBiPolar(index, u);
        // A bipolar amount swings to both sides, so its span is doubled and centred: value 0.5
        // with amount 0.3 covers 0.2 to 0.8, whereas a unipolar one covers 0.5 to 0.8.
        const float a = modulation->getModAmount(index, u) * (bipolar ? 2.0f : 1.0f);
        const auto ringArc = [&](float from, float to, juce::Colour colour)
        { addArc(picture, from, to, ringRadius, ringThickness, colour, false); };
        const auto amountArc = [&](float span, juce::Colour colour)
        {
            const float start = bipolar ? value - span / 2.0f : value;
            ringArc(start, start + span, colour);
        };
        // A mark is a very short arc, 0.01 of the range, at the outer end of a span; a bipolar
        // span gets one at each end.
        const auto marks = [&](float span)
        {
            const juce::Colour markColour(QXVPalette::knobLayer::ringMark);
            if (bipolar)
            {
                ringArc(value + span / 2.0f, value + span / 2.0f + 0.01f, markColour);
                ringArc(value - span / 2.0f, value - span / 2.0f + 0.01f, markColour);
            }
            else
                ringArc(value + span, value + span + 0.01f, markColour);
        };
        if (!QXVKnobModulation::hasDepthModulation(processor, *p, u))
            amountArc(a, modulation->getModulationColours(index, u).first);
        else
        {
            const float d = modulation->getDepthModRange(index, u) * (bipolar ? 2.0f : 1.0f);
            // The live amount is already a full span like a, so it is not doubled for a bipolar
            // routing.
            const float live = QXVKnobModulation::liveAmount(processor, *p, u);
            const auto pair = QXVKnobModulation::depthRoutingColours(processor, *modulation, *p, index, u);
            amountArc(a, pair.first);
            if (bipolar)
            {
                // The depth band continues outwards from the amount arc. At value 0.5 with a = 0.2
                // and d = 0.1 it runs from 0.6 to 0.65 and, mirrored, from 0.4 to 0.35.
                ringArc(value + a / 2.0f, value + a / 2.0f + d / 2.0f, pair.second);
                ringArc(value - a / 2.0f, value - a / 2.0f - d / 2.0f, pair.second);
                ringArc(value + a / 2.0f, value + live / 2.0f, pair.first);
                ringArc(value - a / 2.0f, value - live / 2.0f, pair.first);
            }
            else
            {
                ringArc(value + a, value + a + d, pair.second);
                // Comes after the depth band so that the part of it reached at the moment shows in
                // the amount's colour. A live amount below a runs backwards over the amount arc.
                ringArc(value + a, value + live, pair.first);
            }
            // The two calls mark where the depth band begins and where it ends.
            marks(a);
            marks(a + d);
        }
    }

    // The value track follows the modulated value, the pointer the knob's own.
    addArc(picture, modulated, 1.0f, trackRadius, trackThickness, QXVPalette::grey5, true);
    // Added after the upper part so that its rounded end lies on top where the two meet.
    addArc(picture, 0.0f, modulated, trackRadius, trackThickness, QXVPalette::grey3, true);
    if (picture.numStrokes < Picture::maxStrokes)
    {
        auto& pointer = picture.strokes[static_cast<size_t>(picture.numStrokes++)];
        pointer = {};
        // Written directly and not through addArc, which would take equal ends for an empty arc
        // and leave the pointer undrawn.
        pointer.from = pointer.to = lastValueAngle;
        pointer.radius = trackRadius + trackThickness / 2.0f;
        pointer.thickness = trackThickness;
        pointer.colour = QXVPalette::knobLayer::pointer;
        pointer.pointer = pointer.drawn = true;
    }

    if (owner.randomisationControl != nullptr)
    {
        const float r = randomisationSpan(owner);
        addArc(picture, modulated - r / 2.0f, modulated + r / 2.0f, trackRadius, trackThickness,
               QXVPalette::grey1.withAlpha(static_cast<juce::uint8>(0xe6)), true);
        // Reaches back to the arc just added. At a span of 0 it stays in the list undrawn, so the
        // number of strokes does not change as the amount passes through 0.
        auto& arc = picture.strokes[static_cast<size_t>(picture.numStrokes - 1)];
        arc.drawn = r != 0.0f;
    }
    return picture;
}

// Marking the picture invalid makes the next paint build a new one, whatever part of the layer it
// is asked to draw.
void QXVRotaryModulationRings::repaintWhole()
{
    shown.valid = false;
    repaint();
}

// Returns whether anything was repainted. The order matters: the stored picture takes the new
// strokes before their areas are repainted, because a partial paint draws the stored picture.
bool QXVRotaryModulationRings::refreshFrame()
{
    lastFrameAreas.clear();
    // Nothing has been painted since the last full request, so there is no picture to compare
    // with.
    if (!shown.valid)
    {
        lastFrameAreas.add(getLocalBounds());
        repaintWhole();
        ++frameRepaints;
        return true;
    }
    const auto fresh = makePicture();
    bool whole = fresh.numStrokes != shown.numStrokes;
    // A quarter of a device pixel, in the layer's own units.
    const float visible = 0.25f / deviceScale();
    juce::RectangleList<int> dirty;
    for (int i = 0; i < fresh.numStrokes && !whole; ++i)
    {
        auto& was = shown.strokes[static_cast<size_t>(i)];
        const auto& now = fresh.strokes[static_cast<size_t>(i)];
        // These changes affect a stroke along its full length, or move the pointer, so they are
        // not traced to an area; one of them repaints the layer.
        if (was.colour != now.colour || was.radius != now.radius || was.thickness != now.thickness ||
            was.rounded != now.rounded || was.pointer != now.pointer || (was.pointer && was.from != now.from))
        {
            whole = true;
            break;
        }
        // Angle times radius is the distance an end travels. At radius 27 and a device scale of 2
        // the limit is 0.125 units, about 0.0046 radians.
        const bool moved = was.drawn != now.drawn || std::abs(was.from - now.from) * was.radius > visible ||
                           std::abs(was.to - now.to) * was.radius > visible;
        if (!moved)
            continue; // what is on screen stays within a quarter pixel of it
        // The inner points sit at fixed angles: only a moved end's
        // neighbourhood changes (a stroke that appears or goes, all of it).
        if (was.drawn != now.drawn)
        {
            dirty.add(strokeArea(was));
            dirty.add(strokeArea(now));
        }
        // Tested for any difference, not against the limit: the stroke is about to be replaced as
        // a whole, so a tiny shift of its other end has to be repainted too.
        if (was.from != now.from)
            dirty.add(sweptArea(was.from, now.from, was));
        if (was.to != now.to)
            dirty.add(sweptArea(was.to, now.to, was));
        // A stroke that was skipped keeps its old angles, so slow drift adds up: steps of 0.1
        // pixel are repainted at the third frame, when the sum passes 0.25.
        was = now;
    }
    if (whole)
    {
        lastFrameAreas.add(getLocalBounds());
        // Also discards the strokes already overwritten in the loop before the change was found.
        repaintWhole();
        ++frameRepaints;
        return true;
    }
    if (dirty.isEmpty())
        return false;
    dirty.consolidate();
    for (const auto& area : dirty)
        repaint(area);
    lastFrameAreas.swapWith(dirty);
    ++frameRepaints;
    return true;
}

void QXVRotaryModulationRings::paint(juce::Graphics& g)
{
    ++paintCount;
    // A whole paint shows the present state; a part of one shows the picture
    // the rest of the layer shows (a frame's refresh renewed what it repaints).
    if (!shown.valid || g.getClipBounds().contains(getLocalBounds()))
        shown = makePicture();
    // The face beneath shows the knob's own value; the container's halo
    // reaches under the rings' corner.
    const double faceValue = owner.getValue();
    // The value's exact bits form the key, so even the smallest change of the value counts as a
    // new face.
    juce::uint64 bits = 0;
    std::memcpy(&bits, &faceValue, sizeof(bits));
    // Widened before the shift, or the upper bits of the 32-bit colour would be lost.
    backdrop.setKey(static_cast<juce::uint64>(owner.getContainer().haloColour.getARGB()) << 17);
    // Only the face shows the value: a new value paints the face again over
    // the kept copy of the panels beneath.
    backdrop.setSiblingKey(bits);
    // Both keys have to be set before this call, as they tell the backdrop whether its kept copies
    // still apply.
    backdrop.drawBeneath(g);
    for (int i = 0; i < shown.numStrokes; ++i)
        drawStroke(g, shown.strokes[static_cast<size_t>(i)]);
}

//==============================================================================
QXVSliderModulationLines::QXVSliderModulationLines(QXVParameterKnob& knob) : QXVKnobLayerBase(knob) {}

// A negative span extends backwards from its start, yet the rectangle keeps a positive length. On
// a track at x 9 of width 97, from 0.5 with span -0.2 starts at 57.5 and gives a bar from 38.1 to
// 57.5.
juce::Rectangle<float> QXVSliderModulationLines::barFor(float from, float span) const
{
    const auto& t = trackArea;
    if (!vertical)
    {
        const float y = centredBar ? t.getCentreY() - barThickness / 2.0f : t.getY() - 2.0f - barThickness;
        const float x0 = t.getX() + from * t.getWidth();
        const float length = std::abs(span) * t.getWidth();
        return {span < 0.0f ? x0 - length : x0, y, length, barThickness};
    }
    const float x = t.getRight() + 2.0f;
    // Vertical values count up from the bottom while y grows downwards. On a track of height 70
    // from y 0, from 0.5 with span 0.2 gives a bar from y 21 to 35.
    const float y0 = t.getBottom() - from * t.getHeight();
    const float length = std::abs(span) * t.getHeight();
    return {x, span < 0.0f ? y0 : y0 - length, barThickness, length};
}

// Draws the value fill, then the displayed routing, then the outline on top. Without a bound
// parameter nothing is drawn, and without a routing the work ends after the fill.
void QXVSliderModulationLines::paint(juce::Graphics& g)
{
    ++paintCount;
    const auto* p = owner.getBoundParameter();
    if (p == nullptr)
        return;
    auto* processor = owner.getProcessorInterface();
    const float value = proportion();
    lastValue = value;
    // The fill follows the modulated value only while an amount input is connected; otherwise it
    // shows the parameter's own value.
    const float fill = QXVKnobModulation::anyInputConnected(processor, *p)
                           ? modulatedValueOf(processor, owner.getParameterIndex())
                           : p->getValue();

    {
        auto fillArea = trackArea;
        if (!vertical)
            fillArea.setWidth(fill * trackArea.getWidth());
        else
            fillArea = trackArea.withTop(trackArea.getBottom() - fill * trackArea.getHeight());
        // Limits the rounded clip to this block, or it would cut off modulation bars that lie
        // beside the track.
        const juce::Graphics::ScopedSaveState saved(g);
        juce::Path clip;
        clip.addRoundedRectangle(trackArea.expanded(0.5f), trackCornerRadius);
        g.reduceClipRegion(clip);
        g.setColour(valueFillColour);
        if (roundedValueFill)
            g.fillRoundedRectangle(fillArea, trackCornerRadius);
        else
            g.fillRect(fillArea);
    }

    auto* modulation = modulationOf(processor);
    const int u = routedModulatorOf(owner);
    if (u < 0 || modulation == nullptr)
        return;
    const int index = owner.getParameterIndex();
    const bool bipolar = modulation->getModBiPolar(index, u);
    const bool depth = QXVKnobModulation::hasDepthModulation(processor, *p, u);
    const float live = QXVKnobModulation::liveAmount(processor, *p, u);

    {
        const juce::Graphics::ScopedSaveState saved(g);
        // Bars beside the track need the full cross extent: the vertical mini look's bar is at x
        // 26 to 28, next to a track that ends at 24, and a clip to the track would hide it.
        if (clipAlongAxisOnly)
            g.reduceClipRegion(vertical ? juce::Rectangle<float>(trackArea.getX(), trackArea.getY(),
                                                                 static_cast<float>(getWidth()),
                                                                 trackArea.getHeight())
                                              .getSmallestIntegerContainer()
                                        : juce::Rectangle<float>(trackArea.getX(), 0.0f, trackArea.getWidth(),
                                                                 static_cast<float>(getHeight()))
                                              .getSmallestIntegerContainer());
        else
        {
            juce::Path clip;
            clip.addRoundedRectangle(trackArea, trackCornerRadius);
            g.reduceClipRegion(clip);
        }
        const float corner = juce::jmin(barCornerRadius, barThickness / 2.0f);
        float span = 0.0f;
        // A bypassed routing keeps a span of 0, so its amount bar has no length. With depth
        // modulation the live amount is used as it is, being a full span already.
        if (!modulation->getModBypass(index, u))
            span = depth ? live : modulation->getModAmount(index, u) * (bipolar ? 2.0f : 1.0f);
        const auto amountBar = barFor(bipolar ? value - span / 2.0f : value, span);

        if (!depth)
        {
            g.setColour(modulation->getModulationColours(index, u).first);
            g.fillRoundedRectangle(amountBar, corner);
        }
        else
        {
            // Not doubled here, as it is the reach to one side. At value 0.5 with a = 0.2 and d =
            // 0.1 the depth bar covers 0.7 to 0.8, and the backdrop 0.5 to 0.8.
            const float a = modulation->getModAmount(index, u);
            const float d = modulation->getDepthModRange(index, u);
            // The rings' rule.
            const auto pair = QXVKnobModulation::depthRoutingColours(processor, *modulation, *p, index, u);
            const auto depthBar = barFor(value + a, d);
            auto backdrop = depthBar.getUnion(barFor(value, a));
            juce::Rectangle<float> mirror;
            if (bipolar)
            {
                // The negative range makes the mirrored bar grow away from the value: 0.2 to 0.3
                // in that example, which widens the backdrop to 0.2 to 0.8.
                mirror = barFor(value - a, -d);
                backdrop = depthBar.getUnion(mirror);
            }
            juce::Path backdropPath;
            backdropPath.addRoundedRectangle(backdrop, corner);
            g.setColour(pair.second);
            g.fillPath(backdropPath);
            // The live bar is a plain rectangle; this clip rounds its ends and keeps it within the
            // backdrop.
            g.reduceClipRegion(backdropPath);
            g.setColour(pair.first);
            g.fillRect(amountBar);
            g.setColour(juce::Colour(QXVPalette::knobLayer::depthBarMark));
            for (const auto& bar : {depthBar, mirror})
            {
                // The mirror is empty for a unipolar routing and must not leave marks. A bipolar
                // routing with a depth range of 0 still gets its marks, since both bars have real
                // positions.
                if (bar.isEmpty() && !bipolar)
                    continue;
                if (!vertical)
                {
                    g.drawLine(bar.getX(), bar.getY(), bar.getX(), bar.getBottom(), 1.0f);
                    g.drawLine(bar.getRight(), bar.getY(), bar.getRight(), bar.getBottom(), 1.0f);
                }
                else
                {
                    g.drawLine(bar.getX(), bar.getY(), bar.getRight(), bar.getY(), 1.0f);
                    g.drawLine(bar.getX(), bar.getBottom(), bar.getRight(), bar.getBottom(), 1.0f);
                }
            }
        }
    }

    if (!clipAlongAxisOnly)
    {
        const juce::Graphics::ScopedSaveState outlineState(g);
        juce::Path track;
        track.addRoundedRectangle(trackArea, trackCornerRadius);
        // With the clip on the track itself just the inner half of the 1-unit stroke shows, so the
        // outline does not widen the track.
        g.reduceClipRegion(track);
        g.setColour(QXVPalette::grey9);
        g.strokePath(track, juce::PathStrokeType(1.0f, juce::PathStrokeType::curved));
    }
}
