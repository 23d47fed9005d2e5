#pragma once

#include "constants/QXVContentFileNames.h"
#include "managers/records/QXVContentRecords.h"
#include "managers/requests/QXVRequestBase.h"

#include <type_traits>

// What the picture download needs to know of a pack or pack author record
// type T whose picture it fetches.
template <typename T> struct QXVImageKind
{
    static constexpr bool author = std::is_base_of_v<QXVDBPackAuthorRecord, T>;
    static_assert(author || std::is_base_of_v<QXVDBPackRecord, T>, "a pack or pack author record type");

    static constexpr bool preset =
        std::is_same_v<T, QXVDBPresetPack> || std::is_same_v<T, QXVDBPresetPackAuthor>;
    static constexpr bool wavetable =
        std::is_same_v<T, QXVDBWavetablePack> || std::is_same_v<T, QXVDBWavetablePackAuthor>;

    static constexpr const char* requestName = author ? "Author Image" : "Pack Image";
    // The member of the detail answer's "data" that holds the object.
    static constexpr const char* detailKey = preset
                                                 ? (author ? "harlunePresetPackAuthor" : "harlunePresetPack")
                                             : wavetable ? (author ? "wavetablePackAuthor" : "wavetablePack")
                                                         : (author ? "samplePackAuthor" : "samplePack");
    // Content kind: sample 0, wavetable 1, preset 2.
    static constexpr int number = preset ? 2 : wavetable ? 1 : 0;
    // The asset it is.
    static constexpr int asset = author ? QXVContentAssetType::authorImage : QXVContentAssetType::packImage;
};

// Fetches one pack or author picture into the factory folder: the address
// from the "Pack Detail" or "Author Detail" when none is given (its
// "primaryImageUrl"), then the file, checked (not empty, at most 16 MiB) and
// moved into place as received; PACK_IMAGE_DOWNLOADED or
// AUTHOR_IMAGE_DOWNLOADED (uuid, kind number, void, void) once it is there.
// It is held back while the factory folder is missing. Pool 0 unless the
// creator says otherwise (stale pictures go on pool 2).
template <typename T> class QXVBrowserImageDownloadRequest : public QXVAuthenticatedRequestBase
{
public:
    QXVBrowserImageDownloadRequest(QXVProcessorInterface* processorInterface, const juce::String& uuid);

    bool needsContentFolder() override { return true; }
    // RequestName, ContentUUID and ThreadPoolType.
    std::string getDataString() override;
    QXVRequestResponse processCustom() override;

    juce::String contentUuid;
    juce::String imageUrl;
    // The largest picture kept (tests lower it).
    juce::int64 maxFileBytes = juce::int64(16) << 20;

private:
    QXVRequestResponse _findAddress();
    juce::File _destination() const;
};

extern template class QXVBrowserImageDownloadRequest<QXVDBPresetPack>;
extern template class QXVBrowserImageDownloadRequest<QXVDBPresetPackAuthor>;
extern template class QXVBrowserImageDownloadRequest<QXVDBSamplePack>;
extern template class QXVBrowserImageDownloadRequest<QXVDBSamplePackAuthor>;
extern template class QXVBrowserImageDownloadRequest<QXVDBWavetablePack>;
extern template class QXVBrowserImageDownloadRequest<QXVDBWavetablePackAuthor>;

// Makes sure a pack's or author's picture is on disk: nothing for a user
// pack (`factory` false, nothing looked at) or a picture of at least one
// byte; an empty picture file is deleted (inside the factory folder only)
// and a picture request queued on pool 0, with `address` when it is known,
// never changing the connection state. A uuid that is no folder name
// requests nothing (one WARN). Any thread but the audio thread.
template <typename T>
void requestBrowserImage(QXVProcessorInterface* processorInterface, const T& record,
                         const juce::String& address);

extern template void requestBrowserImage(QXVProcessorInterface*, const QXVDBPresetPack&, const juce::String&);
extern template void requestBrowserImage(QXVProcessorInterface*, const QXVDBPresetPackAuthor&,
                                         const juce::String&);
extern template void requestBrowserImage(QXVProcessorInterface*, const QXVDBSamplePack&, const juce::String&);
extern template void requestBrowserImage(QXVProcessorInterface*, const QXVDBSamplePackAuthor&,
                                         const juce::String&);
extern template void requestBrowserImage(QXVProcessorInterface*, const QXVDBWavetablePack&,
                                         const juce::String&);
extern template void requestBrowserImage(QXVProcessorInterface*, const QXVDBWavetablePackAuthor&,
                                         const juce::String&);

// The creators by kind.
inline constexpr auto& requestPresetPackImage = requestBrowserImage<QXVDBPresetPack>;
inline constexpr auto& requestPresetPackAuthorImage = requestBrowserImage<QXVDBPresetPackAuthor>;
inline constexpr auto& requestSamplePackImage = requestBrowserImage<QXVDBSamplePack>;
inline constexpr auto& requestSamplePackAuthorImage = requestBrowserImage<QXVDBSamplePackAuthor>;
inline constexpr auto& requestWavetablePackImage = requestBrowserImage<QXVDBWavetablePack>;
inline constexpr auto& requestWavetablePackAuthorImage = requestBrowserImage<QXVDBWavetablePackAuthor>;
