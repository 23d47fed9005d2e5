#pragma once

#include "constants/QXVContentFileNames.h"
#include "managers/records/QXVContentRecords.h"
#include "managers/requests/QXVRequestBase.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <type_traits>
#include <vector>

// What the content download road needs to know of a content kind (T is
// QXVDBSample, QXVDBWavetable or QXVDBPreset).
template <typename T> struct QXVDownloadKind
{
    static constexpr bool wavetable = std::is_same_v<T, QXVDBWavetable>;
    static constexpr bool preset = std::is_same_v<T, QXVDBPreset>;
    // The second value of the content messages and the log's "ContentType".
    static constexpr int number = preset ? 2 : wavetable ? 1 : 0;
    // The member of the detail answer's "data" that holds the content's object.
    static constexpr const char* detailKey = preset ? "harlunePreset" : wavetable ? "wavetable" : "sample";
    static constexpr const char* word = preset ? "preset" : wavetable ? "wavetable" : "sample";
};

// "PRIMARY ASSET", "PREVIEW ASSET", "PACK IMAGE", "AUTHOR IMAGE"; "ERROR" for any other.
juce::String contentAssetWord(int assetType);

// The largest file a content download keeps: content files and previews 256
// MiB, pictures 16 MiB.
juce::int64 contentDownloadCap(int assetType);

// Posts CONTENT_DOWNLOAD_FAILED (uuid, kind number, asset type, void).
template <typename T>
void postContentDownloadFailed(QXVProcessorInterface* processor, const juce::String& uuid, int assetType);

// Removes the first queued missing-factory issue of the record's uuid
// (nothing for a user record).
template <typename T>
void dismissMissingFactoryContentIssue(QXVProcessorInterface* processor, const T& record);

// The download address of one asset in a back-end content object: samples
// "downloadUrlWav" (content) and "downloadUrlMp3" (preview), wavetables
// "wavDownload" and "demoDownload", presets "presetFileDownload",
// "demoDownload" and "primaryImageUrl" (both pictures). Empty for another
// asset type, a missing member or one that is no text.
template <typename T> juce::String assetUrlFromJson(const nlohmann::json& object, int assetType);

// The database rows of one back-end content object (a detail answer's object
// or one element of a search's "collection"): the record, its pack and the
// pack's author, its tags and taggings (stored taggings are replaced), and
// for presets the samples and wavetables it uses. "favorited" true marks the
// record locally. The whole object is checked first: a missing key, a value
// of another type or an "id" that is no content uuid writes nothing, logs
// one WARN and gives an empty result. Then it queues what the object
// implies (see QXVDetailOptions): a new download of a primary or preview
// file on disk whose entity tag changed (once per item and session), the
// preset pack's missing picture and a missing preview. Pool threads; never
// the audio thread.
struct QXVDetailOptions
{
    // false: records only, no request (the database rebuild).
    bool queueRequests = true;
    // false: no download of a missing preview (a preview download asking for
    // its own address).
    bool queueMissingPreview = true;
    // When set: whether the record's rows were written (a library that cannot
    // be read or written stores nothing, though the object was read).
    bool* stored = nullptr;
};

template <typename T>
std::optional<QXVDBContentEntry<T>> processContentDetailJson(QXVProcessorInterface* processor,
                                                             const nlohmann::json& object,
                                                             QXVDetailOptions options = {});

// The entries of a back-end collection (a page's "collection"), each read
// as processContentDetailJson reads one: array elements in order, object
// members in name order, nothing for null, any other value once; at most
// `maxItems` of them are read. A refused element is logged by the detail road
// and left out. The page's rows are written in one transaction, and only
// then the favourite marks and the requests of every entry. Pool threads;
// never the audio thread.
template <typename T>
std::vector<QXVDBContentEntry<T>> processContentCollectionJson(QXVProcessorInterface* processor,
                                                               const nlohmann::json& collection,
                                                               size_t maxItems = SIZE_MAX);

// Asks again, on pool 2, for the primary (0) or preview (1) file of a stored
// record whose entity tag the back-end changed (a row getRecordsWithStaleEtag
// returned): posts CONTENT_DOWNLOAD_STARTING and logs the DEBUG line "Stale
// etag redownload issued. record_type=PRIMARY RECORD asset_type=<asset>
// uuid=<uuid>". Only for a file on disk (nothing to replace otherwise) and at
// most once per kind, uuid and asset in a session. The download asks for its
// own address; the old file stays until the new one has landed, and a failed
// download empties the asset's stored tag so that a later session asks
// again. Any thread but the audio thread.
// Asks again, once per session, for a pack's or pack author's picture whose
// entity tag changed while the picture is on disk (a stored row that
// getRecordsWithStaleEtag returned): one DEBUG line and a picture request on
// pool 2; a failed fetch empties the stored tag. For the six pack and author
// record types.
template <typename Picture>
void redownloadStalePackPicture(QXVProcessorInterface* processor, const Picture& stored);

template <typename T>
void issueStaleEtagRedownload(QXVProcessorInterface* processor, const T& stored, int assetType);

// Looks for content the back-end does not know where the user may have it:
// for a wavetable, a file below the imported-wavetables folder whose name
// (without extension) and content uuid are the asked ones is added to the
// library as user content; then the embedded content of the preset file at
// `presetPath` (empty: none) is unbundled. True only when the asked uuid's
// record exists afterwards as user content with its file. Posts nothing
// itself. Any thread but the audio thread (it hashes and writes files).
template <typename T>
bool recoverUnknownContent(QXVProcessorInterface* processor, const juce::String& name,
                           const juce::String& uuid, const juce::String& presetPath);

// A preset is never among embedded content: for presets both answer false
// at once, and nothing is read or unpacked.
//
// recoverUnknownContent with the loaded preset's file, posting
// `successMessage` once with (uuid, kind number, asset type, void) when it
// answers true. Message thread (it reads the loaded preset's record).
template <typename T>
bool tryBundledContentFallback(QXVProcessorInterface* processor, const juce::String& name,
                               const juce::String& uuid, const juce::String& successMessage, int assetType);

// The imported-wavetables folder: the support folder's "Wavetables/Imported".
juce::File getImportedWavetablesFolder();

// Brings one asset file of one sample, wavetable or preset into the factory
// folder (".xml" and ".png" files are stored as received).
// Without a known address it first asks the back-end for the content's
// detail. The file lands at a hidden temporary name beside its destination,
// is checked (not empty, within its cap), scrambled (the three content
// extensions) and renamed into place; only then is the record marked
// downloaded and CONTENT_DOWNLOAD_SUCCESS posted, followed by the success
// message. Content the back-end has no download for is recovered locally
// when it can be (recoverUnknownContent; the same two messages follow), else
// raises the unknown-content issue; so does any failed end (no server set,
// none reachable) of a sample or wavetable to be installed whose uuid has no
// record, such as a restored project's sound that was not embedded. Every
// other end posts CONTENT_DOWNLOAD_FAILED and removes the temporary files;
// the previous file at the destination stays.
template <typename T> class QXVContentDownloadRequest : public QXVAuthenticatedRequestBase
{
public:
    explicit QXVContentDownloadRequest(QXVProcessorInterface* processorInterface);

    // Stores the asset type and texts and posts CONTENT_DOWNLOAD_STARTING
    // (uuid, kind number, asset type, void). Creator's thread, once.
    void initialize(int assetType, const juce::String& name, const juce::String& uuid,
                    const juce::String& message);

    bool needsContentFolder() override { return true; }
    // AssetType, ContentType, ContentUUID, RequestName, SuccessMessage and ThreadPoolType.
    std::string getDataString() override;
    QXVRequestResponse processCustom() override;

    juce::String downloadUrl;
    juce::String contentName;
    juce::String contentUuid;
    juce::String successMessage;
    bool postSuccessMessage = true;
    // The preset file loaded when the request was made (read on the message
    // thread), whose embedded content may hold content the back-end does not
    // know.
    juce::String presetPath;
    int assetKind = QXVContentAssetType::content;
    // Set for a refetch of stale content (issueStaleEtagRedownload): the top
    // bar's busy indicator leaves such background refreshes out.
    bool staleRedownload = false;
    // The cap of the downloaded file (tests lower it).
    juce::int64 maxFileBytes = 0;

protected:
    // Whether the uuid may name a file and that file is known; refuses (and
    // posts CONTENT_DOWNLOAD_FAILED) otherwise.
    bool _checkDestination(QXVRequestResponse& refused);
    QXVRequestResponse _findAddress();
    // The transfer, landing and record step; with `announce` false the
    // success messages are left to the caller.
    QXVRequestResponse _download(bool announce = true);
    void _post(const char* messageName);
    juce::File _destination() const;

private:
    // Checks, scrambles and renames the downloaded temporary file into place.
    QXVRequestResponse _install(const juce::File& downloaded, const juce::File& target);
    void _finishPrimary();
    void _queuePreviewIfMissing();
    void _fail(const QXVRequestResponse& response);
    // The unknown-content issue (with a WARN naming the item), once.
    void _raiseUnknown();
    // On a failed end: the issue for a sample or wavetable to be installed
    // (content asset, a success message) whose uuid has no record.
    void _reportNotFoundAnywhere();

    bool unknownRaised = false;
};

extern template class QXVContentDownloadRequest<QXVDBSample>;
extern template class QXVContentDownloadRequest<QXVDBWavetable>;
extern template class QXVContentDownloadRequest<QXVDBPreset>;
