/*
 * Shows and edits one voice filter: its response curve with a drag pad, knobs, type menu, input
 * sources and power state. setFilterIndex ties the controls to the properties and parameters of
 * filter 1 or 2, and updateActiveState then brings the whole panel in line with the power toggle
 * and the stored type; power, type and preset changes end there too. The curve runs on its own
 * path: a frame callback calls step, which takes the response from the sounding voice or else from
 * a display voice, recompute turns it into two paths when something changed, and paint draws those
 * stored paths.
 */
#include "ui/instrument/QXVFilterPanel.h"
#include "constants/QXVViewColours.h"

#include "constants/QXVEffectHelpTexts.h"
#include "constants/QXVFonts.h"
#include "constants/QXVMessageNames.h"
#include "constants/QXVNumberedHelpTexts.h"
#include "constants/QXVPalette.h"
#include "constants/QXVSynthKeys.h"
#include "managers/modulation/QXVParameterManager.h"
#include "nodes/QXVTessalyNode.h"
#include "nodes/QXVVoiceFilterMappings.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "services/QXVProcessorInterface.h"
#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVBypassOverlay.h"
#include "ui/toolkit/QXVControlFactories.h"
#include "ui/toolkit/QXVDropdown.h"
#include "ui/toolkit/QXVKnobContainer.h"
#include "ui/toolkit/QXVLooks.h"
#include "ui/toolkit/button_styles/QXVBSTessaly_InstrumentPowerButton.h"

#include <QXVBinaryData.h>

#include <cmath>

namespace
{
constexpr float frequencySpan =
    QXVFilterPanelResponse::maximumFrequency - QXVFilterPanelResponse::minimumFrequency;

// Null without a graph manager, or when the module's node is of another type; the callers check
// for it.
QXVTessalyNode* synthNodeOf(QXVProcessorInterface* processorInterface)
{
    auto* graph = processorInterface != nullptr ? processorInterface->getAudioGraphManager() : nullptr;
    return graph != nullptr ? dynamic_cast<QXVTessalyNode*>(graph->getNode(QXVFilterPanel::synthModule))
                            : nullptr;
}

QXVParameter* parameterAt(QXVProcessorInterface* processorInterface, int index)
{
    auto* manager = processorInterface != nullptr ? processorInterface->getParameterManager() : nullptr;
    return manager != nullptr ? manager->getParameter(index) : nullptr;
}

// Rows of filter 1; filter 2's lie five further on.
constexpr int mixRow = 297, cutoffRow = 298, resonanceRow = 299, spreadRow = 300, morphRow = 301;
// Filter 2 thus has its mix at 302, cutoff at 303 and morph at 306.
constexpr int filterRowStep = 5;

// The marker is 14 high and starts 2 below the top of its 18-high button, so it is centred on it:
// 65 + 2 = 67 for "Grains".
struct SourceSpec
{
    const char* text;
    const char* propertySuffix;
    int buttonY;
    int markerY;
};
// The index into this table is also the index into sourceButtons. It is not the order on screen,
// where "Osc A" at y = 29 comes first and "Grains" at 65 third.
constexpr SourceSpec sourceSpecs[QXVFilterPanel::numSources] = {
    {"Grains", "_ProcessGrain", 65, 67},     {"Osc A", "_ProcessTable1", 29, 31},
    {"Osc B", "_ProcessTable2", 47, 49},     {"Sub", "_ProcessSmartSub", 83, 85},
    {"Sample", "_ProcessSampler", 101, 103},
};

// Leaves out dryWet: a new mix needs no new filter response, only a recompute with the one already
// held. step compares dryWet separately where it matters.
bool sameSettings(const QXVDorrelFilterSettings& a, const QXVDorrelFilterSettings& b) noexcept
{
    return a.filterMode == b.filterMode && a.cutoff == b.cutoff && a.resonance == b.resonance &&
           a.spread == b.spread && a.morph == b.morph && a.keyTrack == b.keyTrack && a.note == b.note;
}
} // namespace

//==============================================================================
QXVFilterPanelResponse::XYPad::XYPad(QXVProcessorInterface* processorInterface) : QXVXYPad(processorInterface)
{
    handleStyle = VioletHalo;
    handleWidth = handleHeight = 20.0f;
    jumpToClick = false;
    xMin = minimumFrequency;
    xMax = maximumFrequency;
}

// Range 0 is the one in Hz, drawn logarithmically. A higher index means key tracking, as in
// presentSettings, and uses the base class's axis. Without a parameter the Hz axis applies.
bool QXVFilterPanelResponse::XYPad::isLogAxis() const noexcept
{
    return xParameter == nullptr || xParameter->getActiveRangeIndex() == 0;
}

// On the Hz axis the value is first scaled to t in 0 to 1 and then bent by log10(1 + 999t) / 3,
// which keeps 0 at 0 and 1 at 1 as log10(1000) is 3. One hundredth of the span (t = 0.01) lands at
// log10(10.99) / 3, about 35 % of the width.
float QXVFilterPanelResponse::XYPad::valueToX(float value) const
{
    if (!isLogAxis())
        return QXVXYPad::valueToX(value);
    const float f =
        xParameter != nullptr ? QXVParameter::snapToRange(xParameter->getActiveRange(), value) : value;
    const float w = static_cast<float>(getWidth());
    if (f <= minimumFrequency)
        return 0.0f;
    if (f >= maximumFrequency)
        return w;
    const float t = (f - minimumFrequency) / frequencySpan;
    return w * std::log10(1.0f + 999.0f * t) / 3.0f;
}

// The inverse of valueToX, and the two must be changed together. Half the width gives (1000^0.5 -
// 1) / 999, about 3 % of the span. Testing the width first keeps x / w from dividing by zero in a
// pad without a size.
float QXVFilterPanelResponse::XYPad::xToValue(float x) const
{
    if (!isLogAxis())
        return QXVXYPad::xToValue(x);
    const float w = static_cast<float>(getWidth());
    float f = x <= 0.0f || w <= 0.0f ? minimumFrequency
              : x >= w               ? maximumFrequency
                       : minimumFrequency + frequencySpan * (std::pow(1000.0f, x / w) - 1.0f) / 999.0f;
    // Snapped as in valueToX, so that a drag yields values the parameter's range can hold.
    if (xParameter != nullptr)
        f = QXVParameter::snapToRange(xParameter->getActiveRange(), f);
    return f;
}

void QXVFilterPanelResponse::XYPad::drawHandle(juce::Graphics& g, bool hovered, bool isDraggingNow)
{
    // The handle shows only while a pointer presses on the pad.
    if (isDraggingNow || isMouseButtonDown())
        QXVXYPad::drawHandle(g, hovered, isDraggingNow);
}

// A new mapping can change the active range, and with it both the kind of axis and its limits.
void QXVFilterPanelResponse::XYPad::parameterMappingChanged(const juce::String&)
{
    updateRanges();
}

void QXVFilterPanelResponse::XYPad::updateRanges()
{
    // Adds 7.5 % of the range at both ends, so that the handle's extreme positions stay off the
    // pad's edge: 0 to 1 becomes -0.075 to 1.075. A range whose start lies far enough above its
    // end would cross over, and is collapsed to a single value.
    const auto widened = [](const QXVParameter& parameter, float& low, float& high)
    {
        const auto& range = parameter.getActiveRange();
        const float margin = (range.end - range.start) * 0.075f;
        low = range.start - margin;
        high = range.end + margin;
        if (low > high)
            low = high;
    };
    // The Hz axis gets no margin, since valueToX maps its exact limits to the pad's edges. In the
    // other branch xParameter cannot be null, because isLogAxis() is true without one.
    if (isLogAxis())
    {
        xMin = minimumFrequency;
        xMax = maximumFrequency;
    }
    else
        widened(*xParameter, xMin, xMax);
    if (yParameter != nullptr)
        widened(*yParameter, yMin, yMax);
    // Placed after the limits have changed, as the handle's position depends on them.
    placeHandle();
    repaint();
}

//==============================================================================
QXVFilterPanelResponse::QXVFilterPanelResponse(QXVProcessorInterface* processorInterface)
    : QXVComponent(processorInterface), node(synthNodeOf(processorInterface))
{
    leftCurve.setUsingNonZeroWinding(true);
    rightCurve.setUsingNonZeroWinding(true);
    getShadow().setDrawingEnabled(false, false);
    setRepaintsOnMouseActivity(false);
    pad = std::make_unique<XYPad>(processorInterface);
    addAndMakeVisible(*pad);
}

QXVFilterPanelResponse::~QXVFilterPanelResponse() = default;

// The spacing handed to makeLogSpacedCurve. recompute compares the pairs and not the families, so
// going from family 1 to 3 keeps the table.
std::pair<float, float> QXVFilterPanelResponse::densityOf(int family) noexcept
{
    switch (family)
    {
    case 1:
        return {1.0f, 2.0f};
    case 2:
        return {2.0f, 4.0f};
    case 3:
        return {1.0f, 2.0f};
    default:
        return {1.0f, 1.0f};
    }
}

// Blends the filtered magnitude with the dry signal, whose magnitude is 1, and converts to
// decibels: 0.1 at half mix gives 0.55, about -5.2 dB. The negated test also sends NaN to the
// floor of -100, along with zero and negative sums that have no logarithm.
float QXVFilterPanelResponse::mixedLevel(float magnitude, float mix) noexcept
{
    const float v = magnitude * mix + (1.0f - mix);
    if (!(v > 0.0f))
        return -100.0f;
    return std::max(-100.0f, 20.0f * std::log10(v));
}

// Maps +36 dB to 0 (top) and -36 dB to 1.125, so 0 dB lies at 0.5625. A height above 1 falls below
// the plot, which puts the bottom edge near -28 dB.
float QXVFilterPanelResponse::levelToHeight(float decibels) noexcept
{
    if (decibels < -36.0f)
        return 1.125f;
    return ((std::min(decibels, 36.0f) + 36.0f) / -72.0f + 1.0f) * 1.125f;
}

void QXVFilterPanelResponse::vBlankCallback(double)
{
    step(isShownInWindow(*this));
}

// One frame's work: find the current response and mix, and rebuild the curve only if one of them,
// the followed voice or the dirty flag changed. An early return leaves the remembered state alone,
// so the next frame tries again.
void QXVFilterPanelResponse::step(bool showing)
{
    if (node == nullptr || !showing || !isEnabled())
        return;

    QXVDorrelFilterResponse record;
    float mix = 1.0f;
    int voice = node->getFollowedFilterVoice();
    bool fresh = false;
    // Keeps the drawn number unless a record is read, so a change of mix alone does not alter it.
    std::uint64_t publication = drawnPublication;
    if (voice >= 0)
    {
        // A sounding voice: its published record, copied only when it moved on.
        const auto& snapshot = node->getVoiceFilterSnapshot(filterNumber);
        // Read in each frame, as the mix can move without a newly published record.
        mix = node->getVoiceFilterMix(filterNumber);
        if (snapshot.getPublicationNumber() != drawnPublication || voice != lastVoice || dirty)
        {
            publication = snapshot.read(record);
            // No record was obtained: the old curve stays, and dirty and lastVoice keep their
            // values.
            if (publication == 0)
                return;
            fresh = true;
        }
        // The followed voice may have changed after the number was read: the next frame tells.
        voice = node->getFollowedFilterVoice() == voice ? voice : lastVoice;
    }
    else
    {
        // No voice sounds: the display voice (this thread's) with the present settings.
        if (!node->isPreparedForPlayback())
            return;
        auto& handler = node->getVoiceHandler();
        // One sample of silence brings the filter's designs and the mix to
        // what was applied (they follow their settings per sample).
        const auto advance = [](QXVDorrelFilterVoiceModule& m)
        {
            float left = 0.0f, right = 0.0f;
            m.filter.processSample(left, right);
            m.dryWet.process(left, right, 0.0f, 0.0f);
        };
        // Both modules advance, whichever filter this view draws, because the display voice
        // belongs to the node and serves the views of both filters.
        if (handler.pollDisplayVoice())
            for (auto* m : {&handler.displayVoice->filter1Module, &handler.displayVoice->filter2Module})
                advance(*m);
        auto& module =
            filterNumber == 2 ? handler.displayVoice->filter2Module : handler.displayVoice->filter1Module;
        // A resting engine refreshes no display record: the present values of
        // the host parameters reach the display voice here when they moved.
        const auto present = presentSettings(module.keyNote);
        // Comparing with what was last applied keeps a resting panel from setting the module in
        // each frame.
        if (!sameSettings(present, appliedSettings) || !(present.dryWet == appliedSettings.dryWet))
        {
            appliedSettings = present;
            // The silent sample has to follow setParameters: the designs and the mix read below
            // reach the new settings only by processing.
            module.setParameters(present, true);
            advance(module);
        }
        mix = module.dryWet.parameters[0].getCurrentValue();
        voice = -1;
        // Compares the settings the filter really holds, not the ones just applied, so changes
        // that came in through pollDisplayVoice redraw the curve too.
        if (!sameSettings(module.filter.settings, drawnSettings) || voice != lastVoice || dirty)
        {
            drawnSettings = module.filter.settings;
            record = module.filter.makeResponse();
            fresh = true;
        }
    }

    if (!fresh && mix == drawnMix && voice == lastVoice && !dirty)
        return;
    // The record is kept for later frames in which only the mix moves; recompute then uses it
    // again.
    if (fresh)
    {
        drawnResponse = record;
        drawnPublication = publication;
    }
    // The curve now shows a sounding voice, so the settings remembered from the display voice no
    // longer describe it.
    if (voice >= 0)
        drawnSettings = {};
    lastVoice = voice;
    recompute(drawnResponse, mix);
}

// Gathers the filter's settings from the host parameters and the node's state. Without a parameter
// the fallbacks stand for full mix, a cutoff of 650 and zero for the rest; without a node the mode
// is -1. The note comes from the caller and is passed through, so it never counts as a change by
// itself.
QXVDorrelFilterSettings QXVFilterPanelResponse::presentSettings(float keyNote) const
{
    auto* p = getProcessorInterface();
    const int offset = (filterNumber - 1) * filterRowStep;
    const auto plain = [p](int row, float fallback)
    {
        auto* parameter = parameterAt(p, row);
        return parameter != nullptr ? parameter->getPlainValue() : fallback;
    };
    QXVDorrelFilterSettings s;
    s.dryWet = plain(mixRow + offset, 1.0f);
    s.filterMode = node != nullptr ? node->getStateInt(filterNumber == 2 ? QXVSynthKeys::Filter2Mode
                                                                         : QXVSynthKeys::Filter1Mode)
                                   : -1;
    s.cutoff = plain(cutoffRow + offset, 650.0f);
    s.resonance = plain(resonanceRow + offset, 0.0f);
    s.spread = plain(spreadRow + offset, 0.0f);
    s.morph = plain(morphRow + offset, 0.0f);
    auto* cutoff = parameterAt(p, cutoffRow + offset);
    s.keyTrack = cutoff != nullptr && cutoff->getActiveRangeIndex() > 0;
    s.note = keyNote;
    return s;
}

// Rebuilds both channels' paths from a response and a mix. The table of frequencies and x
// positions is reused until the density pair changes or resized() empties it.
void QXVFilterPanelResponse::recompute(const QXVDorrelFilterResponse& record, float mix)
{
    ++recomputes;
    const auto wanted = densityOf(record.modelFamily);
    if (wanted != densities || table.empty())
    {
        densities = wanted;
        makeLogSpacedCurve(table, plotArea.getWidth(), minimumFrequency, maximumFrequency, densities);
    }
    drawnMix = mix;
    const float px = static_cast<float>(plotArea.getX()), py = static_cast<float>(plotArea.getY());
    const float ph = static_cast<float>(plotArea.getHeight());
    leftCurve.clear();
    rightCurve.clear();
    // The paths start 5 pixels left of the plot and rise there to the first level, so this
    // vertical edge falls outside the clip that paint sets.
    leftCurve.startNewSubPath(px - 5.0f, ph);
    rightCurve.startNewSubPath(px - 5.0f, ph);
    rightEqualsLeft = true;
    bool first = true;
    for (const auto& point : table)
    {
        float mL = 1.0f, mR = 1.0f;
        record.getMagnitude(point.value, mL, mR);
        const float vL = mL * mix + (1.0f - mix), vR = mR * mix + (1.0f - mix);
        const auto yOf = [&](float magnitude)
        {
            const float q = levelToHeight(mixedLevel(magnitude, mix));
            // The limits lie just beyond 0 and 1, so a level off the scale runs outside the clip
            // instead of drawing a line along the plot's edge. With a plot 94 high at y = 1 they
            // give 0.05 and 96.95, while 0 dB gives 54.4.
            return juce::jlimit(-0.01f, 1.01f, q) * (ph + 1.0f) + py;
        };
        const float yL = yOf(mL);
        // Equal mixed magnitudes share one height, which saves the second logarithm. At a mix of 0
        // both channels are 1, so the right curve is not stroked.
        const float yR = vR != vL ? yOf(mR) : yL;
        if (yR != yL)
            rightEqualsLeft = false;
        if (first)
        {
            leftCurve.lineTo(px - 5.0f, yL);
            rightCurve.lineTo(px - 5.0f, yR);
            first = false;
        }
        leftCurve.lineTo(px + point.position, yL);
        rightCurve.lineTo(px + point.position, yR);
    }
    dirty = false;
    repaint();
}

void QXVFilterPanelResponse::paint(juce::Graphics& g)
{
    g.reduceClipRegion(plotArea);
    // After a resize the table is empty while the paths still hold the old size; nothing is drawn
    // until step has rebuilt them.
    if (inactive || !isEnabled() || leftCurve.isEmpty() || table.empty())
        return;
    g.setColour(juce::Colour(curveColour));
    g.strokePath(leftCurve, juce::PathStrokeType(1.0f));
    if (!rightEqualsLeft)
        g.strokePath(rightCurve, juce::PathStrokeType(1.0f));
    const float px = static_cast<float>(plotArea.getX());
    const float ph = static_cast<float>(plotArea.getHeight());
    const float pw = static_cast<float>(plotArea.getWidth());
    // Both are filled, also when they coincide (only the second stroke is left out).
    g.setGradientFill(fillGradient);
    for (const auto* curve : {&leftCurve, &rightCurve})
    {
        // Closed on a copy: the stored curve has to stay open, or its stroke would include the
        // base line.
        juce::Path closed(*curve);
        closed.lineTo(px + pw + 5.0f, ph);
        closed.lineTo(px - 5.0f, ph);
        closed.closeSubPath();
        g.fillPath(closed);
    }
}

// At the panel's 274 x 96 the plot is 274 - 88 = 186 wide, the same as the pad, so the pad and the
// curve cover the same pixels. The pad's width is fixed, so another component width would part
// them.
void QXVFilterPanelResponse::resized()
{
    const int w = getWidth(), h = getHeight();
    pad->setBounds(54, 1, 186, h - 2);
    plotArea = {54, 1, w - 88, h - 2};
    fillGradient = juce::ColourGradient(QXVPalette::violet2.withAlpha(static_cast<juce::uint8>(0x80)), 0.0f,
                                        0.0f, juce::Colour(QXVPalette::filterPanel::responseFillBottom), 0.0f,
                                        static_cast<float>(h), false);
    // The table's positions belong to the old width.
    table.clear();
    dirty = true;
}

//==============================================================================
QXVFilterPanel::QXVFilterPanel(QXVProcessorInterface* processorInterface) : QXVComponent(processorInterface)
{
    setRepaintsOnMouseActivity(false);
    getShadow().setDrawingEnabled(false, false);
    icon.setData(QXVBinaryData::filter_icon_main_svg,
                 static_cast<size_t>(QXVBinaryData::filter_icon_main_svgSize));
    const auto& texts = QXVEffectHelpTexts::filter();

    powerButton = std::make_unique<QXVButton>(processorInterface);
    powerButton->setStyle(QXVButtonLook::InstrumentPowerButton);
    if (auto* style = powerButton->style.get())
        style->icon.setData(QXVBinaryData::Power_Button_Small_svg,
                            static_cast<size_t>(QXVBinaryData::Power_Button_Small_svgSize));
    powerButton->iconRotationOff = offIconAngle;
    // A click and a change of the bound property both end in onPower, so the panel also follows a
    // value set from elsewhere.
    powerButton->onClick = [this] { onPower(); };
    powerButton->onBoundValueChanged = [this] { onPower(); };
    addAndMakeVisible(*powerButton);

    response = std::make_unique<QXVFilterPanelResponse>(processorInterface);
    addAndMakeVisible(*response);

    for (int k = 0; k < numSources; ++k)
    {
        auto button = std::make_unique<QXVButton>(processorInterface);
        button->setStyle(QXVButtonLook::TextTwo);
        if (auto* style = button->style.get())
        {
            style->font = QXVFonts::inter10();
            style->justification = juce::Justification::centredLeft;
        }
        button->setButtonText(sourceSpecs[k].text);
        // The sibling's markers show this filter's sources in series.
        const auto repaintBoth = [this]
        {
            repaint();
            if (siblingPanel != nullptr)
                siblingPanel->repaint();
        };
        button->onClick = repaintBoth;
        button->onBoundValueChanged = repaintBoth;
        addAndMakeVisible(*button);
        sourceButtons[static_cast<size_t>(k)] = std::move(button);
    }

    const auto makeKnob = [this, processorInterface](QXVKnobLook::Look style)
    {
        auto knob = std::make_unique<QXVKnobContainer>(processorInterface);
        knob->setStyle(style);
        addAndMakeVisible(*knob);
        return knob;
    };
    mixSlider = makeKnob(QXVKnobLook::VerticalSmall);
    cutoffKnob = makeKnob(QXVKnobLook::DarkSteelMini);
    resonanceKnob = makeKnob(QXVKnobLook::LightSteelMini);
    spreadKnob = makeKnob(QXVKnobLook::LightSteelMini);
    morphKnob = makeKnob(QXVKnobLook::LightSteelMini);

    typeDropdown = std::make_unique<QXVDropdown>(processorInterface);
    typeDropdown->setStyle(QXVDropdownLook::FlatTextCentered);
    // Filled before setFilterIndex attaches the property, as updateActiveState selects the stored
    // type by its index in this menu.
    QXVDorrelFilter::createModelMenu(typeDropdown->getDropdownBase());
    typeDropdown->getDropdownBase().onChange = [this] { onTypeChosen(); };
    addAndMakeVisible(*typeDropdown);

    keyTrackButton = std::make_unique<QXVButton>(processorInterface);
    keyTrackButton->setStyle(QXVButtonLook::FlatSVG);
    if (auto* style = keyTrackButton->style.get())
    {
        style->icon.setData(QXVBinaryData::Filter_Keytrack_Icon_svg,
                            static_cast<size_t>(QXVBinaryData::Filter_Keytrack_Icon_svgSize));
        style->colourOff = QXVPalette::grey4;
        style->colourOffOver = QXVPalette::grey6;
        style->colourOn = QXVPalette::violet2;
        style->colourOnOver = QXVPalette::violet1;
    }
    addAndMakeVisible(*keyTrackButton);

    bypassOverlay = std::make_unique<QXVBypassOverlay>(processorInterface);
    bypassOverlay->icon.setData(QXVBinaryData::Filter_Bypass_Icon_svg,
                                static_cast<size_t>(QXVBinaryData::Filter_Bypass_Icon_svgSize));
    bypassOverlay->icon.setColour(juce::Colour(iconOnColour));
    bypassOverlay->getButton().onClick = [this]
    {
        // The overlay can only switch the filter on; switching off is left to the power button.
        if (!isFilterOn())
        {
            powerButton->setToggleState(true, juce::sendNotificationSync);
            updateActiveState();
        }
    };
    addAndMakeVisible(*bypassOverlay);

    listenForMessage(QXVMessageNames::PRESET_LOAD_FINISHED);
    typeDropdown->getDropdownBase().setTooltip(texts.filterType);
    mixSlider->getKnob().setTooltip(texts.filterMix);
    keyTrackButton->setTooltip(texts.keyTrackMode);
    cutoffKnob->getKnob().setTooltip(texts.cutoff);
    morphKnob->getKnob().setTooltip(texts.morph);
    resonanceKnob->getKnob().setTooltip(texts.resonance);
    spreadKnob->getKnob().setTooltip(texts.spread);
    // Kept last, because resized() uses the controls without null checks.
    setSize(286, 191);
}

QXVFilterPanel::~QXVFilterPanel()
{
    // These handlers capture this, so they are cleared before the controls are destroyed.
    powerButton->onClick = nullptr;
    powerButton->onBoundValueChanged = nullptr;
    for (auto& button : sourceButtons)
    {
        button->onClick = nullptr;
        button->onBoundValueChanged = nullptr;
    }
    typeDropdown->getDropdownBase().onChange = nullptr;
    bypassOverlay->getButton().onClick = nullptr;
}

// Binds the whole panel to one filter; a number other than 2 counts as 1. For filter 2 the
// properties are "Filter2Active", "Filter2Mode", "Filter2_ProcessGrain" and so on, and the
// parameter rows shift by 5. Each property is detached first, so the panel can be bound again to
// the other filter.
void QXVFilterPanel::setFilterIndex(int filterNumber)
{
    filterIndex = filterNumber == 2 ? 2 : 1;
    const juce::String prefix = "Filter" + juce::String(filterIndex);
    const int offset = (filterIndex - 1) * filterRowStep;

    powerButton->detachFromProperty();
    powerButton->attachToProperty(synthModule, prefix + "Active");
    powerButton->setButtonText("Filter " + juce::String(filterIndex));
    auto& box = typeDropdown->getDropdownBase();
    box.detachFromProperty();
    box.attachToProperty(synthModule, prefix + "Mode");
    for (int k = 0; k < numSources; ++k)
    {
        auto& button = *sourceButtons[static_cast<size_t>(k)];
        button.detachFromProperty();
        button.attachToProperty(synthModule, prefix + sourceSpecs[k].propertySuffix);
        button.setTooltip(makeFilterInputHelpText(filterIndex));
    }
    keyTrackButton->detachFromProperty();
    keyTrackButton->attachToProperty(synthModule, prefix + "CutoffTessalyMapping");
    mixSlider->attachToParameter(mixRow + offset);
    cutoffKnob->attachToParameter(cutoffRow + offset);
    resonanceKnob->attachToParameter(resonanceRow + offset);
    spreadKnob->attachToParameter(spreadRow + offset);
    morphKnob->attachToParameter(morphRow + offset);

    // Filter 1 sits in the top left corner of the surrounding area, whose outline is rounded.
    if (auto* style = dynamic_cast<QXVBSTessaly_InstrumentPowerButton*>(powerButton->style.get()))
        style->roundTopLeft = filterIndex == 1;

    auto* p = getProcessorInterface();
    response->setFilterNumber(filterIndex);
    response->getPad().setParameters(parameterAt(p, cutoffRow + offset),
                                     parameterAt(p, resonanceRow + offset),
                                     parameterAt(p, morphRow + offset));
    // Runs after setParameters because the limits come from the parameters just set.
    response->getPad().updateRanges();
    powerButton->setTooltip(QXVNumberedHelpTexts::appendBypassSuffix(powerButton->getButtonText()));
    // The order matters: the overlay covers the whole panel, and the power button has to end up
    // above it to stay clickable while the filter is off.
    bypassOverlay->toFront(false);
    powerButton->toFront(false);
    setSize(286, filterIndex == 1 ? 191 : 192);
    // Called outright because setSize does nothing when the size stays the same, as for filter 1
    // after the constructor, while the overlay's layout also depends on filterIndex.
    resized();
    updateActiveState();
}

bool QXVFilterPanel::isFilterOn() const
{
    return powerButton->getToggleState();
}

// The types are positions in the type menu, both ends included: 28 has a morph, 29 and 30 do not.
// Reordering the menu's models means changing these ranges.
bool QXVFilterPanel::typeAllowsMorph(int type) noexcept
{
    return (type >= 17 && type <= 28) || (type >= 31 && type <= 37) || (type >= 42 && type <= 58);
}

// A property that holds no number reads as type 0.
int QXVFilterPanel::storedType() const
{
    const auto value = typeDropdown->getDropdownBase().getPropertyValueOr(0);
    if (!(value.isInt() || value.isInt64() || value.isDouble() || value.isBool()))
        return 0;
    return static_cast<int>(value);
}

void QXVFilterPanel::onPower()
{
    updateActiveState();
    if (siblingPanel != nullptr)
        siblingPanel->repaint();
}

void QXVFilterPanel::onTypeChosen()
{
    // The type is read back from the bound property, which therefore has to hold the new choice by
    // the time onChange runs.
    if (auto* node = synthNodeOf(getProcessorInterface()))
        QXVVoiceFilterMappings::applyFilterMode(*node, filterIndex, storedType());
    updateActiveState();
}

// Derives the panel's look and enablement afresh from the power toggle and the stored type, so it
// can be called at any time and repeatedly.
void QXVFilterPanel::updateActiveState()
{
    // The overlay is the last control the constructor builds, so once it exists the others do too.
    if (bypassOverlay == nullptr)
        return;
    const bool a = isFilterOn();
    response->setInactive(!a);
    response->getPad().setVisible(a);
    response->repaint();
    auto& box = typeDropdown->getDropdownBase();
    const int type = storedType();
    if (a)
    {
        // A type outside the menu leaves the box as it is. Selecting without notification keeps
        // onTypeChosen from applying the mode again, and brings back the name after "Inactive".
        if (type >= 0 && type < box.getNumItems())
            box.setSelectedItemIndex(type, juce::dontSendNotification);
    }
    else
        box.setText("Inactive", juce::dontSendNotification);
    icon.setColour(juce::Colour(a ? iconOnColour : iconOffColour));

    // A filter that is off or hidden gets no frame callback, so its curve costs nothing. The dirty
    // flag makes the first step after that redraw.
    response->setCallVBlankCallback(a && isVisible());
    response->setDirty();

    // Sets the children alike first and then the exceptions; the other way round, switching off
    // would also disable the power button and the overlay, and nothing could switch the filter on
    // again.
    for (auto* child : getChildren())
        child->setEnabled(a);
    // Needs both the power and a type with a morph.
    morphKnob->setEnabled(a && typeAllowsMorph(type));
    powerButton->setEnabled(true);
    bypassOverlay->setVisible(!a);
    bypassOverlay->setEnabled(!a);
    // After the enablement, which sets a disabled component's own dim.
    const float alpha = a ? 1.0f : offAlpha;
    for (auto& button : sourceButtons)
        button->setAlpha(alpha);
    mixSlider->setAlpha(alpha);

    if (auto* style = powerButton->style.get())
    {
        const float angle = a ? powerButton->iconRotationOn : powerButton->iconRotationOff;
        if (style->icon.rotation != angle)
        {
            style->icon.rotation = angle;
            powerButton->repaint();
        }
    }
    repaint();
}

void QXVFilterPanel::visibilityChanged()
{
    // Can be reached before the constructor has built these two controls.
    if (response == nullptr || powerButton == nullptr)
        return;
    response->setCallVBlankCallback(isVisible() && isFilterOn());
    response->setDirty();
}

void QXVFilterPanel::handleMessage(const QXVMessage* message)
{
    if (message != nullptr && message->name == QXVMessageNames::PRESET_LOAD_FINISHED)
        updateActiveState();
}

void QXVFilterPanel::paint(juce::Graphics& g)
{
    ++paintCount;
    // The huge rectangle serves for its centre: 268.5 - 10000 + 20000 / 2 = 268.5, and likewise
    // 11.5, so the icon is centred there with room for any size.
    icon.drawAt(g, juce::Rectangle<float>(268.5f - 10000.0f, 11.5f - 10000.0f, 20000.0f, 20000.0f),
                juce::Justification::centred);
}

// Reads the toggles of "from", which may be the sibling, but draws on this panel and records the
// markers here.
void QXVFilterPanel::drawMarkers(juce::Graphics& g, const QXVFilterPanel& from, juce::Colour colour)
{
    g.setColour(colour);
    // Top to bottom: Osc A, Osc B, Grains, Sub, Sample.
    for (const int k : {1, 2, 0, 3, 4})
    {
        if (!from.sourceButtons[static_cast<size_t>(k)]->getToggleState())
            continue;
        // The source buttons end at x = 12 + 44 = 56, so the marker at 55 overlaps them by a pixel
        // and has to be painted over the children.
        const juce::Rectangle<int> bounds(55, sourceSpecs[k].markerY, 2, 14);
        g.fillRoundedRectangle(bounds.toFloat(), 1.0f);
        drawnMarkers.push_back({bounds, colour});
    }
}

void QXVFilterPanel::paintOverChildren(juce::Graphics& g)
{
    // Cleared before the early return, so a filter that is off has no markers on record.
    drawnMarkers.clear();
    if (!isFilterOn())
        return;
    // In series, filter 2 also shows the inputs of filter 1, provided that one is on. They come
    // first, so where both use a source this filter's own marker covers the sibling's.
    if (!parallelRouting && filterIndex == 2 && siblingPanel != nullptr && siblingPanel->isFilterOn())
        drawMarkers(g, *siblingPanel, juce::Colour(siblingMarkerColour));
    drawMarkers(g, *this, juce::Colour(ownMarkerColour));
}

void QXVFilterPanel::resized()
{
    const int w = getWidth(), h = getHeight();
    powerButton->setBounds(1, 1, 72, 21);
    response->setBounds(6, 26, 274, 96);
    bypassOverlay->setBounds(0, 0, w, h);
    // Matches the response's plot in panel coordinates: 6 + 54 = 60 from the left and 186 wide.
    bypassOverlay->iconArea = juce::Rectangle<float>(60.0f, 26.0f, 186.0f, 96.0f);
    // Panel 2 leaves its top row free, the one that overlaps panel 1. Both variants end at y = 23.
    if (filterIndex == 2)
        bypassOverlay->getButton().setBounds(0, 1, w, 22);
    else
        bypassOverlay->getButton().setBounds(0, 0, w, 23);
    juce::Path shape;
    shape.addRectangle(1.0f, 22.0f, static_cast<float>(w - 2), static_cast<float>(h - 2));
    bypassOverlay->shape = shape;
    for (int k = 0; k < numSources; ++k)
        sourceButtons[static_cast<size_t>(k)]->setBounds(12, sourceSpecs[k].buttonY, 44, 18);
    typeDropdown->setBounds(79, 1, 163, 21);
    keyTrackButton->setBounds(59, 121, 24, 24);
    // The knobs and the mix slider are only moved and keep the size they already have.
    cutoffKnob->setTopLeftPosition(-2, 123);
    resonanceKnob->setTopLeftPosition(75, 123);
    spreadKnob->setTopLeftPosition(140, 123);
    morphKnob->setTopLeftPosition(205, 123);
    mixSlider->setTopLeftPosition(246, 28);
}
