#include "ui/effects/QXVTarvoChorusView.h"

#include "constants/QXVEffectHelpTexts.h"
#include "constants/QXVFonts.h"
#include "constants/QXVHelpTexts.h"
#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVControlFactories.h"
#include "ui/toolkit/QXVDropdown.h"
#include "ui/toolkit/QXVDropdownStyles.h"
#include "ui/toolkit/QXVKnobContainer.h"

#include <QXVBinaryData.h>

QXVTarvoChorusView::QXVTarvoChorusView(QXVProcessorInterface* p, QXVEffectPanelType)
    : QXVEffectPanelBase(p, QXVBinaryData::Tarvo_Chorus_Backplate_png, QXVBinaryData::Tarvo_Chorus_Backplate_pngSize,
                         0x0101)
{
    const auto& texts = QXVEffectHelpTexts::chorus();
    const auto& lfo = QXVHelpTexts::lfo();
    const auto refresh = [this] { updateBypassState(); };

    addControl(rateSyncToggle, makeTextToggle("Sync"), QXVEffectHelpTexts::delay().rateSync);
    addControl(lfoRateKnob, makeKnob(5), lfo.lfoRate);
    addControl(depthKnob, makeKnob(0), makeModulationDepthHelpText("the effect"));
    addControl(timeKnob, makeKnob(0), texts.time);
    addControl(widthKnob, makeKnob(3), texts.width);

    auto& voices = addControl(voicesDropdown, makeFlatTextDropdown(false), texts.voices);
    voices.getStyle().font = QXVFonts::inter12();
    voices._updateLookAndFeel();
    for (int count : voiceCounts)
        voices.getDropdownBase().addItem(juce::String(count), count);

    addControl(feedbackKnob, makeKnob(3), texts.feedback);

    auto& mode = addControl(modeButton, createTextOneButton(p), texts.chorusMode);
    mode.onClick = refresh;

    auto& filterMode = addControl(filterModeDropdown, std::make_unique<QXVDropdown>(p), texts.filterMode);
    filterMode.setStyle(QXVDropdown::FlatTextCentered);
    filterMode.getStyle().font = QXVFonts::inter10();
    filterMode._updateLookAndFeel();
    filterMode.getDropdownBase().addItem("Filter", 1);
    filterMode.getDropdownBase().addItem("Multi-Band", 2);
    filterMode.getDropdownBase().onPropertyWritten = refresh;

    addControl(highpassKnob, makeKnob(4), texts.highpass);
    addControl(lowpassKnob, makeKnob(4), texts.lowpass);
    addControl(modulationBypassButton, makeIconButton(), QXVEffectHelpTexts::lfoBlock().modulationBypass)
        .onClick = refresh;
    addControl(lfoRandomizeKnob, makeKnob(5), lfo.lfoRandomize);
    addControl(chorusFilterButton, makeIconButton(), texts.chorusFilter).onClick = refresh;

    listenForPresetLoads();
}

QXVTarvoChorusView::~QXVTarvoChorusView() = default;

juce::String QXVTarvoChorusView::getEffectName() const
{
    return "Tarvo Chorus";
}

void QXVTarvoChorusView::handleMessage(const QXVMessage*)
{
    updateBypassState();
}

void QXVTarvoChorusView::resized()
{
    QXVEffectPanelBase::resized();
    layoutInGrid(getControls(), getControlArea(), 5);
}

void QXVTarvoChorusView::connectToNode()
{
    if (lookUpEffectNode() == nullptr)
        return;
    bindAll({property(*rateSyncToggle, "ModRateTessalyMapping"), parameter(*lfoRateKnob, "ModRate"),
             parameter(*depthKnob, "ModDepth"), parameter(*timeKnob, "TimeNorm"), parameter(*widthKnob, "Width"),
             property(*voicesDropdown, "VoiceCountOption"), parameter(*feedbackKnob, "Feedback"),
             property(*modeButton, "SmoothModeActive"), property(*filterModeDropdown, "CrossoverModeActive"),
             parameter(*highpassKnob, "HPFreq"), parameter(*lowpassKnob, "LPFreq"),
             property(*modulationBypassButton, "ModBypass"), parameter(*lfoRandomizeKnob, "ModRandomize"),
             property(*chorusFilterButton, "FilterBypass")});
    bindFooter();
}
