/*
 * Brings the library database in line with the record file in the factory folder, without asking
 * the back-end for anything. indexFactoryLibrary parses the file once and runs indexKind for
 * wavetables, samples and presets, each adding to the same result. An object whose stored record,
 * pack, author and content file already agree is only counted; the others go through
 * processContentDetailJson. indexFactoryItem does the same work for a single uuid and confirms it
 * by reading the record back.
 */
#include "QXVFactoryLibrary.h"

#include "constants/QXVContentFileNames.h"
#include "managers/database_manager/QXVDatabaseManager.h"
#include "managers/database_manager/services/QXVDatabaseRecords.h"
#include "managers/records/QXVBackendContentManagerInterface.h"
#include "managers/requests/QXVContentDownloadRequest.h"
#include "services/QXVProcessorInterface.h"

#include <nlohmann/json.hpp>

namespace QXVFactoryLibrary
{
namespace
{
// Maps a record type to the JSON member names used for it. The primary template has no definition,
// so any other record type fails to compile.
template <typename T> struct Kind;
template <> struct Kind<QXVDBPreset>
{
    static constexpr const char* member = "presets";
    static constexpr const char* etag = "fileEtag";
    static constexpr const char* pack = "harlunePresetPack";
    static constexpr const char* author = "harlunePresetPackAuthor";
};
template <> struct Kind<QXVDBWavetable>
{
    static constexpr const char* member = "wavetables";
    static constexpr const char* etag = "wavEtag";
    static constexpr const char* pack = "wavetablePack";
    static constexpr const char* author = "wavetablePackAuthor";
};
template <> struct Kind<QXVDBSample>
{
    static constexpr const char* member = "samples";
    static constexpr const char* etag = "wavEtag";
    static constexpr const char* pack = "samplePack";
    static constexpr const char* author = "samplePackAuthor";
};

// The content manager has separate calls for each kind; the type is resolved at compile time, so
// only the matching one is instantiated.
template <typename T>
juce::File contentFileOf(QXVBackendContentManagerInterface& content, const juce::String& uuid)
{
    if constexpr (std::is_same_v<T, QXVDBPreset>)
        return content.getPresetAssetFile(uuid, QXVContentAssetType::content);
    else if constexpr (std::is_same_v<T, QXVDBWavetable>)
        return content.getWavetableContentFile(uuid, QXVContentAssetType::content);
    else
        return content.getSampleContentFile(uuid, QXVContentAssetType::content);
}

// Whether the object's number member holds `value`.
bool sameNumber(const nlohmann::json& object, const char* key, int32_t value)
{
    const auto found = object.find(key);
    const auto number = found != object.end() ? jsonToInt32(*found) : std::nullopt;
    // A missing member, or one that gives no int32_t, counts as different, which leads to the
    // object being processed again.
    return number.has_value() && *number == value;
}

bool sameText(const nlohmann::json& object, const char* key, const std::string& value)
{
    const auto found = object.find(key);
    // The type is tested before get_ref, which throws when the value is not a string.
    return found != object.end() && found->is_string() && found->get_ref<const std::string&>() == value;
}

// Whether the stored record's names and key, its pack and the pack's author
// say what the object says (a library that renamed a pack, moved it to
// another author or corrected a key has it stored again).
template <typename T>
bool isDescribedAlike(QXVDatabaseRecords& records, const nlohmann::json& object, const T& stored)
{
    using Pack = typename QXVContentKind<T>::Pack;
    using Author = typename QXVContentKind<T>::Author;
    if (!sameText(object, "name", stored.name) || !sameText(object, "displayName", stored.display_name))
        return false;
    // Wavetables are left out of this comparison, so their key and tempo members play no part in
    // the decision.
    if constexpr (!std::is_same_v<T, QXVDBWavetable>)
        if (!sameNumber(object, "keyRoot", stored.key_root) ||
            !sameNumber(object, "keyMode", stored.key_mode) || !sameNumber(object, "bpm", stored.bpm))
            return false;
    const auto packObject = object.find(Kind<T>::pack);
    // An object without a pack, or a pack without an author, is never treated as alike and goes on
    // to full processing.
    if (packObject == object.end() || !packObject->is_object())
        return false;
    const auto authorObject = packObject->find(Kind<T>::author);
    if (authorObject == packObject->end() || !authorObject->is_object())
        return false;
    Author author, storedAuthor;
    // The author is parsed first because the pack needs its uuid as the author id.
    QXVDBPresetPackAuthor::fromJson(author, *authorObject);
    Pack pack, storedPack;
    QXVDBPresetPack::fromJson(pack, *packObject, author.uuid);
    // The order matters: storedPack and storedAuthor are compared only after getRecord has filled
    // them, and a different pack id ends the test before any lookup.
    return stored.pack_id == pack.uuid && records.getRecord(pack.uuid, storedPack) &&
           storedPack.name == pack.name && storedPack.author_id == pack.author_id &&
           storedPack.tagline == pack.tagline && storedPack.description == pack.description &&
           storedPack.default_content == pack.default_content &&
           records.getRecord(author.uuid, storedAuthor) && storedAuthor.name == author.name;
}

// Whether the stored record already says what the object and the disk say.
template <typename T>
bool isInLine(QXVDatabaseRecords& records, QXVBackendContentManagerInterface& content,
              const nlohmann::json& object)
{
    const auto id = object.find("id");
    const auto etag = object.find(Kind<T>::etag);
    // Both members must be strings, since get_ref is used on them below.
    if (id == object.end() || !id->is_string() || etag == object.end() || !etag->is_string())
        return false;
    const auto& uuid = id->template get_ref<const std::string&>();
    // Checked before the uuid is used to look up a record or to build a file path.
    if (!isContentUuid(uuid))
        return false;
    T stored;
    // A record that is not marked as factory is never in line, even if its texts match.
    if (!records.getRecord(uuid, stored) || !stored.factory)
        return false;
    const auto file = contentFileOf<T>(content, juce::String::fromUTF8(uuid.c_str()));
    // An empty file counts as absent. If the record says downloaded but the file is gone or has 0
    // bytes, the two differ and the object is processed again.
    const bool present = file != juce::File() && file.existsAsFile() && file.getSize() > 0;
    // The cheap comparisons come first; isDescribedAlike needs up to two more record lookups.
    return stored.primary_asset_etag == etag->template get_ref<const std::string&>() &&
           stored.downloaded == present && isDescribedAlike(records, object, stored);
}

template <typename T>
void indexKind(QXVProcessorInterface* processor, const nlohmann::json& document, QXVDatabaseRecords& records,
               QXVBackendContentManagerInterface& content, IndexResult& result)
{
    const auto list = document.find(Kind<T>::member);
    // A file without this kind, or with something other than an array, adds nothing to the result,
    // and the remaining kinds are still indexed.
    if (list == document.end() || !list->is_array())
        return;
    QXVDetailOptions options;
    // Installed files only: nothing is asked of the back-end.
    options.queueRequests = false;
    options.queueMissingPreview = false;
    for (const auto& object : *list)
    {
        // Entries that are not objects skip the comparison and go to processContentDetailJson like
        // the changed ones.
        if (object.is_object() && isInLine<T>(records, content, object))
        {
            ++result.unchanged;
            continue;
        }
        // options is reused for the whole list, so each object gets a new flag and the pointer is
        // set again. Otherwise a true from one object could be counted for the next.
        bool stored = false;
        options.stored = &stored;
        // Each processed object adds to exactly one counter: no value means refused; otherwise the
        // flag separates stored from unstored.
        if (!processContentDetailJson<T>(processor, object, options).has_value())
            ++result.refused;
        else if (stored)
            ++result.stored;
        else
            ++result.unstored;
    }
}

// The record file of the processor's factory folder, parsed; a discarded
// value when there is none or it cannot be read (a WARN for the latter two).
nlohmann::json readRecordFile(QXVProcessorInterface* processor, QXVBackendContentManagerInterface& content,
                              const char* mustHold = nullptr)
{
    const auto file = content.getFactoryFolder().getChildFile(recordFileName);
    if (!file.existsAsFile())
        return nlohmann::json(nlohmann::json::value_t::discarded);
    // The size is checked before loading, so a file over the limit is never read into memory.
    if (file.getSize() > maxRecordFileBytes)
    {
        processor->log() << QXVLogLevel::WARN
                         << "Factory library records too large, not read: " << file.getFullPathName();
        return nlohmann::json(nlohmann::json::value_t::discarded);
    }
    const auto text = file.loadFileAsString();
    // A text that does not hold the wanted uuid needs no parse.
    if (mustHold != nullptr && !text.contains(mustHold))
        return nlohmann::json(nlohmann::json::value_t::discarded);
    // With exceptions switched off, malformed text gives a discarded value instead of a throw.
    // Valid JSON whose top level is not an object is turned away by the same test.
    auto document = nlohmann::json::parse(text.toStdString(), nullptr, false);
    if (!document.is_object())
    {
        processor->log() << QXVLogLevel::WARN
                         << "Factory library records unreadable: " << file.getFullPathName();
        return nlohmann::json(nlohmann::json::value_t::discarded);
    }
    return document;
}
} // namespace

template <typename T> bool indexFactoryItem(QXVProcessorInterface* processor, const juce::String& uuid)
{
    auto* content = processor != nullptr ? processor->getBackendContentManager() : nullptr;
    auto* database = processor != nullptr ? processor->getDatabaseManager() : nullptr;
    auto* records = database != nullptr ? database->getRecords() : nullptr;
    // When processor is null, content is null too, so the later uses of processor are reached only
    // with a valid pointer.
    if (content == nullptr || records == nullptr || !isContentUuid(uuid) || content->isFactoryFolderMissing())
        return false;
    const auto wanted = uuid.toStdString();
    // The search in readRecordFile only rules files out: the uuid may also occur elsewhere in the
    // text, for example as a pack's id, so the loop below still compares each object's own id.
    const auto document = readRecordFile(processor, *content, wanted.c_str());
    if (!document.is_object())
        return false;
    const auto list = document.find(Kind<T>::member);
    if (list == document.end() || !list->is_array())
        return false;
    for (const auto& object : *list)
    {
        // An entry that is not an object gets end() as a placeholder; the condition below rejects
        // it before id is dereferenced.
        const auto id = object.is_object() ? object.find("id") : object.end();
        if (!object.is_object() || id == object.end() || !id->is_string() ||
            id->template get_ref<const std::string&>() != wanted)
            continue;
        QXVDetailOptions options;
        options.queueRequests = false;
        options.queueMissingPreview = false;
        T stored;
        // A parsed object is not enough: the record must also be readable from the library
        // afterwards. The first object with the wanted id decides, and later duplicates are not
        // looked at.
        return processContentDetailJson<T>(processor, object, options).has_value() &&
               records->getRecord(wanted, stored);
    }
    return false;
}

// The template is defined in this source file, so the types that other sources may use have to be
// instantiated here.
template bool indexFactoryItem<QXVDBWavetable>(QXVProcessorInterface*, const juce::String&);
template bool indexFactoryItem<QXVDBSample>(QXVProcessorInterface*, const juce::String&);
template bool indexFactoryItem<QXVDBPreset>(QXVProcessorInterface*, const juce::String&);

IndexResult indexFactoryLibrary(QXVProcessorInterface* processor)
{
    IndexResult result;
    auto* content = processor != nullptr ? processor->getBackendContentManager() : nullptr;
    auto* database = processor != nullptr ? processor->getDatabaseManager() : nullptr;
    auto* records = database != nullptr ? database->getRecords() : nullptr;
    if (content == nullptr || records == nullptr || content->isFactoryFolderMissing())
        return result;
    const auto document = readRecordFile(processor, *content);
    if (!document.is_object())
        return result;
    // Set only once the record file has parsed to an object, so callers can tell an empty library
    // from one that was not read.
    result.found = true;
    indexKind<QXVDBWavetable>(processor, document, *records, *content, result);
    indexKind<QXVDBSample>(processor, document, *records, *content, result);
    indexKind<QXVDBPreset>(processor, document, *records, *content, result);
    // Only unstored items make this a warning. With 120 stored, 3 refused and 0 unstored, the INFO
    // line is written and the refusals appear just as a number.
    if (result.unstored == 0)
    {
        processor->log() << QXVLogLevel::INFO << "Factory library indexed: " << result.stored << " stored, "
                         << result.unchanged << " unchanged, " << result.refused << " refused.";
        return result;
    }
    // Separates a database that could not be opened properly from a healthy one that did not take
    // the records.
    const auto why = database->isHealthy() ? juce::String("the library could not be written")
                                           : juce::String("the library is unreadable");
    processor->log() << QXVLogLevel::WARN << "Factory library not indexed: " << why << " ("
                     << database->getDatabasePath() << "): " << result.stored << " stored, "
                     << result.unstored << " not stored, " << result.unchanged << " unchanged, "
                     << result.refused << " refused.";
    return result;
}
} // namespace QXVFactoryLibrary
