#pragma once

#include "managers/database_manager/QXVContentRecords.h"
#include "services/QXVProcessorAccess.h"

#include <juce_core/juce_core.h>

#include <memory>

class QXVRequestBase;

// One content kind's side of the back-end content (T is QXVDBWavetable or
// QXVDBSample): bringing an item of the library to where it is wanted.
template <typename T> class QXVBackendContentInterface
{
public:
    virtual ~QXVBackendContentInterface() = default;

    // Looks the record up by uuid. When its file (of that asset type for a
    // factory record, at its path for a user record) is there, posts
    // `dispatchMessage` with the uuid and 1 and answers empty. A missing
    // factory file is downloaded: the queued request is answered, and the
    // message follows once it has arrived. A missing user file raises the
    // missing-content issue carrying `dispatchMessage`. Message thread.
    virtual std::shared_ptr<QXVRequestBase> dispatchContent(const juce::String& name,
                                                            const juce::String& uuid, int assetType,
                                                            const juce::String& dispatchMessage) = 0;
};

// The local part of dispatching: files already on disk are dispatched and
// missing user files raise their issue. Nothing is downloaded yet: a
// missing factory file is logged and answered with no request.
template <typename T>
class QXVBackendContent : public QXVBackendContentInterface<T>, public QXVProcessorAccess
{
public:
    explicit QXVBackendContent(QXVProcessorInterface* processorInterface)
        : QXVProcessorAccess(processorInterface)
    {
    }

    std::shared_ptr<QXVRequestBase> dispatchContent(const juce::String& name, const juce::String& uuid,
                                                    int assetType,
                                                    const juce::String& dispatchMessage) override;
};

extern template class QXVBackendContent<QXVDBWavetable>;
extern template class QXVBackendContent<QXVDBSample>;
