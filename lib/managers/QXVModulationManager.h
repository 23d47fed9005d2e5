#pragma once

#include "managers/QXVMessageManager.h"
#include "managers/message_names.h"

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
