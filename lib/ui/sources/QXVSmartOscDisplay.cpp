/*
 * Shows the partials of a sub oscillator as bars on a logarithmic frequency axis, or one sine
 * period with a phase marker, and lets the user drag two gains. While shown and enabled, each
 * frame polls the display voice, copies its values into a Reading and repaints if something
 * changed, so painting works from that copy. Two handles cover the columns left and right of a
 * split. The height of a handle's centre becomes a gain in dB in the synth node's state, and the
 * handles are placed again from that state. The split depends on a partial count that paintBars
 * caches, so painting may lay the handles out anew.
 */
#include "ui/sources/QXVSmartOscDisplay.h"

#include "constants/QXVFonts.h"
#include "dsp/oscillators/QXVSmartSubOsc.h"
#include "nodes/QXVTessalyNode.h"
#include "nodes/QXVTessalyNodeVoiceHandler.h"
#include "nodes/QXVTessalySynthVoice.h"
#include "parameters/QXVTextToValue.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "services/QXVProcessorInterface.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float axisSkew = 4.623413f; // 10^0.75 - 1
constexpr juce::uint32 fadeColour = 0xff8d7aff;
constexpr juce::uint32 fillTopColour = 0xff3676d4;

// Gives null without a processor or graph, or if the node is of another type, so callers have to
// test the result.
QXVTessalyNode* synthNodeOf(QXVProcessorInterface* processor)
{
    auto* graph = processor != nullptr ? processor->getAudioGraphManager() : nullptr;
    return graph != nullptr ? dynamic_cast<QXVTessalyNode*>(graph->getNode(QXVSmartOscDisplay::synthModule))
                            : nullptr;
}

// Equal temperament around note 69 at 440 Hz: note 81 gives 880 and note 57 gives 220.
float noteFrequency(int note) noexcept
{
    return 440.0f * std::pow(2.0f, static_cast<float>(note - 69) / 12.0f);
}

juce::Colour withDoubledAlpha(juce::Colour colour, bool doubled)
{
    if (!doubled)
        return colour;
    // The sum is done as int and capped before the cast. 0x40 becomes 0x80, while 200 becomes 255
    // instead of wrapping round.
    return colour.withAlpha(static_cast<juce::uint8>(std::min(255, colour.getAlpha() * 2)));
}

// A component counts as lying within itself, because the walk starts at the component and not at
// its parent.
bool isWithin(const juce::Component* component, const juce::Component& ancestor)
{
    for (auto* c = component; c != nullptr; c = c->getParentComponent())
        if (c == &ancestor)
            return true;
    return false;
}
} // namespace

//==============================================================================
SubOscDisplayHandle::SubOscDisplayHandle(QXVSmartOscDisplay& owner, Kind handleKind)
    : display(owner), kind(handleKind)
{
    setName(handleKind == sub ? "Sub" : "Harmonics");
}

bool SubOscDisplayHandle::ignoresMouse() const
{
    // isEnabled is false while the display or any of its parents is disabled.
    return !display.isEnabled() || display.isPhaseView();
}

bool SubOscDisplayHandle::isPointerOverOrDragging() const
{
    if (hovered || held)
        return true;
    // Falls back to asking the pointers when neither flag is set. A touch counts just while it
    // drags, since a lifted finger does not hover.
    for (auto& source : juce::Desktop::getInstance().getMouseSources())
        if (source.getComponentUnderMouse() == this && (source.isDragging() || !source.isTouch()))
            return true;
    return false;
}

void SubOscDisplayHandle::mouseEnter(const juce::MouseEvent&)
{
    if (ignoresMouse())
        return;
    hovered = true;
    setMouseCursor(juce::MouseCursor::UpDownResizeCursor);
    display._showGainBadge(*this);
}

void SubOscDisplayHandle::mouseExit(const juce::MouseEvent&)
{
    // Cleared before the test, so a handle that is disabled while the pointer is over it does not
    // stay marked as hovered.
    hovered = false;
    if (ignoresMouse())
        return;
    setMouseCursor(juce::MouseCursor::NormalCursor);
    display.hideGainBadge();
}

void SubOscDisplayHandle::mouseDown(const juce::MouseEvent& e)
{
    if (ignoresMouse())
        return;
    // Through isHeldByUser this also keeps the frame step from moving the handles during the drag.
    held = true;
    setMouseCursor(juce::MouseCursor::NoCursor);
    // Records where inside the handle the press fell, which dragComponent needs later to keep that
    // point under the pointer.
    dragger.startDraggingComponent(this, e);
    display._applyHandleDrag(*this);
    display._showGainBadge(*this);
}

void SubOscDisplayHandle::mouseDrag(const juce::MouseEvent& e)
{
    // A press that was ignored did not set held and gave the dragger no starting point, so the
    // drag that follows it is ignored too.
    if (ignoresMouse() || !held)
        return;
    // This moves the handle freely in both directions. _applyHandleDrag then puts it back in its
    // column and limits its height.
    dragger.dragComponent(this, e, nullptr);
    display._applyHandleDrag(*this);
    display._showGainBadge(*this);
}

void SubOscDisplayHandle::mouseUp(const juce::MouseEvent&)
{
    // Cleared before the test, or a display disabled in the middle of a drag would count as held
    // from then on.
    held = false;
    if (ignoresMouse())
        return;
    setMouseCursor(juce::MouseCursor::UpDownResizeCursor);
}

void SubOscDisplayHandle::mouseDoubleClick(const juce::MouseEvent&)
{
    if (ignoresMouse())
        return;
    display.resetGain(*this);
}

//==============================================================================
bool QXVSmartOscDisplay::Reading::operator==(const Reading& o) const noexcept
{
    // Floats are compared exactly, so even a tiny change leads to a repaint. NaN is unequal to
    // itself and would bring one on each frame.
    return topNote == o.topNote && phase == o.phase && numPartials == o.numPartials &&
           tableSize == o.tableSize && harmonic == o.harmonic && frequency1 == o.frequency1 &&
           frequency2 == o.frequency2 && gain1 == o.gain1 && gain2 == o.gain2;
}

QXVSmartOscDisplay::QXVSmartOscDisplay(QXVProcessorInterface* processorInterface)
    : QXVComponent(processorInterface)
{
    setName("Smart Oscillator Display");
    setOpaque(false);
    setRepaintsOnMouseActivity(false);
    getShadow().setDrawingEnabled(false, false);
    // Looked up once and kept as a plain pointer, so it is good for as long as the node and its
    // display voice exist.
    if (auto* node = synthNodeOf(processorInterface))
        oscillator = &node->getVoiceHandler().displayVoice->smartSubModule.oscillator;

    subHandle = std::make_unique<SubOscDisplayHandle>(*this, SubOscDisplayHandle::sub);
    harmonicsHandle = std::make_unique<SubOscDisplayHandle>(*this, SubOscDisplayHandle::harmonics);
    addAndMakeVisible(*subHandle);
    addAndMakeVisible(*harmonicsHandle);

    // The first reading and the handles must be in place before the callback below, which compares
    // against shown and positions the handles.
    shown = read();
    vBlankCallback(getLastVBlankTime());
    setCallVBlankCallback(true);
}

QXVSmartOscDisplay::~QXVSmartOscDisplay()
{
    setCallVBlankCallback(false);
}

juce::Identifier QXVSmartOscDisplay::gainProperty(SubOscDisplayHandle::Kind kind)
{
    static const juce::Identifier subGain("SmartOscSubGainDB"), partialsGain("SmartOscPartialsGainDB");
    return kind == SubOscDisplayHandle::sub ? subGain : partialsGain;
}

// Gives an invalid tree when there is no processor or graph; callers test isValid before using it.
juce::ValueTree QXVSmartOscDisplay::nodeState() const
{
    auto* processor = getProcessorInterface();
    auto* graph = processor != nullptr ? processor->getAudioGraphManager() : nullptr;
    return graph != nullptr ? graph->getNodeStateTree(synthModule) : juce::ValueTree();
}

double QXVSmartOscDisplay::storedGain(SubOscDisplayHandle::Kind kind) const
{
    const auto state = nodeState();
    const auto value = state.isValid() ? state.getProperty(gainProperty(kind)) : juce::var();
    // A property that was never set counts as 0 dB.
    if (value.isVoid())
        return 0.0;
    const double g = value.isString() ? value.toString().getDoubleValue() : static_cast<double>(value);
    // A value that is not a number places the handle at 0 dB.
    return std::isfinite(g) ? g : 0.0;
}

// Copies what the painting needs out of the oscillator. Without an oscillator, a default Reading
// comes back.
QXVSmartOscDisplay::Reading QXVSmartOscDisplay::read() const noexcept
{
    Reading r;
    if (oscillator == nullptr)
        return r;
    const auto& o = *oscillator;
    r.topNote = o.rangeHigh;
    // The finite test comes first because NaN would pass through jlimit unchanged.
    r.phase = juce::jlimit(0.0f, 1.0f, std::isfinite(o.settings.startPhase) ? o.settings.startPhase : 0.0f);
    // At least 1 even if the setting is 0, so the index k - 1 in axisPosition cannot fall below 0.
    r.numPartials = juce::jlimit(1, QXVSmartSubOsc::numPartials, static_cast<int>(o.settings.numPartials));
    r.tableSize = juce::jlimit(1, QXVSmartSubOsc::numPartials, o.tableSize);
    for (size_t i = 0; i < 8; ++i)
    {
        const auto& partial = o.partials[i];
        r.harmonic[i] = partial.spec.harmonic;
        r.frequency1[i] = partial.sineLeft.frequency;
        r.frequency2[i] = partial.sineRight.frequency;
        r.gain1[i] = o.partialLeftGain[i];
        r.gain2[i] = o.partialRightGain[i];
    }
    return r;
}

// Maps a frequency to 0 .. 1 on a logarithmic curve from the first partial's frequency f0 to fk,
// that of the highest partial in use. The skew makes fk land on 1, since log10(1 + 4.623413) is
// 0.75. A frequency halfway between f0 and fk lands at about 0.69, so the lower partials get more
// room.
float QXVSmartOscDisplay::axisPosition(const Reading& r, float f) noexcept
{
    const float f0 = r.frequency1[0];
    const int k = std::max(1, std::min(r.numPartials, r.tableSize));
    const float fk = static_cast<float>(r.harmonic[static_cast<size_t>(k - 1)]) * f0;
    // NaN fails this test too and lands on 0. If fk equals f0, this test or the next one returns,
    // so the division below does not see a zero span.
    if (!(f > f0))
        return 0.0f;
    if (f >= fk)
        return 1.0f;
    const float p = std::log10(1.0f + axisSkew * (f - f0) / (fk - f0)) / 0.75f;
    return std::isfinite(p) ? juce::jlimit(0.0f, 1.0f, p) : 0.0f;
}

// Finds the x that parts the Sub column from the harmonics: the place of the range's top note on
// the axis, but no more than one partial's share of the width. With 8 partials in 320 pixels it is
// at most 40. A count of 0 skips that cap.
int QXVSmartOscDisplay::computeSplit(const Reading& r, int width, int cachedCount) noexcept
{
    const float w = static_cast<float>(width);
    float x = axisPosition(r, noteFrequency(r.topNote)) * w;
    if (cachedCount > 0)
        x = std::min(x, w / static_cast<float>(cachedCount));
    return juce::jlimit(0, std::max(width, 0), static_cast<int>(std::nearbyint(x)));
}

// A straight line from 0 dB at topMargin to -60 dB at the bottom edge h, so -30 dB lies halfway
// between them. Gains above 0 land above topMargin.
int QXVSmartOscDisplay::handleYFor(float g, int h) noexcept
{
    const float y = (g + 60.0f) * static_cast<float>(topMargin - h) / 60.0f + static_cast<float>(h);
    // Far-off values stay far off but within what an int holds.
    return static_cast<int>(juce::jlimit(-1.0e6f, 1.0e6f, std::isfinite(y) ? y : static_cast<float>(h)));
}

// Reverses handleYFor over the same span: topMargin gives 0 dB and h gives -60. A display no
// taller than the margin has no span, and 0 dB is returned to avoid dividing by zero.
float QXVSmartOscDisplay::gainForY(int c, int h) noexcept
{
    if (h <= topMargin)
        return 0.0f;
    return -60.0f * static_cast<float>(c - topMargin) / static_cast<float>(h - topMargin);
}

void QXVSmartOscDisplay::layoutHandles()
{
    const int w = getWidth(), h = getHeight();
    const int x = juce::jlimit(0, std::max(w, 0), computeSplit(shown, w, cachedPartialCount));
    // Twice the display's height, so the handle covers its whole column wherever its centre lies.
    // With h at 100 and the centre at 30, it reaches from -70 to 130.
    subHandle->setSize(x, 2 * h);
    harmonicsHandle->setSize(std::max(0, w - x), 2 * h);
    _updateHandlePositions();
}

void QXVSmartOscDisplay::_updateHandlePositions()
{
    const int w = getWidth(), h = getHeight();
    const int x = computeSplit(shown, w, cachedPartialCount);
    const int ys = handleYFor(static_cast<float>(storedGain(SubOscDisplayHandle::sub)), h);
    const int yp = handleYFor(static_cast<float>(storedGain(SubOscDisplayHandle::harmonics)), h);
    subHandle->setCentrePosition(x / 2, ys);
    // The middle of the column right of the split: x = 40 in a width of 320 gives 180.
    harmonicsHandle->setCentrePosition(x + (w - x) / 2, yp);
}

// The text is made from the stored gain, so callers write a new gain to the state before calling
// this.
void QXVSmartOscDisplay::_showGainBadge(SubOscDisplayHandle& handle)
{
    badgeShown = true;
    const QXVTextToValue_Decibel converter(juce::NormalisableRange<double>(-60.0, 0.0));
    badgeText = converter(static_cast<float>(storedGain(handle.getKind())), true);
    repaint();
}

void QXVSmartOscDisplay::hideGainBadge()
{
    badgeShown = false;
    repaint();
}

void QXVSmartOscDisplay::_applyHandleDrag(SubOscDisplayHandle& handle)
{
    const int w = getWidth(), h = getHeight();
    const int x = computeSplit(shown, w, cachedPartialCount);
    const auto centreY = [h](const juce::Component& c)
    { return juce::jmax(topMargin, juce::jmin(c.getY() + c.getHeight() / 2, h)); };
    // Held between topMargin and h, which keeps the written gain within 0 .. -60 dB. Both handles
    // are centred again, which also undoes the sideways movement of the drag.
    const int ys = centreY(*subHandle), yp = centreY(*harmonicsHandle);
    subHandle->setCentrePosition(x / 2, ys);
    harmonicsHandle->setCentrePosition(x + (w - x) / 2, yp);

    const int c = handle.getKind() == SubOscDisplayHandle::sub ? ys : yp;
    // The property is set without an undo manager, so a drag leaves no undo steps.
    auto state = nodeState();
    if (state.isValid())
        state.setProperty(gainProperty(handle.getKind()), static_cast<double>(gainForY(c, h)), nullptr);
    repaint();
}

// The gain is written first, because the handle positions and the badge are both read back from
// the state.
void QXVSmartOscDisplay::resetGain(SubOscDisplayHandle& handle)
{
    auto state = nodeState();
    if (state.isValid())
        state.setProperty(gainProperty(handle.getKind()), 0.0, nullptr);
    _updateHandlePositions();
    _showGainBadge(handle);
    repaint();
}

void QXVSmartOscDisplay::setPhaseView(bool on)
{
    if (phaseView == on)
        return;
    phaseView = on;
    // Hidden as well as ignored: the phase view has no gains to drag.
    subHandle->setVisible(!on);
    harmonicsHandle->setVisible(!on);
    repaint();
}

// Besides the handles' own flags, a pointer dragging over some part of the display counts as
// holding it.
bool QXVSmartOscDisplay::isHeldByUser() const
{
    if (subHandle->isHeld() || harmonicsHandle->isHeld())
        return true;
    for (auto& source : juce::Desktop::getInstance().getMouseSources())
        if (source.isDragging() && isWithin(source.getComponentUnderMouse(), *this))
            return true;
    return false;
}

void QXVSmartOscDisplay::vBlankCallback(double)
{
    step(isShownInWindow(*this));
}

// Does one frame's work: poll, read, compare, place the handles, repaint. While hidden or disabled
// it does nothing, and shown keeps the last reading.
void QXVSmartOscDisplay::step(bool showing)
{
    if (!showing || !isEnabled())
        return;
    ++frameReads;
    if (auto* node = synthNodeOf(getProcessorInterface()))
        node->getVoiceHandler().pollDisplayVoice();
    const auto reading = read();
    // The phase view is redrawn each frame, whether or not the reading changed.
    bool changed = reading != shown || phaseView;
    shown = reading;
    // Outside a drag the handles follow the stored gains, so a change made elsewhere shows up
    // here. During a drag they are left to the pointer.
    if (!isHeldByUser())
        _updateHandlePositions();
    const auto subCentre = subHandle->getBounds().getCentre();
    const auto harmonicsCentre = harmonicsHandle->getBounds().getCentre();
    // Compared separately, because a new stored gain moves a handle without changing the reading.
    if (subCentre != shownSubCentre || harmonicsCentre != shownHarmonicsCentre)
        changed = true;
    shownSubCentre = subCentre;
    shownHarmonicsCentre = harmonicsCentre;
    // Nothing new is drawn again only when something changed.
    if (changed)
        repaint();
}

void QXVSmartOscDisplay::resized()
{
    const int w = getWidth(), h = getHeight();
    juce::Path outline;
    outline.addRoundedRectangle(0.0f, 0.0f, static_cast<float>(w), static_cast<float>(h), 8.0f);
    getShadow().setShadowPath(outline);

    layoutHandles();

    const auto fade = juce::Colour(fadeColour);
    // The alpha runs from 0xab at the top and bottom edges down to 0 in the middle, so the fill
    // under the sine fades towards its centre line.
    centreFade = juce::ColourGradient(fade.withAlpha(static_cast<juce::uint8>(0xab)), 0.0f, 0.0f,
                                      fade.withAlpha(static_cast<juce::uint8>(0xab)), 0.0f,
                                      static_cast<float>(h), false);
    centreFade.addColour(0.4, fade.withAlpha(static_cast<juce::uint8>(0x1c)));
    centreFade.addColour(0.5, fade.withAlpha(static_cast<juce::uint8>(0)));
    centreFade.addColour(0.6, fade.withAlpha(static_cast<juce::uint8>(0x1c)));

    sinePath.clear();
    const float fh = static_cast<float>(h);
    sinePath.startNewSubPath(0.0f, fh / 2.0f);
    for (int i = 1; i < w; ++i)
    {
        // One full period across the width, back on the centre line at the last column. Dividing
        // by 1.025 below leaves a small margin: the peaks reach about 0.988 of the height.
        const float s = std::sin(juce::MathConstants<float>::twoPi * static_cast<float>(i) /
                                 static_cast<float>(std::max(w - 1, 1)));
        sinePath.lineTo(static_cast<float>(i), fh * (0.5f + 0.5f * s / 1.025f));
    }
}

void QXVSmartOscDisplay::paint(juce::Graphics& g)
{
    ++paintCount;
    if (phaseView)
        paintPhase(g);
    else
        paintBars(g);
}

void QXVSmartOscDisplay::paintPhase(juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    g.setColour(juce::Colour(firstBarColour));
    g.strokePath(sinePath,
                 juce::PathStrokeType(1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    // The cached path has to stay open for the stroke, so the outline closed along the centre line
    // is made on a copy.
    auto filled = sinePath;
    filled.lineTo(static_cast<float>(w), static_cast<float>(h) / 2.0f);
    filled.lineTo(0.0f, static_cast<float>(h) / 2.0f);
    filled.closeSubPath();
    g.setGradientFill(centreFade);
    g.fillPath(filled);
    g.setColour(juce::Colour(phaseMarkerColour));
    // The marker is 2 pixels wide and travels over w - 2, so phase 1 still shows it whole. Phase
    // 0.5 in a width of 320 puts it at 159.
    g.fillRect(
        juce::Rectangle<float>(shown.phase * static_cast<float>(w - 2), 0.0f, 2.0f, static_cast<float>(h)));
}

void QXVSmartOscDisplay::paintBars(juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    const float fw = static_cast<float>(w), fh = static_cast<float>(h);
    const int n = shown.numPartials;

    // 1. The handles are laid out for the present partial count and split.
    if (cachedPartialCount != n || computeSplit(shown, w, cachedPartialCount) != cachedSplit)
    {
        // Stored before the two calls below, as layoutHandles uses the cached count for the cap on
        // the split.
        cachedPartialCount = n;
        cachedSplit = computeSplit(shown, w, n);
        layoutHandles();
    }
    const int x = computeSplit(shown, w, cachedPartialCount);

    // 2. The bars of both oscillators of every partial in use.
    juce::Path first, second;
    // The axis starts at the centre of the Sub column, where the first bar goes, and stops the
    // same distance short of the right edge. A column 40 wide in a display of 320 gives left = 20
    // and span = 280.
    const float left =
        static_cast<float>(subHandle->getX()) + static_cast<float>(subHandle->getWidth()) / 2.0f;
    const float span = fw - static_cast<float>(subHandle->getWidth()) / 2.0f - left;
    for (int i = 0; i < n; ++i)
    {
        const auto index = static_cast<size_t>(i);
        for (int j = 0; j < 2; ++j)
        {
            const float gain = j == 0 ? shown.gain1[index] : shown.gain2[index];
            const float frequency = j == 0 ? shown.frequency1[index] : shown.frequency2[index];
            // Gains of 0 or less are sent to -100 dB without reaching the logarithm.
            const float db = gain > 0.0f ? std::max(20.0f * std::log10(gain), -100.0f) : -100.0f;
            // Scales -60 .. 0 dB to the height below topMargin. A gain of 0.5 is about -6 dB and
            // fills 0.9 of it, while gains above 1 stop at full height.
            const float b = db < floorDb ? 0.0f : (std::min(db, 0.0f) + 60.0f) * (fh - topMargin) / 60.0f;
            if (!(b > 0.0f))
                continue;
            const float barWidth = i == 0 ? 4.0f : 2.0f;
            const float radius = i == 0 ? 2.0f : 1.0f;
            const float barLeft = axisPosition(shown, frequency) * span + left - barWidth / 2.0f;
            (j == 0 ? first : second)
                .addRoundedRectangle(barLeft, fh - b + 2.0f, barWidth, b, radius, radius, true, true, false,
                                     false);
        }
    }
    const float middle = static_cast<float>(w / 2);
    g.setGradientFill(juce::ColourGradient(juce::Colour(secondBarTopColour), middle,
                                           static_cast<float>(topMargin), juce::Colour(secondBarBottomColour),
                                           middle, fh, false));
    // Drawn before the first oscillator's bars, which stay visible on top where the two
    // frequencies nearly meet.
    g.fillPath(second);
    g.setColour(juce::Colour(firstBarColour));
    g.fillPath(first);

    // 3. The column labels.
    const bool overSub = subHandle->isPointerOverOrDragging();
    const bool overHarmonics = harmonicsHandle->isPointerOverOrDragging();
    g.setFont(QXVFonts::inter10());
    g.setColour(juce::Colour(overSub ? labelOverColour : labelColour));
    g.drawText("Sub", juce::Rectangle<int>(0, 0, std::min(x, w), topMargin), juce::Justification::centred,
               true);
    // With the split at the right edge there is no harmonics column left to label.
    if (x < w)
    {
        g.setColour(juce::Colour(overHarmonics ? labelOverColour : labelColour));
        g.drawText("Harmonics", juce::Rectangle<int>(x, 0, w - x, topMargin), juce::Justification::centred,
                   true);
    }

    // 4. The gain fills under each handle.
    const int xc = std::min(x, w);
    // Capped at h so that the fill heights h - ys and h - yp do not go negative for gains below
    // -60 dB.
    const auto centreYOf = [h](const juce::Component& c)
    { return std::min(c.getY() + c.getHeight() / 2, h); };
    const int ys = centreYOf(*subHandle), yp = centreYOf(*harmonicsHandle);
    const auto bottom = juce::Colour(fadeColour).withAlpha(static_cast<juce::uint8>(0x40));
    const auto top = juce::Colour(fillTopColour).withAlpha(static_cast<juce::uint8>(0));
    // The fill fades out upwards to the handle's centre. Hovering or dragging doubles its alpha,
    // from 0x40 to 0x80 at the bottom.
    g.setGradientFill(juce::ColourGradient(withDoubledAlpha(bottom, overSub), middle, fh,
                                           withDoubledAlpha(top, overSub), middle, static_cast<float>(ys),
                                           false));
    g.fillRect(juce::Rectangle<int>(0, ys, xc, h - ys));
    g.setGradientFill(juce::ColourGradient(withDoubledAlpha(bottom, overHarmonics), middle, fh,
                                           withDoubledAlpha(top, overHarmonics), middle,
                                           static_cast<float>(yp), false));
    g.fillRect(juce::Rectangle<int>(xc, yp, w - xc, h - yp));

    // 5. The gain badge.
    if (badgeShown)
    {
        // Ends one pixel short of the right edge, with just its left corners rounded.
        const juce::Rectangle<float> badge(fw - 51.0f, 84.0f, 50.0f, 15.0f);
        juce::Path shape;
        shape.addRoundedRectangle(badge.getX(), badge.getY(), badge.getWidth(), badge.getHeight(), 8.0f, 8.0f,
                                  true, false, true, false);
        g.setColour(juce::Colour(badgeColour));
        g.fillPath(shape);
        g.setColour(juce::Colour(badgeTextColour));
        g.drawText(badgeText, badge, juce::Justification::centred, true);
    }
}
