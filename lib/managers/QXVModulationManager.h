#pragma once

#include "constants/QXVMessageNames.h"
#include "managers/QXVMessageManager.h"

// Connections between modulation sources and parameters.
class QXVModulationManager : public QXVProcessorAccess, public QXVMessageListener
{
public:
    explicit QXVModulationManager(QXVProcessorInterface* processorInterface)
        : QXVProcessorAccess(processorInterface), QXVMessageListener(processorInterface)
    {
        listenForMessage(QXVMessageNames::PRESET_LOAD_FINISHED);
    }
};
