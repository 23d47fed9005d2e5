/*
 * Draws the phaser's response display and connects the panel's controls to its node. Once per
 * frame step() registers with the node's two analysers, picks up a newer response record,
 * evaluates a left and a right magnitude curve on a grid of frequencies, and repaints when
 * something changed; paint() turns those magnitudes into paths. The grid, the XY pad's limits and
 * the analysers come from the node, so connectToNode() has to find one before more than a
 * background appears. The view around the display places the controls, draws the lines that show
 * how Mod Balance is shared out, and enables or disables knobs in updateBypassState().
 */
#include "ui/effects/QXVPardunePhaserView.h"

#include "constants/QXVEffectHelpTexts.h"
#include "constants/QXVFonts.h"
#include "managers/modulation/QXVParameter.h"
#include "managers/modulation/QXVParameterManager.h"
#include "parameters/QXVTextToValue.h"
#include "services/QXVProcessorInterface.h"
#include "ui/effects/QXVCoreEffectLfoPanel.h"
#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVControlFactories.h"
#include "ui/toolkit/QXVDropdown.h"
#include "ui/toolkit/QXVKnobContainer.h"
#include "ui/toolkit/QXVLooks.h"

#include <QXVBinaryData.h>

#include <cmath>
#include <cstring>

//==============================================================================
float QXVPardunePhaserNotchDisplay::XYPad::legaliseX(float value) const
{
    // With no parameter bound the value passes through unchanged. Both mapping directions below go
    // through this snap, so a position and the value read back from it agree on the same legal
    // step.
    return xParameter != nullptr ? QXVParameter::snapToRange(xParameter->getActiveRange(), value) : value;
}

// Maps a value to a pixel on a three-decade logarithmic curve: the fraction f of the range lands
// at log10(1 + 999f) / 3 of the width. With limits of 20 and 20000 this is an exact log-frequency
// axis, so 200 gives f = 0.009009 and a third of the width. Values at or beyond a limit pin to
// that edge, and an empty range returns 0 before the division by it.
float QXVPardunePhaserNotchDisplay::XYPad::valueToX(float value) const
{
    const auto width = static_cast<float>(getWidth());
    const float v = legaliseX(value);
    if (!(xMax > xMin) || v <= xMin)
        return 0.0f;
    if (v >= xMax)
        return width;
    return width * std::log10(1.0f + 999.0f * (v - xMin) / (xMax - xMin)) / 3.0f;
}

// The inverse of valueToX(). With limits of 20 and 20000, the middle of the pad gives (31.62 - 1)
// / 999 = 0.03065 of the range, about 632. Positions outside the pad, as in a drag past its edge,
// give the nearest limit, and a pad of zero width gives xMin.
float QXVPardunePhaserNotchDisplay::XYPad::xToValue(float x) const
{
    const auto width = static_cast<float>(getWidth());
    const float t = width > 0.0f ? x / width : 0.0f;
    float v = xMin;
    if (t >= 1.0f)
        v = xMax;
    else if (t > 0.0f)
        v = xMin + (xMax - xMin) * (std::pow(1000.0f, t) - 1.0f) / 999.0f;
    return legaliseX(v);
}

//==============================================================================
QXVPardunePhaserNotchDisplay::QXVPardunePhaserNotchDisplay(QXVProcessorInterface* p) : QXVComponent(p)
{
    getShadow().setDrawingEnabled(false, false);
    pad = std::make_unique<XYPad>(p);
    pad->handleStyle = QXVXYPad::VioletHalo;
    pad->yMin = -0.05f;
    pad->yMax = 1.05f;
    pad->valueLabelWidth = 58.0f;
    pad->gesturePerPress = true;
    addAndMakeVisible(*pad);
    setCallVBlankCallback(true);
}

QXVPardunePhaserNotchDisplay::~QXVPardunePhaserNotchDisplay()
{
    // The frame callback stops first, because a step() after leaveAnalysers() would register this
    // display with the analysers again.
    setCallVBlankCallback(false);
    leaveAnalysers();
    pad.reset();
}

// Accepts a null node, which leaves the pad's limits as they were. The parameters are handed on
// even when the node is the same, and the closing resized() rebuilds the frequency grid from the
// new node's limits.
void QXVPardunePhaserNotchDisplay::setNode(QXVPardunePhaserNode* node, QXVParameter* centre,
                                           QXVParameter* feedback, QXVParameter* spread)
{
    if (node != phaserNode)
    {
        // This must run before the pointer changes, since it removes the viewer from whichever
        // node phaserNode points to.
        leaveAnalysers();
        phaserNode = node;
        hasResponse = false;
        responseNumber = 0;
        displayFeed.reset();
    }
    if (phaserNode != nullptr)
    {
        auto& pair = phaserNode->getAnalyserPair();
        const float low = pair.minFrequency, high = pair.maxFrequency;
        // Keeps xMin from exceeding xMax. Should the two limits cross, the range becomes empty and
        // valueToX() returns 0.
        pad->xMin = low > high ? high : low;
        pad->xMax = high;
    }
    pad->setParameters(centre, feedback, spread);
    resized();
}

bool QXVPardunePhaserNotchDisplay::isNodePrepared() const noexcept
{
    return phaserNode != nullptr && phaserNode->prepared.load(std::memory_order_acquire);
}

// Converts a linear magnitude to a y position, with +36 dB at the top and about -28 dB at the
// bottom edge. At a height of 159, unity gain is 0 dB, so u = 1.125 * 0.5 = 0.5625 and y = 160 *
// 0.5625 = 90. Zero, negative, infinite and NaN magnitudes count as -100 dB and land just below
// the display, which keeps the path's coordinates finite.
float QXVPardunePhaserNotchDisplay::magnitudeToY(float magnitude, float height) noexcept
{
    float d = -100.0f;
    if (magnitude > 0.0f && std::isfinite(magnitude))
        d = std::max(-100.0f, 20.0f * std::log10(magnitude));
    const float u = d < -36.0f ? 1.125f : 1.125f * (1.0f - (std::min(d, 36.0f) + 36.0f) / 72.0f);
    return (height + 1.0f) * juce::jlimit(-0.01f, 1.01f, u);
}

// Does nothing unless registered is set, so the destructor, setNode() and step() can call it
// whatever the current state.
void QXVPardunePhaserNotchDisplay::leaveAnalysers()
{
    if (phaserNode == nullptr || !registered)
        return;
    auto& pair = phaserNode->getAnalyserPair();
    pair.getInput().removeViewer(this);
    pair.getOutput().removeViewer(this);
    registered = false;
}

// Returns true only when the curves were evaluated anew, which step() takes as a reason to
// repaint. False covers both a missing record and an unchanged one, so paint() looks at
// hasResponse instead.
bool QXVPardunePhaserNotchDisplay::refreshResponse()
{
    if (phaserNode == nullptr)
        return false;
    displayFeed.poll(phaserNode->getResponseSnapshot(), phaserNode->getSettingsStamp(),
                     [this](QXVPardunePhaserNode::ResponseState& state)
                     { return phaserNode->buildResponseFromSettings(state); });
    if (!displayFeed.hasRecord())
        return false;
    const auto number = displayFeed.getNumber();
    // A record already handled is recognised by its number. Clearing hasResponse, as resized() and
    // setNode() do, gets the same record evaluated again on the new grid.
    if (hasResponse && number == responseNumber && leftMagnitudes.size() == curvePoints.size())
        return false;
    const auto& latest = displayFeed.get();
    responseNumber = number;
    // A block that left the response as it was changes nothing on screen.
    if (hasResponse && leftMagnitudes.size() == curvePoints.size() &&
        std::memcmp(&latest, &response, sizeof(latest)) == 0)
        return false;
    // A byte copy carries any padding along with the members, so the memcmp above does not see a
    // difference that lies in padding alone.
    std::memcpy(static_cast<void*>(&response), &latest, sizeof(latest));
    hasResponse = true;
    evaluateCurves();
    return true;
}

void QXVPardunePhaserNotchDisplay::evaluateCurves()
{
    leftMagnitudes.resize(curvePoints.size());
    rightMagnitudes.resize(curvePoints.size());
    for (size_t i = 0; i < curvePoints.size(); ++i)
    {
        float left = 1.0f;
        // One call serves both channels: the right magnitude is returned and the left comes back
        // through the last argument.
        rightMagnitudes[i] = QXVPardunePhaserNode::getMagnitudeResponse(response, curvePoints[i].value, left);
        leftMagnitudes[i] = left;
    }
}

// The per-frame update. A hidden display gives up its analyser registration and takes it up again
// on the first frame it is shown with a prepared node.
void QXVPardunePhaserNotchDisplay::step(bool showing)
{
    if (phaserNode == nullptr)
        return;
    if (!showing)
    {
        leaveAnalysers();
        return;
    }
    bool changed = false;
    if (isNodePrepared())
    {
        auto& pair = phaserNode->getAnalyserPair();
        pair.getInput().setDisplayArea(this, getLocalBounds(), true);
        pair.getOutput().setDisplayArea(this, getLocalBounds(), true);
        // Read before registered is set, so the first frame after registering repaints even if no
        // new data has arrived.
        changed = !registered;
        registered = true;
        const auto hops = pair.getInput().getNumHops() + pair.getOutput().getNumHops();
        // refreshResponse() has to stand first: || stops at the first true operand, so after the
        // hop test it would be skipped whenever the spectrum had advanced, and the curves would
        // lag behind.
        changed = refreshResponse() || hops != analysedHops || changed;
        analysedHops = hops;
    }
    else if (registered)
    {
        // The node is no longer prepared. This branch runs once, as registered is then false, and
        // its repaint leaves just the background.
        leaveAnalysers();
        changed = true;
    }
    if (changed)
        repaint();
}

void QXVPardunePhaserNotchDisplay::vBlankCallback(double)
{
    step(isShownInWindow(*this));
}

void QXVPardunePhaserNotchDisplay::resized()
{
    outline.clear();
    outline.addRoundedRectangle(0.0f, 0.0f, static_cast<float>(getWidth()), static_cast<float>(getHeight()),
                                cornerSize);
    // Stand-alone limits for a display without a node; setNode() calls resized() again once the
    // real ones are known.
    float low = 20.0f, high = 20000.0f;
    if (phaserNode != nullptr)
    {
        low = phaserNode->getAnalyserPair().minFrequency;
        high = phaserNode->getAnalyserPair().maxFrequency;
        if (low > high)
            low = high;
    }
    makeLogSpacedCurve(curvePoints, getWidth(), low, high, {1.0f, 2.0f});
    hasResponse = false; // the grid moved: evaluate again on the next frame
    pad->setBounds(getLocalBounds());
    pad->outline = outline;
}

// Builds a closed shape that serves both the stroke and the fill. Its sides and base lie 5 pixels
// outside the display, where paint()'s clip hides their stroke and leaves the curve itself
// visible. If the magnitudes do not match the grid the path stays empty, which also protects
// front() and back().
void QXVPardunePhaserNotchDisplay::buildPath(juce::Path& path, const std::vector<float>& magnitudes) const
{
    const auto w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    path.clear();
    if (curvePoints.empty() || magnitudes.size() != curvePoints.size())
        return;
    // A path point takes three entries, a marker and two coordinates. The four extra points and
    // the closing marker need 13, which the 16 covers.
    path.preallocateSpace(static_cast<int>(curvePoints.size()) * 3 + 16);
    path.startNewSubPath(-5.0f, h + 5.0f);
    path.lineTo(-5.0f, magnitudeToY(magnitudes.front(), h));
    for (size_t i = 0; i < curvePoints.size(); ++i)
        path.lineTo(curvePoints[i].position, magnitudeToY(magnitudes[i], h));
    path.lineTo(w + 5.0f, magnitudeToY(magnitudes.back(), h));
    path.lineTo(w + 5.0f, h + 5.0f);
    path.closeSubPath();
}

void QXVPardunePhaserNotchDisplay::paint(juce::Graphics& g)
{
    juce::Graphics::ScopedSaveState saved(g);
    g.reduceClipRegion(outline);
    g.setColour(juce::Colour(backgroundColour));
    g.fillPath(outline);
    if (!isNodePrepared())
        return;
    if (registered)
    {
        auto& pair = phaserNode->getAnalyserPair();
        pair.getInput().fillSpectrum(g, juce::Colour(analyserColour));
        pair.getOutput().drawSpectrum(g, juce::Colour(analyserColour));
    }
    // resized() clears hasResponse, and a repaint can come before the next frame, so the curves
    // are brought up to date here rather than left out of this paint.
    if (!hasResponse)
        refreshResponse();
    if (!hasResponse)
        return;
    const auto h = static_cast<float>(getHeight());
    const std::pair<const std::vector<float>*, juce::uint32> channels[] = {{&leftMagnitudes, leftColour},
                                                                           {&rightMagnitudes, rightColour}};
    juce::Path* paths[] = {&leftPath, &rightPath};
    for (size_t c = 0; c < 2; ++c)
    {
        auto& path = *paths[c];
        buildPath(path, *channels[c].first);
        const juce::Colour colour(channels[c].second);
        g.setColour(colour);
        g.strokePath(path, juce::PathStrokeType(1.0f));
        // The fill fades from about half opacity (128 of 255) at the top to nothing at the bottom.
        // The casts choose the withAlpha() overload that takes 0 to 255 instead of the one that
        // takes a float from 0 to 1.
        g.setGradientFill(juce::ColourGradient(colour.withAlpha(static_cast<juce::uint8>(0x80)), 0.0f, 0.0f,
                                               colour.withAlpha(static_cast<juce::uint8>(0)), 0.0f, h,
                                               false));
        g.fillPath(path);
    }
}

//==============================================================================
QXVPardunePhaserView::BlendLines::BlendLines(QXVProcessorInterface* p) : QXVBlendLines(p)
{
    // Bend, centre and spread, from the mod balance slider up to their knobs.
    lines[0].points = {{284.16f, 351.91f}, {264.0f, 341.5f}, {264.0f, 323.0f}};
    lines[1].points = {{401.0f, 335.0f}, {401.0f, 328.0f}};
    lines[2].points = {{517.84f, 351.91f}, {538.0f, 341.5f}, {538.0f, 323.0f}};
}

// Splits the balance b between bend, centre and spread, in the order of lines. For b from 0 to 1
// the shares add up to 1: 0 gives {1, 0, 0}, 0.25 gives {0.5, 0.5, 0}, 0.5 gives {0, 1, 0} and 1
// gives {0, 0, 1}. The middle share is not clamped, so paint() limits b first.
std::array<float, 3> QXVPardunePhaserView::BlendLines::amountsFor(float b) noexcept
{
    return {juce::jlimit(0.0f, 1.0f, 1.0f - 2.0f * b), 1.0f - std::abs(2.0f * b - 1.0f),
            juce::jlimit(0.0f, 1.0f, 2.0f * b - 1.0f)};
}

void QXVPardunePhaserView::BlendLines::setShownValue(float value)
{
    if (value != shownValue)
    {
        shownValue = value;
        repaint();
    }
}

void QXVPardunePhaserView::BlendLines::resized()
{
    // The points are stored in the parent's coordinates, so the component's own position is taken
    // off: with the origin at (262, 321), the point (401, 335) becomes (139, 14).
    const juce::Point<float> origin(static_cast<float>(getX()), static_cast<float>(getY()));
    for (auto& line : lines)
    {
        juce::Path path;
        for (size_t i = 0; i < line.points.size(); ++i)
        {
            const auto p = line.points[i] - origin;
            if (i == 0)
                path.startNewSubPath(p);
            else
                path.lineTo(p);
        }
        // Rounding needs a corner, which the straight two-point centre line does not have.
        line.path = line.points.size() > 2 ? path.createPathWithRoundedCorners(2.0f) : path;
        line.start = line.points.front() - origin;
        line.end = line.points.back() - origin;
    }
}

void QXVPardunePhaserView::BlendLines::paint(juce::Graphics& g)
{
    ++paints;
    const float b = juce::jlimit(0.0f, 1.0f, shownValue);
    const auto amounts = amountsFor(b);
    for (size_t i = 0; i < lines.size(); ++i)
        drawBlendLine(g, lines[i].path, lines[i].start, lines[i].end, juce::Colour(unlitColour),
                      juce::Colour(litColour), amounts[i]);
}

//==============================================================================
QXVPardunePhaserView::QXVPardunePhaserView(QXVProcessorInterface* p, QXVEffectPanelType)
    : QXVEffectPanelBase(p, QXVBinaryData::Pardune_Phaser_Backplate_png,
                         QXVBinaryData::Pardune_Phaser_Backplate_pngSize,
                         QXVFXGlobalOptionsConfig(false, true))
{
    const auto& texts = QXVEffectHelpTexts::phaser();

    notchDisplay = std::make_unique<QXVPardunePhaserNotchDisplay>(p);
    addAndMakeVisible(*notchDisplay, -1);

    addControl(centerFrequencyKnob, makeKnob(QXVKnobLook::MacroSmall), texts.centerFrequency);
    addControl(bendKnob, makeKnob(QXVKnobLook::Gear), texts.bend);
    addControl(spreadKnob, makeKnob(QXVKnobLook::Gear), texts.centerSpread);
    addControl(modBalanceKnob, makeKnob(QXVKnobLook::HorizontalLarge), texts.modBalance);
    addControl(stereoKnob, makeKnob(QXVKnobLook::LightSteelMini), texts.stereo);
    addControl(feedbackKnob, makeKnob(QXVKnobLook::Gear), texts.feedback);

    auto& crossFeedback =
        addControl(crossFeedbackButton, makeButton(QXVButtonLook::NeumorphicSVG), texts.crossFeedback);
    crossFeedback.setClickingTogglesState(true);
    setButtonIcon(crossFeedback, QXVBinaryData::Phaser_Crossfeed_Icon_svg,
                  static_cast<size_t>(QXVBinaryData::Phaser_Crossfeed_Icon_svgSize));

    auto& notches =
        addControl(notchesSlider, makeReadout<QXVTextToValue_Generic>(1.0, 24.0, 1.0), texts.notches);
    notches.setFont(QXVFonts::inter40());

    auto& mode = addControl(phaserModeDropdown, makeFlatTextDropdown(false), texts.phaserMode);
    auto& box = mode.getDropdownBase();
    // Separators take no id, so the modes run from 1 to 7 without a gap.
    box.addItem("Classic", 1);
    box.addItem("Inverted", 2);
    box.addItem("Clean", 3);
    box.addSeparator();
    box.addItem("Low Pass", 4);
    box.addItem("High Pass", 5);
    box.addItem("Band Pass", 6);
    box.addSeparator();
    box.addItem("Disperse", 7);

    auto& lfo = addControl(lfoPanel, std::make_unique<QXVCoreEffectLfoPanel>(p), {});
    lfo.getDepthKnob().getKnob().setTooltip(lfoDepthTooltip());
    // A click on the LFO bypass re-runs the view's rules at once (Mod Balance follows it).
    lfo.onBypassChanged = [this] { updateBypassState(); };

    blendLines = std::make_unique<BlendLines>(p);
    addAndMakeVisible(*blendLines, -1);

    listenForPresetLoads();
}

// Both callbacks capture this view and lead to updateBypassState(), which reads several controls.
// They are cleared while every member still exists, so a control being destroyed cannot call into
// a half-destroyed view.
QXVPardunePhaserView::~QXVPardunePhaserView()
{
    if (lfoPanel != nullptr)
        lfoPanel->onBypassChanged = nullptr;
    if (notchesSlider != nullptr)
        notchesSlider->getSlider().onValueChange = nullptr;
}

juce::String QXVPardunePhaserView::lfoDepthTooltip()
{
    return makeModulationDepthHelpText("Bend, Center, and Spread. Use Mod Balance to set the mix");
}

juce::String QXVPardunePhaserView::getEffectName() const
{
    return "Pardune Phaser";
}

// The message's content is not examined; whatever arrives, the enabled states are worked out again
// from the current control values.
void QXVPardunePhaserView::handleMessage(const QXVMessage*)
{
    updateBypassState();
}

int QXVPardunePhaserView::getNotchCount() const
{
    // The slider holds a double, and a plain cast would turn 2.9999 into 2, so it is rounded
    // first.
    return static_cast<int>(std::round(notchesSlider->getSlider().getValue()));
}

// Works out which knobs apply. The base class goes first, and while the whole effect is bypassed
// the states it set are left alone. Otherwise Bend needs at least two notches, being off at 1 and
// on at 2, and Mod Balance needs a running LFO to share out.
void QXVPardunePhaserView::updateBypassState()
{
    QXVEffectPanelBase::updateBypassState();
    if (bypassed)
        return;
    bendKnob->setEnabled(getNotchCount() > 1);
    modBalanceKnob->setEnabled(!lfoPanel->isBypassed());
}

void QXVPardunePhaserView::resized()
{
    notchDisplay->setBounds(195, 36, 458, 159);
    const auto place = [](juce::Component& c, int x, int y) { c.setTopLeftPosition(x, y); };
    place(*centerFrequencyKnob, 329, 211);
    place(*bendKnob, 209, 231);
    place(*spreadKnob, 483, 231);
    place(*stereoKnob, 631, 211);
    place(*modBalanceKnob, 307, 340);
    place(*feedbackKnob, 620, 291);
    crossFeedbackButton->setBounds(706, 282, 24, 24);
    notchesSlider->setBounds(654, 48, 81, 42);
    phaserModeDropdown->setBounds(654, 153, 81, 23);
    lfoPanel->setBounds(10, 35, 177, 356);
    // These bounds, x 262 to 540 and y 321 to 354, enclose the points set in the BlendLines
    // constructor with about 2 pixels to spare. Moving the knobs means changing those points and
    // this rectangle together.
    blendLines->setBounds(262, 321, 278, 33);
    QXVEffectPanelBase::resized();
}

void QXVPardunePhaserView::connectToNode()
{
    // The cast yields null both for a missing node and for one of another type; in either case no
    // control is bound.
    auto* node = dynamic_cast<QXVPardunePhaserNode*>(lookUpEffectNode());
    if (node == nullptr)
        return;
    // "Center Spread" moves the spacing of the notches (Spread); "Stereo" the
    // offset between the channels (CenterSpread).
    bindAll({parameter(*centerFrequencyKnob, "CenterFreq"), parameter(*bendKnob, "Bend"),
             parameter(*spreadKnob, "Spread"), parameter(*modBalanceKnob, "ModBalance"),
             parameter(*stereoKnob, "CenterSpread"), parameter(*feedbackKnob, "Feedback"),
             property(*phaserModeDropdown, "PhaserMode"),
             property(*crossFeedbackButton, "CrossFeedbackActive"),
             property(*notchesSlider, "NumberOfNotches")});
    notchesSlider->getSlider().onValueChange = [this] { updateBypassState(); };
    lfoPanel->connectToNode(
        nodeId, QXVCoreEffectLfoPanel::findModulationIndexes(getProcessorInterface(), nodeId), "ModBypass",
        "ModRateTessalyMapping", "ModShapeTessalyMapping", "StereoRandomizeActive");

    auto* processor = getProcessorInterface();
    auto* parameters = processor != nullptr ? processor->getParameterManager() : nullptr;
    // The parameter list is read by position, so its order has to match Row. Entries beyond the
    // end of a shorter list stay null, and the code below passes them on or tests for them.
    QXVParameter* rows[QXVPardunePhaserNode::numRows] = {};
    if (parameters != nullptr)
    {
        const auto& list = parameters->getModuleParameters(nodeId);
        for (size_t i = 0; i < list.size() && i < std::size(rows); ++i)
            rows[i] = list[i];
    }
    using Row = QXVPardunePhaserNode::Row;
    notchDisplay->setNode(node, rows[Row::centerFreq], rows[Row::feedback], rows[Row::spread]);
    blendLines->parameter = rows[Row::modBalance];
    // Sets the lines from the modulated value straight away, so they match the parameter as soon
    // as the view is connected.
    if (blendLines->parameter != nullptr && parameters != nullptr)
        blendLines->setShownValue(juce::jlimit(
            0.0f, 1.0f, parameters->getModulatedValue(blendLines->parameter->getParameterIndex())));

    bindFooter(); // the footer, then updateBypassState
}
