#include "ui/effects/QXVQuillaneCompressorView.h"

#include "constants/QXVEffectHelpTexts.h"
#include "parameters/QXVTextToValue.h"
#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVControlFactories.h"
#include "ui/toolkit/QXVDropdown.h"
#include "ui/toolkit/QXVKnobContainer.h"
#include "ui/toolkit/QXVParameterLabel.h"

#include <QXVBinaryData.h>

namespace
{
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
    for (int n = 1; n <= 6; ++n)
        bands.getDropdownBase().addItem(juce::String(n), n);
    bands.getDropdownBase().onChange = [this] { bandCountChanged(); };

    addControl(stereoModeButton, createTextOneButton(p), texts.stereoMode).onClick = refresh;
    addControl(channelLinkReadout, makeReadout<QXVTextToValue_Percent>(0.0, 1.0, 0.0), texts.channelLink);
    addControl(attackKnob, makeKnob(4), texts.attackTime);
    addControl(releaseKnob, makeKnob(4), texts.releaseTime);
    auto& adaptive = addControl(adaptiveTimeReadout, makeReadout<QXVTextToValue_Percent>(-1.0, 1.0, 0.0),
                                texts.adaptiveTime);
    adaptive.resetValue = 0.5f;
    adaptive.resetEnabled = true;

    setLabelName(addControl(downwardRatioKnob, makeKnob(5), texts.downwardRatio), "Ratio");
    setLabelName(addControl(upwardRatioKnob, makeKnob(5), texts.upwardRatio), "Ratio");
    auto& downward = addControl(downwardThresholdKnob, makeKnob(5), texts.downwardThreshold);
    setLabelName(downward, "Threshold");
    downward.onValueChange = refresh;
    auto& upward = addControl(upwardThresholdKnob, makeKnob(5), texts.upwardThreshold);
    setLabelName(upward, "Threshold");
    upward.onValueChange = refresh;

    auto& knee = addControl(softKneeReadout, std::make_unique<QXVValueReadoutSlider>(p), texts.softKnee);
    knee.setFont(readoutFont());
    addControl(tiltKnob, makeKnob(4), texts.tilt);
    addControl(makeupGainKnob, makeKnob(4), texts.makeupGain);

    listenForPresetLoads();
}

QXVQuillaneCompressorView::~QXVQuillaneCompressorView() = default;

juce::String QXVQuillaneCompressorView::getEffectName() const
{
    return "Quillane Compressor";
}

void QXVQuillaneCompressorView::bandCountChanged()
{
    ++bandCountChanges;
    const int index = bandCountDropdown->getDropdownBase().getSelectedItemIndex();
    if (bandWidget != nullptr && setCrossoverCount && index >= 0)
        setCrossoverCount(index, true);
    updateBypassState();
}

void QXVQuillaneCompressorView::handleMessage(const QXVMessage*)
{
    updateBypassState();
}

void QXVQuillaneCompressorView::resized()
{
    QXVEffectPanelBase::resized();
    layoutInGrid(getControls(), getControlArea(), 5);
}

void QXVQuillaneCompressorView::connectToNode()
{
    if (lookUpEffectNode() == nullptr)
        return;
    bindAll({property(*bandCountDropdown, "NumberOfCrossovers"), property(*stereoModeButton, "MidSideActive"),
             parameter(*channelLinkReadout, "ChannelLinkAmount"), parameter(*attackKnob, "AttackSec"),
             parameter(*releaseKnob, "ReleaseSec"), property(*adaptiveTimeReadout, "AdaptiveTimeAmount"),
             parameter(*downwardRatioKnob, "DownwardRatioScalar"), parameter(*upwardRatioKnob, "UpwardRatioScalar"),
             parameter(*downwardThresholdKnob, "DownwardThresholdOffset"),
             parameter(*upwardThresholdKnob, "UpwardThresholdOffset"), parameter(*softKneeReadout, "SoftKneeDB"),
             parameter(*tiltKnob, "ThresholdTiltDB"), parameter(*makeupGainKnob, "MakeupGainDB")});
    bindFooter();
}
