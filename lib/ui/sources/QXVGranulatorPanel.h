#pragma once

#include "ui/toolkit/QXVPlaceholderPanel.h"

// The Engine page's granular panel; its controls come with the sound-source panels.
class QXVGranulatorPanel : public QXVPlaceholderPanel
{
public:
    explicit QXVGranulatorPanel(QXVProcessorInterface* processorInterface)
        : QXVPlaceholderPanel(processorInterface, "Granular")
    {
    }
};
