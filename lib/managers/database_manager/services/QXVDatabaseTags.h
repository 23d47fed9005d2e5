#pragma once

#include "managers/database_manager/QXVDatabaseAccess.h"

#include <optional>
#include <string>
#include <vector>

// The tags of records.
class QXVDatabaseTags : public QXVDatabaseService
{
public:
    using QXVDatabaseService::QXVDatabaseService;

    // Content and pack kinds: the tags linked to the record (uuid and kind word).
    template <typename T> std::optional<std::vector<QXVDBTag>> getTagsForRecord(const T& record);
    // Presets and samples: whether a tag of exactly that name is linked to the record.
    template <typename T> bool recordHasTag(const T& record, const std::string& tagName);
    // Content kinds: the tags of exactly that type linked to the record (its
    // uuid and kind word); no statement runs for an empty type.
    template <typename T>
    std::vector<QXVDBTag> getRecordTagsOfType(const T& record, const std::string& tagType);
    // In one transaction: the preset's taggings are replaced by the given ones.
    std::optional<bool> replaceRecordTaggings(const std::string& presetUuid,
                                              const std::vector<QXVDBTagging>& taggings);
};
