/*
 * Builds the delay's control panel and keeps it in step with the module's stored state. The
 * constructor makes and styles the controls; connectToNode later finds the node, creates the tap
 * display and ties the knobs to parameters and the other controls to named state properties.
 * updateBypassState is the refresh shared by control callbacks, messages and type changes, and it
 * prefers the state tree to what the controls show. A change of effect type also writes that
 * type's defaults. The cover of a bypassed effect section and the type icon are painted above the
 * child controls.
 */
#include "ui/effects/QXVNimbrelDelayView.h"
#include "constants/QXVViewColours.h"

#include "constants/QXVDelayKeys.h"
#include "constants/QXVEffectHelpTexts.h"
#include "constants/QXVFonts.h"
#include "constants/QXVPalette.h"
#include "managers/modulation/QXVParameter.h"
#include "managers/modulation/QXVParameterManager.h"
#include "managers/session/QXVSessionInfo.h"
#include "nodes/QXVNimbrelDelayNode.h"
#include "parameters/QXVTextToValue.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "services/QXVProcessorInterface.h"
#include "ui/effects/QXVNimbrelDelayDisplay.h"
#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVControlFactories.h"
#include "ui/toolkit/QXVDropdown.h"
#include "ui/toolkit/QXVDropdownStyles.h"
#include "ui/toolkit/QXVKnobContainer.h"
#include "ui/toolkit/QXVLooks.h"
#include "ui/toolkit/QXVParameterLabel.h"
#include "ui/toolkit/button_styles/QXVButtonStyleBase.h"

#include <QXVBinaryData.h>

#include <array>

namespace
{
constexpr QXVPaletteColour captionColour = QXVPalette::grey4;

// The refresh calls this again and again with the same name, so an unchanged name returns before
// the label is rebuilt.
void setKnobName(QXVKnobContainer& knob, const juce::String& name)
{
    auto& label = knob.getValueLabel();
    if (label.customText == name)
        return;
    label.customText = name;
    label.updateText(label.displayMode);
}

void setReadoutCaption(QXVValueReadoutSlider& readout, const juce::String& caption)
{
    auto& look = readout.getLookAndFeelOfSlider();
    // Both caption and colour are compared, so a readout that already has the right caption but
    // another colour is still updated.
    if (look.caption == caption && look.captionColour == juce::Colour(captionColour))
        return;
    look.caption = caption;
    look.captionColour = juce::Colour(captionColour);
    readout.repaint();
}

struct TypeIcon
{
    const char* data;
    int size;
};

// Indexed by effect type, so the order has to match the cases of defaultsOf and the entries of the
// type dropdown. The table is built once and points into the embedded data without copying it.
const std::array<TypeIcon, 6>& typeIcons()
{
    static const std::array<TypeIcon, 6> icons{{
        {QXVBinaryData::nimbrel_fx_wobble_icon_svg, QXVBinaryData::nimbrel_fx_wobble_icon_svgSize},
        {QXVBinaryData::nimbrel_fx_diffusion_icon_svg, QXVBinaryData::nimbrel_fx_diffusion_icon_svgSize},
        {QXVBinaryData::nimbrel_fx_chorus_icon_svg, QXVBinaryData::nimbrel_fx_chorus_icon_svgSize},
        {QXVBinaryData::nimbrel_fx_phaser_icon_svg, QXVBinaryData::nimbrel_fx_phaser_icon_svgSize},
        {QXVBinaryData::nimbrel_fx_flanger_icon_svg, QXVBinaryData::nimbrel_fx_flanger_icon_svgSize},
        {QXVBinaryData::nimbrel_fx_frequency_shift_icon_svg,
         QXVBinaryData::nimbrel_fx_frequency_shift_icon_svgSize},
    }};
    return icons;
}
} // namespace

QXVNimbrelDelayView::QXVNimbrelDelayView(QXVProcessorInterface* p, QXVEffectPanelType)
    : QXVEffectPanelBase(p, QXVBinaryData::Nimbrel_Delay_Backplate_png,
                         QXVBinaryData::Nimbrel_Delay_Backplate_pngSize, 0x0101)
{
    const auto& texts = QXVEffectHelpTexts::delay();
    const auto& ducker = QXVEffectHelpTexts::ducker();
    // Captures the view itself, which owns the controls that keep this callback. The refresh
    // reaches many of the controls made below, so it must not be called before the constructor has
    // made them.
    const auto refresh = [this] { updateBypassState(); };

    // Made in the panel's order (it is also the order of keyboard focus).
    addControl(delayTimeKnob, makeKnob(QXVKnobLook::MacroSmall), texts.delayTime);
    addControl(feedbackKnob, makeKnob(QXVKnobLook::DarkSteelMini), texts.delayFeedbackAmount);
    addControl(spreadKnob, makeKnob(QXVKnobLook::DarkSteelMini), texts.delayTimeSpread);
    addControl(spreadSyncButton, makeTextToggle("Sync"), texts.delaySpreadSync);
    addControl(analogButton, makeTextToggle("Analog"), texts.analogMode);

    auto& range = addControl(timeRangeDropdown, std::make_unique<QXVDropdown>(p), texts.delayTimeRange);
    range.setStyle(QXVDropdownLook::DarkPrimary);
    range.getStyle().drawDropArrow = false;
    range.getStyle().textJustification = juce::Justification::centred;
    range.getStyle().shadowStyle = QXVShadowLook::ElevationBlack2;
    // The style fields are edited in place, so the dropdown has to be told afterwards to take them
    // over; the other restyled dropdowns below do the same.
    range._updateLookAndFeel();
    range.getDropdownBase().addItem("Free", 1);
    range.getDropdownBase().addSeparator();
    // Item IDs start at 1 because JUCE uses 0 for no selection, hence the names are picked with id
    // - 2 once "Free" has taken ID 1.
    for (int id = 2; id <= 5; ++id)
        range.getDropdownBase().addItem(juce::StringArray{"Sync", "Normal", "Triplet", "Dotted"}[id - 2], id);

    auto& taps = addControl(tapCountDropdown, makeFlatTextDropdown(false), texts.tapCount);
    taps.getStyle().font = QXVFonts::inter40();
    taps.getStyle().textJustification = juce::Justification::centred;
    taps._updateLookAndFeel();
    // The ID is the tap count but the item index is one less, and the refresh works with the
    // index: 0 there means one tap.
    for (int count = 1; count <= 8; ++count)
        taps.getDropdownBase().addItem(juce::String(count), count);

    addControl(tapScatterKnob, makeKnob(QXVKnobLook::DarkSteelMini), texts.tapScatter);
    addControl(tapSpacingKnob, makeKnob(QXVKnobLook::Gear), texts.tapSpacing);
    addControl(tapRampKnob, makeKnob(QXVKnobLook::DarkSteelMini), texts.tapRamp);
    addControl(snapButton, makeTextToggle("Snap"), texts.tapSpacingSnap);

    auto& stereo = addControl(stereoModeButton, createTextOneButton(p), texts.stereoMode);
    stereo.setButtonText("Stereo");
    stereo.setClickingTogglesState(true);
    // The text changes on the click itself; updateBypassState sets it again from the stored state.
    stereo.onClick = [this] { updateStereoText(); };

    addControl(highpassKnob, makeKnob(QXVKnobLook::DarkSteelMini), texts.highpassCutoff);
    addControl(lowpassKnob, makeKnob(QXVKnobLook::DarkSteelMini), texts.lowpassCutoff);
    addControl(crossfeedKnob, makeKnob(QXVKnobLook::DarkSteelMini), texts.delayCrossfeedAmount);

    auto& clear = addControl(clearButton, makeButton(QXVButtonLook::FlatSVG), texts.clearDelay);
    setButtonIcon(clear, QXVBinaryData::mute_icon_svg, static_cast<size_t>(QXVBinaryData::mute_icon_svgSize));
    if (clear.style != nullptr)
    {
        clear.style->colourOff = QXVPalette::grey5;
        clear.style->colourOffOver = QXVPalette::grey4;
    }

    addControl(effectBypassButton, makeIconButton(), texts.effectBypass).onClick = refresh;
    addControl(effectDepthKnob, makeKnob(QXVKnobLook::LightSteelMini), texts.effectDepth);
    addControl(effectRateKnob, makeKnob(QXVKnobLook::LightSteelMini), texts.effectRate);
    addControl(rateSyncButton, makeTextToggle("Sync"), texts.rateSync);

    // Gives a readout its caption and the value a reset returns to. The width's reset value is
    // only a first setting, as a change of effect type replaces it with the type's own.
    const auto makePercent = [this](std::unique_ptr<QXVValueReadoutSlider>& slot, const juce::String& caption,
                                    float reset, const juce::String& tooltip)
    {
        auto& readout = addControl(slot, makeReadout<QXVTextToValue_Percent>(0.0, 1.0, 0.0), tooltip);
        setReadoutCaption(readout, caption);
        readout.resetValue = reset;
        readout.resetEnabled = true;
    };
    makePercent(widthReadout, "Width", 1.0f, texts.effectWidth);

    auto& type = addControl(effectTypeDropdown, std::make_unique<QXVDropdown>(p), texts.effectType);
    type.setStyle(QXVDropdownLook::FlatTextCentered);
    type.getStyle().font = QXVFonts::inter10();
    type._updateLookAndFeel();
    const auto& names = delayEffectTypeNames();
    // With ID i + 1 the selected index equals the effect type, which getEffectType relies on when
    // it falls back to the dropdown.
    for (int i = 0; i < names.size(); ++i)
        type.getDropdownBase().addItem(names[i], i + 1);

    auto& routing = addControl(routingDropdown, std::make_unique<QXVDropdown>(p), texts.effectRouting);
    routing.setStyle(QXVDropdownLook::FlatTextWithLabel);
    routing.getStyle().font = QXVFonts::inter10();
    routing.getStyle().labelText = "Routing";
    routing.getStyle().labelColour = juce::Colour(captionColour);
    routing.getStyle().textJustification = juce::Justification::centred;
    routing._updateLookAndFeel();
    routing.getDropdownBase().addItem("Input", 1);
    routing.getDropdownBase().addItem("Feedback", 2);
    routing.getDropdownBase().addItem("Output", 3);
    routing.getDropdownBase().onChange = refresh;

    makePercent(duckAmountReadout, "Depth", 0.0f, ducker.duckerAmount);
    makePercent(duckTimeReadout, "Time", 0.5f, ducker.duckerTime);

    // The icon gets its colour at paint time, so both its fills and its strokes have to follow
    // that colour.
    typeIcon.recolourMode = QXVSvg::fillAndStroke;
    listenForPresetLoads();
}

QXVNimbrelDelayView::~QXVNimbrelDelayView()
{
    // The display holds a bare pointer to the node and is a child of this view, so it goes first,
    // while the rest of the view still exists.
    display.reset();
}

juce::String QXVNimbrelDelayView::getEffectName() const
{
    return "Nimbrel Delay";
}

// Depth and rate are plain values, not normalised ones, which is why type 5 can have a rate of
// 200. The routing of -1 for an unknown type is not stored, because the caller writes width and
// routing for types 0 to 5 only.
QXVNimbrelDelayView::TypeDefaults QXVNimbrelDelayView::defaultsOf(int effectType) noexcept
{
    switch (effectType)
    {
    case 0:
        return {0.5f, 0.5f, 1.0f, 2};
    case 1:
        return {0.25f, 0.4f, 0.5f, 1};
    case 2:
        return {0.7f, 0.25f, 1.0f, 2};
    case 3:
        return {0.4f, 0.1f, 1.0f, 2};
    case 4:
        return {0.3f, 0.05f, 1.0f, 2};
    case 5:
        return {1.0f, 200.0f, 1.0f, 1};
    default:
        return {0.0f, 0.0f, 1.0f, -1};
    }
}

// Gives null when there is no parameter manager or the row is outside the module's list, so
// callers have to test the result. The sign is tested before the cast, which would turn -1 into a
// huge index.
QXVParameter* QXVNimbrelDelayView::parameterAt(int row) const
{
    auto* processor = getProcessorInterface();
    auto* parameters = processor != nullptr ? processor->getParameterManager() : nullptr;
    if (parameters == nullptr)
        return nullptr;
    const auto& list = parameters->getModuleParameters(nodeId);
    return row >= 0 && static_cast<size_t>(row) < list.size() ? list[static_cast<size_t>(row)] : nullptr;
}

void QXVNimbrelDelayView::connectToNode()
{
    auto* effect = lookUpEffectNode();
    // A missing node and a node of another kind both give null here. The controls then stay
    // unbound and no display is made.
    node = dynamic_cast<QXVNimbrelDelayNode*>(effect);
    if (node == nullptr)
        return;

    clearButton->fadeOnClick = true;
    // The handler reads the member when it runs rather than keeping a copy of the pointer, so it
    // follows a later reconnection. The bypass button below shares it, and so resets the delay in
    // the same way.
    clearButton->onFadedClick = [this]
    {
        if (node != nullptr)
            node->requestViewReset();
    };
    effectBypassButton->fadeOnClick = true;
    effectBypassButton->onFadedClick = clearButton->onFadedClick;
    // A new tap count clears the delay first and then refreshes, since the refresh decides whether
    // the controls for several taps are usable.
    tapCountDropdown->getDropdownBase().onChange = [this]
    {
        clearDelay();
        updateBypassState();
    };
    effectTypeDropdown->getDropdownBase().onChange = [this] { _onEffectTypeChanged(); };

    // Connecting again replaces the display, so the old one leaves the child list before the new
    // one takes its place.
    if (display != nullptr)
        removeChildComponent(display.get());
    auto fresh = std::make_unique<QXVNimbrelDelayDisplay>(getProcessorInterface());
    fresh->setNode(node, nodeId);
    fresh->setGradient({{0.0f, QXVPalette::delay::tapGradientStart},
                        {0.4f, QXVPalette::delay::tapGradientStart},
                        {1.0f, QXVPalette::delay::tapGradientEnd}});
    fresh->repaint();
    fresh->setCallVBlankCallback(true);
    display = std::move(fresh);
    // The index puts the display straight above the backplate. Added at the end instead, it would
    // lie over the controls that overlap it.
    addAndMakeVisible(*display, getIndexOfChildComponent(&getBackplate()) +
                                    1); // over the backplate, under the controls
    // The view may have been laid out before the display existed, so the bounds are set here too.
    // They have to stay equal to those in resized, or the display would jump at the next layout.
    display->setBounds(196, 36, 458, 158);

    using Row = QXVNimbrelDelayNode::Row;
    const std::pair<QXVKnobContainer*, int> knobs[] = {
        {delayTimeKnob.get(), Row::delayTime},   {feedbackKnob.get(), Row::feedback},
        {crossfeedKnob.get(), Row::crossfeed},   {spreadKnob.get(), Row::spread},
        {lowpassKnob.get(), Row::lowpass},       {highpassKnob.get(), Row::highpass},
        {tapScatterKnob.get(), Row::tapSpray},   {tapSpacingKnob.get(), Row::tapSpacing},
        {tapRampKnob.get(), Row::tapRamp},       {effectDepthKnob.get(), Row::effectDepth},
        {effectRateKnob.get(), Row::effectRate},
    };
    // A knob whose parameter can't be found is left unattached, and the others are still
    // connected.
    for (const auto& [knob, row] : knobs)
        if (auto* parameter = parameterAt(row))
        {
            knob->attachToParameter(parameter->getGlobalIndex());
            // These are the two parameters whose mapping the view's time range dropdown and rate
            // sync button switch, so they are marked to have their value converted along with it.
            if (row == Row::delayTime || row == Row::effectRate)
                parameter->convertValueOnMappingChange = true;
        }

    // The names are the link between control and stored state. The refresh, getEffectType and the
    // painting read several of them back by the same text, and the tap display reads
    // "MidSideMode", so a name can't be changed here alone.
    bindAll({property(*timeRangeDropdown, "DelayTimeTessalyMapping"),
             property(*spreadSyncButton, "SpreadTessalyMapping"),
             property(*analogButton, "AnalogFeedbackActive"), property(*tapCountDropdown, "NumberOfTaps"),
             property(*snapButton, "TapSpacingSnapActive"), property(*stereoModeButton, "MidSideMode"),
             property(*effectBypassButton, "EffectsBypassed"), property(*effectTypeDropdown, "EffectType"),
             property(*routingDropdown, "EffectsRouting"),
             property(*rateSyncButton, "EffectRateTessalyMapping"), property(*widthReadout, "EffectWidth"),
             property(*duckAmountReadout, "DuckAmount"), property(*duckTimeReadout, "DuckTime")});
    bindFooter();
}

// The reset is requested between fading the output out and in, so that the cut in the echoes is
// less likely to be heard. Without a processor there is no fade, but the node still gets its
// request.
void QXVNimbrelDelayView::clearDelay()
{
    auto* processor = getProcessorInterface();
    if (processor != nullptr)
        processor->fadeOutOutput();
    if (node != nullptr)
        node->requestViewReset();
    if (processor != nullptr)
        processor->fadeInOutput();
}

// The stored property comes first, so the answer does not depend on the dropdown having caught up.
// The fallback is -1 while nothing is selected, so callers that use the type as an index have to
// check its range.
int QXVNimbrelDelayView::getEffectType() const
{
    auto* processor = getProcessorInterface();
    auto* graph = processor != nullptr ? processor->getAudioGraphManager() : nullptr;
    if (graph != nullptr && node != nullptr)
    {
        const auto state = graph->getNodeStateTree(nodeId);
        if (state.hasProperty("EffectType"))
            return static_cast<int>(state.getProperty("EffectType"));
    }
    return effectTypeDropdown->getDropdownBase().getSelectedItemIndex();
}

void QXVNimbrelDelayView::_updateEffectRateMapping(bool syncOn)
{
    const int type = getEffectType();
    // Types 1 and 5 have a mapping of their own, 2 and 3, whatever the sync button says. The other
    // types use 1 when synced and 0 when free.
    const int mapping = type == 1 ? 2 : type == 5 ? 3 : (syncOn ? 1 : 0);
    auto* processor = getProcessorInterface();
    auto* graph = processor != nullptr ? processor->getAudioGraphManager() : nullptr;
    if (graph != nullptr)
    {
        // A ValueTree is a handle to shared data, so writing through this local copy changes the
        // module's real state. The null undo manager keeps the change out of any undo history.
        auto state = graph->getNodeStateTree(nodeId);
        if (state.isValid())
            state.setProperty("EffectRateTessalyMapping", mapping, nullptr);
    }
    // The parameter is told separately, and this happens even when there is no graph or the tree
    // is invalid.
    if (auto* rate = parameterAt(QXVNimbrelDelayNode::effectRate))
        rate->setTessalyMappingSkipModel(mapping);
}

void QXVNimbrelDelayView::_onEffectTypeChanged()
{
    // The refresh comes before the early returns, so captions and enablement follow the new type
    // even when there is no state to write to.
    updateBypassState();
    auto* processor = getProcessorInterface();
    auto* graph = processor != nullptr ? processor->getAudioGraphManager() : nullptr;
    auto* session = processor != nullptr ? processor->getSessionInfo() : nullptr;
    if (graph == nullptr || node == nullptr)
        return;
    auto state = graph->getNodeStateTree(nodeId);
    if (!state.isValid())
        return;

    const int type = getEffectType();
    auto* depth = parameterAt(QXVNimbrelDelayNode::effectDepth);
    auto* rate = parameterAt(QXVNimbrelDelayNode::effectRate);
    // A missing parameter counts as locked, so the write below is never given null. A parameter
    // the user has locked keeps its value when the type changes.
    const auto locked = [session](QXVParameter* parameter) {
        return parameter == nullptr ||
               (session != nullptr && isParameterLocked(*session, parameter->paramID));
    };
    const bool depthLocked = locked(depth), rateLocked = locked(rate);
    const auto defaults = defaultsOf(type);

    if (type >= 0 && type <= 5)
    {
        // Read before the next line, because the button is bound to the property being reset and
        // could be switched off by that write.
        const bool syncOn = rateSyncButton->getToggleState();
        state.setProperty("EffectRateTessalyMapping", 0, nullptr);
        // The mapping has to be in place before the rate is written further down, since a plain
        // value is read in the active mapping: the 200 of type 5 makes sense only in that type's
        // own.
        _updateEffectRateMapping(syncOn);
        state.setProperty("EffectWidth", defaults.width, nullptr);
        // Resetting the readout now returns to the new type's default, 0.5 for type 1 and 1 for
        // the others.
        widthReadout->resetValue = defaults.width;
        widthReadout->resetEnabled = true;
        state.setProperty("EffectsRouting", defaults.routing, nullptr);
    }
    // The gesture calls frame the write, so a host sees one complete edit and can record it as
    // automation.
    const auto write = [](QXVParameter* parameter, float plain)
    {
        parameter->beginChangeGesture();
        parameter->setPlainValueNotifyingHost(plain);
        parameter->endChangeGesture();
    };
    if (!depthLocked)
        write(depth, defaults.depth);
    if (!rateLocked)
        write(rate, defaults.rate);
    // Width, routing and mapping have changed since the first refresh, so the panel is brought up
    // to date once more.
    updateBypassState();
}

void QXVNimbrelDelayView::updateStereoText()
{
    const bool midSide = stereoModeButton->getToggleState();
    const juce::String text = midSide ? "Mid Side" : "Stereo";
    // Repainting only on a real change matters because this runs with every refresh.
    if (stereoModeButton->getButtonText() != text)
    {
        stereoModeButton->setButtonText(text);
        stereoModeButton->repaint();
    }
}

void QXVNimbrelDelayView::updateBypassState()
{
    QXVEffectPanelBase::updateBypassState();
    // The base call comes first, and when the whole panel is bypassed nothing more is done. Going
    // on would enable controls again that should stay off.
    if (bypassed)
        return;

    auto* processor = getProcessorInterface();
    auto* graph = processor != nullptr ? processor->getAudioGraphManager() : nullptr;
    const auto state =
        graph != nullptr && node != nullptr ? graph->getNodeStateTree(nodeId) : juce::ValueTree();
    // Falls back to what the control shows when there is no valid tree or the property has not
    // been stored yet.
    const auto read = [&state](const char* key, const juce::var& fallback)
    { return state.isValid() && state.hasProperty(key) ? state.getProperty(key) : fallback; };

    // This is the item index, so 0 means a single tap. Scatter, spacing, ramp and snap are then
    // disabled, as there is no second tap for them to place.
    const int taps =
        static_cast<int>(read("NumberOfTaps", tapCountDropdown->getDropdownBase().getSelectedItemIndex()));
    for (juce::Component* c :
         {static_cast<juce::Component*>(tapScatterKnob.get()),
          static_cast<juce::Component*>(tapSpacingKnob.get()),
          static_cast<juce::Component*>(tapRampKnob.get()), static_cast<juce::Component*>(snapButton.get())})
        c->setEnabled(taps > 0);

    const auto& texts = QXVEffectHelpTexts::delay();
    const int type = getEffectType();
    // The same two knobs and the width readout mean different things by type, so each branch sets
    // every name, caption and tooltip. If the last branch left one out, "Size" or "Mix" would
    // remain after switching from type 1 or 5.
    if (type == 1)
    {
        setKnobName(*effectDepthKnob, "Size");
        setControlTooltip(*effectDepthKnob, texts.diffusionSize);
        setKnobName(*effectRateKnob, "Modulation");
        setControlTooltip(*effectRateKnob, texts.diffusionModulation);
        setControlTooltip(*widthReadout, texts.effectMix);
        setReadoutCaption(*widthReadout, "Mix");
    }
    else if (type == 5)
    {
        setKnobName(*effectDepthKnob, "Mix");
        setControlTooltip(*effectDepthKnob, texts.effectMix);
        setKnobName(*effectRateKnob, "Shift");
        setControlTooltip(*effectRateKnob, texts.frequencyShift);
        setControlTooltip(*widthReadout, texts.effectWidth);
        setReadoutCaption(*widthReadout, "Width");
    }
    else
    {
        setKnobName(*effectDepthKnob, "Depth");
        setControlTooltip(*effectDepthKnob, texts.effectDepth);
        setKnobName(*effectRateKnob, "Rate");
        setControlTooltip(*effectRateKnob, texts.effectRate);
        setControlTooltip(*widthReadout, texts.effectWidth);
        setReadoutCaption(*widthReadout, "Width");
    }

    // Set without notification, as this only shows what is already stored and should not act like
    // a click. The text is updated by hand afterwards for that reason.
    if (state.isValid() && state.hasProperty("MidSideMode"))
        stereoModeButton->setToggleState(static_cast<bool>(state.getProperty("MidSideMode")),
                                         juce::dontSendNotification);
    updateStereoText();

    const bool active = !static_cast<bool>(read("EffectsBypassed", effectBypassButton->getToggleState()));
    for (juce::Component* c : {static_cast<juce::Component*>(effectTypeDropdown.get()),
                               static_cast<juce::Component*>(effectDepthKnob.get()),
                               static_cast<juce::Component*>(effectRateKnob.get()),
                               static_cast<juce::Component*>(routingDropdown.get()),
                               static_cast<juce::Component*>(widthReadout.get())})
        c->setEnabled(active);
    // The sync button has no effect on types 1 and 5, whose mapping is fixed, so it is disabled
    // for them even while the effect is on.
    rateSyncButton->setEnabled(active && type != 1 && type != 5);

    // Null until connectToNode has run, while the refresh can already be called before that.
    if (display != nullptr)
    {
        display->setGradient({{0.0f, QXVPalette::delay::tapGradientStart},
                              {0.4f, QXVPalette::delay::tapGradientStart},
                              {1.0f, QXVPalette::delay::tapGradientEnd}});
        display->repaint();
    }
    // The cover and the icon belong to the view's own painting, so the view has to be repainted as
    // well as the display.
    repaint();
}

void QXVNimbrelDelayView::handleMessage(const QXVMessage*)
{
    // The message's content is not looked at; the refresh reads everything again from the state.
    updateBypassState();
}

juce::Path QXVNimbrelDelayView::effectCover()
{
    juce::Path cover;
    // Only the two lower corners are rounded. The area starts at y = 227, below most of the header
    // row, so the bypass button and the type dropdown are not covered.
    cover.addRoundedRectangle(491.0f, 227.0f, 244.0f, 128.0f, 8.0f, 8.0f, false, false, true, true);
    return cover;
}

void QXVNimbrelDelayView::paintOverChildren(juce::Graphics& g)
{
    auto* processor = getProcessorInterface();
    auto* graph = processor != nullptr ? processor->getAudioGraphManager() : nullptr;
    const auto state =
        graph != nullptr && node != nullptr ? graph->getNodeStateTree(nodeId) : juce::ValueTree();
    // Uses the same rule as the refresh, stored property first and button second, so the cover and
    // the disabled controls agree.
    const bool off = state.isValid() && state.hasProperty("EffectsBypassed")
                         ? static_cast<bool>(state.getProperty("EffectsBypassed"))
                         : effectBypassButton->getToggleState();
    if (off)
    {
        g.setColour(juce::Colour(coverColour));
        g.fillPath(effectCover());
    }
    const int type = getEffectType();
    // The icon is loaded again only when the type changes, which spares every other paint the SVG
    // parsing. A type outside 0 to 5 keeps the last icon and never indexes the table.
    if (type >= 0 && type <= 5 && type != iconType)
    {
        const auto& icon = typeIcons()[static_cast<size_t>(type)];
        typeIcon.setData(icon.data, static_cast<size_t>(icon.size));
        iconType = type;
    }
    if (!typeIcon.hasData())
        return;
    // Set with each paint, because the effect can be switched on or off while the type, and so the
    // loaded icon, stays the same.
    typeIcon.setColour(juce::Colour(off ? iconOffColour : iconOnColour));
    // The square is centred on (715, 215.5) and reaches down to 235.5, past the cover's top edge
    // at 227. It is drawn after the cover, so the icon stays clear.
    typeIcon.drawAt(g, juce::Rectangle<float>(715.0f - 20.0f, 215.5f - 20.0f, 40.0f, 40.0f),
                    juce::Justification::centred);
}

void QXVNimbrelDelayView::resized()
{
    QXVEffectPanelBase::resized();
    if (display != nullptr)
        display->setBounds(196, 36, 458, 158);
    // All positions are fixed pixels on the backplate image. Knobs get only a position and keep
    // the size they were made with.
    delayTimeKnob->setTopLeftPosition(27, 83);
    timeRangeDropdown->setBounds(40, 51, 120, 27);
    feedbackKnob->setTopLeftPosition(13, 235);
    spreadKnob->setTopLeftPosition(96, 235);
    crossfeedKnob->setTopLeftPosition(55, 308);
    // Centres the 70 pixel button over its knob: a knob at 96 that is 60 wide would put it at 96 +
    // 30 - 35 = 91. It reads the knob's position, so the knob has to be placed first; the same
    // goes for the button below.
    spreadSyncButton->setBounds(spreadKnob->getX() + spreadKnob->getWidth() / 2 - 35, 212, 70, 17);
    analogButton->setBounds(feedbackKnob->getX() + feedbackKnob->getWidth() / 2 - 35, 212, 70, 17);
    tapCountDropdown->setBounds(654, 48, 81, 42);
    tapRampKnob->setTopLeftPosition(205, 235);
    tapSpacingKnob->setTopLeftPosition(286, 227);
    tapScatterKnob->setTopLeftPosition(389, 235);
    snapButton->setBounds(304, 212, 74, 17);
    stereoModeButton->setBounds(654, 153, 81, 23);
    highpassKnob->setTopLeftPosition(245, 308);
    lowpassKnob->setTopLeftPosition(350, 308);
    clearButton->setBounds(335, 358, 13, 13);
    effectBypassButton->setBounds(488, 199, 34, 34);
    effectTypeDropdown->setBounds(542, 205, 141, 20);
    routingDropdown->setBounds(551, 231, 124, 22);
    effectDepthKnob->setTopLeftPosition(513, 280);
    effectRateKnob->setTopLeftPosition(625, 280);
    rateSyncButton->setBounds(625, 259, 88, 16);
    widthReadout->setBounds(517, 259, 81, 16);
    duckAmountReadout->setBounds(568, 363, 81, 28);
    duckTimeReadout->setBounds(649, 363, 81, 28);
}
