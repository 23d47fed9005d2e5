#pragma once

#include "ui/toolkit/QXVPlaceholderPanel.h"

// The Engine page's sampler panel; its controls come with the sound-source panels.
class QXVSamplerPanel : public QXVPlaceholderPanel
{
public:
    explicit QXVSamplerPanel(QXVProcessorInterface* processorInterface)
        : QXVPlaceholderPanel(processorInterface, "Sampler")
    {
    }
};
