/*
 * Seeds the session's cloud search flag while the manager is being built; without a processor
 * interface or a session that step is simply left out.
 */
#include "QXVBackendContentManager.h"

#include "constants/QXVGraphStateKeys.h"
#include "managers/QXVSessionInfo.h"
#include "services/QXVProcessorInterface.h"

QXVBackendContentManager::QXVBackendContentManager(QXVProcessorInterface* processorInterface)
    : QXVProcessorAccess(processorInterface), QXVMessageListener(processorInterface)
{
    if (processorInterface != nullptr)
        if (auto* session = processorInterface->getSessionInfo())
            setSessionValueIfAbsent(*session, graphStateKeys().CLOUD_SEARCH_MODE_ACTIVE, true);
}
