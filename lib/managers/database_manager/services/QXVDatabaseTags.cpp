/*
 * Reads and replaces the links between records and tags, which are rows of the tagging table
 * joining a record's uuid and kind word to a tag's uuid. The lookups run as one joined select,
 * except the preset read, which pairs record and tags in one transaction. Where a method gives an
 * optional, empty means the database failed; the others turn a failure into an empty list, an
 * empty map or false. Replacing taggings is the one write here, and it deletes and inserts under a
 * single write transaction.
 */
#include "QXVDatabaseTags.h"

// An empty optional is a failed read, while an empty vector is a record without tags.
template <typename T> std::optional<std::vector<QXVDBTag>> QXVDatabaseTags::getTagsForRecord(const T& record)
{
    return access->getAll<QXVDBTag>("INNER JOIN tagging ON {T}.uuid = tagging.tag_uuid "
                                    "WHERE tagging.taggable_uuid = ? AND tagging.taggable_type = ?"_sql,
                                    {record.uuid, record.taggable_type});
}

// The kind word comes from the first record and is applied to the whole list, so the records must
// all be of one kind.
template <typename T>
std::map<std::string, std::vector<QXVDBTag>> QXVDatabaseTags::getTagsForRecords(const std::vector<T>& records)
{
    std::map<std::string, std::vector<QXVDBTag>> tags;
    // Leaving here also protects records.front() below, which needs at least one record.
    if (records.empty())
        return tags;
    std::vector<std::string> uuids;
    uuids.reserve(records.size());
    for (const auto& record : records)
        uuids.push_back(record.uuid);
    const auto rows = access->safeOperation(
        [&]
        {
            return access->storage().select<std::string, std::string, std::string, std::string>(
                "SELECT tagging.taggable_uuid, {0}.uuid, {0}.name, {0}.type FROM {0} "
                "INNER JOIN tagging ON {0}.uuid = tagging.tag_uuid "
                "WHERE tagging.taggable_type = ? AND tagging.taggable_uuid IN (?)"_sql,
                {&tableOf<QXVDBTag>()}, {records.front().taggable_type, uuids}, QXVChunking::byList);
        });
    // Rows are gathered by owner: (r1, A) and (r1, B) become one entry with two tags, while an r2
    // without rows gets no key. Look a record up with find, as a missing key is normal.
    if (rows.has_value())
        for (const auto& [owner, uuid, name, type] : *rows)
            tags[owner].push_back(QXVDBTag{uuid, name, type});
    return tags;
}

template <typename T> bool QXVDatabaseTags::recordHasTag(const T& record, const std::string& tagName)
{
    const auto names = access->safeOperation(
        [&]
        {
            return access->storage().select<std::string>(
                "SELECT {0}.name FROM {0} INNER JOIN tagging ON {0}.uuid = tagging.tag_uuid "
                "WHERE tagging.taggable_uuid = ? AND {0}.name = ?"_sql,
                {&tableOf<QXVDBTag>()}, {record.uuid, tagName});
        });
    // A failed read answers false, as a missing tag does.
    return names.has_value() && !names->empty();
}

template <typename T>
std::vector<QXVDBTag> QXVDatabaseTags::getRecordTagsOfType(const T& record, const std::string& tagType)
{
    if (tagType.empty())
        return {};
    // The join's condition stands in the where clause, as the pickers' rows ask it.
    return access
        ->getAll<QXVDBTag>(
            "INNER JOIN tagging WHERE tagging.taggable_uuid = ? AND tagging.tag_uuid = {T}.uuid "
            "AND tagging.taggable_type = ? AND {T}.type = ?"_sql,
            {record.uuid, record.taggable_type, tagType})
        .value_or(std::vector<QXVDBTag>());
}

// A type such as "PresetPack" matches the first pattern too, since it contains "Preset"; the
// second pattern takes it out again.
std::optional<std::vector<QXVDBTag>> selectPresetTags(QXVDatabaseAccess& access)
{
    // LIKE ignores the case of ASCII letters: "preset", "Preset" and "PRESET" all count.
    return access.getAll<QXVDBTag>("WHERE {T}.type LIKE ? AND {T}.type NOT LIKE ?"_sql,
                                   {"%Preset%", "%PresetPack%"});
}

std::optional<QXVPresetRecordTags> QXVDatabaseTags::getPresetRecordTags(const std::string& presetUuid)
{
    return access->safeOperation(
        [&]
        {
            auto& storage = access->storage();
            QXVPresetRecordTags read;
            // (Inside a caller's transaction its snapshot holds already.)
            std::optional<QXVDbTransaction> transaction;
            // SQLite cannot begin a transaction inside another, so one is opened only when none is
            // running. Deferred is enough, as both statements only read.
            if (!storage.isInTransaction())
                transaction.emplace(storage, QXVTransactionMode::deferred);
            const auto record = storage.get<QXVDBPreset>(presetUuid);
            // Keeps a missing record apart from a record that has no tags; both leave the list
            // empty.
            read.found = record != nullptr;
            if (read.found)
                read.tags = storage.selectAll<QXVDBTag>(
                    "INNER JOIN tagging ON {T}.uuid = tagging.tag_uuid "
                    "WHERE tagging.taggable_uuid = ? AND tagging.taggable_type = ?"_sql,
                    {record->uuid, record->taggable_type});
            // Ends only the transaction begun here; a caller's own stays open for the caller to
            // finish.
            if (transaction.has_value())
                transaction->commit();
            return read;
        });
}

std::vector<QXVDBTag> QXVDatabaseTags::getPresetTags()
{
    return selectPresetTags(*access).value_or(std::vector<QXVDBTag>());
}

// For "Bass" and then "BASS" the first call inserts "bass" and gives false, the second finds it
// and gives true.
bool isDuplicateTagName(std::unordered_set<std::string>& seen, const QXVDBTag& tag)
{
    const auto lower = juce::String::fromUTF8(tag.name.c_str()).toLowerCase().toStdString();
    return !seen.insert(lower).second;
}

// The uuid only selects which taggings are deleted; the new ones are written with the owner they
// carry, so build them for the same preset. An empty list clears the preset's tags.
std::optional<bool> QXVDatabaseTags::replaceRecordTaggings(const std::string& presetUuid,
                                                           const std::vector<QXVDBTagging>& taggings)
{
    // Checked before anything is deleted, so one refused tagging leaves the stored ones as they
    // were.
    for (const auto& tagging : taggings)
        if (access->refuseUnstorable(tagging))
            return std::nullopt;
    return access->safeOperation(
        [&]
        {
            auto& storage = access->storage();
            QXVDbTransaction transaction(storage, QXVTransactionMode::immediate);
            storage.removeWhere<QXVDBTagging>("WHERE taggable_uuid = ? AND taggable_type = ?"_sql,
                                              {presetUuid, QXVTaggableTypes::preset});
            storage.replaceRange(taggings);
            transaction.commit();
        });
}

// The template bodies live in this source file, so other sources can link only to the kinds
// instantiated below; a further kind needs its own line.
#define QXV_TAGS_OF(T)                                                                                       \
    template std::optional<std::vector<QXVDBTag>> QXVDatabaseTags::getTagsForRecord<T>(const T&);            \
    template std::map<std::string, std::vector<QXVDBTag>> QXVDatabaseTags::getTagsForRecords<T>(             \
        const std::vector<T>&);
#define QXV_TAGS_OF_TYPE(T)                                                                                  \
    template std::vector<QXVDBTag> QXVDatabaseTags::getRecordTagsOfType<T>(const T&, const std::string&);
QXV_TAGS_OF_TYPE(QXVDBPreset)
QXV_TAGS_OF_TYPE(QXVDBSample)
QXV_TAGS_OF_TYPE(QXVDBWavetable)
QXV_TAGS_OF(QXVDBPreset)
QXV_TAGS_OF(QXVDBSample)
QXV_TAGS_OF(QXVDBWavetable)
QXV_TAGS_OF(QXVDBPresetPack)
QXV_TAGS_OF(QXVDBSamplePack)
QXV_TAGS_OF(QXVDBWavetablePack)
template bool QXVDatabaseTags::recordHasTag<QXVDBPreset>(const QXVDBPreset&, const std::string&);
template bool QXVDatabaseTags::recordHasTag<QXVDBSample>(const QXVDBSample&, const std::string&);
