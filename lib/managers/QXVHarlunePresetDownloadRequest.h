#pragma once

#include "managers/QXVContentDownloadRequest.h"

#include <memory>

// Fetches a factory preset's file for loading: the address (from the detail
// unless given), the download into place with the record marked, the pack
// counts refreshed and the preview queued, then the content the file
// embeds unpacked into the library. Only then are CONTENT_DOWNLOAD_SUCCESS
// and the success message posted with (uuid, 2, 0, void). A file that does
// not parse unpacks nothing and is announced all the same: the loader
// reports it. Its data string is a content download's, so the two kinds of
// request for one preset are duplicates for the request manager.
class QXVHarlunePresetDownloadRequest : public QXVContentDownloadRequest<QXVDBPreset>
{
public:
    explicit QXVHarlunePresetDownloadRequest(QXVProcessorInterface* processorInterface);
    ~QXVHarlunePresetDownloadRequest() override;

    QXVRequestResponse processCustom() override;

    // The requests started for the content the preset names; none are
    // started here.
    juce::Array<std::shared_ptr<QXVRequestBase>> pendingContentRequests;

private:
    void _unpackEmbeddedContent();
};
