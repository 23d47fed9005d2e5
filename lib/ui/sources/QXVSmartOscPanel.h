#pragma once

#include "ui/toolkit/QXVPlaceholderPanel.h"

// The Engine page's sub oscillator panel; its controls come with the sound-source panels.
class QXVSmartOscPanel : public QXVPlaceholderPanel
{
public:
    explicit QXVSmartOscPanel(QXVProcessorInterface* processorInterface)
        : QXVPlaceholderPanel(processorInterface, "Sub Oscillator")
    {
    }
};
