#pragma once

#include "ui/toolkit/QXVComponent.h"

// The popup over the bottom panel that shows one modulator. Message thread only.
class QXVModulatorPopupView : public QXVComponent
{
public:
    explicit QXVModulatorPopupView(QXVProcessorInterface* processorInterface);
    ~QXVModulatorPopupView() override;

    JUCE_DECLARE_NON_COPYABLE(QXVModulatorPopupView)
};
