#pragma once

#include "ui/modulation/QXVModulatorPopupView.h"

// The product's modulator popup: closes on the page switches that hide it.
class QXVTessalyModulatorPopupView : public QXVModulatorPopupView
{
public:
    explicit QXVTessalyModulatorPopupView(QXVProcessorInterface* processorInterface);
    ~QXVTessalyModulatorPopupView() override;

    JUCE_DECLARE_NON_COPYABLE(QXVTessalyModulatorPopupView)
};
