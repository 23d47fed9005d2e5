#include "ui/rack/QXVTessalyEffectPanel.h"

QXVTessalyEffectPanel::QXVTessalyEffectPanel(QXVProcessorInterface* processorInterface)
    : QXVPlaceholderPanel(processorInterface, "Effects")
{
    setComponentID("EffectPanel");
}

QXVTessalyEffectPanel::~QXVTessalyEffectPanel() = default;
