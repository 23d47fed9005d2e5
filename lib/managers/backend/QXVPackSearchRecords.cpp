/*
 * Turns one pack object of a search answer into database records and the entry shown for it.
 * processPackJson first has malformedPackKey check everything it will read, then builds the entry
 * in memory, and only then touches the database. There the order matters: old taggings are removed
 * and changed pictures are found while the previous rows still stand, then the new rows are
 * written, and missing pictures are asked for last.
 */
#include "QXVPackSearchRecords.h"

#include "constants/QXVContentFileNames.h"
#include "managers/backend/QXVBackendContentManager.h"
#include "managers/backend/QXVBrowserImageDownloadRequest.h"
#include "managers/backend/QXVSearchDocuments.h"
#include "managers/database_manager/QXVDatabaseManager.h"
#include "managers/database_manager/services/QXVDatabaseFavorites.h"
#include "managers/database_manager/services/QXVDatabaseSearch.h"
#include "managers/requests/QXVContentDownloadRequest.h"
#include "managers/requests/QXVRequestManager.h"
#include "services/QXVProcessorInterface.h"

#include <nlohmann/json.hpp>

// The pointers lead into the given object and must not outlive it. `shaped` is only ever cleared,
// never set, so the caller has to start it at true.
std::vector<const nlohmann::json*> jsonListMembers(const nlohmann::json& object, const char* key,
                                                   bool& shaped)
{
    std::vector<const nlohmann::json*> members;
    if (!object.is_object())
        return members;
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return members;
    if (!it->is_array() && !it->is_object())
    {
        shaped = false;
        return members;
    }
    for (const auto& element : *it)
        members.push_back(&element);
    return members;
}

namespace
{
// The first malformed key of a pack object of a search answer, nullptr when
// it is complete.
template <typename Pack> const char* malformedPackKey(const nlohmann::json& object)
{
    // Has to come first: it also catches a value that is no object, giving an empty key name, so
    // the lookups below work on an object.
    if (const auto* key = firstMalformedKey(object, packJsonRules()))
        return key;
    static const std::vector<QXVJsonKeyRule> favorite{{"favorited", QXVJsonKeyType::flag}};
    if (const auto* key = firstMalformedKey(object, favorite))
        return key;
    const char* authorKey = QXVSearchKindNames<Pack>::authorField;
    const auto author = object.find(authorKey);
    if (author == object.end() || firstMalformedKey(*author, authorJsonRules()) != nullptr)
        return authorKey;
    // The tags are checked before `shaped` is, which is harmless because a wrongly shaped list
    // gives no members to loop over. A missing or null list is accepted as a pack without tags.
    bool shaped = true;
    for (const auto* tag : jsonListMembers(object, "tags", shaped))
        if (firstMalformedKey(*tag, tagJsonRules()) != nullptr)
            return "tags";
    if (!shaped)
        return "tags";
    // The picture address is optional for both pack and author: absent, null and text pass, while
    // a number, for instance, rejects the pack.
    for (const auto* holder : {&object, &*author})
    {
        const auto url = holder->find("primaryImageUrl");
        if (url != holder->end() && !url->is_string() && !url->is_null())
            return "primaryImageUrl";
    }
    return nullptr;
}

// Gives an empty string for an absent or null address, the two non-text cases malformedPackKey
// lets through.
juce::String imageUrlFromJson(const nlohmann::json& object)
{
    const auto url = object.find("primaryImageUrl");
    if (url == object.end() || !url->is_string())
        return {};
    return juce::String::fromUTF8(url->get_ref<const std::string&>().c_str());
}
} // namespace

template <typename Pack>
std::optional<QXVDBPackEntry<Pack>> processPackJson(QXVProcessorInterface* processor,
                                                    const nlohmann::json& packObject)
{
    if (processor == nullptr)
        return std::nullopt;
    if (const auto* key = malformedPackKey<Pack>(packObject))
    {
        // The object may be malformed in any way here, even in its id, so the id is tested again
        // before it is used in the message.
        const auto id = packObject.is_object() ? packObject.find("id") : packObject.end();
        const bool named = packObject.is_object() && id != packObject.end() && id->is_string();
        processor->log() << QXVLogLevel::WARN << "Search pack skipped: uuid="
                         << (named
                                 ? juce::String::fromUTF8(id->template get_ref<const std::string&>().c_str())
                                 : juce::String("(unknown)"))
                         << " key=" << (*key == 0 ? "(not an object)" : key);
        return std::nullopt;
    }

    QXVDBPackEntry<Pack> entry;
    const auto& authorObject = packObject[QXVSearchKindNames<Pack>::authorField];
    // The author is read first because the pack's record takes the author's uuid. The same two
    // readers serve all three pack kinds.
    QXVDBPresetPackAuthor::fromJson(entry.author, authorObject);
    QXVDBPresetPack::fromJson(entry.pack, packObject, entry.author.uuid);
    bool shaped = true;
    for (const auto* tag : jsonListMembers(packObject, "tags", shaped))
        QXVDBTag::fromJson(entry.tags.emplace_back(), *tag);
    // One tagging for each tag, linking it to the pack: three tags give three taggings with the
    // same pack uuid and type.
    std::vector<QXVDBTagging> taggings;
    for (const auto& tag : entry.tags)
        taggings.push_back({tag.uuid, entry.pack.uuid, entry.pack.taggable_type});

    auto* database = processor->getDatabaseManager();
    auto* records = database != nullptr ? database->getRecords() : nullptr;
    // Without a database the entry is still returned, but nothing is stored and no picture is
    // requested.
    if (records == nullptr)
        return entry;

    // What is stale is decided against the rows as they were before this answer.
    juce::ignoreUnused(records->removeRecordTaggings(entry.pack));
    // The pack's picture first, then its author's.
    using Author = typename QXVContentKind<Pack>::Author;
    if (auto* search = database->getSearch())
    {
        for (const auto& stale :
             search->getRecordsWithStaleEtag<QXVEtagColumn::primaryImage>(std::vector<Pack>{entry.pack}))
            redownloadStalePackPicture(processor, stale);
        for (const auto& stale :
             search->getRecordsWithStaleEtag<QXVEtagColumn::primaryImage>(std::vector<Author>{entry.author}))
            redownloadStalePackPicture(processor, stale);
    }

    // These writes replace the stored entity tags. Done before the lookups above, they would make
    // stored and received values equal, and no changed picture would be noticed. Results are
    // ignored, so a failed write does not cost the entry its row.
    juce::ignoreUnused(records->upsertRecord(entry.pack));
    juce::ignoreUnused(records->upsertRecord(entry.author));
    juce::ignoreUnused(records->upsertRecords(entry.tags));
    // Together with the removal above this replaces the set: a pack stored with tags A and B and
    // answered with B and C ends up with B and C.
    juce::ignoreUnused(records->upsertRecords(taggings));

    // Only true is acted on. A false leaves a favourite that is already set locally as it is.
    if (packObject["favorited"].template get<bool>())
        if (auto* favorites = database->getFavorites())
            favorites->setFavorite(entry.pack, true, false);

    requestBrowserImage(processor, entry.pack, imageUrlFromJson(packObject));
    requestBrowserImage(processor, entry.author, imageUrlFromJson(authorObject));
    return entry;
}

template std::optional<QXVDBPackEntry<QXVDBPresetPack>>
processPackJson<QXVDBPresetPack>(QXVProcessorInterface*, const nlohmann::json&);
template std::optional<QXVDBPackEntry<QXVDBSamplePack>>
processPackJson<QXVDBSamplePack>(QXVProcessorInterface*, const nlohmann::json&);
template std::optional<QXVDBPackEntry<QXVDBWavetablePack>>
processPackJson<QXVDBWavetablePack>(QXVProcessorInterface*, const nlohmann::json&);
