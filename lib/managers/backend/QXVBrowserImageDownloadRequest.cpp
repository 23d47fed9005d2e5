/*
 * Fetches one pack or author picture and puts it where the browser expects it. requestBrowserImage
 * checks the file on disk and queues a request; processCustom, run later, looks up the address if
 * none was given, claims the file path, runs a nested download and posts a message for the
 * interface. The claims sit in one process-wide set, so requests of all six record types exclude
 * each other whenever they aim at the same path. The claim must outlive the download and the size
 * check after it, since both touch the file.
 */
#include "QXVBrowserImageDownloadRequest.h"

#include "constants/QXVMessageNames.h"
#include "core/QXVNetAddress.h"
#include "managers/backend/QXVBackendContentManager.h"
#include "managers/backend/QXVBrowserDetailRequest.h"
#include "managers/requests/QXVDownloadRequest.h"
#include "managers/requests/QXVRequestManager.h"
#include "managers/session/QXVMessageManager.h"
#include "services/QXVJsonCheck.h"
#include "services/QXVProcessorInterface.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <set>

namespace
{
QXVRequestResponse outcome(QXVRequestStatus status, const juce::String& reason)
{
    QXVRequestResponse response(status, std::nullopt, std::nullopt);
    response.failureReason = reason;
    return response;
}

// Deletes a file only when its real path lies inside the folder.
void deleteInside(const juce::File& file, const juce::File& folder)
{
    // A link is turned away here because canonical would follow it and test the file it points to
    // instead of the link itself.
    if (!file.existsAsFile() || file.isSymbolicLink())
        return;
    // The second lookup is skipped after a failed first one: a successful canonical call clears
    // the error code and would hide that the folder could not be resolved.
    std::error_code error;
    const auto root = std::filesystem::canonical(folder.getFullPathName().toStdString(), error);
    const auto real = error ? std::filesystem::path()
                            : std::filesystem::canonical(file.getFullPathName().toStdString(), error);
    if (!error && juce::File(real.string()).isAChildOf(juce::File(root.string())))
        file.deleteFile();
}

// One download at a time per picture file. Two requests for one picture (a
// stale re-download beside a fresh one) otherwise interleave their moves into
// place, so one sees the file missing, reports it empty and deletes the other's
// picture.
class PictureClaims
{
public:
    // Waits until no other request holds the file; false when told to stop first.
    template <typename Stop> bool claim(const juce::String& path, Stop shouldStop)
    {
        // The wait gives the mutex up while it sleeps, and the loop asks the set again after each
        // wake, since another waiter may have taken the path first. A free path is claimed without
        // asking shouldStop.
        std::unique_lock<std::mutex> guard(mutex);
        while (held.count(path) != 0)
        {
            if (shouldStop())
                return false;
            // The limit of 50 ms makes shouldStop get asked regularly even when no claim is
            // released in the meantime.
            released.wait_for(guard, std::chrono::milliseconds(50));
        }
        held.insert(path);
        return true;
    }
    void release(const juce::String& path)
    {
        {
            const std::lock_guard<std::mutex> guard(mutex);
            held.erase(path);
        }
        // All waiters are woken because they may wait for different paths; waking just one could
        // pick a request whose own path is still held.
        released.notify_all();
    }

private:
    std::mutex mutex;
    std::condition_variable released;
    std::set<juce::String> held;
};

PictureClaims& pictureClaims()
{
    // Built on first use, which C++ makes thread-safe, and shared by every instantiation of the
    // request template.
    static PictureClaims claims;
    return claims;
}

class ScopedPictureClaim
{
public:
    template <typename Stop>
    ScopedPictureClaim(const juce::File& file, Stop shouldStop)
        : path(file.getFullPathName()), owned(pictureClaims().claim(path, shouldStop))
    {
    }
    ~ScopedPictureClaim()
    {
        // A claim that gave up waiting must not release: the path in the set then belongs to
        // another request.
        if (owned)
            pictureClaims().release(path);
    }
    bool isOwned() const { return owned; }

private:
    const juce::String path;
    const bool owned;
};
} // namespace

template <typename T>
QXVBrowserImageDownloadRequest<T>::QXVBrowserImageDownloadRequest(QXVProcessorInterface* processorInterface,
                                                                  const juce::String& uuid)
    : QXVAuthenticatedRequestBase(QXVImageKind<T>::requestName, processorInterface), contentUuid(uuid)
{
    // The callbacks are set to empty functions, so a creator with no interest in the outcome can
    // leave them alone.
    transport = static_cast<int>(QXVRequestTransport::Custom);
    onSuccess = [](const QXVRequestResponse&) {};
    onFailure = [](const QXVRequestResponse&) {};
    poolType = 0;
}

template <typename T> std::string QXVBrowserImageDownloadRequest<T>::getDataString()
{
    return _buildDataString(
        poolType, {{"ContentUUID", contentUuid.toStdString()}, {"RequestName", name.toStdString()}});
}

template <typename T> juce::File QXVBrowserImageDownloadRequest<T>::_destination() const
{
    auto* manager = processorInterface != nullptr ? processorInterface->getBackendContentManager() : nullptr;
    // An empty juce::File stands for "no place to put it"; processCustom and requestBrowserImage
    // both test for it before they touch the disk.
    return manager != nullptr ? manager->template getImageFile<T>(contentUuid) : juce::File();
}

template <typename T> QXVRequestResponse QXVBrowserImageDownloadRequest<T>::_findAddress()
{
    // The detail's own answer is returned, so a failure reaches the caller unchanged. Success does
    // not promise an address: imageUrl stays empty when the detail has none, and processCustom
    // checks that separately.
    QXVBrowserDetailRequest<T> detail(processorInterface, contentUuid);
    detail.affectsConnectionState = false;
    const auto answer = detail.performRequest();
    if (!answer.isSuccessful())
        return answer;

    const auto text = answer.responseText.value_or(juce::String());
    if (!isValidJson(text, nullptr))
        return QXVRequestResponse(QXVRequestStatus::JSONParseFailure, std::nullopt, text);
    const auto document = nlohmann::json::parse(text.toStdString(), nullptr, false);
    // For a preset pack author this gives "/data/harlunePresetPackAuthor/primaryImageUrl".
    const auto pointer =
        nlohmann::json::json_pointer(std::string("/data/") + QXVImageKind<T>::detailKey + "/primaryImageUrl");
    imageUrl.clear();
    // The lookup with at throws on a missing member, so contains has to come first; a value that
    // is not a string leaves the address empty.
    if (!document.is_discarded() && document.contains(pointer))
    {
        const auto& value = document.at(pointer);
        if (value.is_string())
            imageUrl = juce::String::fromUTF8(value.template get_ref<const std::string&>().c_str());
    }
    return answer;
}

template <typename T> QXVRequestResponse QXVBrowserImageDownloadRequest<T>::processCustom()
{
    const auto target = _destination();
    if (target == juce::File())
        return outcome(QXVRequestStatus::Refused, "no picture file for the uuid");
    if (target.isDirectory())
        return outcome(QXVRequestStatus::FileFailure, "a folder stands where the picture goes");
    if (imageUrl.isEmpty())
    {
        const auto found = _findAddress();
        if (!found.isSuccessful())
            return found;
    }
    if (imageUrl.isEmpty())
    {
        processorInterface->log() << QXVLogLevel::WARN << "Download Url is Empty for UUID: " << contentUuid;
        return outcome(QXVRequestStatus::Unknown, "the detail holds no picture address");
    }

    // Taken only after the address is known, so that the path is not held during the detail
    // request. It lasts until the function returns and so also covers the size check and the
    // deletion of an empty file.
    const ScopedPictureClaim claim(target, [this] { return _shouldStop(); });
    if (!claim.isOwned())
        return outcome(QXVRequestStatus::EarlyTermination,
                       "stopped while another download of the picture ran");
    processorInterface->log() << QXVLogLevel::DEBUG
                              << "Downloading file: " << qxv::net::withoutQuery(imageUrl);
    QXVDownloadRequest download(processorInterface);
    download.initialize(contentUuid, imageUrl, target);
    download.limits.maxDownloadBytes = maxFileBytes;
    // The nested request has its own flag, so the outer request's setting has to be repeated here.
    download.affectsConnectionState = false;
    auto response = download.performRequest();
    if (!response.isSuccessful())
        return response;
    if (target.getSize() <= 0)
    {
        // An empty picture is never kept.
        target.deleteFile();
        return outcome(QXVRequestStatus::FileFailure, "the picture is empty");
    }
    // Posted after the size check, so a listener that hears of the picture finds a file with
    // content.
    if (auto* bus = processorInterface->getMessageManager())
        bus->postMessage(QXVImageKind<T>::author ? QXVMessageNames::AUTHOR_IMAGE_DOWNLOADED
                                                 : QXVMessageNames::PACK_IMAGE_DOWNLOADED,
                         contentUuid, QXVImageKind<T>::number, {}, {});
    return response;
}

template <typename T>
void requestBrowserImage(QXVProcessorInterface* processorInterface, const T& record,
                         const juce::String& address)
{
    if (processorInterface == nullptr)
        return;
    // Author records skip this test at compile time; only packs are asked for the factory flag.
    if constexpr (!QXVImageKind<T>::author)
        if (!record.factory)
            return;
    auto* manager = processorInterface->getBackendContentManager();
    if (manager == nullptr)
        return;
    const auto uuid = juce::String::fromUTF8(record.uuid.c_str());
    const auto file = manager->template getImageFile<T>(uuid);
    if (file == juce::File())
        return;
    if (file.existsAsFile())
    {
        // One byte is enough to count as present. A file of zero bytes falls through, is removed
        // and gets requested again.
        if (file.getSize() > 0)
            return;
        deleteInside(file, manager->getFactoryFolder());
    }
    auto* requests = processorInterface->getRequestManager();
    if (requests == nullptr)
        return;
    auto request = std::make_shared<QXVBrowserImageDownloadRequest<T>>(processorInterface, uuid);
    // The address may be empty; processCustom then asks the detail for it.
    request->imageUrl = address;
    request->affectsConnectionState = false;
    requests->addRequest(request);
}

// The template bodies live in this source file, so each record type has to be instantiated here to
// match the extern declarations in the header. A new type needs a line in both places.
#define QXV_IMAGE_REQUEST(T)                                                                                 \
    template class QXVBrowserImageDownloadRequest<T>;                                                        \
    template void requestBrowserImage(QXVProcessorInterface*, const T&, const juce::String&);
QXV_IMAGE_REQUEST(QXVDBPresetPack)
QXV_IMAGE_REQUEST(QXVDBPresetPackAuthor)
QXV_IMAGE_REQUEST(QXVDBSamplePack)
QXV_IMAGE_REQUEST(QXVDBSamplePackAuthor)
QXV_IMAGE_REQUEST(QXVDBWavetablePack)
QXV_IMAGE_REQUEST(QXVDBWavetablePackAuthor)
#undef QXV_IMAGE_REQUEST
