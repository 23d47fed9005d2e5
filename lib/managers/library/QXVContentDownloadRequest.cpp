/*
 * Downloads one asset of a content record, its file or its preview, into the back-end's content
 * folders, and turns the back-end's detail answers into database rows. A request without an
 * address first asks for the record's detail, which stores the rows and gives the address; the
 * file then lands under a hidden name, is copied under a second one, scrambled if need be, and is
 * moved into place. Answers pass through three steps that must keep their order: compare with the
 * stored rows, write the new rows together, then queue follow-up requests. Finished primary files
 * are marked in the database and can bring their preview after them.
 */
#include "managers/requests/QXVContentDownloadRequest.h"

#include "constants/QXVDefaultContent.h"
#include "constants/QXVMessageNames.h"
#include "core/QXVNetAddress.h"
#include "core/QXVSupportFolders.h"
#include "managers/backend/QXVBackendContentManager.h"
#include "managers/backend/QXVBrowserDetailRequest.h"
#include "managers/backend/QXVBrowserImageDownloadRequest.h"
#include "managers/backend/QXVPackSearchRecords.h"
#include "managers/content/QXVBundledContentManager.h"
#include "managers/database_manager/QXVDatabaseManager.h"
#include "managers/database_manager/services/QXVDatabaseFavorites.h"
#include "managers/database_manager/services/QXVDatabaseRecords.h"
#include "managers/database_manager/services/QXVDatabaseSearch.h"
#include "managers/database_manager/services/QXVDatabaseUserContent.h"
#include "managers/files/QXVCipherStream.h"
#include "managers/files/QXVContentFiles.h"
#include "managers/notices/QXVActionableIssueManager.h"
#include "managers/notices/QXVContentIssues.h"
#include "managers/notices/QXVIssues.h"
#include "managers/presets/QXVPresetManager.h"
#include "managers/requests/QXVDownloadRequest.h"
#include "managers/requests/QXVRequestManager.h"
#include "managers/session/QXVMessageManager.h"
#include "services/QXVJsonCheck.h"
#include "services/QXVProcessorInterface.h"

#include <nlohmann/json.hpp>

namespace
{
// An outcome decided here and not by the network: it has no status code and no text, so the reason
// in failureReason is the one detail that a caller gets beside the status.
QXVRequestResponse outcome(QXVRequestStatus status, const juce::String& reason = {})
{
    QXVRequestResponse response(status, std::nullopt, std::nullopt);
    response.failureReason = reason;
    return response;
}

// For steps that end well without an answer of their own to pass on: an address that was known
// beforehand, a file moved into place, content recovered locally.
QXVRequestResponse success()
{
    return QXVRequestResponse(QXVRequestStatus::Success, 200, std::nullopt);
}

template <typename T>
juce::File contentFile(QXVProcessorInterface* processor, const juce::String& uuid, int asset)
{
    // An empty juce::File means that the asset has no place on disk. Callers lean on this:
    // existsAsFile() is false for it, so nothing is taken for stale, and _checkDestination refuses
    // the download.
    if (processor == nullptr || !isContentUuid(uuid))
        return {};
    auto* manager = processor->getBackendContentManager();
    if (manager == nullptr)
        return {};
    if constexpr (QXVDownloadKind<T>::preset)
        return manager->getPresetAssetFile(uuid, asset);
    return QXVDownloadKind<T>::wavetable ? manager->getWavetableContentFile(uuid, asset)
                                         : manager->getSampleContentFile(uuid, asset);
}

// A hidden name in the destination's folder that no other download uses.
juce::File temporarySibling(const juce::File& target, const char* role)
{
    // The same folder as the target, so that the final move is a rename and not a copy across
    // volumes. For the target "a.rz_wav" and the role "download" the name is
    // ".a.rz_wav.download.", then a random hex number, then ".part". The extension is thus
    // ".part", which is why _install asks isScrambledExtension about the target and not about this
    // file.
    return target.getSiblingFile("." + target.getFileName() + "." + role + "." +
                                 juce::String::toHexString(juce::Random::getSystemRandom().nextInt64()) +
                                 ".part");
}

bool isScrambledExtension(const juce::File& file)
{
    // The name alone decides whether the bytes are scrambled: "a.rz_wav" is, while "a.wav" and
    // "a.RZ_WAV" are copied as they come.
    const auto extension = file.getFileExtension(); // compared with case
    return extension == ".rz_wav" || extension == ".rz_table" || extension == ".rz_mp3";
}

// Copies `source` into `target` block by block, scrambling on the way.
bool writeScrambled(const juce::File& source, const juce::File& target, bool scramble)
{
    juce::FileInputStream in(source);
    if (!in.openedOk())
        return false;
    // The stream is a local, so it is closed on every return, before the caller moves or deletes
    // the file.
    auto out = std::make_unique<juce::FileOutputStream>(target, 1 << 16);
    if (!out->openedOk())
        return false;
    juce::HeapBlock<char> buffer(1 << 16);
    for (;;)
    {
        const int read = in.read(buffer.get(), 1 << 16);
        if (read < 0)
            return false;
        if (read == 0)
            break;
        // The block is changed in place in the buffer; as many bytes are written as were read, and
        // the source file stays as it was.
        if (scramble)
            QXVContentCipher::apply(buffer.get(), static_cast<size_t>(read));
        if (!out->write(buffer.get(), static_cast<size_t>(read)))
            return false;
    }
    out->flush();
    // A write may be taken into the stream's buffer and fail only on its way to the disk, so the
    // status is read after the flush. The position test catches a copy that ended early: a source
    // of 100000 bytes is read as 65536, then 34464, then 0, and only a position of 100000 counts
    // as complete.
    return out->getStatus().wasOk() && in.getPosition() == source.getSize();
}
} // namespace

juce::String contentAssetWord(int assetType)
{
    // Indexed by the asset type, so the order of the words must follow the numbers of
    // QXVContentAssetType. 1 gives "PREVIEW ASSET"; -1 and 4 are outside the table and give
    // "ERROR".
    static const char* const words[] = {"PRIMARY ASSET", "PREVIEW ASSET", "PACK IMAGE", "AUTHOR IMAGE"};
    return assetType >= 0 && assetType < 4 ? words[assetType] : "ERROR";
}

juce::int64 contentDownloadCap(int assetType)
{
    const bool picture =
        assetType == QXVContentAssetType::packImage || assetType == QXVContentAssetType::authorImage;
    // 16 << 20 is 16777216 bytes and 256 << 20 is 268435456. The shift is done on a 64-bit value,
    // so a larger cap would not overflow an int. An asset type that is not a picture gets the
    // larger cap, an unknown number included.
    return picture ? juce::int64(16) << 20 : juce::int64(256) << 20;
}

juce::File getImportedWavetablesFolder()
{
    // The folder need not exist; recoverUnknownContent tests for that before it walks through it.
    return getProductSupportSubfolder("Wavetables", false).getChildFile("Imported");
}

template <typename T>
void postContentDownloadFailed(QXVProcessorInterface* processor, const juce::String& uuid, int assetType)
{
    // The uuid, the kind's number and the asset type together tell listeners which download ended,
    // since one uuid can have a content and a preview download under way. Without a message
    // manager nothing is sent.
    if (processor != nullptr)
        if (auto* bus = processor->getMessageManager())
            bus->postMessage(QXVMessageNames::CONTENT_DOWNLOAD_FAILED, uuid, QXVDownloadKind<T>::number,
                             assetType, {});
}

template <typename T>
void dismissMissingFactoryContentIssue(QXVProcessorInterface* processor, const T& record)
{
    if (processor == nullptr || !record.factory)
        return;
    auto* queue = processor->getActionableIssueManager();
    if (queue == nullptr)
        return;
    // The cast picks out issues of this kind only, so an issue about another kind of content is
    // left alone even if its uuid were the same.
    for (const auto& issue : queue->getIssues())
        if (auto* missing = dynamic_cast<QXVIssues::MissingFactoryContent<T>*>(issue.get()))
            if (missing->record.uuid == record.uuid)
            {
                // Returning at once keeps the loop from going on over a list that has just
                // changed; one call removes one issue at most.
                queue->removeIssue(issue);
                return;
            }
}

template <typename T> juce::String assetUrlFromJson(const nlohmann::json& object, int assetType)
{
    // The key stays null for an asset type that has no address, which ends in an empty result
    // below. For the content asset a wavetable uses "wavDownload" and a sample "downloadUrlWav".
    const char* key = nullptr;
    if constexpr (QXVDownloadKind<T>::preset)
    {
        // Indexed by the asset type, like the words in contentAssetWord. Both pictures use the
        // same key because the caller chooses the object: finishDetail passes the pack's object
        // for the one and the author's object for the other.
        static const char* const keys[] = {"presetFileDownload", "demoDownload", "primaryImageUrl",
                                           "primaryImageUrl"};
        if (assetType >= QXVContentAssetType::content && assetType <= QXVContentAssetType::authorImage)
            key = keys[assetType];
    }
    else if (assetType == QXVContentAssetType::content)
        key = QXVDownloadKind<T>::wavetable ? "wavDownload" : "downloadUrlWav";
    else if (assetType == QXVContentAssetType::preview)
        key = QXVDownloadKind<T>::wavetable ? "demoDownload" : "downloadUrlMp3";
    else if (assetType == QXVContentAssetType::packImage || assetType == QXVContentAssetType::authorImage)
        key = "primaryImageUrl";
    // An unknown asset type, a value that is no object, a missing key and a key holding null or a
    // number all give an empty string, which callers treat as "no address known".
    if (key == nullptr || !object.is_object())
        return {};
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string())
        return {};
    return juce::String::fromUTF8(found->template get_ref<const std::string&>().c_str());
}

namespace
{
// The JSON names and limits that differ between the kinds, fixed at compile time so that one set
// of templates reads all of them. Samples take the last choice in each chain of conditions.
template <typename T> struct QXVDetailKeys
{
    static constexpr bool preset = QXVDownloadKind<T>::preset;
    static constexpr bool wavetable = QXVDownloadKind<T>::wavetable;
    static constexpr const char* pack = preset      ? "harlunePresetPack"
                                        : wavetable ? "wavetablePack"
                                                    : "samplePack";
    static constexpr const char* author = preset      ? "harlunePresetPackAuthor"
                                          : wavetable ? "wavetablePackAuthor"
                                                      : "samplePackAuthor";
    static constexpr const char* primaryEtag = preset ? "fileEtag" : "wavEtag";
    static constexpr const char* previewEtag = preset ? "demoEtag" : wavetable ? "demoEtag" : "mp3Etag";
    // readDetail uses this limit for samples and presets; a wavetable's levels are read by its own
    // fromJson.
    static constexpr size_t levels = wavetable ? QXVDBWavetable::thumbnailLevelCount : 200;
};

template <typename T> const std::vector<QXVJsonKeyRule>& contentJsonRules()
{
    using K = QXVJsonKeyType;
    using Keys = QXVDetailKeys<T>;
    // One list per kind, built on the first call and shared afterwards; the language makes that
    // first build safe when several threads arrive together. readDetail reads these keys without
    // checks of its own, so a key it starts to read needs its rule here as well.
    static const std::vector<QXVJsonKeyRule> rules = []
    {
        std::vector<QXVJsonKeyRule> list{
            {Keys::pack, K::object}, {"id", K::text}, {"name", K::text}, {"displayName", K::text}};
        // Wavetable objects are not asked for a key or a tempo, and readDetail reads those fields
        // only in its branch for the other kinds.
        if constexpr (!Keys::wavetable)
            list.insert(list.end(), {{"keyRoot", K::number}, {"keyMode", K::number}, {"bpm", K::number}});
        list.insert(list.end(), {{"thumbnailLevels", K::numberArray},
                                 {Keys::primaryEtag, K::text},
                                 {Keys::previewEtag, K::text},
                                 {"recentlyPublished", K::flag},
                                 {"credited", K::flag, true},
                                 {"favorited", K::flag}});
        return list;
    }();
    return rules;
}

// The first malformed key of a content object, nullptr when it is complete.
template <typename T> const char* malformedContentKey(const nlohmann::json& object)
{
    using Keys = QXVDetailKeys<T>;
    // This must come first: it proves that the value is an object and holds the pack, and the
    // indexing below is undefined in nlohmann for a const object without that key. A value that is
    // no object is reported as an empty key, which readDetail turns into "(not an object)".
    if (const auto* key = firstMalformedKey(object, contentJsonRules<T>()))
        return key;
    const auto& pack = object[Keys::pack];
    if (firstMalformedKey(pack, packJsonRules()) != nullptr)
        return Keys::pack;
    const auto author = pack.find(Keys::author);
    // The author sits inside the pack's object and not beside it. Its own name is reported, so
    // that the log tells a bad author from a bad pack.
    if (author == pack.end() || firstMalformedKey(*author, authorJsonRules()) != nullptr)
        return Keys::author;
    bool shaped = true;
    for (const auto* tag : jsonListMembers(object, "tags", shaped))
        if (firstMalformedKey(*tag, tagJsonRules()) != nullptr)
            return "tags";
    // jsonListMembers reports a list of the wrong form through this flag and not through what it
    // returns, so the flag is read once the loop is over.
    if (!shaped)
        return "tags";
    if constexpr (Keys::preset)
        for (const char* key : {"samples", "wavetables"})
        {
            // Only the id of an embedded sample or wavetable is stored with a preset, so nothing
            // else about the element is asked for.
            static const std::vector<QXVJsonKeyRule> idOnly{{"id", QXVJsonKeyType::text}};
            for (const auto* element : jsonListMembers(object, key, shaped))
                if (firstMalformedKey(*element, idOnly) != nullptr)
                    return key;
            if (!shaped)
                return key;
        }
    return nullptr;
}

// A file of one byte or more; an empty file there is deleted (a folder stays).
bool hasNonEmptyFile(const juce::File& file)
{
    if (file == juce::File() || !file.existsAsFile())
        return false;
    if (file.getSize() > 0)
        return true;
    // A file of zero bytes is removed so that later tests that ask for existence alone, such as
    // the one before a stale refetch, do not take it for content.
    file.deleteFile();
    return false;
}

template <typename T>
std::shared_ptr<QXVContentDownloadRequest<T>>
makePoolTwoDownload(QXVProcessorInterface* processor, const T& record, int asset, const juce::String& address)
{
    // Background downloads carry an empty success message, and this also keeps
    // _reportNotFoundAnywhere silent for them. An empty address is allowed: processCustom then
    // asks for the record's detail first. The pool is set afterwards because the constructor
    // chooses pool 1.
    auto request = std::make_shared<QXVContentDownloadRequest<T>>(processor);
    request->initialize(asset, juce::String::fromUTF8(record.name.c_str()),
                        juce::String::fromUTF8(record.uuid.c_str()), {});
    request->downloadUrl = address;
    request->poolType = 2;
    return request;
}

// A failed refetch of a stale file forgets the asset's stored entity tag, so
// that a later session sees it as stale again (the old file stays). It is
// remembered first: an answer written meanwhile empties the tag again after
// its own write (see processContentDetailJson), so either order ends empty.
template <typename T>
void forgetAssetEtag(QXVProcessorInterface* processor, const std::string& uuid, int asset)
{
    auto* manager = processor->getBackendContentManager();
    auto* database = processor->getDatabaseManager();
    auto* records = database != nullptr ? database->getRecords() : nullptr;
    if (manager == nullptr || records == nullptr)
        return;
    manager->recordFailedStaleRedownload(QXVDownloadKind<T>::number, uuid, asset);
    // Any asset but the preview clears the primary file's tag, so only the two file assets may be
    // passed; issueStaleEtagRedownload lets no others through.
    juce::ignoreUnused(records->clearAssetEtag<T>(uuid, asset == QXVContentAssetType::preview));
}

// The same for a pack's or author's picture.
template <typename Picture> void forgetPictureEtag(QXVProcessorInterface* processor, const std::string& uuid)
{
    auto* manager = processor->getBackendContentManager();
    auto* database = processor->getDatabaseManager();
    auto* records = database != nullptr ? database->getRecords() : nullptr;
    if (manager == nullptr || records == nullptr)
        return;
    manager->recordFailedStaleRedownload(QXVImageKind<Picture>::number, uuid, QXVImageKind<Picture>::asset);
    juce::ignoreUnused(records->clearImageEtag<Picture>(uuid));
}

// Asks again on pool 2, once per session, for a pack or author picture on
// disk whose entity tag the back-end changed (a stored row that
// getRecordsWithStaleEtag returned); a failed refetch forgets the stored
// etag, as for files.
template <typename Picture>
void redownloadStalePicture(QXVProcessorInterface* processor, const Picture& stored)
{
    constexpr bool author = QXVImageKind<Picture>::author;
    constexpr int asset = QXVImageKind<Picture>::asset;
    auto* manager = processor->getBackendContentManager();
    const auto uuid = juce::String::fromUTF8(stored.uuid.c_str());
    // The claim comes last because it can be had once per session: asked for earlier, it would be
    // spent on a picture that is not on disk and has nothing to refresh.
    if (manager == nullptr || !manager->template getImageFile<Picture>(uuid).existsAsFile() ||
        !manager->claimStaleRedownload(QXVImageKind<Picture>::number, stored.uuid, asset))
        return;
    processor->log() << QXVLogLevel::DEBUG
                     << "Stale etag redownload issued. record_type=" << (author ? "AUTHOR" : "PACK")
                     << " asset_type=" << contentAssetWord(asset) << " uuid=" << uuid;
    auto stale = std::make_shared<QXVBrowserImageDownloadRequest<Picture>>(processor, uuid);
    stale->poolType = 2;
    // The uuid is copied into the callback, since `stored` belongs to the caller and may be gone
    // by the time the request fails.
    stale->onFailure = [processor, id = stored.uuid](const QXVRequestResponse&)
    { forgetPictureEtag<Picture>(processor, id); };
    if (auto* requests = processor->getRequestManager())
        requests->addRequest(stale);
}

} // namespace

template <typename Picture>
void redownloadStalePackPicture(QXVProcessorInterface* processor, const Picture& stored)
{
    redownloadStalePicture(processor, stored);
}
// The template is defined in a source file, so other sources can link only to the picture types
// instantiated here; a new pack or author type needs a line of its own.
template void redownloadStalePackPicture(QXVProcessorInterface*, const QXVDBPresetPack&);
template void redownloadStalePackPicture(QXVProcessorInterface*, const QXVDBPresetPackAuthor&);
template void redownloadStalePackPicture(QXVProcessorInterface*, const QXVDBSamplePack&);
template void redownloadStalePackPicture(QXVProcessorInterface*, const QXVDBSamplePackAuthor&);
template void redownloadStalePackPicture(QXVProcessorInterface*, const QXVDBWavetablePack&);
template void redownloadStalePackPicture(QXVProcessorInterface*, const QXVDBWavetablePackAuthor&);

template <typename T>
void issueStaleEtagRedownload(QXVProcessorInterface* processor, const T& stored, int assetType)
{
    // Pictures are turned away here; they have their own path in redownloadStalePicture, with its
    // own tags and request type.
    if (processor == nullptr ||
        (assetType != QXVContentAssetType::content && assetType != QXVContentAssetType::preview))
        return;
    const auto uuid = juce::String::fromUTF8(stored.uuid.c_str());
    auto* manager = processor->getBackendContentManager();
    // As for pictures, the file must exist before the claim is taken, so that a session's single
    // claim is not used up on content that was never downloaded.
    if (manager == nullptr || !contentFile<T>(processor, uuid, assetType).existsAsFile() ||
        !manager->claimStaleRedownload(QXVDownloadKind<T>::number, stored.uuid, assetType))
        return;
    auto* requests = processor->getRequestManager();
    if (requests == nullptr)
        return;
    // With no address given, the request fetches the detail again and takes the address from that
    // answer. This leads back through processContentDetailJson, where the claim already taken
    // keeps the same refetch from being queued a second time.
    auto request = makePoolTwoDownload<T>(processor, stored, assetType, {});
    request->staleRedownload = true;
    processor->log() << QXVLogLevel::DEBUG
                     << "Stale etag redownload issued. record_type=PRIMARY RECORD asset_type="
                     << contentAssetWord(assetType) << " uuid=" << uuid;
    // Replaces the constructor's handler, so a failed refresh empties the tag and raises no issue
    // about unknown content: the old file is still there to be used.
    request->onFailure = [processor, id = stored.uuid, assetType](const QXVRequestResponse&)
    { forgetAssetEtag<T>(processor, id, assetType); };
    requests->addRequest(request);
}

namespace
{
// One detail answer on its way into the database: what was read from it, and
// what was decided against the rows as they were before any write.
template <typename T> struct QXVDetailWork
{
    // Filled by readDetail, written by storeDetail and used a last time by finishDetail. The entry
    // is what the caller gets back, so it is moved out only after all three.
    QXVDBContentEntry<T> entry;
    std::vector<QXVDBTagging> taggings;
    // Not owned: it points into the caller's JSON, which must stay alive and unchanged until
    // finishDetail has read the favourite mark and the addresses from it.
    const nlohmann::json* object = nullptr;
    // Stored rows whose tag differs from the one just received. All four lists stay empty when the
    // options ask for no requests.
    std::vector<T> stalePrimary, stalePreview;
    std::vector<typename QXVContentKind<T>::Pack> stalePacks;
    std::vector<typename QXVContentKind<T>::Author> staleAuthors;
};

// Reads one answer; empty (with a WARN) for one of the wrong shape.
template <typename T>
std::optional<QXVDetailWork<T>> readDetail(QXVProcessorInterface* processor, const nlohmann::json& object,
                                           QXVDetailOptions options)
{
    using Keys = QXVDetailKeys<T>;
    if (const auto* key = malformedContentKey<T>(object))
    {
        // The id is looked up for the log line only. It may be the very key that is malformed, so
        // it is printed only when it is text and has the form of a content uuid; otherwise the
        // line says "(unknown)".
        const auto id = object.is_object() ? object.find("id") : object.end();
        const bool named = object.is_object() && id != object.end() && id->is_string() &&
                           isContentUuid(id->template get_ref<const std::string&>());
        processor->log() << QXVLogLevel::WARN << "Content detail refused: kind=" << QXVDownloadKind<T>::word
                         << " uuid="
                         << (named
                                 ? juce::String::fromUTF8(id->template get_ref<const std::string&>().c_str())
                                 : juce::String("(unknown)"))
                         << " key=" << (*key == 0 ? "(not an object)" : key);
        return std::nullopt;
    }

    QXVDetailWork<T> work;
    work.object = &object;
    auto& entry = work.entry;
    auto& record = entry.record;
    const auto& packObject = object[Keys::pack];
    const auto& authorObject = packObject[Keys::author];
    // From the outside in: the pack needs the author's uuid and the record needs the pack's, so
    // each parent is read before its child. The preset types' readers fill the pack and author of
    // samples and wavetables too.
    QXVDBPresetPackAuthor::fromJson(entry.author, authorObject);
    QXVDBPresetPack::fromJson(entry.pack, packObject, entry.author.uuid);
    if constexpr (Keys::wavetable)
        QXVDBWavetable::fromJson(record, object, entry.pack.uuid);
    else
    {
        record.uuid = object["id"].template get<std::string>();
        record.name = object["name"].template get<std::string>();
        record.display_name = object["displayName"].template get<std::string>();
        record.pack_id = entry.pack.uuid;
        // The optionals are used without a test because malformedContentKey has already turned
        // away an answer in which these keys break their rules.
        record.key_root = *jsonToInt32(object["keyRoot"]);
        record.key_mode = *jsonToInt32(object["keyMode"]);
        record.bpm = *jsonToInt32(object["bpm"]);
        record.thumbnail_levels = *jsonToThumbnailLevels(object["thumbnailLevels"], Keys::levels);
        record.primary_asset_etag = object[Keys::primaryEtag].template get<std::string>();
        record.preview_asset_etag = object[Keys::previewEtag].template get<std::string>();
        record.recently_published = object["recentlyPublished"].template get<bool>();
    }
    record.factory = true;
    const auto uuid = juce::String::fromUTF8(record.uuid.c_str());
    // Taken from the disk and not from the answer, so that storing a fresh answer does not wipe
    // the mark of a file that is already there. An empty leftover counts as not downloaded and is
    // deleted on the way.
    record.downloaded = hasNonEmptyFile(contentFile<T>(processor, uuid, QXVContentAssetType::content));

    // Needed by the call but not tested again, since malformedContentKey went through the same
    // lists and refused any of the wrong form.
    bool shaped = true;
    for (const auto* tag : jsonListMembers(object, "tags", shaped))
    {
        QXVDBTag::fromJson(entry.tags.emplace_back(), *tag);
    }
    // The list's name is stored with each element and tells the two apart: a preset with two
    // samples and one wavetable gives three rows, two marked "samples" and one "wavetables".
    if constexpr (Keys::preset)
        for (const char* key : {"samples", "wavetables"})
            for (const auto* element : jsonListMembers(object, key, shaped))
                entry.presetContent.push_back(
                    {record.uuid, record.taggable_type, (*element)["id"].template get<std::string>(), key});
    // One joining row per tag, tying the tag's uuid to the record's uuid and type. storeDetail
    // writes these separately from the tags themselves.
    for (const auto& tag : entry.tags)
        work.taggings.push_back({tag.uuid, record.uuid, record.taggable_type});

    // What is stale is decided against the rows as they were before this call.
    auto* database = processor->getDatabaseManager();
    // With requests turned off the search is not even fetched, which leaves the stale lists empty.
    // A missing database has the same effect.
    if (auto* search = database != nullptr && options.queueRequests ? database->getSearch() : nullptr)
    {
        // The search takes lists, so the single record is wrapped in one; both file tags are
        // compared, as the content and the preview can go stale independently.
        const std::vector<T> received{record};
        work.stalePrimary = search->getRecordsWithStaleEtag<QXVEtagColumn::primaryAsset>(received);
        work.stalePreview = search->getRecordsWithStaleEtag<QXVEtagColumn::previewAsset>(received);
        work.stalePacks = search->getRecordsWithStaleEtag<QXVEtagColumn::primaryImage>(
            std::vector<typename QXVContentKind<T>::Pack>{entry.pack});
        work.staleAuthors = search->getRecordsWithStaleEtag<QXVEtagColumn::primaryImage>(
            std::vector<typename QXVContentKind<T>::Author>{entry.author});
    }
    return work;
}

// Writes the answer's rows; the database alone (the caller may hold a transaction).
// Whether the record's own row was written.
template <typename T>
bool storeDetail(QXVProcessorInterface* processor, QXVDatabaseRecords& records, const QXVDetailWork<T>& work)
{
    const auto& entry = work.entry;
    const auto& record = entry.record;
    // A user's copy of this preset recorded under its uuid keeps a record of its own.
    if constexpr (QXVDetailKeys<T>::preset)
        if (auto* database = processor->getDatabaseManager())
            if (auto* userContent = database->getUserContent())
                juce::ignoreUnused(userContent->moveUserCopyAside(record));
    // The old links are removed before the new ones are written, otherwise a tag dropped by the
    // back-end would stay for good. With A and B stored and B and C received, the record ends with
    // B and C.
    juce::ignoreUnused(records.removeRecordTaggings(record));
    const bool written = records.upsertRecord(record).has_value();
    // A file whose redownload failed in this session keeps its tag empty.
    auto* manager = processor->getBackendContentManager();
    // This must follow the upsert, which has just written the answer's tags. Cleared before it,
    // the tag would be filled again and the file whose refetch failed would look up to date.
    if (manager != nullptr)
        for (const int asset : {QXVContentAssetType::content, QXVContentAssetType::preview})
            if (manager->hasFailedStaleRedownload(QXVDownloadKind<T>::number, record.uuid, asset))
                juce::ignoreUnused(
                    records.clearAssetEtag<T>(record.uuid, asset == QXVContentAssetType::preview));
    juce::ignoreUnused(records.upsertRecord(entry.pack));
    juce::ignoreUnused(records.upsertRecord(entry.author));
    // So does a picture.
    if (manager != nullptr)
    {
        using Pack = typename QXVContentKind<T>::Pack;
        using Author = typename QXVContentKind<T>::Author;
        // Pack and author are asked about separately, each under its own kind number, since either
        // picture can fail alone.
        if (manager->hasFailedStaleRedownload(QXVImageKind<Pack>::number, entry.pack.uuid,
                                              QXVImageKind<Pack>::asset))
            juce::ignoreUnused(records.clearImageEtag<Pack>(entry.pack.uuid));
        if (manager->hasFailedStaleRedownload(QXVImageKind<Author>::number, entry.author.uuid,
                                              QXVImageKind<Author>::asset))
            juce::ignoreUnused(records.clearImageEtag<Author>(entry.author.uuid));
    }
    juce::ignoreUnused(records.upsertRecords(entry.tags));
    juce::ignoreUnused(records.upsertRecords(work.taggings));
    if constexpr (QXVDetailKeys<T>::preset)
        juce::ignoreUnused(records.upsertRecords(entry.presetContent));
    // Only the record's own row decides the answer; a pack, tag or picture row that fails does not
    // turn it into a failure.
    return written;
}

// Runs `store` in one immediate transaction (inside the caller's when one is
// open), so that another connection sees all of its rows or none of them:
// never a record whose taggings were just removed and not yet written again.
// When no transaction can be had, each row is written alone. Whether the
// transaction committed, else what `store` alone answered.
template <typename Store> bool storeTogether(QXVDatabaseRecords& records, Store&& store)
{
    auto* access = records.getAccess();
    const auto inTransaction = [&]
    {
        // Declared inside the operation so that each run starts from false. It carries out what
        // `store` returned, because the value of runInTransaction itself is not looked at.
        bool written = false;
        access->storage().runInTransaction([&] { written = store(); }, QXVTransactionMode::immediate);
        return written;
    };
    const auto stored = access != nullptr ? access->safeOperation(inTransaction) : std::nullopt;
    // The test is for the presence of an answer, not for its truth: a false from inside the
    // transaction is final, and only an operation that gave no answer leads to the plain run
    // below. `store` can therefore run twice and must bear being repeated.
    if (stored.has_value())
        return *stored;
    return store();
}

// After the rows are written, with no database lock held: the favourite mark
// (it takes locks of its own before the database's) and the requests.
template <typename T>
void finishDetail(QXVProcessorInterface* processor, QXVDatabaseManager& database,
                  const QXVDetailWork<T>& work, QXVDetailOptions options)
{
    const auto& object = *work.object;
    const auto& entry = work.entry;
    const auto& record = entry.record;
    // Only a true mark is carried over. A false one is left alone, so a favourite set here that
    // the back-end does not know yet is not taken away by an answer.
    if (object["favorited"].template get<bool>())
        if (auto* favorites = database.getFavorites())
            favorites->setFavorite(record, true, false);

    if (!options.queueRequests)
        return;

    // Queued after the rows are written, so that a failed redownload's emptied
    // tag is what stays stored.
    for (const auto& stale : work.stalePrimary)
        issueStaleEtagRedownload<T>(processor, stale, QXVContentAssetType::content);
    for (const auto& stale : work.stalePreview)
        issueStaleEtagRedownload<T>(processor, stale, QXVContentAssetType::preview);
    for (const auto& stale : work.stalePacks)
        redownloadStalePicture(processor, stale);
    for (const auto& stale : work.staleAuthors)
        redownloadStalePicture(processor, stale);
    // The picture addresses are not in the record's own object: the pack's is in the pack object
    // and the author's in the object nested inside it, both under the same key.
    const auto& packObject = object[QXVDetailKeys<T>::pack];
    requestBrowserImage(processor, entry.pack,
                        assetUrlFromJson<T>(packObject, QXVContentAssetType::packImage));
    requestBrowserImage(
        processor, entry.author,
        assetUrlFromJson<T>(packObject[QXVDetailKeys<T>::author], QXVContentAssetType::authorImage));

    const auto uuid = juce::String::fromUTF8(record.uuid.c_str());
    // The preview is fetched when its file is missing or empty, unless the caller turned this off
    // as _findAddress does. The address comes straight from this answer, which saves a second
    // detail request; if the answer has none, the request looks for it itself.
    if (options.queueMissingPreview &&
        !hasNonEmptyFile(contentFile<T>(processor, uuid, QXVContentAssetType::preview)))
        if (auto* requests = processor->getRequestManager())
        {
            auto preview = makePoolTwoDownload<T>(processor, record, QXVContentAssetType::preview,
                                                  assetUrlFromJson<T>(object, QXVContentAssetType::preview));
            // Set before the request is queued, as it may start at once; _findAddress and
            // _download hand the value on to their inner requests.
            preview->affectsConnectionState = false;
            requests->addRequest(preview);
        }
}
} // namespace

template <typename T>
std::optional<QXVDBContentEntry<T>> processContentDetailJson(QXVProcessorInterface* processor,
                                                             const nlohmann::json& object,
                                                             QXVDetailOptions options)
{
    if (processor == nullptr)
        return std::nullopt;
    auto work = readDetail<T>(processor, object, options);
    // An empty result means a missing processor or a refused answer. In that case *options.stored
    // is not touched, so a caller that reads it must set it beforehand.
    if (!work.has_value())
        return std::nullopt;
    auto* database = processor->getDatabaseManager();
    auto* records = database != nullptr ? database->getRecords() : nullptr;
    // Set to false before the return for a missing database, so that the caller finds a definite
    // value there. The entry is still handed back then, unsaved.
    if (options.stored != nullptr)
        *options.stored = false;
    if (records == nullptr)
        return std::move(work->entry);
    const bool stored = storeTogether(*records, [&] { return storeDetail(processor, *records, *work); });
    if (options.stored != nullptr)
        *options.stored = stored;
    finishDetail(processor, *database, *work, options);
    // Moved out last, because storeDetail and finishDetail both read the entry in place.
    return std::move(work->entry);
}

template <typename T>
std::vector<QXVDBContentEntry<T>> processContentCollectionJson(QXVProcessorInterface* processor,
                                                               const nlohmann::json& collection,
                                                               size_t maxItems)
{
    std::vector<QXVDBContentEntry<T>> entries;
    // Nothing to read is an ordinary case and is not logged: a null collection and a limit of 0
    // both give an empty list.
    if (processor == nullptr || collection.is_null() || maxItems == 0)
        return entries;
    // Every answer is read before any is written, so each one is compared with the rows as they
    // were before the page arrived.
    std::vector<QXVDetailWork<T>> works;
    const auto read = [&](const nlohmann::json& object)
    {
        // A malformed element is logged by readDetail and left out; the rest of the page goes on.
        if (auto work = readDetail<T>(processor, object, {}))
            works.push_back(std::move(*work));
    };
    // A bare number or text cannot be a page. It is passed to the reader all the same, which
    // refuses it and leaves a warning in the log.
    if (!collection.is_array() && !collection.is_object())
        read(collection);
    else
    {
        works.reserve(std::min(collection.size(), maxItems));
        size_t count = 0;
        // nlohmann's objects iterate in name order.
        for (const auto& element : collection)
        {
            // The limit counts elements looked at, not elements accepted. With a limit of 3 the
            // elements at 0, 1 and 2 are read and the fourth ends the loop; if one of the three is
            // malformed, two entries come back.
            if (count++ == maxItems)
                break;
            read(element);
        }
    }

    auto* database = processor->getDatabaseManager();
    auto* records = database != nullptr ? database->getRecords() : nullptr;
    // Without a database the page is still read and returned, but nothing is stored and no request
    // is queued.
    if (records != nullptr)
    {
        // The page's rows in one transaction: one commit reaches the disk
        // instead of several per record.
        if (!works.empty())
            storeTogether(*records,
                          [&]
                          {
                              bool all = true;
                              // The call stands to the left of `&& all` on purpose: the other way
                              // round, the first failure would skip the writing of each record
                              // after it.
                              for (const auto& work : works)
                                  all = storeDetail(processor, *records, work) && all;
                              return all;
                          });
        // Runs for the whole page only once the transaction is over, in the order in which the
        // answers were read.
        for (const auto& work : works)
            finishDetail(processor, *database, work, {});
    }
    entries.reserve(works.size());
    for (auto& work : works)
        entries.push_back(std::move(work.entry));
    return entries;
}

namespace
{
// Whether the uuid's record exists as user content whose file is there.
template <typename T> bool hasUserFile(QXVDatabaseRecords* records, const juce::String& uuid)
{
    T stored;
    // The lookup must come first, as `stored` means nothing until it succeeds. A factory record
    // does not count, even with its file in place: the question is whether the item is there as
    // the user's own content.
    return records != nullptr && records->getRecord(uuid.toStdString(), stored) && !stored.factory &&
           QXVContentFiles::userFileAt(stored.path).existsAsFile();
}

// The file of the loaded preset; empty when none is loaded. Message thread.
juce::String loadedPresetPath(QXVProcessorInterface* processor)
{
    auto* presets = processor != nullptr ? processor->getPresetManager() : nullptr;
    // Callers on other threads cannot ask this themselves, which is why a download request notes
    // the path during initialize and carries it along.
    return presets != nullptr ? presets->getPresetMeta().path : juce::String();
}
} // namespace

template <typename T>
bool recoverUnknownContent(QXVProcessorInterface* processor, const juce::String& name,
                           const juce::String& uuid, const juce::String& presetPath)
{
    // The rest of the body is still compiled for presets, though it is not reached for them.
    if constexpr (QXVDownloadKind<T>::preset)
        return false; // embedded content holds wavetables and samples only
    if (processor == nullptr || !isContentUuid(uuid))
        return false;
    auto* database = processor->getDatabaseManager();
    auto* records = database != nullptr ? database->getRecords() : nullptr;
    if (records == nullptr)
        return false;
    if constexpr (QXVDownloadKind<T>::wavetable)
    {
        const auto folder = getImportedWavetablesFolder();
        // Wavetables are looked for among the imported files first; the loaded preset's embedded
        // content is the second choice, and the only one for samples.
        if (folder.isDirectory())
        {
            for (const auto& entry : juce::RangedDirectoryIterator(folder, true, "*", juce::File::findFiles))
            {
                const auto file = entry.getFile();
                // The name is compared first, with case, so that only files with the right name
                // are hashed. The hash then decides, since two different files can share a name.
                if (file.getFileNameWithoutExtension() != name ||
                    uuidFromFileHash(file) != uuid.toStdString())
                    continue;
                QXVDBWavetable record;
                auto* userContent = database->getUserContent();
                // The first file that matches settles the matter: if it cannot be added, the
                // search ends with false and the preset's embedded content is not tried.
                if (userContent == nullptr ||
                    !userContent->addUserContentToDatabase(file, record, QXVDefaultContent::USER_PACK_UUID))
                    return false;
                // Asked of the database again and not assumed from the successful add, so that
                // true always means a stored user record whose file exists.
                return hasUserFile<T>(records, uuid);
            }
        }
    }
    // The embedded content of the loaded preset; it counts only when it held
    // this very item.
    if (presetPath.isEmpty() || !processor->hasBundledContentManager())
        return false;
    // Unbundling acts on the preset as a whole, and its success says nothing about one item; the
    // lookup of the uuid that follows gives the answer.
    auto* bundled = processor->getBundledContentManager();
    if (bundled == nullptr || !bundled->unbundleContentFromPreset(presetPath))
        return false;
    return hasUserFile<T>(records, uuid);
}

template <typename T>
bool tryBundledContentFallback(QXVProcessorInterface* processor, const juce::String& name,
                               const juce::String& uuid, const juce::String& successMessage, int assetType)
{
    if constexpr (QXVDownloadKind<T>::preset)
        return false; // nothing to read: a preset is never embedded
    // Reads the loaded preset at this moment, so it belongs on the message thread, unlike
    // recoverUnknownContent, which is given the path.
    if (!recoverUnknownContent<T>(processor, name, uuid, loadedPresetPath(processor)))
        return false;
    // Only the caller's own message is sent, not the general one for a finished download, as no
    // download took place. The result is true even when there is no one to tell.
    if (auto* bus = processor->getMessageManager())
        bus->postMessage(successMessage, uuid, QXVDownloadKind<T>::number, assetType, {});
    return true;
}

//==============================================================================
template <typename T>
QXVContentDownloadRequest<T>::QXVContentDownloadRequest(QXVProcessorInterface* processorInterface)
    : QXVAuthenticatedRequestBase("Content Download", processorInterface)
{
    poolType = 1;
    transport = static_cast<int>(QXVRequestTransport::Custom);
    onSuccess = [](const QXVRequestResponse&) {};
    // The handler points back to the request that holds it, so a copy of the request would still
    // report for the first one. A creator may replace it before queueing, as
    // issueStaleEtagRedownload does.
    onFailure = [this](const QXVRequestResponse&) { _reportNotFoundAnywhere(); };
}

template <typename T> void QXVContentDownloadRequest<T>::_raiseUnknown()
{
    // One failure can arrive here twice: _findAddress raises the issue itself and returns a failed
    // response, and onFailure then calls _reportNotFoundAnywhere. The flag keeps it to one warning
    // and one issue per request.
    if (unknownRaised)
        return;
    unknownRaised = true;
    processorInterface->log() << QXVLogLevel::WARN << "Content not found: " << QXVDownloadKind<T>::word
                              << " \"" << contentName << "\" uuid=" << contentUuid;
    if (auto* queue = processorInterface->getActionableIssueManager())
    {
        auto issue =
            std::make_shared<QXVIssues::UnknownContent<T>>(processorInterface, contentName, contentUuid);
        // The issue carries the message that this download would have sent, so that whoever
        // resolves it later can tell the same listeners.
        issue->dispatchMessage = successMessage;
        queue->addIssue(std::move(issue), true, true);
    }
}

template <typename T> void QXVContentDownloadRequest<T>::_reportNotFoundAnywhere()
{
    // A sound to be installed that the library does not hold and the back-end
    // did not give (none set, unreachable, a failed answer): named, as one the
    // back-end does not know is, rather than left silent.
    if constexpr (QXVDownloadKind<T>::preset)
        return;
    // Previews and background refetches end here, the former by their asset type and the latter by
    // their empty message: nobody is waiting for them, so their failure raises no issue.
    if (processorInterface == nullptr || assetKind != QXVContentAssetType::content ||
        successMessage.isEmpty())
        return;
    auto* requests = processorInterface->getRequestManager();
    auto* database = processorInterface->getDatabaseManager();
    auto* records = database != nullptr ? database->getRecords() : nullptr;
    T stored;
    // During shutdown failures are expected and say nothing about the content. A record that the
    // library holds is known, even if its file could not be fetched.
    if (requests == nullptr || requests->isShuttingDown() || records == nullptr ||
        records->template getRecord<T>(contentUuid.toStdString(), stored))
        return;
    _raiseUnknown();
}

template <typename T>
void QXVContentDownloadRequest<T>::initialize(int assetType, const juce::String& name,
                                              const juce::String& uuid, const juce::String& message)
{
    transport = static_cast<int>(QXVRequestTransport::Custom);
    assetKind = assetType;
    contentName = name;
    contentUuid = uuid;
    successMessage = message;
    maxFileBytes = contentDownloadCap(assetType);
    // The loaded preset may be read on the message thread only. A request set up elsewhere keeps
    // the path it has, empty unless its creator fills it in, and recovery from a preset is then
    // not tried.
    if (juce::MessageManager::existsAndIsCurrentThread())
        presetPath = loadedPresetPath(processorInterface);
    // Announced at set-up and not when a pool thread gets to the request, so listeners can show
    // the download as soon as it is asked for.
    _post(QXVMessageNames::CONTENT_DOWNLOAD_STARTING);
}

template <typename T> std::string QXVContentDownloadRequest<T>::getDataString()
{
    return _buildDataString(poolType, {{"AssetType", std::to_string(assetKind)},
                                       {"ContentType", std::to_string(QXVDownloadKind<T>::number)},
                                       {"ContentUUID", contentUuid.toStdString()},
                                       {"RequestName", name.toStdString()},
                                       {"SuccessMessage", successMessage.toStdString()}});
}

template <typename T> void QXVContentDownloadRequest<T>::_post(const char* messageName)
{
    if (processorInterface != nullptr)
        if (auto* bus = processorInterface->getMessageManager())
            bus->postMessage(messageName, contentUuid, QXVDownloadKind<T>::number, assetKind, {});
}

template <typename T> juce::File QXVContentDownloadRequest<T>::_destination() const
{
    // Worked out on each call and not stored, so it follows the asset type and uuid set by
    // initialize.
    return contentFile<T>(processorInterface, contentUuid, assetKind);
}

template <typename T> void QXVContentDownloadRequest<T>::_fail(const QXVRequestResponse& response)
{
    // A malformed uuid is left out of the log, but the failure message below still goes out for
    // it: initialize has already announced the download, and its listeners need to see it end.
    if (processorInterface != nullptr)
        processorInterface->log() << QXVLogLevel::WARN << "Content download failed: uuid="
                                  << (isContentUuid(contentUuid) ? contentUuid : juce::String("(malformed)"))
                                  << " asset=" << contentAssetWord(assetKind)
                                  << " status=" << response.status;
    postContentDownloadFailed<T>(processorInterface, contentUuid, assetKind);
}

template <typename T> bool QXVContentDownloadRequest<T>::_checkDestination(QXVRequestResponse& refused)
{
    // The destination is also empty when there is no back-end content manager, so that case is
    // refused here as well, before any request is sent.
    if (isContentUuid(contentUuid) && _destination() != juce::File())
        return true;
    // No path is built from anything but a content uuid.
    refused = outcome(QXVRequestStatus::Refused, "no content uuid");
    _fail(refused);
    return false;
}

template <typename T> QXVRequestResponse QXVContentDownloadRequest<T>::processCustom()
{
    QXVRequestResponse refused;
    if (!_checkDestination(refused))
        return refused;
    // An address given in advance saves the detail request; without one, _findAddress fills in
    // downloadUrl or explains why there is none.
    auto found = downloadUrl.isNotEmpty() ? success() : _findAddress();
    // Success with an empty address is a real case: the content was recovered locally, its
    // messages have been sent, and nothing is left to download.
    if (!found.isSuccessful() || downloadUrl.isEmpty())
        return found;
    return _download();
}

template <typename T> QXVRequestResponse QXVContentDownloadRequest<T>::_findAddress()
{
    // The inner steps speak for the connection only when the download does
    // (a preview's download does not).
    QXVBrowserDetailRequest<T> detail(processorInterface, contentUuid);
    detail.affectsConnectionState = affectsConnectionState;
    // Runs inside this request, on the same thread, and is not queued, so the download can go on
    // with the answer directly.
    const auto answer = detail.performRequest();
    if (!answer.isSuccessful())
    {
        // The failure is announced here because processCustom passes this response on as it is;
        // each failing path announces itself once.
        _fail(answer);
        return answer;
    }

    const auto text = answer.responseText.value_or(juce::String());
    nlohmann::json object;
    bool shaped = isValidJson(text, processorInterface);
    if (shaped)
    {
        // Parsing with exceptions off gives a discarded value for bad text, which the tests below
        // turn into an ordinary failure.
        const auto document = nlohmann::json::parse(text.toStdString(), nullptr, false);
        // Absent and wrong are kept apart. A missing or null "data", or a missing or null item in
        // it, leaves `object` null and means content that the back-end does not know; an array or
        // text in either place is a parse failure. So {"data":null} goes on to local recovery,
        // while {"data":[]} ends here.
        const auto data = document.is_object() ? document.find("data") : document.end();
        if (document.is_discarded() || !document.is_object() ||
            (data != document.end() && !data->is_object() && !data->is_null()))
            shaped = false;
        else if (data != document.end() && data->is_object())
        {
            const auto item = data->find(QXVDownloadKind<T>::detailKey);
            if (item != data->end())
            {
                if (item->is_object())
                    object = *item;
                else if (!item->is_null())
                    shaped = false;
            }
        }
    }
    if (!shaped)
    {
        const auto failed =
            outcome(QXVRequestStatus::JSONParseFailure, "the detail answer has no detail object");
        _fail(failed);
        return failed;
    }

    // Emptied first, so that a filled address afterwards can only have come from this answer.
    downloadUrl.clear();
    if (object.is_object())
    {
        // The download follows with its own preview once its file is in place.
        QXVDetailOptions options;
        options.queueMissingPreview = false;
        // Storing the rows before the download matters: _finishPrimary marks the record as
        // downloaded and needs it to exist by then.
        if (!processContentDetailJson<T>(processorInterface, object, options).has_value())
        {
            const auto failed = outcome(QXVRequestStatus::JSONParseFailure, "the detail object is malformed");
            _fail(failed);
            return failed;
        }
        downloadUrl = assetUrlFromJson<T>(object, assetKind);
    }
    if (downloadUrl.isNotEmpty())
        return success();

    // Reached both for an unknown item and for a known one without an address for this asset;
    // either may still exist on this machine.
    if (recoverUnknownContent<T>(processorInterface, contentName, contentUuid, presetPath))
    {
        // Recovered locally: the download ends as a stored one does.
        _post(QXVMessageNames::CONTENT_DOWNLOAD_SUCCESS);
        if (postSuccessMessage)
            _post(successMessage.toRawUTF8());
        return success();
    }

    // The issue is raised before the failure is announced; when onFailure comes round to the same
    // report, the flag in _raiseUnknown stops it.
    _raiseUnknown();
    const auto unknown = outcome(QXVRequestStatus::Unknown, "the back-end knows no download");
    _fail(unknown);
    return unknown;
}

template <typename T> QXVRequestResponse QXVContentDownloadRequest<T>::_download(bool announce)
{
    const auto target = _destination();
    processorInterface->log() << QXVLogLevel::DEBUG
                              << "Downloading file: " << qxv::net::withoutQuery(downloadUrl);

    const auto landed = temporarySibling(target, "download");
    QXVDownloadRequest inner(processorInterface);
    inner.initialize(contentUuid, downloadUrl, landed);
    // The cap limits the transfer itself; _install tests the size of the landed file once more.
    inner.limits.maxDownloadBytes = maxFileBytes;
    inner.affectsConnectionState = affectsConnectionState;
    auto response = inner.performRequest();

    auto* manager = processorInterface->getBackendContentManager();
    if (response.isSuccessful())
    {
        // The folder is looked at again because a transfer can take long enough for its disk to be
        // removed. It then ends as Unknown with a plain reason and not as a file error.
        if (manager == nullptr || manager->isFactoryFolderMissing())
            response = outcome(QXVRequestStatus::Unknown, "the factory folder went missing");
        else
            response = _install(landed, target);
    }
    // Deleted whatever the outcome: _install works on a copy, so this first file is left over even
    // after a success.
    landed.deleteFile();

    if (!response.isSuccessful())
    {
        if (response.status == QXVRequestStatus::PermissionsFailure)
            if (auto* queue = processorInterface->getActionableIssueManager())
                queue->addIssue(std::make_shared<QXVIssues::DiskPermissionsFailed>(processorInterface,
                                                                                   target.getFullPathName()),
                                true, true);
        // A missing folder can also show itself as some other failure, so the response is replaced
        // before it is logged and returned; one that is already Unknown is kept as it is.
        if (manager != nullptr && response.status != QXVRequestStatus::Unknown &&
            manager->isFactoryFolderMissing())
            response = outcome(QXVRequestStatus::Unknown, "the factory folder went missing");
        _fail(response);
        return response;
    }

    // Done before the success messages, so that a listener that reads the record on hearing them
    // finds it marked as downloaded.
    if (assetKind == QXVContentAssetType::content)
        _finishPrimary();
    // Without the announcement the file is installed and marked all the same; only the two success
    // messages are left out. Failures are announced either way.
    if (!announce)
        return response;
    _post(QXVMessageNames::CONTENT_DOWNLOAD_SUCCESS);
    if (postSuccessMessage)
        _post(successMessage.toRawUTF8());
    return response;
}

template <typename T>
QXVRequestResponse QXVContentDownloadRequest<T>::_install(const juce::File& downloaded,
                                                          const juce::File& target)
{
    const auto size = downloaded.getSize();
    if (size <= 0)
        return outcome(QXVRequestStatus::FileFailure, "the download is empty");
    // A file of exactly the cap is accepted: 268435456 bytes of content pass and one byte more is
    // refused.
    if (size > maxFileBytes)
        return outcome(QXVRequestStatus::Refused, "the download is over its cap");

    // A second hidden file is written, and the target is replaced only once that is complete, so
    // nobody finds half a file under the target's name.
    const auto scrambled = temporarySibling(target, "scrambled");
    const bool written = writeScrambled(downloaded, scrambled, isScrambledExtension(target));
    // The move is tried only after a complete copy. On either failure the hidden file is removed
    // here, while the landed one is left for _download to delete.
    if (!written || !scrambled.moveFileTo(target))
    {
        scrambled.deleteFile();
        return outcome(QXVRequestStatus::FileFailure, "the download could not be moved into place");
    }
    return success();
}

template <typename T> void QXVContentDownloadRequest<T>::_finishPrimary()
{
    auto* database = processorInterface->getDatabaseManager();
    auto* records = database != nullptr ? database->getRecords() : nullptr;
    T record;
    const auto uuid = contentUuid.toStdString();
    // Only the flag is written: a whole record read and written back would
    // undo an answer stored between the two steps.
    if (records != nullptr && records->template markDownloaded<T>(uuid).value_or(false) &&
        records->getRecord(uuid, record))
    {
        // The record was read after the flag was set, so the content object receives it already
        // marked as downloaded.
        if (auto* manager = processorInterface->getBackendContentManager())
            if (auto* content = manager->getBackendContent<T>())
                content->onContentDownloaded(record);
    }
    // Samples do not fetch their preview from here. A preview download does not come through this
    // method, so the chain ends after one follow-up.
    if constexpr (QXVDownloadKind<T>::wavetable || QXVDownloadKind<T>::preset)
        _queuePreviewIfMissing();
}

template <typename T> void QXVContentDownloadRequest<T>::_queuePreviewIfMissing()
{
    const auto preview = contentFile<T>(processorInterface, contentUuid, QXVContentAssetType::preview);
    if (preview.existsAsFile() && preview.getSize() > 0)
        return;
    // An empty file would count as present for anyone who tests for existence only, so it is
    // cleared away before the new download is queued.
    if (preview.existsAsFile())
        preview.deleteFile();
    auto follow = std::make_shared<QXVContentDownloadRequest<T>>(processorInterface);
    // No success message and no address: the follow-up stays in the background and asks for the
    // detail again to learn where the preview is.
    follow->initialize(QXVContentAssetType::preview, contentName, contentUuid, {});
    // Set after initialize, which leaves the path alone off the message thread, where this method
    // normally runs; the follow-up thus keeps the preset that was loaded when the first request
    // was made.
    follow->presetPath = presetPath;
    follow->poolType = 2;
    if (auto* requests = processorInterface->getRequestManager())
        requests->addRequest(follow);
}

// The templates are defined in this source file, so each kind that other sources use must be
// instantiated here, or it fails to link. A template added above for outside use needs a line in
// this list.
#define QXV_CONTENT_DOWNLOAD_INSTANCES(T)                                                                    \
    template void postContentDownloadFailed<T>(QXVProcessorInterface*, const juce::String&, int);            \
    template void dismissMissingFactoryContentIssue<T>(QXVProcessorInterface*, const T&);                    \
    template juce::String assetUrlFromJson<T>(const nlohmann::json&, int);                                   \
    template void issueStaleEtagRedownload<T>(QXVProcessorInterface*, const T&, int);                        \
    template std::optional<QXVDBContentEntry<T>> processContentDetailJson<T>(                                \
        QXVProcessorInterface*, const nlohmann::json&, QXVDetailOptions);                                    \
    template std::vector<QXVDBContentEntry<T>> processContentCollectionJson<T>(                              \
        QXVProcessorInterface*, const nlohmann::json&, size_t);                                              \
    template bool tryBundledContentFallback<T>(QXVProcessorInterface*, const juce::String&,                  \
                                               const juce::String&, const juce::String&, int);               \
    template bool recoverUnknownContent<T>(QXVProcessorInterface*, const juce::String&, const juce::String&, \
                                           const juce::String&);                                             \
    template class QXVContentDownloadRequest<T>;

QXV_CONTENT_DOWNLOAD_INSTANCES(QXVDBSample)
QXV_CONTENT_DOWNLOAD_INSTANCES(QXVDBWavetable)
QXV_CONTENT_DOWNLOAD_INSTANCES(QXVDBPreset)
