/*
 * Edits and draws how one modulation source maps its input to an output level. The settings live
 * as properties in the node's state: dragging an anchor or the curve writes them there, and the
 * readouts attach to the same names. layOutCurve is the way back, turning getCurve into anchor
 * positions and a handle height, so it runs after a resize, a readout change, a preset load or a
 * module reset. paint traces the curve between the anchors' centres. Separately, vBlankCallback
 * copies the voice records each frame and asks for a repaint, and paintOverChildren draws from
 * those copies alone.
 */
#include "ui/keyboard/QXVSingleKeyModView.h"

#include "constants/QXVFonts.h"
#include "constants/QXVHelpTexts.h"
#include "constants/QXVMessageNames.h"
#include "parameters/QXVTextToValue.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "services/QXVProcessorInterface.h"
#include "ui/toolkit/QXVLabel.h"
#include "ui/toolkit/QXVValueReadoutSlider.h"

#include <cmath>

namespace
{
constexpr juce::uint32 curveColour = 0xff8d7affu;
constexpr juce::uint32 highlightColour = 0xff0dcbe0u;
constexpr juce::uint32 voiceDotColour = 0xffe69effu;
constexpr juce::uint32 voiceLineColour = 0xff6f788au;
constexpr juce::uint32 titleColour = 0xffe4e4ebu;
// Module number of the envelope whose voice levels fade the dots; the curve looks it up once, in
// its constructor.
constexpr int ampEnvelopeModule = 7;
// The display voice (the last index) is the synth's own, not a played note.
constexpr int displayVoice = QXVMidiModulatorNode::maxVoices - 1;

// Clamps before scaling, since a value past 255 would wrap in the 8-bit cast: 0.25 gives 63.75,
// rounded to 64, while 1.2 gives 255 instead of 306 cut down to 50.
juce::uint8 alphaOf(float amount) noexcept
{
    return static_cast<juce::uint8>(juce::roundToInt(juce::jlimit(0.0f, 1.0f, amount) * 255.0f));
}
} // namespace

//==============================================================================
QXVSingleKeyModViewCurve::AnchorPoint::AnchorPoint(QXVSingleKeyModViewCurve& owner) : curve(owner)
{
    setSize(anchorSize, anchorSize);
    // paint asks for the hover state itself, so entering and leaving must trigger a repaint or the
    // halo would be out of date.
    setRepaintsOnMouseActivity(true);
}

void QXVSingleKeyModViewCurve::AnchorPoint::mouseDown(const juce::MouseEvent& e)
{
    curve.anchorDragging = true;
    dragger.startDraggingComponent(this, e);
}

void QXVSingleKeyModViewCurve::AnchorPoint::mouseDrag(const juce::MouseEvent& e)
{
    // The dragger gets no constrainer, so the anchor first moves freely. anchorMoved has to come
    // second, because it reads the new centre from the component, not from the event, then limits
    // it and writes the settings.
    dragger.dragComponent(this, e, nullptr);
    curve.anchorMoved(*this);
}

void QXVSingleKeyModViewCurve::AnchorPoint::mouseUp(const juce::MouseEvent&)
{
    curve.anchorDragging = false;
}

void QXVSingleKeyModViewCurve::AnchorPoint::paint(juce::Graphics& g)
{
    juce::Colour dot(curveColour);
    if (isHovered(*this))
    {
        // The cast picks the overload that takes an 8-bit alpha, here 128 of 255; the float
        // overload expects 0 to 1.
        g.setColour(juce::Colour(curveColour).withAlpha(static_cast<juce::uint8>(0x80)));
        g.fillEllipse(getLocalBounds().toFloat());
        dot = juce::Colour(highlightColour);
    }
    g.setColour(dot);
    // Six pixels in from an 18 pixel box centres the 6 pixel dot, so the component's centre, which
    // the curve reads as its end point, is the middle of the dot.
    g.fillEllipse(6.0f, 6.0f, 6.0f, 6.0f);
}

//==============================================================================
QXVSingleKeyModViewCurve::QXVSingleKeyModViewCurve(QXVProcessorInterface* processorInterface)
    : QXVComponent(processorInterface)
{
    leftAnchor = std::make_unique<AnchorPoint>(*this);
    rightAnchor = std::make_unique<AnchorPoint>(*this);
    addAndMakeVisible(*leftAnchor);
    addAndMakeVisible(*rightAnchor);
    setRepaintsOnMouseActivity(true);
    // Looked up once and held as a plain pointer, not owned. A missing graph or a node of another
    // type leaves it null; takeVoiceSnapshot then treats every level as silent and no voice is
    // marked.
    if (auto* graph = processorInterface != nullptr ? processorInterface->getAudioGraphManager() : nullptr)
        ampEnvelope = dynamic_cast<QXVADSRNode*>(graph->getNode(ampEnvelopeModule));
    updateFrameCallback();
}

QXVSingleKeyModViewCurve::~QXVSingleKeyModViewCurve()
{
    // Frames stop first, so no callback can reach the curve while its anchors are taken down.
    setCallVBlankCallback(false);
    rightAnchor.reset();
    leftAnchor.reset();
}

// Keeps the node without owning it, so the node must stay alive until another call replaces it.
// With null, layOutCurve uses the default Curve settings and writeProperty drops every edit.
void QXVSingleKeyModViewCurve::setModule(int module, QXVMidiModulatorNode* modulatorNode)
{
    moduleNumber = module;
    node = modulatorNode;
    layOutCurve();
}

bool QXVSingleKeyModViewCurve::isHovered(const juce::Component& c)
{
    // A touch counts only while it presses.
    for (auto& source : juce::Desktop::getInstance().getMouseSources())
    {
        // The match is on the exact component under the pointer, so the curve is not highlighted
        // while the pointer is over one of its anchors.
        if (source.getComponentUnderMouse() != &c)
            continue;
        if (!source.isTouch() || source.isDragging())
            return true;
    }
    return false;
}

void QXVSingleKeyModViewCurve::resized()
{
    layOutCurve();
}

void QXVSingleKeyModViewCurve::layOutCurve()
{
    const int w = getWidth(), h = getHeight();
    // A 160 by 100 component gives a plot of 154 by 94 starting at 3, 3. The lower limit of zero
    // keeps a component smaller than two insets from producing a negative size.
    plotArea = {plotInset, plotInset, std::max(w - 2 * plotInset, 0), std::max(h - 2 * plotInset, 0)};
    const int bottom = plotArea.getBottom();

    // What the node plays: its ends as whole MIDI values, low first.
    const auto settings = node != nullptr ? node->getCurve() : QXVMidiModulatorNode::Curve{};
    const int low = juce::roundToInt(settings.low * 127.0f);
    const int high = juce::roundToInt(settings.high * 127.0f);
    const float start = juce::jlimit(0.0f, 1.0f, settings.start);
    const float end = juce::jlimit(0.0f, 1.0f, settings.end);

    // The product is taken before the integer division, which rounds down: low 64 in a 154 pixel
    // plot gives 64 * 154 / 127 = 77, so the centre is at x 80. Dividing first would turn every
    // value below 127 into 0.
    leftAnchor->setCentrePosition(plotArea.getX() + low * plotArea.getWidth() / 127,
                                  bottom -
                                      juce::roundToInt(start * static_cast<float>(plotArea.getHeight())));
    rightAnchor->setCentrePosition(plotArea.getX() + high * plotArea.getWidth() / 127,
                                   bottom - juce::roundToInt(end * static_cast<float>(plotArea.getHeight())));

    const auto fh = static_cast<float>(h);
    // The handle travels three component heights, from one above the top edge to one below the
    // bottom edge. With height 100 the range is -100 to 200, and power 0 sits at 50, the middle of
    // the component.
    handleTop = -fh;
    handleBottom = 2.0f * fh;
    // Equal ends count as rising. The flag is kept so that anchorMoved can tell when a drag
    // reverses the direction.
    falling = start > end;
    // The handle's place for the stored power (the inverse of setPowerFromHandle);
    // laying out never writes the power back.
    const float b = falling ? -1.0f : 1.0f;
    handleY = handleTop + (settings.power - b) * (handleBottom - handleTop) / (-2.0f * b);
    repaint();
}

// Maps the handle's height to power in a straight line, with the sign turned over for a falling
// curve so that dragging up bows the curve upwards either way. At height 100, y -25 gives 75 * -2
// / 300 + 1 = 0.5 when rising and 75 * 2 / 300 - 1 = -0.5 when falling.
void QXVSingleKeyModViewCurve::setPowerFromHandle(float y, bool isFalling)
{
    const float b = isFalling ? -1.0f : 1.0f;
    const float span = handleBottom - handleTop;
    // Until a layout with a real height has run, the range is empty and the formula below would
    // divide by zero.
    if (span <= 0.0f)
        return;
    const float power = juce::jlimit(-1.0f, 1.0f, (y - handleTop) * (-2.0f * b) / span + b);
    writeProperty("CurvePower", power);
}

void QXVSingleKeyModViewCurve::writeProperty(const char* name, const juce::var& value)
{
    if (node == nullptr)
        return;
    // The tree tells its listeners during this call. No undo manager is passed, so the change is
    // not recorded for undo.
    node->nodeState.setProperty(juce::Identifier(name), value, nullptr);
}

// Turns a dragged anchor's position into two settings: x becomes the MIDI input limit and y the
// output level. An anchor may meet the other one but not pass it, which is checked in pixels for
// the drawing and again in MIDI values for the state.
void QXVSingleKeyModViewCurve::anchorMoved(AnchorPoint& anchor)
{
    if (node == nullptr || plotArea.getWidth() <= 0 || plotArea.getHeight() <= 0)
        return;
    const int bottom = plotArea.getBottom();
    const auto& state = node->nodeState;
    // Only the value of the opposite end is used below, as a limit. A property that is not stored
    // counts as the full range, 0 or 127.
    const int min = juce::roundToInt(static_cast<double>(state.getProperty("CurveMidiMin", 0)));
    const int max = juce::roundToInt(static_cast<double>(state.getProperty("CurveMidiMax", 127)));
    const auto centre = centreOf(anchor);
    const int y = juce::jlimit(plotArea.getY(), bottom, centre.y);
    int x = 0;
    if (&anchor == leftAnchor.get())
        x = centre.x < plotArea.getX() ? plotArea.getX() : std::min(centre.x, centreOf(*rightAnchor).x);
    else
        x = centre.x < centreOf(*leftAnchor).x ? centreOf(*leftAnchor).x
                                               : std::min(centre.x, plotArea.getRight());
    // Puts the freely dragged anchor back inside the limits; paint takes the curve's ends from
    // these centres.
    anchor.setCentrePosition(x, y);

    // Whole MIDI values, as the node plays them.
    const double c = juce::jlimit(0.0, 127.0,
                                  static_cast<double>(x - plotArea.getX()) * 127.0 /
                                      static_cast<double>(plotArea.getWidth()));
    // Screen y grows downwards, so the top edge is level 1: in a plot 94 high starting at y 3, a
    // centre at y 50 gives 1 - 47 / 94 = 0.5.
    const float level =
        1.0f - static_cast<float>(y - plotArea.getY()) / static_cast<float>(plotArea.getHeight());
    if (&anchor == leftAnchor.get())
    {
        // In a 154 pixel plot starting at x 3, x 41 gives 38 * 127 / 154 = 31.3, stored as 31. The
        // limit against max keeps the stored pair in order after rounding.
        writeProperty("CurveMidiMin", std::min(max, juce::roundToInt(c)));
        writeProperty("CurveStart", level);
    }
    else
    {
        writeProperty("CurveMidiMax", std::max(min, juce::roundToInt(c)));
        writeProperty("CurveEnd", level);
    }

    // A curve that turns from rising to falling keeps its bend: the handle flips.
    const float start = static_cast<float>(state.getProperty("CurveStart", 0.0f));
    // state refers to the node's own tree, so this sees the level written just above.
    const float end = static_cast<float>(state.getProperty("CurveEnd", 1.0f));
    const bool nowFalling = start > end;
    if (nowFalling != falling)
    {
        // Mirrors the handle about the middle of its range, which keeps the power once the sign is
        // turned over. At height 100 a rising curve with power 0.5 has its handle at -25; 200 -
        // (-25 + 100) = 125, and for a falling curve that is 225 * 2 / 300 - 1 = 0.5 again.
        const float u = handleBottom - (handleY - handleTop);
        handleY = u;
        falling = nowFalling;
        setPowerFromHandle(u, nowFalling);
    }
    repaint();
}

void QXVSingleKeyModViewCurve::mouseDown(const juce::MouseEvent&)
{
    // mouseDrag adds the whole drag distance to this height, so rounding handleY does not add up
    // over the gesture.
    dragStartHandleY = handleY;
    setMouseCursor(juce::MouseCursor::UpDownResizeCursor);
}

void QXVSingleKeyModViewCurve::mouseDrag(const juce::MouseEvent& e)
{
    const float y = juce::jlimit(handleTop, handleBottom,
                                 dragStartHandleY + static_cast<float>(e.getDistanceFromDragStartY()));
    handleY = static_cast<float>(juce::roundToInt(y));
    // The conditional makes a copy, kept alive by the const reference; copies of a ValueTree share
    // the same data. With no node the empty tree returns the defaults 0 and 1, which read as
    // rising.
    const auto& state = node != nullptr ? node->nodeState : juce::ValueTree();
    const bool isFallingNow = static_cast<float>(state.getProperty("CurveStart", 0.0f)) >
                              static_cast<float>(state.getProperty("CurveEnd", 1.0f));
    setPowerFromHandle(y, isFallingNow);
    repaint();
}

void QXVSingleKeyModViewCurve::mouseUp(const juce::MouseEvent&)
{
    setMouseCursor(juce::MouseCursor::NormalCursor);
}

void QXVSingleKeyModViewCurve::mouseDoubleClick(const juce::MouseEvent&)
{
    // Power 0 is the straight line, and its handle sits in the middle of the range for rising and
    // falling curves alike: 300 * 0.5 - 100 = 50 at height 100.
    writeProperty("CurvePower", 0.0f);
    handleY = static_cast<float>(juce::roundToInt((handleBottom - handleTop) * 0.5f + handleTop));
    repaint();
}

void QXVSingleKeyModViewCurve::paint(juce::Graphics& g)
{
    ++paintCount;
    const float power = node != nullptr ? node->getCurve().power : 0.0f;
    const float p = juce::jlimit(-1.0f, 1.0f, power);
    // Turns the power into an exponent that grows slowly near 0 and reaches a size of 30 at the
    // ends: power 0.1 gives -30 * (0.06 + 0.01) = -2.1, and power 1 gives -30. A negative exponent
    // puts most of the change near the left anchor, a positive one near the right.
    const float k = -30.0f * (p * (1.0f - std::abs(p)) * (2.0f / 3.0f) + p * std::abs(p));

    const auto a = centreOf(*leftAnchor).toFloat();
    const auto b = centreOf(*rightAnchor).toFloat();
    juce::Path main, bend;
    main.startNewSubPath(0.0f, a.y);
    // Two ends at the same x make a vertical step, which also avoids dividing by b.x - a.x = 0
    // below. bend stays empty here, so hovering highlights nothing.
    if (a.x == b.x)
    {
        main.lineTo(a);
        main.lineTo(b);
    }
    else
    {
        const float denominator = std::exp(k) - 1.0f;
        const int x1 = juce::roundToInt(a.x), x2 = juce::roundToInt(b.x);
        for (int x = x1; x <= x2; ++x)
        {
            const float t = juce::jlimit(0.0f, 1.0f, (static_cast<float>(x) - a.x) / (b.x - a.x));
            // The fraction runs from 0 at the left anchor to 1 at the right: with k -2.1, t 0.5
            // gives (0.35 - 1) / (0.122 - 1), about 0.74. For k near 0 both parts of the division
            // vanish, so t itself is used, a straight line.
            const float f = std::abs(k) <= 1.1920929e-7f ? t : (std::exp(k * t) - 1.0f) / denominator;
            const juce::Point<float> point(static_cast<float>(x), a.y + (b.y - a.y) * f);
            main.lineTo(point);
            if (x == x1)
                bend.startNewSubPath(point);
            else
                bend.lineTo(point);
        }
    }
    // Input above the right anchor holds the end level, just as the path's first point holds the
    // start level below the left one.
    main.lineTo(static_cast<float>(getWidth()), b.y);

    juce::Graphics::ScopedSaveState saved(g);
    // The extra pixel above and below makes room for the outer half of the 2 pixel stroke when the
    // curve lies on the top or bottom edge.
    g.reduceClipRegion(plotArea.getX(), plotArea.getY() - 1, plotArea.getWidth(), plotArea.getHeight() + 2);
    const juce::PathStrokeType stroke(2.0f);
    g.setColour(juce::Colour(curveColour));
    g.strokePath(main, stroke);
    if (isHovered(*this))
    {
        g.setColour(juce::Colour(highlightColour));
        g.strokePath(bend, stroke);
    }
}

bool QXVSingleKeyModViewCurve::takeVoiceSnapshot()
{
    bool any = false;
    if (node != nullptr && node->readVoiceDisplay(voices) != 0)
    {
        // With no levels to read the record is cleared, so active voices count as silent and leave
        // no mark.
        if (ampEnvelope == nullptr || ampEnvelope->readVoiceLevels(levels) == 0)
            levels = {};
        // Stops at the first audible voice, since the caller only needs to know whether there is
        // one, and ends before the display voice.
        for (int v = 0; v < displayVoice && !any; ++v)
            any = voices.active[static_cast<size_t>(v)] != 0 && levels.level[static_cast<size_t>(v)] > 0.0f;
    }
    else
    {
        // Drops the last frame's voices, because paintOverChildren would otherwise draw them again
        // at the next repaint.
        voices = {};
    }
    return any;
}

// Runs after the anchors are painted, so the dots lie on top of them. A repaint for some other
// reason, such as hovering, draws the same copied marks again.
void QXVSingleKeyModViewCurve::paintOverChildren(juce::Graphics& g)
{
    markedVoices = 0;
    const auto px = static_cast<float>(plotArea.getX()), py = static_cast<float>(plotArea.getY());
    const auto pw = static_cast<float>(plotArea.getWidth()), ph = static_cast<float>(plotArea.getHeight());
    for (size_t v = 0; v < static_cast<size_t>(displayVoice); ++v)
    {
        if (voices.active[v] == 0)
            continue;
        const float level = levels.level[v];
        // The negated comparison also skips a level that is not a number.
        if (!(level > 0.0f))
            continue;
        // Input and output are used as fractions of the plot, with output counted upwards: in a
        // 154 by 94 plot at 3, 3, input 0.5 and output 0.25 land at x 80 and y 73.5.
        const float x = px + voices.input[v] * pw;
        const float y = py + (1.0f - voices.output[v]) * ph;
        g.setColour(juce::Colour(voiceLineColour).withAlpha(alphaOf(level * 0.25f)));
        g.fillRect(x - 1.0f, py, 2.0f, ph);
        g.fillRect(px, y - 1.0f, pw, 2.0f);
        g.setColour(juce::Colour(voiceDotColour).withAlpha(alphaOf(level)));
        g.fillEllipse(x - 3.5f, y - 3.5f, 7.0f, 7.0f);
        ++markedVoices;
    }
}

void QXVSingleKeyModViewCurve::vBlankCallback(double)
{
    // Nothing while a parent is hidden (the callback is switched off when the
    // curve or its view is hidden; a hidden popup further up only stops it here).
    for (const juce::Component* c = this; c != nullptr; c = c->getParentComponent())
        if (!c->isVisible())
            return;
    // Frames repaint while voices are marked, and once more to clear the last marks.
    const bool marks = takeVoiceSnapshot();
    if (marks || marksShown)
        repaint();
    marksShown = marks;
}

void QXVSingleKeyModViewCurve::followVisibility()
{
    updateFrameCallback();
}

// isVisible reports a component's own flag alone, so a visible curve inside a hidden view is found
// only by walking up the parents.
void QXVSingleKeyModViewCurve::updateFrameCallback()
{
    bool shown = true;
    for (const juce::Component* c = this; c != nullptr && shown; c = c->getParentComponent())
        shown = c->isVisible();
    setCallVBlankCallback(shown);
}

void QXVSingleKeyModViewCurve::visibilityChanged()
{
    updateFrameCallback();
}

void QXVSingleKeyModViewCurve::parentHierarchyChanged()
{
    updateFrameCallback();
}

//==============================================================================
namespace
{
template <typename Converter>
void setConverters(QXVValueReadoutSlider& readout, double start, double end, double step)
{
    // The lambdas below each take a copy of this converter, because they stay with the readout
    // after the function has returned.
    const Converter converter(juce::NormalisableRange<double>(start, end, step));
    readout.setTextConverters([converter](float value, bool withUnit) { return converter(value, withUnit); },
                              [converter](const juce::String& text) { return converter(text); });
}
} // namespace

QXVSingleKeyModView::QXVSingleKeyModView(QXVProcessorInterface* processorInterface)
    : QXVComponent(processorInterface)
{
    const auto& help = QXVHelpTexts::keyModulator();
    const auto makeReadout = [&](double end, double step, const juce::String& tooltip)
    {
        auto readout = std::make_unique<QXVValueReadoutSlider>(processorInterface);
        // A step of 0 leaves the slider continuous, as the outputs need; a step of 1 keeps the
        // inputs on whole MIDI values.
        readout->getSlider().setRange(0.0, end, step);
        readout->setFont(QXVFonts::inter10());
        readout->getLabel().setTooltip(tooltip);
        readout->getSlider().setTooltip(tooltip);
        addAndMakeVisible(*readout);
        return readout;
    };
    inputMinReadout = makeReadout(127.0, 1.0, help.inputMin);
    inputMaxReadout = makeReadout(127.0, 1.0, help.inputMax);
    outputMinReadout = makeReadout(1.0, 0.0, help.outputMin);
    outputMaxReadout = makeReadout(1.0, 0.0, help.outputMax);
    for (auto* readout : {inputMinReadout.get(), inputMaxReadout.get()})
        setConverters<QXVTextToValue_Generic>(*readout, 0.0, 127.0, 1.0);
    for (auto* readout : {outputMinReadout.get(), outputMaxReadout.get()})
        setConverters<QXVTextToValue_Percent>(*readout, 0.0, 1.0, 0.0);

    curve = std::make_unique<QXVSingleKeyModViewCurve>(processorInterface);
    addAndMakeVisible(*curve);

    // The callbacks are set once the curve and all readouts exist, since they use both. The output
    // ends may cross, which makes a falling curve, so only the input pair goes through an order
    // check.
    outputMinReadout->getSlider().onValueChange = [this] { curve->layOutCurve(); };
    outputMaxReadout->getSlider().onValueChange = [this] { curve->layOutCurve(); };
    inputMinReadout->getSlider().onValueChange = [this] { keepInputOrder(*inputMinReadout); };
    inputMaxReadout->getSlider().onValueChange = [this] { keepInputOrder(*inputMaxReadout); };

    listenForMessage(QXVMessageNames::PRESET_LOAD_FINISHED);
    listenForMessage(QXVMessageNames::MODULATOR_RESET);
}

QXVSingleKeyModView::~QXVSingleKeyModView()
{
    // These callbacks use the curve, which is destroyed before the readouts, so they are detached
    // first.
    for (auto* readout :
         {inputMinReadout.get(), inputMaxReadout.get(), outputMinReadout.get(), outputMaxReadout.get()})
        readout->getSlider().onValueChange = nullptr;
    curve.reset();
    outputMaxReadout.reset();
    outputMinReadout.reset();
    inputMaxReadout.reset();
    inputMinReadout.reset();
}

void QXVSingleKeyModView::setModule(int module)
{
    moduleNumber = module;
    inputMinReadout->attachToProperty(module, "CurveMidiMin");
    inputMaxReadout->attachToProperty(module, "CurveMidiMax");
    outputMinReadout->attachToProperty(module, "CurveStart");
    outputMaxReadout->attachToProperty(module, "CurveEnd");
    auto* p = getProcessorInterface();
    auto* graph = p != nullptr ? p->getAudioGraphManager() : nullptr;
    // A missing graph or a node of another type gives null, which the curve accepts.
    curve->setModule(module, graph != nullptr ? dynamic_cast<QXVMidiModulatorNode*>(graph->getNode(module))
                                              : nullptr);
}

void QXVSingleKeyModView::setTitle(const juce::String& text)
{
    title = text;
    repaint();
}

void QXVSingleKeyModView::setInputTextConverters(std::function<juce::String(float, bool)> valueToText,
                                                 std::function<float(const juce::String&)> textToValue)
{
    // The first readout copies the functions and only the second takes them over; moving them
    // first would leave nothing dependable to copy.
    inputMinReadout->setTextConverters(valueToText, textToValue);
    inputMaxReadout->setTextConverters(std::move(valueToText), std::move(textToValue));
}

// The readout that was moved gives way: setting the minimum to 90 while the maximum is 80 puts the
// minimum back to 80. The notification is asynchronous, so setValue does not re-enter this method;
// the later call finds 80 and 80 and just lays out the curve.
void QXVSingleKeyModView::keepInputOrder(QXVValueReadoutSlider& changed)
{
    const double min = inputMinReadout->getSlider().getValue();
    const double max = inputMaxReadout->getSlider().getValue();
    if (min > max)
    {
        auto& other = &changed == inputMinReadout.get() ? *inputMaxReadout : *inputMinReadout;
        changed.getSlider().setValue(other.getSlider().getValue(), juce::sendNotificationAsync);
    }
    curve->layOutCurve();
}

void QXVSingleKeyModView::paint(juce::Graphics& g)
{
    g.setColour(juce::Colour(titleColour));
    g.setFont(QXVFonts::inter10());
    g.drawText(title, juce::Rectangle<int>(0, 0, getWidth(), 15), juce::Justification::centred, true);
    g.drawText("In", juce::Rectangle<int>(0, inputMinReadout->getY(), 46, inputMinReadout->getHeight()),
               juce::Justification::centred, false);
    g.drawText("Out", juce::Rectangle<int>(0, outputMinReadout->getY(), 46, outputMinReadout->getHeight()),
               juce::Justification::centred, false);
}

void QXVSingleKeyModView::resized()
{
    // Fixed positions that ignore the view's own size: the readouts reach to x 161 and y 141, so a
    // smaller view cuts them off. paint takes the rows of its two labels from the readouts, so
    // those follow a change here.
    curve->setBounds(0, 15, 160, 100);
    inputMinReadout->setBounds(48, 116, 56, 12);
    inputMaxReadout->setBounds(105, 116, 56, 12);
    outputMinReadout->setBounds(48, 129, 56, 12);
    outputMaxReadout->setBounds(105, 129, 56, 12);
}

void QXVSingleKeyModView::visibilityChanged()
{
    // JUCE calls visibilityChanged only on the component whose own flag changed, so the curve
    // learns of its parent's change through this call.
    curve->followVisibility();
}

void QXVSingleKeyModView::parentHierarchyChanged()
{
    curve->followVisibility();
}

void QXVSingleKeyModView::handleMessage(const QXVMessage* message)
{
    if (message == nullptr)
        return;
    // A finished preset load lays out the curve whatever the module; a reset does so only when
    // value1 is this view's module number.
    if (message->name == QXVMessageNames::PRESET_LOAD_FINISHED)
        curve->layOutCurve();
    else if (message->name == QXVMessageNames::MODULATOR_RESET &&
             static_cast<int>(message->value1) == moduleNumber)
        curve->layOutCurve();
}
