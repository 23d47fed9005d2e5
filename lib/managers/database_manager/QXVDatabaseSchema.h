#pragma once

#include "core/QXVUtf8.h"
#include "managers/records/QXVContentRecords.h"

#include <optional>
#include <string>
#include <variant>
#include <vector>

// The schema of the content database: one table description per record type
// and the indexes. The descriptions exist before any database is opened.

enum class QXVColumnType
{
    Text,    // std::string
    Integer, // int32_t and bool
    Blob     // std::vector<char>
};

struct QXVColumnInfo
{
    std::string name;
    QXVColumnType type = QXVColumnType::Text;
    bool notNull = true;
    bool primaryKey = false;
    std::optional<std::string> defaultValue; // an SQL literal: '', 0, 1, -1
};

struct QXVTableInfo
{
    std::string name;
    std::vector<QXVColumnInfo> columns; // in schema order
    int primaryKeyColumn = -1;          // index into columns, -1 for none

    // The name in double quotes, as statements use it.
    std::string quotedName() const;
    const QXVColumnInfo* findColumn(const std::string& columnName) const;

    // Statement pieces made once from the columns: "t"."a", "t"."b", ... for
    // selections; "a", "b", ... for inserts; (?, ?, ...) for one row of values.
    std::string qualifiedColumnList;
    std::string columnList;
    std::string rowPlaceholders;
};

struct QXVIndexInfo
{
    std::string name;
    std::string table;
    std::vector<std::string> columns;
    bool unique = true;
};

// Where a column's value lives in a record of type R.
template <typename R>
using QXVColumnMember = std::variant<std::string R::*, int32_t R::*, bool R::*, std::vector<char> R::*>;

// A table description with the record members of its columns (same order).
template <typename R> struct QXVTable : QXVTableInfo
{
    std::vector<QXVColumnMember<R>> members;
};

// The table of a record type (defined for the thirteen records).
template <typename R> const QXVTable<R>& tableOf();
template <> const QXVTable<QXVDBTag>& tableOf<QXVDBTag>();
template <> const QXVTable<QXVDBTagging>& tableOf<QXVDBTagging>();
template <> const QXVTable<QXVDBFavorite>& tableOf<QXVDBFavorite>();
template <> const QXVTable<QXVDBPresetContent>& tableOf<QXVDBPresetContent>();
template <> const QXVTable<QXVDBPreset>& tableOf<QXVDBPreset>();
template <> const QXVTable<QXVDBSample>& tableOf<QXVDBSample>();
template <> const QXVTable<QXVDBWavetable>& tableOf<QXVDBWavetable>();
template <> const QXVTable<QXVDBPresetPack>& tableOf<QXVDBPresetPack>();
template <> const QXVTable<QXVDBSamplePack>& tableOf<QXVDBSamplePack>();
template <> const QXVTable<QXVDBWavetablePack>& tableOf<QXVDBWavetablePack>();
template <> const QXVTable<QXVDBPresetPackAuthor>& tableOf<QXVDBPresetPackAuthor>();
template <> const QXVTable<QXVDBSamplePackAuthor>& tableOf<QXVDBSamplePackAuthor>();
template <> const QXVTable<QXVDBWavetablePackAuthor>& tableOf<QXVDBWavetablePackAuthor>();

// The thirteen tables in the order the storage lists them.
const std::vector<const QXVTableInfo*>& allTables();

// The indexes, created after the tables: "favorites", "idx_preset_content",
// "idx_tagging" (unique), "idx_tagging_taggable" (the tag reads of one record)
// and "idx_preset_pack", "idx_wavetable_pack", "idx_sample_pack" (a pack's
// content rows with their downloaded and factory flags: pack filters and
// downloaded counts).
const std::vector<QXVIndexInfo>& allIndexes();

// The version a migrated file carries in PRAGMA user_version.
inline constexpr int currentDatabaseUserVersion = 2;

// The first text column of the record whose bytes may not be stored (not
// well-formed UTF-8, or holding a NUL byte); null when every text is storable.
template <typename R> const QXVColumnInfo* findUnstorableText(const R& record)
{
    const auto& table = tableOf<R>();
    for (size_t i = 0; i < table.members.size(); ++i)
        if (const auto* member = std::get_if<std::string R::*>(&table.members[i]))
            if (!isStorableText(record.**member))
                return &table.columns[i];
    return nullptr;
}
