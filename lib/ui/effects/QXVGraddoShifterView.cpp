/*
 * Builds the shifter effect's panel, ties its controls to a node's parameters and state, and keeps
 * the texts and knob choice that depend on that state. The constructor creates the controls, and
 * the rest of the class uses them without null checks, so a new control has to be created there
 * first. connectToNode then binds them by key, and can leave them unbound when the node or its
 * parameter list does not fit. Clicks, bound changes and finished preset loads meet in
 * updateBypassState, which reads the current state afresh instead of being told what changed.
 */
#include "ui/effects/QXVGraddoShifterView.h"

#include "constants/QXVEngineNodeKeys.h"
#include "constants/QXVFonts.h"
#include "constants/QXVHelpTexts.h"
#include "constants/QXVMessageNames.h"
#include "constants/QXVPalette.h"
#include "constants/QXVParameterNames.h"
#include "managers/modulation/QXVParameter.h"
#include "managers/modulation/QXVParameterManager.h"
#include "services/QXVProcessorInterface.h"
#include "ui/effects/QXVCoreEffectLfoPanel.h"
#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVControlFactories.h"
#include "ui/toolkit/QXVDropdown.h"
#include "ui/toolkit/QXVDropdownStyles.h"
#include "ui/toolkit/QXVKnobContainer.h"
#include "ui/toolkit/QXVLooks.h"
#include "ui/toolkit/QXVValueReadoutSlider.h"
#include "ui/toolkit/button_styles/QXVButtonStyleBase.h"

#include <QXVBinaryData.h>

namespace
{
constexpr QXVPaletteColour labelColour = QXVPalette::grey4;

// Off and on get the same pair of greys, so colour tells only whether the mouse is over the
// button. The state itself has to show through the icon or the text. A button without a style is
// left as it is.
void setToggleColours(QXVButton& button)
{
    if (button.style == nullptr)
        return;
    button.style->colourOff = QXVPalette::grey2;
    button.style->colourOffOver = QXVPalette::grey4;
    button.style->colourOn = QXVPalette::grey2;
    button.style->colourOnOver = QXVPalette::grey4;
}

// updateBypassState runs on many occasions that leave the text as it was; the comparison keeps
// those from touching the button.
void setTextIfChanged(QXVButton& button, const juce::String& text)
{
    if (button.getButtonText() != text)
        button.setButtonText(text);
}
} // namespace

//==============================================================================
QXVGraddoShifterView::FMAmountLine::FMAmountLine(QXVProcessorInterface* processorInterface)
    : QXVBlendLines(processorInterface)
{
}

// Pairs with the setCallVBlankCallback(true) in the view's constructor. The callback is switched
// off here, while the outline and the rest of this class still exist.
QXVGraddoShifterView::FMAmountLine::~FMAmountLine()
{
    setCallVBlankCallback(false);
}

// With a null amount or no parameter manager, shownValue keeps its old number; paint covers the
// null parameter by drawing the unlit colour instead of reading it.
void QXVGraddoShifterView::FMAmountLine::bindParameter(QXVParameter* amount)
{
    parameter = amount;
    auto* processor = getProcessorInterface();
    auto* parameters = processor != nullptr ? processor->getParameterManager() : nullptr;
    // Taken at once so that the repaint below already has the right colour, without waiting for
    // the value to change.
    if (amount != nullptr && parameters != nullptr)
        shownValue = juce::jlimit(0.0f, 1.0f, parameters->getModulatedValue(amount->getParameterIndex()));
    repaint();
}

// Traces the bottom and right edges, one pixel in, with the corner rounded. At 64 by 13, w is 62
// and h is 11, so the line runs from (1, 12) to (63, 12) and up to (63, 1). A side of two pixels
// or less collapses to coordinate 1 instead of turning negative.
void QXVGraddoShifterView::FMAmountLine::resized()
{
    const float w = static_cast<float>(getWidth()) - 2.0f;
    const float h = static_cast<float>(getHeight()) - 2.0f;
    const float bottom = h > 0.0f ? h + 1.0f : 1.0f;
    const float right = w > 0.0f ? w + 1.0f : 1.0f;
    juce::Path line;
    line.startNewSubPath(1.0f, bottom);
    line.lineTo(right, bottom);
    line.lineTo(right, 1.0f);
    outline = line.createPathWithRoundedCorners(5.0f);
}

// The second blend works on the result of the first, so the middle colour shows only on the way.
// At v = 0.5 the first step goes a quarter of the way to halfColour and the second goes half of
// the remaining way to litColour; at v = 1 the second step replaces the first one's result
// completely.
juce::Colour QXVGraddoShifterView::FMAmountLine::colourFor(float value) const noexcept
{
    const float v = juce::jlimit(0.0f, 1.0f, value);
    return juce::Colour(unlitColour)
        .interpolatedWith(juce::Colour(halfColour), 0.5f * v)
        .interpolatedWith(juce::Colour(litColour), v);
}

void QXVGraddoShifterView::FMAmountLine::paint(juce::Graphics& g)
{
    if (outline.isEmpty() || g.getClipBounds().isEmpty())
        return;
    g.setColour(colourFor(parameter != nullptr ? shownValue : 0.0f));
    g.strokePath(outline,
                 juce::PathStrokeType(1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

//==============================================================================
QXVGraddoShifterView::QXVGraddoShifterView(QXVProcessorInterface* p, QXVEffectPanelType)
    : QXVEffectPanelBase(p, QXVBinaryData::Graddo_Shifter_Backplate_png,
                         QXVBinaryData::Graddo_Shifter_Backplate_pngSize, 0x0101)
{
    const auto& texts = QXVHelpTexts::frequencyShifter();
    // Shared by the handlers below. It runs updateBypassState when a handler fires, by which time
    // the later controls it touches must exist.
    const auto refresh = [this] { updateBypassState(); };

    auto& display = addControl(shifterDisplay, std::make_unique<QXVGraddoShifterDisplay>(p), {});
    display.setCallVBlankCallback(true);
    display.getShadow().setDrawingEnabled(false, false);

    auto& lfo = addControl(lfoPanel, std::make_unique<QXVCoreEffectLfoPanel>(p), {});
    setControlTooltip(lfo.getDepthKnob(), lfoDepthTooltip());

    addControl(filterDisplay, std::make_unique<QXVGraddoShifterFilterDisplay>(p), {});

    // The style fields are set before _updateLookAndFeel is called, and the same order is kept for
    // the other dropdowns here. A style change added later belongs above that call.
    auto& style = addControl(shiftStyleDropdown, createFlatTextDropdown(p), texts.shiftStyle);
    style.getStyle().drawDropArrow = false;
    style.getStyle().font = QXVFonts::inter10();
    style._updateLookAndFeel();
    style.getDropdownBase().addItem("Freq Shift", 1);
    style.getDropdownBase().addItem("Ring Mod", 2);
    style.getDropdownBase().addItem("Amp Mod", 3);

    // No text is set here: updateBypassState writes "Stereo" or "Mid-Side" from the toggle state.
    // It is hooked to both the click and the bound value, so a change that does not come from a
    // click also renames the button.
    auto& stereo = addControl(stereoModeButton, createTextOneButton(p), texts.stereoMode);
    stereo.setClickingTogglesState(true);
    stereo.fadeOnClick = true;
    stereo.onClick = refresh;
    stereo.onBoundValueChanged = refresh;

    // The two buttons differ only in their tooltip, which is picked by comparing the slot's
    // address. The slots are taken by pointer because a unique_ptr cannot be copied into the list.
    for (auto* slot : {&invertLeftButton, &invertRightButton})
    {
        auto& invert =
            addControl(*slot, makeButton(QXVButtonLook::FlatDualSVG),
                       slot == &invertLeftButton ? texts.invertLeftFrequency : texts.invertRightFrequency);
        invert.setClickingTogglesState(true);
        invert.fadeOnClick = true;
        setToggleColours(invert);
        // Here the two icons carry the toggle state, since setToggleColours gives both states the
        // same greys.
        if (invert.style != nullptr)
        {
            invert.style->icon.setData(QXVBinaryData::Shifter_Invert_Off_Icon_svg,
                                       static_cast<size_t>(QXVBinaryData::Shifter_Invert_Off_Icon_svgSize));
            invert.style->secondIcon.setData(
                QXVBinaryData::Shifter_Invert_On_Icon_svg,
                static_cast<size_t>(QXVBinaryData::Shifter_Invert_On_Icon_svgSize));
        }
    }

    // The separator takes no id, so the four choices stay numbered 1 to 4 without a gap.
    auto& range = addControl(frequencyRangeDropdown, createDarkPrimaryDropdown(p), texts.frequencyRange);
    range.getStyle().drawDropArrow = false;
    range.getStyle().textJustification = juce::Justification::centred;
    range._updateLookAndFeel();
    auto& rangeBox = range.getDropdownBase();
    rangeBox.addItem("Fast", 1);
    rangeBox.addItem("Tune", 2);
    rangeBox.addSeparator();
    rangeBox.addItem("Slow", 3);
    rangeBox.addItem("Sync", 4);
    rangeBox.onChange = refresh;

    addControl(frequencyKnob, makeKnob(QXVKnobLook::MacroSmall), texts.frequency);
    addControl(frequencySpreadKnob, makeKnob(QXVKnobLook::DarkSteelMini), texts.frequencySpread);
    auto& width =
        addControl(stereoWidthReadout, std::make_unique<QXVValueReadoutSlider>(p), texts.stereoWidth);
    width.setFont(readoutFont());

    // "Off" is a starting text that matches an untoggled button; from then on updateBypassState
    // chooses between "On" and "Off".
    auto& softSync = addControl(softSyncButton, makeButton(QXVButtonLook::TextOne), texts.softSync);
    softSync.setClickingTogglesState(true);
    if (softSync.style != nullptr)
        softSync.style->font = QXVFonts::inter10();
    softSync.setButtonText("Off");
    softSync.onClick = refresh;
    softSync.onBoundValueChanged = refresh;
    setToggleColours(softSync);

    addControl(fmAmountKnob, makeKnob(QXVKnobLook::LightSteelMini), texts.fmAmount);
    addControl(fmRatioKnob, makeKnob(QXVKnobLook::LightSteelMini), texts.fmRatio);
    addControl(fmFilterKnob, makeKnob(QXVKnobLook::LightSteelMini), texts.fmFilter);

    auto& source = addControl(fmSourceDropdown, std::make_unique<QXVDropdown>(p), texts.fmSource);
    source.setStyle(QXVDropdownLook::FlatTextCentered);
    auto& sourceStyle = source.getStyle();
    sourceStyle.arrowColour = QXVPalette::violet2;
    sourceStyle.arrowHoverColour = QXVPalette::violet1;
    sourceStyle.font = QXVFonts::inter10();
    sourceStyle.previousIconSvg = {QXVBinaryData::Shifter_Chevron_Left_svg,
                                   static_cast<size_t>(QXVBinaryData::Shifter_Chevron_Left_svgSize)};
    sourceStyle.nextIconSvg = {QXVBinaryData::Shifter_Chevron_Right_svg,
                               static_cast<size_t>(QXVBinaryData::Shifter_Chevron_Right_svgSize)};
    sourceStyle.arrowMargin = 8;
    source._updateLookAndFeel();
    // The order of the items matters: updateBypassState splits the sources at index 3, with Sine,
    // Even and Dirt (0 to 2) on the ratio side and Noise to External (3 to 6) on the filter side.
    // An item inserted among the first three needs that split moved too.
    auto& sourceBox = source.getDropdownBase();
    sourceBox.addItem("Sine", 1);
    sourceBox.addItem("Even", 2);
    sourceBox.addItem("Dirt", 3);
    sourceBox.addSeparator();
    sourceBox.addItem("Noise", 4);
    sourceBox.addSeparator();
    sourceBox.addItem("Input", 5);
    sourceBox.addItem("Output", 6);
    sourceBox.addItem("External", 7);
    sourceBox.onChange = refresh;

    addControl(feedbackKnob, makeKnob(QXVKnobLook::Gear), texts.feedbackAmount);
    auto& cross =
        addControl(crossFeedbackButton, makeButton(QXVButtonLook::NeumorphicSVG), texts.crossFeedback);
    cross.setClickingTogglesState(true);
    setButtonIcon(cross, QXVBinaryData::Phaser_Crossfeed_Icon_svg,
                  static_cast<size_t>(QXVBinaryData::Phaser_Crossfeed_Icon_svgSize));
    auto& timeSync = addControl(timeSyncButton, makeButton(QXVButtonLook::NeumorphicText), texts.timeSync);
    timeSync.setClickingTogglesState(true);
    timeSync.setButtonText("Sync");
    addControl(feedbackTimeKnob, makeKnob(QXVKnobLook::DarkSteelMini), texts.feedbackTime);

    // Both readouts share one setup and differ in slot, caption and tooltip. The tuples hold
    // pointers to the slots and help texts, so nothing is copied and addControl fills the real
    // members.
    for (auto [slot, caption, tooltip] :
         {std::tuple{&filterFrequencyReadout, "Freq", &texts.filterFrequency},
          std::tuple{&filterBandwidthReadout, "Width", &texts.filterBandwidth}})
    {
        auto& readout = addControl(*slot, std::make_unique<QXVValueReadoutSlider>(p), *tooltip);
        readout.setFont(readoutFont());
        readout.getLookAndFeelOfSlider().caption = caption;
        readout.getLookAndFeelOfSlider().captionColour = juce::Colour(labelColour);
    }

    auto& line = addControl(fmAmountLine, std::make_unique<FMAmountLine>(p), {});
    // The line is only an indicator, so clicks on it, or on a child of it, go through to whatever
    // lies beneath.
    line.setInterceptsMouseClicks(false, false);
    line.setCallVBlankCallback(true);

    // Comes last, so that the controls handleMessage reaches through updateBypassState are already
    // there.
    listenForPresetLoads();
}

// Defaulted here and not in the header, where the button, knob, dropdown, readout and LFO panel
// types are only forward declared: unique_ptr needs the complete type to delete its object.
QXVGraddoShifterView::~QXVGraddoShifterView() = default;

juce::String QXVGraddoShifterView::lfoDepthTooltip()
{
    return makeModulationDepthHelpText("Frequency control");
}

juce::String QXVGraddoShifterView::getEffectName() const
{
    return "Graddo Shifter";
}

// A finished load can change the state without a click on this view, so the texts and the FM knob
// choice are read again. Other messages are ignored.
void QXVGraddoShifterView::handleMessage(const QXVMessage* message)
{
    if (message == nullptr)
        return;
    if (message->name == QXVMessageNames::PRESET_LOAD_FINISHED ||
        message->name == QXVMessageNames::SUB_PRESET_LOAD_FINISHED)
        updateBypassState();
}

// Resolves everything first and binds afterwards. If the processor, its parameter manager or a
// node of the right type is lacking, it returns before any display or control has been touched.
void QXVGraddoShifterView::connectToNode()
{
    auto* effect = lookUpEffectNode();
    auto* processor = getProcessorInterface();
    auto* parameters = processor != nullptr ? processor->getParameterManager() : nullptr;
    auto* node = dynamic_cast<QXVGraddoShifterNode*>(effect);
    if (node == nullptr || parameters == nullptr)
        return;
    // The size check protects the direct indexing by row further down, for the FM amount and the
    // delay time. A shorter list ends the connection before the first binding.
    const auto list = parameters->getModuleParameters(nodeId);
    if (list.size() < static_cast<size_t>(QXVGraddoShifterNode::numRows))
        return;
    using S = QXVGraddoShifterNode;
    const auto parameterKey = [](S::Row row) { return QXVParameterNames::shifter[row].name; };
    // The pointer refers to the key's own text in the table and is not a copy, so it is good only
    // as long as that text exists.
    const auto stateKey = [](S::StateRow row)
    { return QXVShifterKeys::get().stateKeys[static_cast<size_t>(row)].id.getCharPointer().getAddress(); };
    // The key of a parameter's range choice (a parameter of several ranges).
    const auto mappingKey = [&parameterKey](S::Row row)
    { return QXVShifterKeys::get().findMappingKey(parameterKey(row))->getCharPointer().getAddress(); };

    shifterDisplay->setNode(node, nodeId);
    filterDisplay->setNode(node, nodeId);
    lfoPanel->connectToNode(nodeId, QXVCoreEffectLfoPanel::findModulationIndexes(processor, nodeId),
                            "ModBypassActive", "ModRateTessalyMapping", "ModShapeTessalyMapping",
                            "StereoRandomizeActive");

    fmAmountLine->bindParameter(list[static_cast<size_t>(S::fmAmount)]);
    // Set before the bindings, so the flag is already on when the time sync button, bound to this
    // parameter's range choice, can change that range.
    list[static_cast<size_t>(S::delayTime)]->convertValueOnMappingChange.store(true);
    // Continuous values go through parameter(), and switches and choices through property(). The
    // frequency range and time sync are properties as well, keyed by mappingKey, which
    // dereferences its lookup at once and so may be given only rows that have a range choice.
    bindAll({property(*frequencyRangeDropdown, mappingKey(S::frequency)),
             parameter(*frequencyKnob, parameterKey(S::frequency)),
             parameter(*frequencySpreadKnob, parameterKey(S::frequencySpread)),
             parameter(*stereoWidthReadout, parameterKey(S::stereoPhaseOffset)),
             property(*softSyncButton, stateKey(S::SoftSyncActive)),
             parameter(*fmAmountKnob, parameterKey(S::fmAmount)),
             parameter(*fmRatioKnob, parameterKey(S::fmRatio)),
             parameter(*fmFilterKnob, parameterKey(S::fmFilter)),
             property(*fmSourceDropdown, stateKey(S::FMSource)),
             property(*shiftStyleDropdown, stateKey(S::ShiftMode)),
             property(*stereoModeButton, stateKey(S::MidSideActive)),
             property(*invertLeftButton, stateKey(S::LeftInvertActive)),
             property(*invertRightButton, stateKey(S::RightInvertActive)),
             parameter(*filterFrequencyReadout, parameterKey(S::feedbackFilterFrequency)),
             parameter(*filterBandwidthReadout, parameterKey(S::feedbackFilterBandWidth)),
             parameter(*feedbackKnob, parameterKey(S::feedback)),
             property(*crossFeedbackButton, stateKey(S::CrossFeedbackActive)),
             parameter(*feedbackTimeKnob, parameterKey(S::delayTime)),
             property(*timeSyncButton, mappingKey(S::delayTime))});

    // The footer's mode buttons and knobs (positions 0, 1, 2), then the refresh.
    bindFooter();
}

// The base class goes first, then this view's own texts and visibility are put on top. Calling it
// repeatedly is harmless, as it derives everything from the current state.
void QXVGraddoShifterView::updateBypassState()
{
    QXVEffectPanelBase::updateBypassState();
    setTextIfChanged(*stereoModeButton, stereoModeButton->getToggleState() ? "Mid-Side" : "Stereo");
    setTextIfChanged(*softSyncButton, softSyncButton->getToggleState() ? "On" : "Off");

    // Once the dropdown is bound, the property decides and a missing value counts as 0; before
    // that, the box's own selection is used. An index of -1, for nothing selected, falls on the
    // ratio side below.
    auto& box = fmSourceDropdown->getDropdownBase();
    const int source = box.getBoundProperty().isNull() ? box.getSelectedItemIndex()
                                                       : static_cast<int>(box.getPropertyValueOr(0));
    // For a whole number the two tests are exact opposites, so one knob shows and the other hides.
    // Source 2 (Dirt) shows the ratio and source 3 (Noise) the filter. This matters because
    // resized puts both knobs at the same place.
    fmRatioKnob->setVisible(source < 3);
    fmFilterKnob->setVisible(source > 2);
}

// Positions are fixed pixels in the panel. Knobs get only a top-left corner and keep the size they
// already have, and some controls are placed from others, so those others must come first.
void QXVGraddoShifterView::resized()
{
    shifterDisplay->setBounds(196, 36, 457, 158);
    shiftStyleDropdown->setBounds(653, 78, 82, 13);
    stereoModeButton->setBounds(653, 151, 82, 13);
    frequencyKnob->setTopLeftPosition(278, 249);
    fmAmountLine->setBounds(287, 358, 64, 13);
    // Read after the knob has been placed. With the knob at (278, 249) the dropdown starts at
    // (293, 223) and, being 26 high, ends exactly at the knob's top edge; it is 15 pixels narrower
    // on each side.
    const auto knob = frequencyKnob->getBounds();
    frequencyRangeDropdown->setBounds(knob.getX() + 15, knob.getY() - 26, knob.getWidth() - 30, 26);
    frequencySpreadKnob->setTopLeftPosition(420, 312);
    softSyncButton->setBounds(443, 232, 42, 17);
    stereoWidthReadout->setBounds(softSyncButton->getX(), 289, softSyncButton->getWidth(),
                                  softSyncButton->getHeight());
    fmRatioKnob->setTopLeftPosition(194, 242);
    fmFilterKnob->setTopLeftPosition(194, 242);
    fmAmountKnob->setTopLeftPosition(194, 312);
    fmSourceDropdown->setBounds(194, 228, fmRatioKnob->getWidth(), 16);
    // The two buttons split the display's height: 37 to 115 for the left one and 115 to 193 for
    // the right one, inside the display's 36 to 194.
    invertLeftButton->setBounds(196, 37, 17, 78);
    invertRightButton->setBounds(196, 115, 17, 78);
    filterDisplay->setBounds(521, 204, 214, 68);
    // With a one-pixel gap the two readouts fill the filter display's width: 521 to 627 and 628 to
    // 735, where the display ends too.
    filterFrequencyReadout->setBounds(521, 273, 106, 16);
    filterBandwidthReadout->setBounds(628, 273, 107, 16);
    feedbackKnob->setTopLeftPosition(524, 290);
    crossFeedbackButton->setBounds(616, 295, 22, 22);
    feedbackTimeKnob->setTopLeftPosition(646, 312);
    timeSyncButton->setBounds(652, 297, 74, 16);
    lfoPanel->setBounds(10, 35, 177, 356);
    QXVEffectPanelBase::resized();
}
