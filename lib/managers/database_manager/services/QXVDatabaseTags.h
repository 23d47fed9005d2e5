#pragma once

#include "managers/database_manager/QXVDatabaseAccess.h"

#include <map>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

// The tags of one preset record, read together with the record.
struct QXVPresetRecordTags
{
    bool found = false; // the database holds a preset record of the uuid
    std::vector<QXVDBTag> tags;
};

// The tags of records.
class QXVDatabaseTags : public QXVDatabaseService
{
public:
    using QXVDatabaseService::QXVDatabaseService;

    // The preset record of the uuid and its tags in one read transaction, so
    // that a writer of another connection is seen wholly or not at all; empty
    // when the read failed (the database busy, locked or damaged).
    std::optional<QXVPresetRecordTags> getPresetRecordTags(const std::string& presetUuid);

    // Content and pack kinds: the tags linked to the record (uuid and kind word).
    template <typename T> std::optional<std::vector<QXVDBTag>> getTagsForRecord(const T& record);
    // The same for many records of one kind in one statement: each record's
    // uuid with its tags (a record without tags has no entry); empty on a failure.
    template <typename T>
    std::map<std::string, std::vector<QXVDBTag>> getTagsForRecords(const std::vector<T>& records);
    // Presets and samples: whether a tag of exactly that name is linked to the record.
    template <typename T> bool recordHasTag(const T& record, const std::string& tagName);
    // Content kinds: the tags of exactly that type linked to the record (its
    // uuid and kind word); no statement runs for an empty type.
    template <typename T>
    std::vector<QXVDBTag> getRecordTagsOfType(const T& record, const std::string& tagType);
    // The preset tags: every tag whose type contains "Preset" (any case) and
    // not "PresetPack", in the database's order; empty on a failure.
    std::vector<QXVDBTag> getPresetTags();
    // In one transaction: the preset's taggings are replaced by the given ones.
    std::optional<bool> replaceRecordTaggings(const std::string& presetUuid,
                                              const std::vector<QXVDBTagging>& taggings);
};

// The preset-tag select of QXVDatabaseTags::getPresetTags on any service's
// access object; nothing on a failure.
std::optional<std::vector<QXVDBTag>> selectPresetTags(QXVDatabaseAccess& access);

// Whether the tag's name, lower-cased, is in `seen` already; adds it when it
// is not. Run over one list with a fresh set, it keeps the first tag of each
// name (compared ignoring case) and marks the later ones.
bool isDuplicateTagName(std::unordered_set<std::string>& seen, const QXVDBTag& tag);
