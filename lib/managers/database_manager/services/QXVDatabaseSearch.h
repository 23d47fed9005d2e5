#pragma once

#include "managers/database_manager/QXVDatabaseAccess.h"

#include <optional>
#include <string>
#include <vector>

// The entity-tag columns a stale select compares: a content record's primary
// and preview files, a pack's or pack author's picture.
enum class QXVEtagColumn
{
    primaryAsset,
    previewAsset,
    primaryImage
};

// Local searches and grouped queries over the content database.
class QXVDatabaseSearch : public QXVDatabaseService
{
public:
    using QXVDatabaseService::QXVDatabaseService;

    // Content kinds: the listed records that have a tag of exactly
    // `groupingTagType`, one per (record, tag name), ordered by tag name and
    // then display name (bytes). Lists longer than the connection's variable
    // limit run in pieces whose rows are merged in that order. Empty optional
    // after a failure.
    template <typename T>
    std::optional<std::vector<T>> getRecordsGroupedByTag(const std::vector<std::string>& uuids,
                                                         const std::string& groupingTagType);

    // The content pickers' list for a grouping tag type: the found records
    // without a tag of that type first, by display name (bytes), then the
    // grouped records, each once under the smallest of its tag names. An empty
    // type keeps the search order and runs no statement; a failed query
    // counts as no grouped record.
    template <typename T>
    std::vector<T> orderByGroupingTag(const std::vector<T>& records, const std::string& groupingTagType);

    // The stored rows, as stored, of the received records (only their uuid
    // and their value in `Column` are read) whose tag in `Column` equals none
    // of the received tags: the files they guard are older versions. Tags are
    // compared byte for byte. One statement with both lists bound; lists past
    // the connection's variable limit are selected by uuid in pieces and
    // compared here. An empty list runs no statement; empty after a failure.
    // Run it before the received records are written.
    template <QXVEtagColumn Column, typename T>
    std::vector<T> getRecordsWithStaleEtag(const std::vector<T>& received);
};
