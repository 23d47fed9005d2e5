#pragma once

#include "managers/QXVRequestManager.h"

#include <functional>
#include <optional>

// The outcome of a back-end request.
struct QXVRequestResponse
{
    int resultKind = 0;
    int statusCode = 0;
    bool success = false;
    std::optional<juce::String> body;
};

// Tells the back-end that a record of kind T became (add) or stopped being a
// favourite. The transport is not written yet: the request is queued on the
// request manager and not sent; `handleResponse` delivers an outcome.
template <typename T> class QXVBrowserFavoriteRequest : public QXVRequestBase
{
public:
    using Callback = std::function<void(const QXVRequestResponse&)>;

    QXVBrowserFavoriteRequest(QXVProcessorInterface* processorInterface, juce::String recordUuid,
                              bool addFavorite)
        : QXVRequestBase(processorInterface, "Content Favorite"), uuid(std::move(recordUuid)),
          add(addFavorite)
    {
    }

    JobStatus runJob() override { return jobHasFinished; }

    // Runs the success callback for a successful response with status 200,
    // the failure callback otherwise.
    void handleResponse(const QXVRequestResponse& response)
    {
        if (response.success && response.statusCode == 200)
        {
            if (onSuccess)
                onSuccess(response);
        }
        else if (onFailure)
            onFailure(response);
    }

    const juce::String uuid;
    const bool add;
    Callback onSuccess, onFailure;
};
