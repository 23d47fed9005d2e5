#include "QXVBackendContentManager.h"

#include "managers/QXVSessionInfo.h"
#include "processor/QXVProcessorInterface.h"

QXVBackendContentManager::QXVBackendContentManager(QXVProcessorInterface* processorInterface)
    : QXVProcessorAccess(processorInterface), QXVMessageListener(processorInterface)
{
    if (processorInterface != nullptr)
        if (auto* session = processorInterface->getSessionInfo())
            if (!session->tree.hasProperty("CLOUD_SEARCH_MODE_ACTIVE"))
                session->tree.setProperty("CLOUD_SEARCH_MODE_ACTIVE", true, nullptr);
}
