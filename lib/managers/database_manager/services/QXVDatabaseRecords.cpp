/*
 * Reads and writes single kinds of rows by passing lambdas to the shared access object, whose
 * safeOperation answers a failure with an empty optional. Writes of whole records go through
 * refuseUnstorable first, and a refusal gives the caller the same empty optional as a failed
 * statement. Some readers fold a failure into a plain value instead: false, an empty container or
 * the default user pack. The template bodies live in this source, so the instantiations at its end
 * decide which row types other sources can link against.
 */
#include "QXVDatabaseRecords.h"

#include "QXVDatabaseUserContent.h"
#include "QXVPackDisplayOrder.h"

#include "constants/QXVDefaultContent.h"

#include <algorithm>
#include <set>

// The result has two layers to test in turn: has_value() tells whether the read worked, then the
// pointer tells whether the row exists. getRecord below is the shorter form for callers that need
// no such distinction.
template <typename T>
std::optional<std::unique_ptr<T>> QXVDatabaseRecords::findRecord(const std::string& uuid)
{
    return access->safeOperation([&] { return access->storage().get<T>(uuid); });
}

// A failed read and an absent row both come back as false; a caller that must tell them apart
// needs findRecord.
template <typename T> bool QXVDatabaseRecords::getRecord(const std::string& uuid, T& target)
{
    auto found = access->safeOperation([&] { return access->storage().get<T>(uuid); });
    if (!found.has_value() || *found == nullptr)
        return false;
    // Moves from the row object built for this call. On the false path above, target is left
    // untouched, so values the caller put there survive a miss.
    target = std::move(**found);
    return true;
}

template <typename T> std::optional<bool> QXVDatabaseRecords::upsertRecord(const T& record)
{
    // Tested before the operation opens, so a refused record causes no statement at all.
    if (access->refuseUnstorable(record))
        return std::nullopt;
    return access->safeOperation([&] { access->storage().replace(record); });
}

template <typename T> std::optional<bool> QXVDatabaseRecords::upsertRecords(const std::vector<T>& records)
{
    // The whole list is tested before anything is written: if the third of three records is
    // refused, the first two are not stored either, because replaceRange is reached after the
    // loop.
    for (const auto& record : records)
        if (access->refuseUnstorable(record))
            return std::nullopt;
    return access->safeOperation([&] { access->storage().replaceRange(records); });
}

// The lambda returns nothing, so the result says whether the statement ran, not whether a row with
// this uuid existed. Use removeRecords or removeRecordTaggings when the taggings must go too.
template <typename T> std::optional<bool> QXVDatabaseRecords::removeRecord(const std::string& uuid)
{
    return access->safeOperation([&] { access->storage().remove<T>(uuid); });
}

// SQLite's NOCASE folds ASCII letters and no others: with ignoreCase, "Bass/A" finds "bass/a", but
// a capital É does not find é. Several rows may share a path, hence the list.
std::optional<std::vector<QXVDBPreset>> QXVDatabaseRecords::getPresetsAtPath(const std::string& path,
                                                                             bool ignoreCase)
{
    return ignoreCase ? access->getAll<QXVDBPreset>("WHERE path = ? COLLATE NOCASE"_sql, {path})
                      : access->getAll<QXVDBPreset>("WHERE path = ?"_sql, {path});
}

template <typename T> std::optional<bool> QXVDatabaseRecords::removeRecords(const std::vector<T>& records)
{
    // A tagging belongs to a uuid together with a kind, so the uuids are grouped by the
    // taggable_type each record carries. The flat list beside it serves the one delete on T's own
    // table.
    std::map<std::string, std::vector<std::string>> uuidsByKind;
    std::vector<std::string> uuids;
    uuids.reserve(records.size());
    for (const auto& record : records)
    {
        uuidsByKind[record.taggable_type].push_back(record.uuid);
        uuids.push_back(record.uuid);
    }

    // The transaction begins inside the operation, so a retry runs all of it again.
    return access->safeOperation(
        [&]
        {
            auto& storage = access->storage();
            // An immediate transaction takes SQLite's write lock at its start, so no other writer
            // can get in between the deletes of taggings and the delete of records.
            QXVDbTransaction transaction(storage, QXVTransactionMode::immediate);
            for (const auto& [kind, kindUuids] : uuidsByKind)
                storage.removeWhere<QXVDBTagging>("WHERE taggable_type = ? AND taggable_uuid IN (?)"_sql,
                                                  {kind, kindUuids});
            storage.removeWhere<T>("WHERE uuid IN (?)"_sql, {uuids});
            // A delete that throws leaves the scope before this line, so nothing is committed
            // unless each delete has run.
            transaction.commit();
        });
}

// Both columns are compared, so taggings of another kind that happen to share the uuid stay. The
// record's uuid and taggable_type must be filled in; its row is not touched and need not exist.
template <typename T> std::optional<bool> QXVDatabaseRecords::removeRecordTaggings(const T& record)
{
    return access->safeOperation(
        [&]
        {
            access->storage().removeWhere<QXVDBTagging>("WHERE taggable_uuid = ? AND taggable_type = ?"_sql,
                                                        {record.uuid, record.taggable_type});
        });
}

template <typename T>
std::optional<bool> QXVDatabaseRecords::clearAssetEtag(const std::string& uuid, bool preview)
{
    return access->safeOperation(
        [&]
        {
            auto& storage = access->storage();
            // Each branch has its own literal because SQL can bind values but not column names.
            // Comparing the row count with 0 makes an unknown uuid an engaged false, distinct from
            // the empty optional of a failure.
            return (preview
                        ? storage.update<T>("SET preview_asset_etag = '' WHERE uuid = ?"_sql, {uuid})
                        : storage.update<T>("SET primary_asset_etag = '' WHERE uuid = ?"_sql, {uuid})) > 0;
        });
}

// Check both layers of the result: an engaged false means that no row had the uuid, although the
// statement itself succeeded.
template <typename T> std::optional<bool> QXVDatabaseRecords::markDownloaded(const std::string& uuid)
{
    return access->safeOperation(
        [&] { return access->storage().update<T>("SET downloaded = 1 WHERE uuid = ?"_sql, {uuid}) > 0; });
}

// T needs a primary_image_etag column, which is why this is instantiated for packs and authors,
// while content kinds use clearAssetEtag.
template <typename T> std::optional<bool> QXVDatabaseRecords::clearImageEtag(const std::string& uuid)
{
    return access->safeOperation(
        [&] {
            return access->storage().update<T>("SET primary_image_etag = '' WHERE uuid = ?"_sql, {uuid}) > 0;
        });
}

template <typename T>
std::map<std::string, int>
QXVDatabaseRecords::getPackDownloadedCounts(const std::vector<std::string>& packUuids)
{
    using Pack = typename QXVContentKind<T>::Pack;
    // Here {0} is the content table and {1} the pack table. The LEFT JOIN keeps a listed pack
    // without content as one row of NULLs, where an inner join would drop it. With downloaded as 0
    // or 1 the sum is a count: records of 1, 0 and 1 give 2.
    const auto rows = access->safeOperation(
        [&]
        {
            return access->storage().select<std::string, std::optional<int64_t>>(
                "SELECT {1}.uuid, SUM({0}.downloaded) FROM {1} LEFT JOIN {0} ON {0}.pack_id = {1}.uuid "
                "WHERE {1}.uuid IN (?) GROUP BY {1}.uuid"_sql,
                {&tableOf<T>(), &tableOf<Pack>()}, {packUuids}, QXVChunking::byList);
        });
    // A uuid without a pack row gets no entry, so a missing key differs from a count of 0. The
    // assignment below, rather than an addition, keeps the number right if a uuid listed twice
    // brings its row twice.
    std::map<std::string, int> counts;
    if (rows.has_value())
        for (const auto& [uuid, sum] : *rows)
            counts[uuid] = static_cast<int>(sum.value_or(0)); // a pack without records sums to NULL
    return counts;
}

template <typename T> std::string QXVDatabaseRecords::getUserPackUuid(const juce::File& file)
{
    using Pack = typename QXVContentKind<T>::Pack;
    // Just the direct parent folder is hashed: for Drums/Kicks/a.wav that is the path ending in
    // Kicks, so a pack made from Drums is not found. The hash depends on the exact path text, so
    // the same folder spelled differently gives another uuid.
    const auto candidate = uuidFromMD5(file.getParentDirectory().getFullPathName());
    const auto found = access->safeOperation([&] { return access->storage().get<Pack>(candidate); });
    // A failed lookup also ends in the default pack, so the caller always gets a usable uuid but
    // cannot see that the read failed.
    return found.has_value() && *found != nullptr ? candidate
                                                  : std::string(QXVDefaultContent::USER_PACK_UUID);
}

template <typename T>
std::vector<typename QXVContentKind<T>::Pack>
QXVDatabaseRecords::getDownloadedPacks(std::map<std::string, std::string>* foundAuthorNames)
{
    using Pack = typename QXVContentKind<T>::Pack;
    using Author = typename QXVContentKind<T>::Author;

    std::vector<Pack> packs;
    // The join yields one row per downloaded record, and GROUP BY folds them: a pack with three
    // such records comes out once. After a failure packs stays empty and the rest runs on an empty
    // list.
    if (auto rows = access->safeOperation(
            [&]
            {
                return access->storage().selectAllWith<Pack>(
                    ""_sql,
                    "INNER JOIN {1} ON {0}.uuid = {1}.pack_id WHERE {1}.downloaded = ? GROUP BY {0}.uuid"_sql,
                    {&tableOf<Pack>(), &tableOf<T>()}, {1});
            }))
    {
        packs.reserve(rows->size());
        for (auto& row : *rows)
            packs.push_back(std::move(row.first));
    }

    // insert().second is true at the first sight of an author, so packs by A, B and A ask for the
    // names of A and B once each.
    std::vector<std::string> authorIds;
    std::set<std::string> seen;
    for (const auto& pack : packs)
        if (seen.insert(pack.author_id).second)
            authorIds.push_back(pack.author_id);

    // A failed name lookup does not lose the packs: the map stays empty and the list is still
    // sorted and returned.
    std::map<std::string, std::string> authorNames;
    if (const auto rows = access->safeOperation(
            [&]
            {
                return access->storage().select<std::string, std::string>(
                    "SELECT {0}.uuid, {0}.name FROM {0} WHERE {0}.uuid IN (?)"_sql, {&tableOf<Author>()},
                    {authorIds}, QXVChunking::byList);
            }))
        for (const auto& [uuid, name] : *rows)
            authorNames.emplace(uuid, name); // the first row of a uuid wins
    if (foundAuthorNames != nullptr)
        *foundAuthorNames = authorNames; // before the order adds the missing ones

    // The order holds the map by address and adds to it, so authorNames cannot be const and has to
    // outlive the sort.
    std::sort(packs.begin(), packs.end(),
              QXVPackDisplayOrder{QXVDefaultContent::DEFAULT_CONTENT_AUTHOR_UUID, &authorNames});
    return packs;
}

// Takes presets whether downloaded or not; getRecordsInPack<QXVDBPreset> with downloadedOnly false
// runs the same statement.
std::optional<std::vector<QXVDBPreset>> QXVDatabaseRecords::getPresetsInPack(const std::string& packUuid)
{
    return access->getAll<QXVDBPreset>("WHERE {T}.pack_id = ?"_sql, {packUuid});
}

template <typename T>
std::optional<std::vector<T>> QXVDatabaseRecords::getRecordsInPack(const std::string& packUuid,
                                                                   bool downloadedOnly)
{
    return downloadedOnly
               ? access->getAll<T>("WHERE {T}.pack_id = ? AND {T}.downloaded = ?"_sql, {packUuid, true})
               : access->getAll<T>("WHERE {T}.pack_id = ?"_sql, {packUuid});
}

template <typename P>
std::optional<std::set<std::string>>
QXVDatabaseRecords::findExistingUuids(const std::vector<std::string>& uuids)
{
    return access->safeOperation(
        [&]
        {
            // Built inside the operation, so a retry starts from an empty set instead of one half
            // filled by the failed attempt.
            std::set<std::string> found;
            // An empty question is answered without a statement, as an engaged empty set, which
            // keeps it apart from a failure.
            if (uuids.empty())
                return found;
            for (auto& [uuid] :
                 access->storage().select<std::string>("SELECT {0}.uuid FROM {0} WHERE {0}.uuid IN (?)"_sql,
                                                       {&tableOf<P>()}, {uuids}, QXVChunking::byList))
                found.insert(std::move(uuid));
            return found;
        });
}

// A false factory flag selects the user's packs. Byte order puts capitals before small letters, so
// "Zoo" comes before "apple"; this differs from the case-folded name order of the pack search.
std::optional<std::vector<QXVDBPresetPack>> QXVDatabaseRecords::getUserPresetPacks()
{
    return access->getAll<QXVDBPresetPack>("WHERE {T}.factory = ? ORDER BY {T}.name"_sql, {false});
}

//==============================================================================
#define QXV_RECORDS_FIND(T)                                                                                  \
    template std::optional<std::unique_ptr<T>> QXVDatabaseRecords::findRecord<T>(const std::string&);
// Each macro stamps out definitions for one T. A call with a row type that is not listed below
// still compiles against the header but fails at link time, because no body was emitted for it.
#define QXV_RECORDS_GET(T) template bool QXVDatabaseRecords::getRecord<T>(const std::string&, T&);
#define QXV_RECORDS_UPSERT(T) template std::optional<bool> QXVDatabaseRecords::upsertRecord<T>(const T&);
#define QXV_RECORDS_UPSERT_MANY(T)                                                                           \
    template std::optional<bool> QXVDatabaseRecords::upsertRecords<T>(const std::vector<T>&);
#define QXV_RECORDS_REMOVE(T)                                                                                \
    template std::optional<bool> QXVDatabaseRecords::removeRecord<T>(const std::string&);
#define QXV_RECORDS_REMOVE_MANY(T)                                                                           \
    template std::optional<bool> QXVDatabaseRecords::removeRecords<T>(const std::vector<T>&);
#define QXV_RECORDS_REMOVE_TAGGINGS(T)                                                                       \
    template std::optional<bool> QXVDatabaseRecords::removeRecordTaggings<T>(const T&);
// Both templates go together because they rest on the same two columns of T, pack_id and
// downloaded.
#define QXV_RECORDS_COUNTS(T)                                                                                \
    template std::map<std::string, int> QXVDatabaseRecords::getPackDownloadedCounts<T>(                      \
        const std::vector<std::string>&);                                                                    \
    template std::optional<std::vector<T>> QXVDatabaseRecords::getRecordsInPack<T>(const std::string&, bool);

template std::string QXVDatabaseRecords::getUserPackUuid<QXVDBSample>(const juce::File&);
template std::string QXVDatabaseRecords::getUserPackUuid<QXVDBWavetable>(const juce::File&);
template std::vector<QXVDBPresetPack>
QXVDatabaseRecords::getDownloadedPacks<QXVDBPreset>(std::map<std::string, std::string>*);
template std::vector<QXVDBSamplePack>
QXVDatabaseRecords::getDownloadedPacks<QXVDBSample>(std::map<std::string, std::string>*);
template std::vector<QXVDBWavetablePack>
QXVDatabaseRecords::getDownloadedPacks<QXVDBWavetable>(std::map<std::string, std::string>*);

// Content kinds.
#define QXV_RECORDS_CONTENT(T)                                                                               \
    QXV_RECORDS_FIND(T)                                                                                      \
    QXV_RECORDS_GET(T)                                                                                       \
    QXV_RECORDS_UPSERT(T)                                                                                    \
    QXV_RECORDS_UPSERT_MANY(T)                                                                               \
    QXV_RECORDS_REMOVE(T)                                                                                    \
    QXV_RECORDS_REMOVE_MANY(T)                                                                               \
    QXV_RECORDS_REMOVE_TAGGINGS(T)                                                                           \
    QXV_RECORDS_COUNTS(T)                                                                                    \
    template std::optional<bool> QXVDatabaseRecords::clearAssetEtag<T>(const std::string&, bool);            \
    template std::optional<bool> QXVDatabaseRecords::markDownloaded<T>(const std::string&);
// These lines cover the whole set for a content kind. Do not add a single macro for the same
// method and kind elsewhere, since a template may be explicitly instantiated just once per type.
QXV_RECORDS_CONTENT(QXVDBPreset)
QXV_RECORDS_CONTENT(QXVDBSample)
QXV_RECORDS_CONTENT(QXVDBWavetable)

// Pack kinds.
QXV_RECORDS_FIND(QXVDBPresetPack)
template std::optional<std::set<std::string>>
QXVDatabaseRecords::findExistingUuids<QXVDBPresetPack>(const std::vector<std::string>&);
template std::optional<std::set<std::string>>
QXVDatabaseRecords::findExistingUuids<QXVDBSamplePack>(const std::vector<std::string>&);
template std::optional<std::set<std::string>>
QXVDatabaseRecords::findExistingUuids<QXVDBWavetablePack>(const std::vector<std::string>&);
QXV_RECORDS_FIND(QXVDBSamplePack)
QXV_RECORDS_FIND(QXVDBWavetablePack)
#define QXV_RECORDS_IMAGE_ETAG(T)                                                                            \
    template std::optional<bool> QXVDatabaseRecords::clearImageEtag<T>(const std::string&);
#define QXV_RECORDS_PACK(T)                                                                                  \
    QXV_RECORDS_GET(T)                                                                                       \
    QXV_RECORDS_UPSERT(T) QXV_RECORDS_REMOVE(T) QXV_RECORDS_REMOVE_TAGGINGS(T) QXV_RECORDS_IMAGE_ETAG(T)
QXV_RECORDS_PACK(QXVDBPresetPack)
QXV_RECORDS_PACK(QXVDBSamplePack)
QXV_RECORDS_PACK(QXVDBWavetablePack)

// Author kinds and tags.
QXV_RECORDS_FIND(QXVDBPresetPackAuthor)
QXV_RECORDS_FIND(QXVDBSamplePackAuthor)
QXV_RECORDS_FIND(QXVDBWavetablePackAuthor)
QXV_RECORDS_GET(QXVDBPresetPackAuthor)
QXV_RECORDS_GET(QXVDBSamplePackAuthor)
QXV_RECORDS_GET(QXVDBWavetablePackAuthor)
QXV_RECORDS_UPSERT(QXVDBPresetPackAuthor)
QXV_RECORDS_UPSERT(QXVDBSamplePackAuthor)
QXV_RECORDS_UPSERT(QXVDBWavetablePackAuthor)
QXV_RECORDS_IMAGE_ETAG(QXVDBPresetPackAuthor)
QXV_RECORDS_IMAGE_ETAG(QXVDBSamplePackAuthor)
QXV_RECORDS_IMAGE_ETAG(QXVDBWavetablePackAuthor)
QXV_RECORDS_GET(QXVDBTag)
QXV_RECORDS_UPSERT(QXVDBTag)
QXV_RECORDS_UPSERT_MANY(QXVDBTag)
QXV_RECORDS_UPSERT_MANY(QXVDBTagging)
QXV_RECORDS_UPSERT_MANY(QXVDBPresetContent)
