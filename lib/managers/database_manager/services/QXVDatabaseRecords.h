#pragma once

#include "managers/database_manager/QXVDatabaseAccess.h"

#include <juce_core/juce_core.h>
#include <nlohmann/json_fwd.hpp>

#include <map>
#include <memory>

#include <optional>
#include <set>
#include <string>
#include <vector>

// Reading, writing and removing records. Each operation is one safe
// operation; a record whose texts may not be stored is refused with a WARN.
class QXVDatabaseRecords : public QXVDatabaseService
{
public:
    using QXVDatabaseService::QXVDatabaseService;

    // Content, pack and author kinds: an engaged null pointer when no row has the uuid.
    template <typename T> std::optional<std::unique_ptr<T>> findRecord(const std::string& uuid);
    // Content, pack and author kinds and tags: true and `target` overwritten when the row exists.
    template <typename T> bool getRecord(const std::string& uuid, T& target);
    // Every kind with a uuid key: insert, or replace the row with the same uuid.
    template <typename T> std::optional<bool> upsertRecord(const T& record);
    // Content kinds, tags, taggings and preset contents: all of them, or none.
    template <typename T> std::optional<bool> upsertRecords(const std::vector<T>& records);
    // Content and pack kinds: the row only (its taggings and favourite stay).
    template <typename T> std::optional<bool> removeRecord(const std::string& uuid);
    // Content kinds, in one transaction: the records' taggings, then the records.
    template <typename T> std::optional<bool> removeRecords(const std::vector<T>& records);
    // The preset records whose path is the given one: compared exactly, or
    // ignoring case where file names ignore case. Empty optional on failure.
    std::optional<std::vector<QXVDBPreset>> getPresetsAtPath(const std::string& path, bool ignoreCase);
    // Content and pack kinds.
    template <typename T> std::optional<bool> removeRecordTaggings(const T& record);
    // Content kinds: empties the stored tag of the record's primary file
    // (`preview` false) or preview, nothing else; true when a row changed.
    template <typename T> std::optional<bool> clearAssetEtag(const std::string& uuid, bool preview);
    // Content kinds: sets the record's `downloaded` and nothing else, in one
    // statement (what another writer stored meanwhile stays); true when a row changed.
    template <typename T> std::optional<bool> markDownloaded(const std::string& uuid);
    // Pack and author kinds: empties the stored tag of the record's picture,
    // nothing else; true when a row changed.
    template <typename T> std::optional<bool> clearImageEtag(const std::string& uuid);
    // Content kinds: downloaded records of kind T per listed pack (0 for a
    // listed pack without any); empty after a failure.
    template <typename T>
    std::map<std::string, int> getPackDownloadedCounts(const std::vector<std::string>& packUuids);

    // Samples and wavetables: the pack of a user file, the pack of its folder
    // (uuidFromMD5 of the folder's full path) when that folder was imported
    // whole, else "USER". One lookup on the caller's thread.
    template <typename T> std::string getUserPackUuid(const juce::File& file);

    // Content kinds: every pack holding at least one downloaded record of T,
    // once each, in the pickers' display order (QXVPackDisplayOrder); the
    // authors' names are looked up with one placeholder per distinct author.
    // `authorNames`, when given, receives the names of the authors found.
    template <typename T>
    std::vector<typename QXVContentKind<T>::Pack>
    getDownloadedPacks(std::map<std::string, std::string>* authorNames = nullptr);

    std::optional<std::vector<QXVDBPreset>> getPresetsInPack(const std::string& packUuid);
    // Pack kinds: those of the uuids that have a row (one chunked read);
    // empty optional on failure.
    template <typename P>
    std::optional<std::set<std::string>> findExistingUuids(const std::vector<std::string>& uuids);
    // Content kinds: the records of a pack (only the downloaded ones when
    // asked), in no particular order; empty optional on failure.
    template <typename T>
    std::optional<std::vector<T>> getRecordsInPack(const std::string& packUuid, bool downloadedOnly);
    // The user's preset packs ordered by name (bytes).
    std::optional<std::vector<QXVDBPresetPack>> getUserPresetPacks();

    // Content kinds: stores every back-end record of `records` (a page's
    // "collection") with its pack, author and tags, one processContentDetailJson
    // each: array elements in order, object members in name order, nothing for
    // null, any other value once. `results` is emptied first and receives the
    // entries that were stored; a refused record is logged and left out.
    template <typename T>
    static void upsertRecordsFromJson(std::vector<QXVDBContentEntry<T>>& results,
                                      QXVProcessorInterface* processorInterface,
                                      const nlohmann::json& records);
};
