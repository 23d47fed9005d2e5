#pragma once

#include "managers/requests/QXVRequestBase.h"

// The back-end's health check: a GET of "/api/v1/health" on the host in force,
// without authorization. Its outcome reaches the connection state.
class QXVPingTestRequest : public QXVRequestBase
{
public:
    explicit QXVPingTestRequest(QXVProcessorInterface* processorInterface)
        : QXVRequestBase("Ping Test", processorInterface)
    {
        url = backendHost + "/api/v1/health";
        transport = static_cast<int>(QXVRequestTransport::WebStream);
        onSuccess = [](const QXVRequestResponse&) {};
        onFailure = [](const QXVRequestResponse&) {};
    }
};
