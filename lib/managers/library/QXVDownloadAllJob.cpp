/*
 * Walks through a pack's content page by page over GraphQL and queues a file download for each
 * usable record whose file is not on disk yet. The helpers at the top build the query texts and
 * variables, which runJob sends with one blocking request per page. Each checked page is stored
 * first, then its records are handled one by one, because records already on disk are announced
 * from their stored copies. Queued requests gather in pendingRequests, and the job polls that list
 * after the last page.
 */
#include "QXVDownloadAllJob.h"

#include "constants/QXVContentFileNames.h"
#include "constants/QXVMessageNames.h"
#include "managers/backend/QXVBackendContentManager.h"
#include "managers/database_manager/QXVDatabaseManager.h"
#include "managers/database_manager/services/QXVDatabaseRecords.h"
#include "managers/requests/QXVContentDownloadRequest.h"
#include "managers/requests/QXVHarlunePresetDownloadRequest.h"
#include "managers/requests/QXVRequestManager.h"
#include "managers/session/QXVMessageManager.h"
#include "services/QXVJsonCheck.h"
#include "services/QXVProcessorInterface.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>

namespace
{
// One selection of the query: a field, or a field with its own selections.
struct Field
{
    // Only the pointer is kept, so the text must outlive the Field; callers pass string literals.
    const char* name;
    std::vector<Field> children = {};
};

// Recursion adds one level of four spaces, so a field at depth 2 is indented by 8 and its children
// by 12. A field without children gets no braces, since GraphQL does not accept an empty
// selection.
void writeField(juce::String& text, const Field& field, int depth)
{
    const juce::String indent = juce::String::repeatedString(" ", 4 * depth);
    text << "\n" << indent << field.name;
    if (field.children.empty())
        return;
    text << " {";
    for (const auto& child : field.children)
        writeField(text, child, depth + 1);
    text << "\n" << indent << "}";
}

juce::String batchQuery(const char* root, std::vector<Field> recordFields)
{
    juce::String text("\nquery($pack: String!, $page: Int!, $limit: Int!) {\n    ");
    text << root << "(pack: $pack, page: $page, limit: $limit) {";
    writeField(text, {"collection", std::move(recordFields)}, 2);
    writeField(text, {"metadata", {{"currentPage"}, {"limitValue"}, {"totalCount"}, {"totalPages"}}}, 2);
    text << "\n    }\n}";
    return text;
}

Field tagsField()
{
    return {"tags", {{"id"}, {"name"}, {"type"}}};
}

Field authorField(const char* key)
{
    return {key, {{"id"}, {"name"}, {"primaryImageUrl"}, {"primaryImageEtag"}}};
}

// A pack's selections; the preset pack's go without "favorited".
Field packField(const char* key, const char* authorKey, bool withFavorited)
{
    Field pack{key,
               {{"id"}, {"name"}, {"tagline"}, {"description"}, {"primaryImageUrl"}, {"primaryImageEtag"}}};
    // Fields are written in the order they are appended, so favorited lands between the image
    // fields and contentCount.
    if (withFavorited)
        pack.children.push_back({"favorited"});
    for (const char* name : {"contentCount", "recentlyPublished", "recentlyUpdated", "defaultContent"})
        pack.children.push_back({name});
    pack.children.push_back(tagsField());
    pack.children.push_back(authorField(authorKey));
    return pack;
}

std::vector<Field> fields(std::initializer_list<const char*> names)
{
    std::vector<Field> list;
    for (const char* name : names)
        list.push_back({name});
    return list;
}

std::vector<Field> withTagsAndPack(std::vector<Field> list, Field pack)
{
    list.push_back(tagsField());
    list.push_back(std::move(pack));
    return list;
}

// Ties a record type to its query, its place in the answer and its download address. The general
// template has no body, so using a type without a specialization fails to compile.
template <typename T> struct QXVBatchKind;
template <> struct QXVBatchKind<QXVDBPreset>
{
    // Must equal the root name inside the query text, because runJob looks for the page under this
    // member of data.
    static constexpr const char* root = "harlunePresets";
    // A JSON pointer into one record, hence the leading slash. The field it names must also be
    // among those the query selects, or no record would carry an address.
    static constexpr const char* address = "/presetFileDownload";
    static const juce::String& query() { return QXVBatchDownloadQueries::presetQuery(); }
};
template <> struct QXVBatchKind<QXVDBWavetable>
{
    static constexpr const char* root = "wavetables";
    static constexpr const char* address = "/wavDownload";
    static const juce::String& query() { return QXVBatchDownloadQueries::wavetableQuery(); }
};
template <> struct QXVBatchKind<QXVDBSample>
{
    static constexpr const char* root = "samples";
    static constexpr const char* address = "/downloadUrlWav";
    static const juce::String& query() { return QXVBatchDownloadQueries::sampleQuery(); }
};

// A JSON number or boolean as an int, fractions cut and held to int's range.
std::optional<int> jsonCount(const nlohmann::json& value)
{
    if (value.is_boolean())
        return value.get<bool>() ? 1 : 0;
    if (!value.is_number())
        return std::nullopt;
    const auto number = std::trunc(value.get<double>());
    // NaN has no integer value and would pass through the limits below, so it is turned away
    // before the cast.
    if (std::isnan(number))
        return std::nullopt;
    // Casting a double outside int's range is undefined, so the limits are applied first: 3.9
    // gives 3, and 5000000000 gives 2147483647.
    return static_cast<int>(juce::jlimit(static_cast<double>(std::numeric_limits<int>::min()),
                                         static_cast<double>(std::numeric_limits<int>::max()), number));
}

} // namespace

namespace QXVBatchDownloadQueries
{
// The text is built on the first call and kept in a function static, whose initialization is
// thread-safe, so the returned reference stays valid for later requests.
const juce::String& presetQuery()
{
    static const juce::String text = batchQuery(
        "harlunePresets", withTagsAndPack(fields({"id", "name", "displayName", "bpm", "keyRoot", "keyMode",
                                                  "thumbnailLevels", "presetFileDownload", "demoDownload",
                                                  "fileEtag", "demoEtag", "favorited", "recentlyPublished"}),
                                          packField("harlunePresetPack", "harlunePresetPackAuthor", false)));
    return text;
}

const juce::String& wavetableQuery()
{
    static const juce::String text = batchQuery(
        "wavetables",
        withTagsAndPack(fields({"id", "name", "displayName", "thumbnailLevels", "wavDownload", "demoDownload",
                                "wavEtag", "demoEtag", "favorited", "recentlyPublished"}),
                        packField("wavetablePack", "wavetablePackAuthor", true)));
    return text;
}

// Both the WAV and the MP3 address are selected, but the job downloads from downloadUrlWav.
const juce::String& sampleQuery()
{
    static const juce::String text = batchQuery(
        "samples", withTagsAndPack(fields({"id", "name", "displayName", "bpm", "keyRoot", "keyMode",
                                           "thumbnailLevels", "downloadUrlWav", "downloadUrlMp3", "wavEtag",
                                           "mp3Etag", "favorited", "recentlyPublished"}),
                                   packField("samplePack", "samplePackAuthor", true)));
    return text;
}

juce::String variablesFor(const juce::String& packUuid, int page, int limit)
{
    // nlohmann's objects keep their members in name order: limit, pack, page.
    const nlohmann::json variables = {{"pack", packUuid.toStdString()}, {"page", page}, {"limit", limit}};
    // Going through the JSON writer escapes quotes in the pack id. Pack p1, page 2 and limit 50
    // give {"limit":50,"pack":"p1","page":2}.
    return juce::String::fromUTF8(variables.dump().c_str());
}
} // namespace QXVBatchDownloadQueries

QXVBatchDownloadRequest::QXVBatchDownloadRequest(QXVProcessorInterface* processorInterface,
                                                 const juce::String& query, const juce::String& packUuid,
                                                 int page, int limit)
    : QXVAuthenticatedRequestBase("Batch ID", processorInterface)
{
    url = backendHost + "/api/v2/graphql";
    usePost = true;
    transport = static_cast<int>(QXVRequestTransport::WebStream);
    // The job works with the response that performRequest returns, so both callbacks are left
    // without effect.
    onSuccess = [](const QXVRequestResponse&) {};
    onFailure = [](const QXVRequestResponse&) {};
    queryParameters.set("query", query);
    queryParameters.set("variables", QXVBatchDownloadQueries::variablesFor(packUuid, page, limit));
}

template <typename T>
QXVDownloadAllJob<T>::QXVDownloadAllJob(QXVProcessorInterface* processorInterface, const juce::String& pack)
    : QXVThreadPoolJobBase("Download All", 3), QXVProcessorAccess(processorInterface), packUuid(pack)
{
}

template <typename T> QXVDownloadAllJob<T>::~QXVDownloadAllJob()
{
    packUuid = {};
    pendingRequests.clear();
}

// Each path returns jobHasFinished, so the pool does not run the job a second time. A failed page
// or a stop leaves directly, without waiting for requests queued from earlier pages.
template <typename T> juce::ThreadPoolJob::JobStatus QXVDownloadAllJob<T>::runJob()
{
    using Kind = QXVBatchKind<T>;
    if (processorInterface == nullptr)
        return jobHasFinished;

    // Starts at 1 so that a first page can be asked for before the total is known; each answer
    // then replaces it. With a total of 3 the loop ends once page reaches 4, and maxPages bounds
    // it whatever the server reports.
    int pageLimit = 1;
    while (page <= pageLimit && page <= maxPages)
    {
        QXVRequestResponse response;
        {
            // The inner block destroys the request before the page is processed; only the response
            // lives on.
            QXVBatchDownloadRequest request(processorInterface, Kind::query(), packUuid, page, pageSize);
            response = request.performRequest();
        }
        // Only a 200 answer is a page; anything else ends the job at once.
        const auto text = response.responseText.value_or(juce::String());
        // The request blocks, so a stop may have arrived meanwhile and is checked before anything
        // is stored.
        if (shouldExit() || !response.isSuccessful() || !isValidJson(text, nullptr))
            return jobHasFinished;

        // With exceptions switched off, a parse failure yields a discarded value, which is not an
        // object and so ends in the warning below.
        const auto answer = nlohmann::json::parse(text.toStdString(), nullptr, false);
        // This and the two pointers below refer into answer, which must stay alive and unchanged
        // until the page is done. An answer such as {"data":null} leaves all three null.
        const nlohmann::json* root = nullptr;
        if (answer.is_object())
            if (const auto data = answer.find("data"); data != answer.end() && data->is_object())
                if (const auto member = data->find(Kind::root); member != data->end() && member->is_object())
                    root = &*member;
        const nlohmann::json* metadata = nullptr;
        const nlohmann::json* collection = nullptr;
        if (root != nullptr)
        {
            if (const auto found = root->find("metadata"); found != root->end() && found->is_object())
                metadata = &*found;
            // An object is accepted as well as an array; the loop over the records then visits its
            // member values.
            if (const auto found = root->find("collection");
                found != root->end() && (found->is_array() || found->is_object()))
                collection = &*found;
        }
        // The const operator[] must not be used with a missing key, so contains has to come first.
        const auto totalPages = metadata != nullptr && metadata->contains("totalPages")
                                    ? jsonCount((*metadata)["totalPages"])
                                    : std::nullopt;
        if (collection == nullptr || !totalPages.has_value())
        {
            processorInterface->log() << QXVLogLevel::WARN << "Batch answer is not usable";
            return jobHasFinished;
        }
        // A total of 0 still lets the current page be handled, and the loop condition stops the
        // job afterwards.
        pageLimit = *totalPages;
        // Used for the log alone, so a missing or unusable count becomes 0 instead of ending the
        // job.
        const auto totalCount =
            metadata->contains("totalCount") ? jsonCount((*metadata)["totalCount"]).value_or(0) : 0;
        processorInterface->log() << QXVLogLevel::DEBUG << "Batch download: pack_id=" << packUuid
                                  << "\nTotal records: " << totalCount << "\nDownloading page " << page
                                  << " of " << pageLimit;

        // Must come before the record loop, which takes the records it announces from this map.
        const auto stored = _storePage(*collection);
        processorInterface->log() << QXVLogLevel::DEBUG
                                  << "Batch records found: " << static_cast<int>(collection->size());

        // The records whose file is there already are announced together at the page's end.
        std::vector<T> present;
        bool stopped = false;
        for (const auto& object : *collection)
            if (!_handleRecord(object, stored, present))
            {
                stopped = true;
                break;
            }
        // Runs after a stop too, so records collected before it are still announced.
        _announcePresent(present);
        if (stopped || shouldExit())
            return jobHasFinished;
        ++page;
        // A page without records is the last one, whatever the count says.
        if (collection->empty())
            break;
    }
    _waitForDownloads();
    return jobHasFinished;
}

template <typename T>
std::map<std::string, T> QXVDownloadAllJob<T>::_storePage(const nlohmann::json& collection)
{
    // The collection road writes the whole page in one transaction.
    std::map<std::string, T> byUuid;
    // The map key is copied from the uuid before the assignment moves the record away. If a uuid
    // occurs twice, the later record wins.
    for (auto& entry : processContentCollectionJson<T>(processorInterface, collection))
        byUuid[entry.record.uuid] = std::move(entry.record);
    return byUuid;
}

// The content manager receives the whole list in one call, while the message bus gets one success
// message per record. Either is skipped when it is not available.
template <typename T> void QXVDownloadAllJob<T>::_announcePresent(const std::vector<T>& present)
{
    if (present.empty())
        return;
    if (auto* content = processorInterface->getBackendContentManager())
        if (auto* kind = content->template getBackendContent<T>())
            kind->onContentDownloaded(present);
    if (auto* bus = processorInterface->getMessageManager())
        for (const auto& record : present)
            bus->postMessage(QXVMessageNames::CONTENT_DOWNLOAD_SUCCESS,
                             juce::String::fromUTF8(record.uuid.c_str()), QXVDownloadKind<T>::number, 0, {});
}

// False means only that the job was asked to stop. A record that cannot be used returns true, so
// one bad entry does not end the page.
template <typename T>
bool QXVDownloadAllJob<T>::_handleRecord(const nlohmann::json& object, const std::map<std::string, T>& stored,
                                         std::vector<T>& present)
{
    if (shouldExit())
        return false;
    // A value that is not an object has no members to find, so end() stands for missing in both
    // cases. The checks below test for end() before dereferencing, and for a string before
    // get_ref, which throws on another type.
    const auto id = object.is_object() ? object.find("id") : object.end();
    const auto name = object.is_object() ? object.find("name") : object.end();
    // Only a content uuid may become part of a path.
    if (id == object.end() || !id->is_string() || !isContentUuid(id->get_ref<const std::string&>()) ||
        name == object.end() || !name->is_string())
    {
        _logUnprocessed(object);
        return true;
    }
    const auto uuid = juce::String::fromUTF8(id->get_ref<const std::string&>().c_str());
    auto* content = processorInterface->getBackendContentManager();
    auto* requests = processorInterface->getRequestManager();
    if (content == nullptr || requests == nullptr)
        return true;

    juce::File file;
    if constexpr (QXVDownloadKind<T>::preset)
        file = content->getPresetAssetFile(uuid, QXVContentAssetType::content);
    else if constexpr (QXVDownloadKind<T>::wavetable)
        file = content->getWavetableContentFile(uuid, QXVContentAssetType::content);
    else
        file = content->getSampleContentFile(uuid, QXVContentAssetType::content);

    // existsAsFile is false for a folder, so a folder at this path is never deleted below.
    if (file != juce::File() && file.existsAsFile())
    {
        // Size alone decides: a file with content counts as downloaded, while an empty one is
        // requested again.
        if (file.getSize() > 0)
        {
            // The page's stored record; one that was refused is read as stored before.
            if (const auto found = stored.find(uuid.toStdString()); found != stored.end())
                present.push_back(found->second);
            else if (auto* database = processorInterface->getDatabaseManager())
                if (auto* recordsService = database->getRecords())
                    if (T record; recordsService->getRecord(uuid.toStdString(), record))
                        present.push_back(std::move(record));
            return true;
        }
        // A symbolic link to an empty file stays in place; the download is requested either way.
        if (!file.isSymbolicLink())
            file.deleteFile();
    }

    // Held by the base type, so the setup below serves the preset request and the general one
    // alike.
    std::shared_ptr<QXVContentDownloadRequest<T>> request;
    if constexpr (QXVDownloadKind<T>::preset)
        request = std::make_shared<QXVHarlunePresetDownloadRequest>(processorInterface);
    else
        request = std::make_shared<QXVContentDownloadRequest<T>>(processorInterface);
    request->initialize(QXVContentAssetType::content,
                        juce::String::fromUTF8(name->get_ref<const std::string&>().c_str()), uuid, {});
    request->poolType = 2;
    if (shouldExit())
        return false;

    const nlohmann::json::json_pointer pointer(QXVBatchKind<T>::address);
    // contains tests the path without throwing, whereas at throws if it is missing. A record with
    // "wavDownload": null passes the first test but not the second, and is logged and skipped.
    if (!object.contains(pointer) || !object.at(pointer).is_string())
    {
        _logUnprocessed(object);
        return true;
    }
    request->downloadUrl =
        juce::String::fromUTF8(object.at(pointer).template get_ref<const std::string&>().c_str());
    // An exception while queueing costs this record only; it is logged and the page goes on.
    try
    {
        auto queued = requests->addRequest(request);
        // addRequest may hand back a different request than the one passed in, and that one is
        // then waited for.
        pendingRequests.push_back(queued != nullptr ? queued : request);
    }
    catch (...)
    {
        _logUnprocessed(object);
    }
    return true;
}

template <typename T> void QXVDownloadAllJob<T>::_logUnprocessed(const nlohmann::json& object)
{
    // The replace handler swaps invalid UTF-8 for a substitute character; the default would throw
    // from inside the logging.
    processorInterface->log()
        << QXVLogLevel::WARN << "Failed to process download request. object="
        << juce::String::fromUTF8(
               object.dump(4, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
}

// Polls every 100 ms until each request is finished or no longer worth waiting for, or the job is
// told to stop. The requests themselves run elsewhere; this loop only reads their state.
template <typename T> void QXVDownloadAllJob<T>::_waitForDownloads()
{
    auto* requests = processorInterface->getRequestManager();
    // The null test stands before the two manager calls, so without a manager nothing is
    // dereferenced and each request counts as handed over.
    const auto handedOver = [&](const std::shared_ptr<QXVRequestBase>& request)
    {
        // A request parked for the missing factory folder runs once the
        // folder is located; a closing plug-in starts nothing more.
        return request->state.load() == static_cast<int>(QXVRequestState::Finished) || requests == nullptr ||
               requests->isShuttingDown() || requests->isDelayed(*request);
    };
    while (!shouldExit())
    {
        // all_of is true for an empty list, so a pack whose files are all present returns without
        // sleeping.
        if (std::all_of(pendingRequests.begin(), pendingRequests.end(), handedOver))
            return;
        juce::Thread::sleep(100);
    }
}

// The member templates are defined in this source file, so the job can be linked for these three
// record types only.
template class QXVDownloadAllJob<QXVDBPreset>;
template class QXVDownloadAllJob<QXVDBWavetable>;
template class QXVDownloadAllJob<QXVDBSample>;
