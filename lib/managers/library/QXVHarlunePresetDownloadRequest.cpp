/*
 * Downloads one preset file and holds back its success message until the wavetables and samples
 * the preset names are on disk, or the wait ends some other way. processCustom runs the steps in
 * order: check the destination, find an address if none is set, download, read the landed file,
 * queue what it refers to, wait, announce. The queueing step fills two lists in parallel, requests
 * and their uuids, and the waiting step polls them. The order matters because the references can
 * only be read from the finished file.
 */
#include "managers/requests/QXVHarlunePresetDownloadRequest.h"

#include "constants/QXVDefaultContent.h"
#include "constants/QXVMessageNames.h"
#include "constants/QXVSettingsKeys.h"
#include "core/QXVThreadProbe.h"
#include "managers/backend/QXVBackendContentManager.h"
#include "managers/content/QXVBundledContentManager.h"
#include "managers/content/QXVEmbeddedContent.h"
#include "managers/files/QXVPresetFiles.h"
#include "managers/requests/QXVRequestManager.h"
#include "managers/session/QXVGlobalInfo.h"
#include "services/QXVProcessorInterface.h"

#include <algorithm>

namespace
{
// The synth node's state inside a preset root; invalid when missing.
juce::ValueTree synthNodeState(const juce::ValueTree& root)
{
    // A missing child yields an invalid tree, and asking that for a child yields another invalid
    // one, so the chain needs no test at each level.
    return root.getChildWithName("App_State")
        .getChildWithName("Node_Properties")
        .getChildWithName("QXVTessalyNode_Main");
}

juce::String textProperty(const juce::ValueTree& tree, const char* name)
{
    // A missing property, or an invalid tree, ends up as empty text, which the callers treat as a
    // slot without content.
    return tree.getProperty(name).toString();
}
} // namespace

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

// The first step that does not succeed ends the request with its own response. Trouble with the
// preset's content is only logged: it neither changes the response nor keeps the preset from being
// announced.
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
    // announcement waits until the content it names is on disk.
    auto response = _download(false);
    if (!response.isSuccessful())
        return response;
    // If the landed file cannot be read, this returns without queueing anything; the wait below
    // then finds nothing open and the preset is announced at once.
    _bringContentIn();
    if (!_waitForContent())
    {
        // The preset file has already landed at this point and is not removed here; only the
        // announcement is dropped.
        QXVRequestResponse stopped(QXVRequestStatus::EarlyTermination, std::nullopt, std::nullopt);
        stopped.failureReason = "stopped while waiting for the preset's content";
        return stopped;
    }

    _post(QXVMessageNames::CONTENT_DOWNLOAD_SUCCESS);
    if (postSuccessMessage)
        _post(successMessage.toRawUTF8());
    return response;
}

void QXVHarlunePresetDownloadRequest::_bringContentIn()
{
    juce::String reason;
    const auto root = loadPresetFileTree(_destination(), &reason);
    if (!root.isValid())
    {
        processorInterface->log() << QXVLogLevel::WARN << "Downloaded preset file not read: " << reason;
        return;
    }

    auto* bundled = processorInterface->hasBundledContentManager()
                        ? processorInterface->getBundledContentManager()
                        : nullptr;
    juce::StringArray embedded;
    // The uuids of embedded items are collected only when a manager is there to unpack them.
    // Without one the list stays empty, so those items are downloaded like any other content.
    if (bundled != nullptr)
        for (const auto& item : root.getChildWithName(QXVEmbeddedContent::binaryContentType))
            embedded.add(item.getProperty("uuid").toString());

    markThreadStep("queue preset content");
    const auto synth = synthNodeState(root);
    const auto wanted = [&](const juce::String& uuid)
    { return uuid.isNotEmpty() && !embedded.contains(uuid); };
    // The property names are built from the slot: "Wavetable1" is read through "Wavetable1UUID"
    // and "Wavetable1Name".
    for (const char* slot : {"Wavetable1", "Wavetable2"})
    {
        const auto uuid = textProperty(synth, (juce::String(slot) + "UUID").toRawUTF8());
        // The built-in default wavetable is never downloaded.
        if (wanted(uuid) && uuid != QXVDefaultContent::defaultWavetableKey())
            _queueWavetableDownload(textProperty(synth, (juce::String(slot) + "Name").toRawUTF8()), uuid);
    }
    for (const char* slot : {"GranularSample", "SamplerSample"})
    {
        const auto uuid = textProperty(synth, (juce::String(slot) + "UUID").toRawUTF8());
        if (wanted(uuid))
            _queueSampleDownload(textProperty(synth, (juce::String(slot) + "Name").toRawUTF8()), uuid);
    }

    if (bundled != nullptr && !embedded.isEmpty())
    {
        markThreadStep("unpack downloaded preset");
        // Unpacking gets a deep copy, so whatever it does to the tree leaves the one read here
        // unchanged.
        if (!bundled->unbundleContent(root.createCopy()))
            processorInterface->log()
                << QXVLogLevel::ERROR << "Failed to unbundle embedded content for preset: " << contentName;
    }
}

void QXVHarlunePresetDownloadRequest::_queueWavetableDownload(const juce::String& name,
                                                              const juce::String& uuid)
{
    _queueContentDownload<QXVDBWavetable>(name, uuid);
}

void QXVHarlunePresetDownloadRequest::_queueSampleDownload(const juce::String& name, const juce::String& uuid)
{
    _queueContentDownload<QXVDBSample>(name, uuid);
}

// Queues one download unless a file with content is already there. An empty file does not count as
// present: it is deleted first and the download goes ahead.
template <typename T>
void QXVHarlunePresetDownloadRequest::_queueContentDownload(const juce::String& name,
                                                            const juce::String& uuid)
{
    auto* manager = processorInterface->getBackendContentManager();
    auto* requests = processorInterface->getRequestManager();
    if (manager == nullptr || requests == nullptr)
        return;
    const auto file = QXVDownloadKind<T>::wavetable ? manager->getWavetableContentFile(uuid, 0)
                                                    : manager->getSampleContentFile(uuid, 0);
    if (file == juce::File())
        return; // no content uuid: nothing on disk can be named by it
    if (file.existsAsFile() && file.getSize() > 0)
        return;
    if (file.existsAsFile())
        file.deleteFile();

    auto request = std::make_shared<QXVContentDownloadRequest<T>>(processorInterface);
    request->initialize(QXVContentAssetType::content, name, uuid, {});
    request->presetPath = _destination().getFullPathName();
    request->poolType = 4;
    // Both lists must grow together: _waitForContent takes the uuid for its log line by the index
    // of the request.
    pendingContentRequests.add(requests->addRequest(request));
    pendingContentUuids.add(uuid);
}

// Tells whether the wait may stop caring about a request. Finished counts whatever the outcome
// was, so a failed download does not hold the preset back either.
bool QXVHarlunePresetDownloadRequest::_isHandedOver(QXVRequestBase& request)
{
    const auto state = static_cast<QXVRequestState>(request.state.load());
    if (state == QXVRequestState::Finished)
        return true;
    // A download parked for the missing factory folder runs once the user
    // locates it; the preset does not wait for that.
    auto* manager = processorInterface->getBackendContentManager();
    return state == QXVRequestState::NotStarted && request.needsContentFolder() && manager != nullptr &&
           manager->isFactoryFolderMissing();
}

int QXVHarlunePresetDownloadRequest::_waitLimitMs()
{
    auto* settings = processorInterface->getGlobalInfo();
    const auto stored =
        settings != nullptr ? settings->getProperty(juce::Identifier(waitLimitSettingKey), {}) : juce::var();
    // The clamp keeps the limit between one second and one day: a stored 0 becomes 1 s, or 1000
    // ms, and 100000 becomes 86400 s, or 86,400,000 ms, which still fits an int.
    const auto seconds = std::clamp(QXVSettingRules::intValue(stored, defaultWaitLimitSeconds), 1, 86400);
    return seconds * 1000;
}

bool QXVHarlunePresetDownloadRequest::_waitForContent()
{
    const auto limitMs = _waitLimitMs();
    const auto started = juce::Time::getMillisecondCounterHiRes();
    for (;;)
    {
        // A stop ends the downloads too; the preset is then not announced.
        if (_shouldStop())
            return false;
        // The list is built anew in each round, and a uuid used by two slots appears once. It is
        // checked before the time limit, so content that arrives in the last round still counts as
        // arrived.
        juce::StringArray open;
        for (int i = 0; i < pendingContentRequests.size(); ++i)
            if (!_isHandedOver(*pendingContentRequests.getReference(i)))
                open.addIfNotAlreadyThere(pendingContentUuids[i]);
        if (open.isEmpty())
            return true;
        if (juce::Time::getMillisecondCounterHiRes() - started >= limitMs)
        {
            processorInterface->log()
                << QXVLogLevel::WARN << "Preset announced before its content arrived: " << contentUuid
                << " still waits for " << open.joinIntoString(", ");
            // Running out of time is not a failure: true lets the preset be announced, and the
            // open downloads are not cancelled here.
            return true;
        }
        juce::Thread::sleep(100);
    }
}
