#include "ui/effects/QXVPardunePhaserView.h"

#include "constants/QXVEffectHelpTexts.h"
#include "parameters/QXVTextToValue.h"
#include "ui/effects/QXVCoreEffectLfoPanel.h"
#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVControlFactories.h"
#include "ui/toolkit/QXVDropdown.h"
#include "ui/toolkit/QXVKnobContainer.h"

#include <QXVBinaryData.h>

//==============================================================================
QXVPardunePhaserNotchDisplay::QXVPardunePhaserNotchDisplay(QXVProcessorInterface* p) : QXVComponent(p)
{
    drawsNotches = true;
    getShadow().setDrawingEnabled(false, false);
    setCallVBlankCallback(true);
    pad = std::make_unique<XYPad>(p);
    pad->handleStyle = 2;
    pad->yMin = -0.05f;
    pad->yMax = 1.05f;
    pad->valueLabelWidth = 58.0f;
    addAndMakeVisible(*pad);
}

QXVPardunePhaserNotchDisplay::~QXVPardunePhaserNotchDisplay()
{
    setCallVBlankCallback(false);
}

void QXVPardunePhaserNotchDisplay::resized()
{
    pad->setBounds(getLocalBounds());
}

void QXVPardunePhaserNotchDisplay::paint(juce::Graphics& g)
{
    g.setColour(juce::Colour(0xff1c1f24u));
    g.fillRoundedRectangle(getLocalBounds().toFloat(), 6.0f);
}

//==============================================================================
QXVPardunePhaserView::BlendLines::BlendLines(QXVProcessorInterface* p, float value) : QXVBlendLines(p)
{
    shownValue = value;
}

QXVPardunePhaserView::QXVPardunePhaserView(QXVProcessorInterface* p, QXVEffectPanelType)
    : QXVEffectPanelBase(p, QXVBinaryData::Pardune_Phaser_Backplate_png,
                         QXVBinaryData::Pardune_Phaser_Backplate_pngSize, 0x0100)
{
    const auto& texts = QXVEffectHelpTexts::phaser();

    notchDisplay = std::make_unique<QXVPardunePhaserNotchDisplay>(p);
    addAndMakeVisible(*notchDisplay, -1);

    addControl(centerFrequencyKnob, makeKnob(0), texts.centerFrequency);
    addControl(bendKnob, makeKnob(3), texts.bend);
    addControl(centerSpreadKnob, makeKnob(3), texts.centerSpread);
    addControl(modBalanceSlider, makeKnob(9), texts.modBalance);
    addControl(stereoKnob, makeKnob(4), texts.stereo);
    addControl(feedbackKnob, makeKnob(3), texts.feedback);

    auto& crossFeedback = addControl(crossFeedbackButton, makeButton(10), texts.crossFeedback);
    crossFeedback.setClickingTogglesState(true);
    setButtonIcon(crossFeedback, QXVBinaryData::Phaser_Crossfeed_Icon_svg,
                  static_cast<size_t>(QXVBinaryData::Phaser_Crossfeed_Icon_svgSize));

    addControl(notchesReadout, makeReadout<QXVTextToValue_Generic>(1.0, 24.0, 1.0), texts.notches);

    auto& mode = addControl(modeDropdown, makeFlatTextDropdown(false), texts.phaserMode);
    auto& box = mode.getDropdownBase();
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

    blendLines = std::make_unique<BlendLines>(p, -1.0f);
    blendLines->setInterceptsMouseClicks(false, false);
    blendLines->setCallVBlankCallback(true);
    for (auto& line : blendLines->lines)
        line.enabled = true;
    addAndMakeVisible(*blendLines, -1);

    listenForPresetLoads();
    setCallVBlankCallback(true);
}

QXVPardunePhaserView::~QXVPardunePhaserView()
{
    setCallVBlankCallback(false);
    if (blendLines != nullptr)
        blendLines->setCallVBlankCallback(false);
}

juce::String QXVPardunePhaserView::lfoDepthTooltip()
{
    return makeModulationDepthHelpText("Bend, Center, and Spread. Use Mod Balance to set the mix");
}

juce::String QXVPardunePhaserView::getEffectName() const
{
    return "Pardune Phaser";
}

void QXVPardunePhaserView::handleMessage(const QXVMessage*)
{
    updateBypassState();
}

void QXVPardunePhaserView::resized()
{
    QXVEffectPanelBase::resized();
    // The LFO block keeps its own column at the left; the rest share the area beside it.
    lfoPanel->setBounds(10, 35, 177, 356);
    auto area = getControlArea();
    area.setLeft(juce::jmax(area.getX(), lfoPanel->getRight() + 4));
    notchDisplay->setBounds(area.removeFromTop(area.getHeight() * 2 / 5).reduced(4));
    std::vector<juce::Component*> gridded;
    for (auto* control : getControls())
        if (control != lfoPanel.get())
            gridded.push_back(control);
    layoutInGrid(gridded, area, 5);
    blendLines->setBounds(getLocalBounds());
}

void QXVPardunePhaserView::connectToNode()
{
    if (lookUpEffectNode() == nullptr)
        return;
    // The knob titled "Center Spread" moves the spread of the notches around
    // the centre (Spread); the one titled "Stereo" the left/right offset (CenterSpread).
    bindAll({parameter(*centerFrequencyKnob, "CenterFreq"), parameter(*bendKnob, "Bend"),
             parameter(*centerSpreadKnob, "Spread"), parameter(*modBalanceSlider, "ModBalance"),
             parameter(*stereoKnob, "CenterSpread"), parameter(*feedbackKnob, "Feedback"),
             property(*crossFeedbackButton, "CrossFeedbackActive"), property(*notchesReadout, "NumberOfNotches"),
             property(*modeDropdown, "PhaserMode")});
    bindFooter();
    lfoPanel->connectToNode(nodeId, QXVCoreEffectLfoPanel::findModulationIndexes(getProcessorInterface(), nodeId),
                            "ModBypass", "ModRateTessalyMapping", "ModShapeTessalyMapping", "StereoRandomizeActive");
    updateBypassState();
}
