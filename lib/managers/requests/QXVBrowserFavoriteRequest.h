#pragma once

#include "constants/QXVContentFileNames.h"
#include "managers/records/QXVContentRecords.h"
#include "managers/requests/QXVRequestManager.h"

// The back-end's word for a content kind in the favourite's add path.
template <typename T> struct QXVFavoriteContentType;
template <> struct QXVFavoriteContentType<QXVDBPreset>
{
    static constexpr const char* word = "HarlunePreset";
};
template <> struct QXVFavoriteContentType<QXVDBPresetPack>
{
    static constexpr const char* word = "HarlunePresetPack";
};
template <> struct QXVFavoriteContentType<QXVDBWavetable>
{
    static constexpr const char* word = "Wavetable";
};
template <> struct QXVFavoriteContentType<QXVDBWavetablePack>
{
    static constexpr const char* word = "WavetablePack";
};
template <> struct QXVFavoriteContentType<QXVDBSample>
{
    static constexpr const char* word = "Sample";
};
template <> struct QXVFavoriteContentType<QXVDBSamplePack>
{
    static constexpr const char* word = "SamplePack";
};

namespace QXVFavoriteRequests
{
// Logs the refusal of a malformed uuid (the uuid itself is not written).
void logRefusedUuid(QXVProcessorInterface* processorInterface);
} // namespace QXVFavoriteRequests

// Adds a record of kind T to the signed-in account's favourites, or removes
// it: an empty POST with the bearer token, to
// "/api/v2/favorites/Brenvikaudio::Content::<kind>/<uuid>/add" or
// "/api/v2/favorites/<uuid>/remove". What follows an accepted change is the
// creator's onSuccess; onFailure does nothing. A malformed uuid sends nothing:
// the request ends as Refused (through onFailure), so onSuccess never runs.
template <typename T> class QXVBrowserFavoriteRequest : public QXVAuthenticatedRequestBase
{
public:
    QXVBrowserFavoriteRequest(QXVProcessorInterface* processorInterface, const juce::String& uuid, bool add)
        : QXVAuthenticatedRequestBase("Content Favorite", processorInterface)
    {
        usePost = true;
        onFailure = [](const QXVRequestResponse&) {};
        if (!isContentUuid(uuid))
        {
            QXVFavoriteRequests::logRefusedUuid(processorInterface);
            transport = static_cast<int>(QXVRequestTransport::Custom);
            return;
        }
        url = add ? backendHost +
                        "/api/v2/favorites/Brenvikaudio::Content::" + QXVFavoriteContentType<T>::word + "/" +
                        uuid + "/add"
                  : backendHost + "/api/v2/favorites/" + uuid + "/remove";
    }

    // Only a refused request gets here: nothing is sent.
    QXVRequestResponse processCustom() override
    {
        QXVRequestResponse refused(QXVRequestStatus::Refused, std::nullopt, std::nullopt);
        refused.failureReason = "malformed uuid";
        return refused;
    }
};
