#pragma once

#include "managers/QXVRequestBase.h"
#include "managers/database_manager/QXVContentRecords.h"

// What the picture download needs to know of a kind whose picture it
// fetches (T is QXVDBPresetPack).
template <typename T> struct QXVImageKind;

template <> struct QXVImageKind<QXVDBPresetPack>
{
    static constexpr const char* requestName = "Pack Image";
    // The member of the detail answer's "data" that holds the object.
    static constexpr const char* detailKey = "harlunePresetPack";
    static constexpr int number = 2;
};

// Fetches one picture into the factory folder on pool 0: the address from
// the detail when none is given (its "primaryImageUrl"), then the file,
// checked (not empty, at most 16 MiB) and moved into place as received;
// PACK_IMAGE_DOWNLOADED (uuid, kind number, void, void) once it is there.
// It is held back while the factory folder is missing and never changes the
// connection state.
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

// Makes sure a factory preset pack's picture is on disk: nothing for a user
// pack or a picture of at least one byte; an empty picture file is deleted
// (inside the factory folder only) and a picture request queued, with
// `address` when it is known. A uuid that is no folder name requests
// nothing (one WARN). Any thread but the audio thread.
void requestPresetPackImage(QXVProcessorInterface* processorInterface, const QXVDBPresetPack& pack,
                            const juce::String& address);
