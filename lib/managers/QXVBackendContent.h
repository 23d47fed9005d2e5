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

    // Hands a record's file to its target: when the file (of that asset type
    // for a factory record, at its path for a user record) is on disk, posts
    // `dispatchMessage` with (uuid, kind number, void, void) and answers
    // empty. A missing factory file (or a uuid without a row) is downloaded:
    // the queued request is answered, and the message follows once the file
    // has arrived. A missing user file is looked for where the user may have
    // it, else raises the missing-content issue carrying `dispatchMessage`
    // and posts CONTENT_DOWNLOAD_FAILED. A uuid that is not 8-4-4-4-12
    // hexadecimal builds no path: one WARN and CONTENT_DOWNLOAD_FAILED.
    // Message thread.
    virtual std::shared_ptr<QXVRequestBase> dispatchContent(const juce::String& name,
                                                            const juce::String& uuid, int assetType,
                                                            const juce::String& dispatchMessage) = 0;

    // The bookkeeping after a record's content file was stored: its pack's
    // downloaded count and its missing-factory issue. Any thread.
    virtual void onContentDownloaded(const T& record) { juce::ignoreUnused(record); }
};

// The sample or wavetable side of the back-end content.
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
    void onContentDownloaded(const T& record) override;

private:
    // Whether a factory file is usable: a regular file of a readable size
    // above zero. An empty (or unsizeable) file is deleted when its real
    // path lies inside the factory folder; a folder is left alone.
    bool _isUsableFactoryFile(const juce::File& file);
    std::shared_ptr<QXVRequestBase> _queueDownload(const juce::String& name, const juce::String& uuid,
                                                   int assetType, const juce::String& dispatchMessage);
};

extern template class QXVBackendContent<QXVDBWavetable>;
extern template class QXVBackendContent<QXVDBSample>;
