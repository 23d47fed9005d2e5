#pragma once

#include "managers/database_manager/QXVDatabaseAccess.h"

#include <optional>
#include <string>
#include <vector>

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
};
