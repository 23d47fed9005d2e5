/*
 * Builds the compressor panel's controls, binds them to the node's properties and parameters, and
 * keeps their look in step with the state. The constructor makes the controls unbound.
 * connectToNode then creates the display, binds everything and refreshes once. After that the band
 * count, stereo button, threshold knobs and preset messages all end in updateBypassState, which
 * sets the button text, enables what the band count allows and has the band widget lay itself out
 * again. The display is null before connectToNode has found a node, so code that can run earlier
 * tests it first.
 */
#include "ui/effects/QXVQuillaneCompressorView.h"

#include "constants/QXVEffectHelpTexts.h"
#include "constants/QXVFonts.h"
#include "constants/QXVMessageNames.h"
#include "parameters/QXVTextToValue.h"
#include "ui/effects/QXVQuillaneCompressorDisplay.h"
#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVControlFactories.h"
#include "ui/toolkit/QXVDropdown.h"
#include "ui/toolkit/QXVKnobContainer.h"
#include "ui/toolkit/QXVLooks.h"
#include "ui/toolkit/QXVParameterLabel.h"

#include <QXVBinaryData.h>

namespace
{
// The label is refreshed in its present display mode, so the new name shows at once without
// changing what else the label displays.
void setLabelName(QXVKnobContainer& knob, const juce::String& name)
{
    // The name part of the label; the value text still comes from the parameter.
    auto& label = knob.getValueLabel();
    label.customText = name;
    label.updateText(label.displayMode);
}
} // namespace

QXVQuillaneCompressorView::QXVQuillaneCompressorView(QXVProcessorInterface* p, QXVEffectPanelType)
    : QXVEffectPanelBase(p, QXVBinaryData::Quillane_Compressor_Backplate_png,
                         QXVBinaryData::Quillane_Compressor_Backplate_pngSize, 0x0000)
{
    const auto& texts = QXVEffectHelpTexts::compressor();
    const auto refresh = [this] { updateBypassState(); };

    auto& bands = addControl(bandCountDropdown, makeFlatTextDropdown(false), texts.compressorBands);
    bands.getStyle().font = QXVFonts::inter40();
    bands.getStyle().textJustification = juce::Justification::centred;
    bands.getStyle().popupItemHeight = QXVDropdownStyleBase::tallPopupItemHeight;
    bands._updateLookAndFeel();
    // Item ids are band counts, 1 to 6, so an item's index is the number of crossovers: four bands
    // have id 4 and index 3.
    for (int n = 1; n <= 6; ++n)
        bands.getDropdownBase().addItem(juce::String(n), n);
    bands.getDropdownBase().onChange = [this] { bandCountChanged(); };

    auto& stereo = addControl(stereoModeButton, createTextOneButton(p), texts.stereoMode);
    stereo.onClick = refresh;
    // The mode write lands between an output fade-out and fade-in.
    stereo.fadeOnClick = true;
    addControl(channelLinkReadout, makeReadout<QXVTextToValue_Percent>(0.0, 1.0, 0.0), texts.channelLink);
    addControl(attackKnob, makeKnob(QXVKnobLook::LightSteelMini), texts.attackTime);
    addControl(releaseKnob, makeKnob(QXVKnobLook::LightSteelMini), texts.releaseTime);
    auto& adaptive = addControl(adaptiveTimeReadout, makeReadout<QXVTextToValue_Percent>(-1.0, 1.0, 0.0),
                                texts.adaptiveTime);
    // A reset goes to 0.5, not to the middle of the -1 to 1 range.
    adaptive.resetValue = 0.5f;
    adaptive.resetEnabled = true;

    setLabelName(addControl(downwardRatioKnob, makeKnob(QXVKnobLook::DarkSteelMini), texts.downwardRatio),
                 "Ratio");
    setLabelName(addControl(upwardRatioKnob, makeKnob(QXVKnobLook::DarkSteelMini), texts.upwardRatio),
                 "Ratio");
    auto& downward =
        addControl(downwardThresholdKnob, makeKnob(QXVKnobLook::DarkSteelMini), texts.downwardThreshold);
    setLabelName(downward, "Threshold");
    // The widget adds the global threshold offsets to each band's own thresholds when it places
    // the lines, so turning either threshold knob needs a new layout.
    downward.onValueChange = refresh;
    auto& upward =
        addControl(upwardThresholdKnob, makeKnob(QXVKnobLook::DarkSteelMini), texts.upwardThreshold);
    setLabelName(upward, "Threshold");
    upward.onValueChange = refresh;

    auto& knee = addControl(softKneeReadout, std::make_unique<QXVValueReadoutSlider>(p), texts.softKnee);
    knee.setFont(readoutFont());
    addControl(tiltKnob, makeKnob(QXVKnobLook::LightSteelMini), texts.tilt);
    addControl(makeupGainKnob, makeKnob(QXVKnobLook::LightSteelMini), texts.makeupGain);

    listenForPresetLoads();
}

// The display is declared before the controls, so without this reset it would be destroyed after
// them.
QXVQuillaneCompressorView::~QXVQuillaneCompressorView()
{
    // The display goes first (it reads the node and the controls' bindings do not).
    display.reset();
}

juce::String QXVQuillaneCompressorView::getEffectName() const
{
    return "Quillane Compressor";
}

void QXVQuillaneCompressorView::bandCountChanged()
{
    ++bandCountChanges;
    // The index is -1 while nothing is selected. The crossovers are then left alone and the view
    // just refreshes.
    const int index = bandCountDropdown->getDropdownBase().getSelectedItemIndex();
    if (display != nullptr && index >= 0)
        display->setCrossoverCount(index, true);
    updateBypassState();
}

void QXVQuillaneCompressorView::handleMessage(const QXVMessage* message)
{
    if (message != nullptr && (message->name == QXVMessageNames::PRESET_LOAD_FINISHED ||
                               message->name == QXVMessageNames::SUB_PRESET_LOAD_FINISHED))
        updateBypassState();
}

void QXVQuillaneCompressorView::updateBypassState()
{
    const bool midSide = stereoModeButton->getToggleState();
    const juce::String text = midSide ? "Mid-Side" : "Stereo";
    // This runs on every threshold change too, so the button is touched only when its text really
    // differs.
    if (stereoModeButton->getButtonText() != text)
    {
        stereoModeButton->setButtonText(text);
        stereoModeButton->repaint();
    }
    QXVEffectPanelBase::updateBypassState();
    // While bypassed, the two readouts below stay as the base call left them instead of being
    // enabled again.
    if (bypassed)
        return;
    // Adaptive time and tilt are available from two bands up. With no selection the id is 0, which
    // counts as a single band here.
    const bool severalBands = bandCountDropdown->getDropdownBase().getSelectedId() > 1;
    adaptiveTimeReadout->setEnabled(severalBands);
    tiltKnob->setEnabled(severalBands);
    if (display != nullptr)
        display->getWidget().updateLayout();
}

void QXVQuillaneCompressorView::resized()
{
    // The panel can be laid out before the display exists. connectToNode therefore sets the same
    // display bounds itself, and the two places must be changed together.
    QXVEffectPanelBase::resized();
    if (display != nullptr)
        display->setBounds(10, 35, 644, 238);
    bandCountDropdown->setBounds(654, 48, 81, 42);
    stereoModeButton->setBounds(653, 154, 82, 22);
    channelLinkReadout->setBounds(653, 228, 82, 22);
    adaptiveTimeReadout->setBounds(70, 298, 73, 16);
    softKneeReadout->setBounds(613, 298, 54, 16);
    attackKnob->setTopLeftPosition(18, 314);
    releaseKnob->setTopLeftPosition(106, 314);
    downwardThresholdKnob->setTopLeftPosition(197, 314);
    downwardRatioKnob->setTopLeftPosition(285, 314);
    upwardThresholdKnob->setTopLeftPosition(373, 314);
    upwardRatioKnob->setTopLeftPosition(461, 314);
    tiltKnob->setTopLeftPosition(552, 314);
    makeupGainKnob->setTopLeftPosition(640, 314);
}

void QXVQuillaneCompressorView::connectToNode()
{
    // Without a node nothing is bound, and a display from an earlier call stays in place.
    if (lookUpEffectNode() == nullptr)
        return;
    // The old display leaves the child list before the assignment below destroys it.
    if (display != nullptr)
        removeChildComponent(display.get());
    display = std::make_unique<QXVQuillaneCompressorDisplay>(getProcessorInterface(), nodeId);
    addAndMakeVisible(*display);
    display->setBounds(10, 35, 644, 238);
    bindAll({property(*bandCountDropdown, "NumberOfCrossovers"), property(*stereoModeButton, "MidSideActive"),
             parameter(*channelLinkReadout, "ChannelLinkAmount"), parameter(*attackKnob, "AttackSec"),
             parameter(*releaseKnob, "ReleaseSec"), property(*adaptiveTimeReadout, "AdaptiveTimeAmount"),
             parameter(*downwardRatioKnob, "DownwardRatioScalar"),
             parameter(*upwardRatioKnob, "UpwardRatioScalar"),
             parameter(*downwardThresholdKnob, "DownwardThresholdOffset"),
             parameter(*upwardThresholdKnob, "UpwardThresholdOffset"),
             parameter(*softKneeReadout, "SoftKneeDB"), parameter(*tiltKnob, "ThresholdTiltDB"),
             parameter(*makeupGainKnob, "MakeupGainDB")});
    bindFooter();
    // The bound toggle state may differ from the text on the button, so the click handler is run
    // by hand. It is tested first because calling an empty std::function throws.
    if (stereoModeButton->onClick)
        stereoModeButton->onClick();
    // With apply false the display takes note of the count without writing remembered crossovers
    // over those the node already holds. An empty selection, -1, counts as no crossovers.
    const int index = bandCountDropdown->getDropdownBase().getSelectedItemIndex();
    display->setCrossoverCount(std::max(0, index), false);
    updateBypassState();
}
