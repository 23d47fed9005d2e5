/*
 * Writes one WARN line for a refused favourite request, or nothing when the processor pointer is
 * null.
 */
#include "QXVBrowserFavoriteRequest.h"

#include "services/QXVProcessorInterface.h"

namespace QXVFavoriteRequests
{
void logRefusedUuid(QXVProcessorInterface* processorInterface)
{
    if (processorInterface != nullptr)
        processorInterface->log() << QXVLogLevel::WARN << "Refused favourite request for a malformed uuid";
}
} // namespace QXVFavoriteRequests
