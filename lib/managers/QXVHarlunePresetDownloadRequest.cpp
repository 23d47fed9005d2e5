#include "QXVHarlunePresetDownloadRequest.h"

#include "constants/QXVMessageNames.h"
#include "core/QXVThreadProbe.h"
#include "managers/QXVBundledContentManager.h"
#include "managers/QXVPresetFiles.h"
#include "services/QXVProcessorInterface.h"

QXVHarlunePresetDownloadRequest::QXVHarlunePresetDownloadRequest(QXVProcessorInterface* processorInterface)
    : QXVContentDownloadRequest<QXVDBPreset>(processorInterface)
{
    onSuccess = [](const QXVRequestResponse&) {};
    onFailure = [](const QXVRequestResponse&) {};
}

QXVHarlunePresetDownloadRequest::~QXVHarlunePresetDownloadRequest()
{
    pendingContentRequests.clear();
}

QXVRequestResponse QXVHarlunePresetDownloadRequest::processCustom()
{
    QXVRequestResponse refused;
    if (!_checkDestination(refused))
        return refused;
    if (downloadUrl.isEmpty())
    {
        auto found = _findAddress();
        if (!found.isSuccessful() || downloadUrl.isEmpty())
            return found;
    }

    // The file lands, its record is marked and the preview is queued; the
    // announcement waits until its embedded content is in the library.
    auto response = _download(false);
    if (!response.isSuccessful())
        return response;
    _unpackEmbeddedContent();

    _post(QXVMessageNames::CONTENT_DOWNLOAD_SUCCESS);
    if (postSuccessMessage)
        _post(successMessage.toRawUTF8());
    return response;
}

void QXVHarlunePresetDownloadRequest::_unpackEmbeddedContent()
{
    if (processorInterface == nullptr || !processorInterface->hasBundledContentManager())
        return;
    auto* bundled = processorInterface->getBundledContentManager();
    if (bundled == nullptr)
        return;
    juce::String reason;
    const auto state = loadPresetFileTree(_destination(), &reason);
    if (!state.isValid())
    {
        processorInterface->log() << QXVLogLevel::WARN << "Downloaded preset file not unpacked: " << reason;
        return;
    }
    markThreadStep("unpack downloaded preset");
    bundled->unbundleContent(state);
}
