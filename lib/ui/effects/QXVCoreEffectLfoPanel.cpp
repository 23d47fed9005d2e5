#include "ui/effects/QXVCoreEffectLfoPanel.h"

#include "constants/QXVEffectHelpTexts.h"
#include "constants/QXVHelpTexts.h"
#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVControlFactories.h"
#include "ui/toolkit/QXVKnobContainer.h"

QXVCoreEffectLfoPanel::QXVCoreEffectLfoPanel(QXVProcessorInterface* p) : QXVComponent(p)
{
    const auto& lfo = QXVHelpTexts::lfo();
    rateKnob = std::make_unique<QXVKnobContainer>(p);
    rateKnob->setStyle(5);
    rateKnob->getKnob().setTooltip(lfo.lfoRate);
    addAndMakeVisible(*rateKnob);

    depthKnob = std::make_unique<QXVKnobContainer>(p);
    depthKnob->setStyle(5);
    depthKnob->getKnob().setTooltip(makeModulationDepthHelpText("the effect"));
    addAndMakeVisible(*depthKnob);

    rateSyncToggle = std::make_unique<QXVButton>(p);
    rateSyncToggle->setButtonText("Sync");
    rateSyncToggle->setClickingTogglesState(true);
    rateSyncToggle->setTooltip(QXVEffectHelpTexts::delay().rateSync);
    addAndMakeVisible(*rateSyncToggle);

    modulationBypassButton = createIconButton(p);
    modulationBypassButton->setTooltip(QXVEffectHelpTexts::lfoBlock().modulationBypass);
    addAndMakeVisible(*modulationBypassButton);
}

QXVCoreEffectLfoPanel::~QXVCoreEffectLfoPanel() = default;

void QXVCoreEffectLfoPanel::resized()
{
    auto area = getLocalBounds();
    const int w = area.getWidth() / 4;
    modulationBypassButton->setBounds(area.removeFromLeft(w).withSizeKeepingCentre(24, 24));
    rateSyncToggle->setBounds(area.removeFromLeft(w).withSizeKeepingCentre(w - 8, 22));
    rateKnob->setBounds(area.removeFromLeft(w).reduced(2));
    depthKnob->setBounds(area.reduced(2));
}
