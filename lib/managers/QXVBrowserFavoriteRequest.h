#pragma once

#include "managers/QXVRequestManager.h"

// Tells the back-end that a record of kind T became (add) or stopped being a
// favourite. Its exchange is not written yet: the request is queued on the
// request manager but sends nothing; `handleResponse` delivers an outcome.
template <typename T> class QXVBrowserFavoriteRequest : public QXVAuthenticatedRequestBase
{
public:
    QXVBrowserFavoriteRequest(QXVProcessorInterface* processorInterface, juce::String recordUuid,
                              bool addFavorite)
        : QXVAuthenticatedRequestBase("Content Favorite", processorInterface), uuid(std::move(recordUuid)),
          add(addFavorite)
    {
    }

    JobStatus runJob() override { return jobHasFinished; }

    // Runs the success callback for a successful response (status 200), the
    // failure callback otherwise.
    void handleResponse(const QXVRequestResponse& response)
    {
        if (response.isSuccessful())
        {
            if (onSuccess)
                onSuccess(response);
        }
        else if (onFailure)
            onFailure(response);
    }

    const juce::String uuid;
    const bool add;
};
