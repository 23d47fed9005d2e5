/*
 * Describes the database's tables and indexes once, as data, so that SQL text and access to record
 * members can draw on the same description. A private builder pairs each column name with the
 * record member behind it and, as its last step, composes the column lists and placeholders. Each
 * record type has a tableOf specialisation that builds its table on the first call and then hands
 * out the same object; records with equal columns share a template helper. allTables and
 * allIndexes gather the whole schema for code that walks it. Nothing here runs SQL or opens a
 * database.
 */
#include "QXVDatabaseSchema.h"

#include <type_traits>

// The name goes in unescaped, so it must hold no double quote itself. The quotes let SQLite take
// even a keyword as an identifier.
std::string QXVTableInfo::quotedName() const
{
    return "\"" + name + "\"";
}

// Compares names exactly, although SQLite ignores the case of column names, so callers must pass
// the spelling used below. The result is null when no column matches; otherwise it points into
// columns and lasts only while that vector is unchanged.
const QXVColumnInfo* QXVTableInfo::findColumn(const std::string& columnName) const
{
    for (const auto& column : columns)
        if (column.name == columnName)
            return &column;
    return nullptr;
}

namespace
{
// Bits that column() tests with a mask, so a further flag needs a free bit, the next being 2.
enum Flags
{
    plain = 0,
    primaryKey = 1
};

// Collects one table through chained calls that end in build(). Columns keep the order of the
// calls, and that order also decides the generated lists and the member positions.
template <typename R> class TableBuilder
{
public:
    explicit TableBuilder(const char* name) { table.name = name; }

    // A column of member `member` (declared in R or in a base of R).
    template <typename M, typename Base>
    TableBuilder& column(const char* name, M Base::*member, int flags = plain,
                         std::optional<std::string> defaultValue = std::nullopt)
    {
        // A pointer to an inherited member has the type of the class that declares it, so Base is
        // deduced apart from R. A member of an unrelated record is turned away at compile time.
        static_assert(std::is_base_of_v<Base, R>);
        QXVColumnInfo info;
        info.name = name;
        if constexpr (std::is_same_v<M, std::string>)
            info.type = QXVColumnType::Text;
        else if constexpr (std::is_same_v<M, std::vector<char>>)
            info.type = QXVColumnType::Blob;
        else
        {
            // A bool shares the integer column type. Any other member type, such as double or a
            // 64-bit integer, stops the build here until it is given a mapping of its own.
            static_assert(std::is_same_v<M, int32_t> || std::is_same_v<M, bool>);
            info.type = QXVColumnType::Integer;
        }
        info.primaryKey = (flags & primaryKey) != 0;
        info.defaultValue = std::move(defaultValue);
        // Taken before the push below, so size() is the index this column is about to get: 0 for a
        // uuid added first. With two primary key columns the later one would win.
        if (info.primaryKey)
            table.primaryKeyColumn = static_cast<int>(table.columns.size());
        // columns and members grow together: entry i of one describes entry i of the other, so
        // neither may be added to alone.
        table.columns.push_back(std::move(info));
        table.members.push_back(static_cast<M R::*>(member));
        return *this;
    }

    // Call it once and last: the table is moved out, which leaves the builder without its
    // contents.
    QXVTable<R> build()
    {
        const auto quoted = table.quotedName();
        // For the table tag with uuid, name and type this gives "tag"."uuid", "tag"."name",
        // "tag"."type" as the qualified list, "uuid", "name", "type" as the plain one, and (?, ?,
        // ?) once the brackets are added. The first column gets no separator, so no list starts
        // with a comma.
        for (size_t i = 0; i < table.columns.size(); ++i)
        {
            const auto separator = i == 0 ? std::string() : std::string(", ");
            const auto column = "\"" + table.columns[i].name + "\"";
            table.qualifiedColumnList += separator + quoted + "." + column;
            table.columnList += separator + column;
            table.rowPlaceholders += separator + "?";
        }
        table.rowPlaceholders = "(" + table.rowPlaceholders + ")";
        // A member is not moved implicitly on return; without std::move the whole table would be
        // copied.
        return std::move(table);
    }

private:
    QXVTable<R> table;
};

// Defaults are written as SQL literals, so the empty text carries its own quotes. Both strings are
// globals built at start-up, so no static initialiser of another source file may ask for a table
// that uses them.
const std::string emptyText = "''";
const std::string zero = "0";

// The members are named through the common base, while R fixes the record type of the finished
// table. A column added here reaches both preset and sample.
template <typename R> QXVTable<R> keyedContentTable(const char* name)
{
    using B = QXVDBKeyedContentRecord;
    return TableBuilder<R>(name)
        .column("uuid", &B::uuid, primaryKey)
        .column("taggable_type", &B::taggable_type)
        .column("pack_id", &B::pack_id)
        .column("name", &B::name)
        .column("display_name", &B::display_name)
        .column("key_root", &B::key_root)
        .column("key_mode", &B::key_mode)
        .column("bpm", &B::bpm)
        .column("thumbnail_levels", &B::thumbnail_levels)
        .column("factory", &B::factory)
        .column("downloaded", &B::downloaded)
        .column("path", &B::path)
        .column("primary_asset_etag", &B::primary_asset_etag, plain, emptyText)
        .column("preview_asset_etag", &B::preview_asset_etag, plain, emptyText)
        .column("recently_published", &B::recently_published, plain, zero)
        .build();
}

// Shared by the three pack tables. content_count defaults to -1, which no real count can be, so a
// row filled by the default stays distinct from a pack counted as empty.
template <typename R> QXVTable<R> packTable(const char* name)
{
    using B = QXVDBPackRecord;
    return TableBuilder<R>(name)
        .column("uuid", &B::uuid, primaryKey)
        .column("author_id", &B::author_id)
        .column("name", &B::name)
        .column("tagline", &B::tagline)
        .column("description", &B::description)
        .column("taggable_type", &B::taggable_type)
        .column("factory", &B::factory)
        .column("default_content", &B::default_content, plain, zero)
        .column("primary_image_etag", &B::primary_image_etag, plain, emptyText)
        .column("recently_published", &B::recently_published, plain, zero)
        .column("recently_updated", &B::recently_updated, plain, zero)
        .column("content_count", &B::content_count, plain, std::string("-1"))
        .build();
}

template <typename R> QXVTable<R> packAuthorTable(const char* name)
{
    using B = QXVDBPackAuthorRecord;
    return TableBuilder<R>(name)
        .column("uuid", &B::uuid, primaryKey)
        .column("name", &B::name)
        .column("taggable_type", &B::taggable_type)
        .column("primary_image_etag", &B::primary_image_etag, plain, emptyText)
        .build();
}
} // namespace

// The local static is initialised once even when threads make the first call together, and its
// address stays the same afterwards; allTables relies on that. The other specialisations work the
// same way.
template <> const QXVTable<QXVDBTag>& tableOf<QXVDBTag>()
{
    using R = QXVDBTag;
    static const auto table = TableBuilder<R>("tag")
                                  .column("uuid", &R::uuid, primaryKey)
                                  .column("name", &R::name)
                                  .column("type", &R::type)
                                  .build();
    return table;
}

// No column is marked as primary key, so primaryKeyColumn keeps its initial value; favorite and
// preset_content are alike in this.
template <> const QXVTable<QXVDBTagging>& tableOf<QXVDBTagging>()
{
    using R = QXVDBTagging;
    static const auto table = TableBuilder<R>("tagging")
                                  .column("tag_uuid", &R::tag_uuid)
                                  .column("taggable_uuid", &R::taggable_uuid)
                                  .column("taggable_type", &R::taggable_type)
                                  .build();
    return table;
}

// A row that leaves needs_sync to the default gets 1, so it counts as still to be synced.
template <> const QXVTable<QXVDBFavorite>& tableOf<QXVDBFavorite>()
{
    using R = QXVDBFavorite;
    static const auto table = TableBuilder<R>("favorite")
                                  .column("taggable_uuid", &R::taggable_uuid)
                                  .column("taggable_type", &R::taggable_type)
                                  .column("needs_sync", &R::needs_sync, plain, std::string("1"))
                                  .build();
    return table;
}

template <> const QXVTable<QXVDBPresetContent>& tableOf<QXVDBPresetContent>()
{
    using R = QXVDBPresetContent;
    static const auto table = TableBuilder<R>("preset_content")
                                  .column("preset_uuid", &R::preset_uuid)
                                  .column("preset_type", &R::preset_type)
                                  .column("content_uuid", &R::content_uuid)
                                  .column("content_type", &R::content_type)
                                  .build();
    return table;
}

template <> const QXVTable<QXVDBPreset>& tableOf<QXVDBPreset>()
{
    static const auto table = keyedContentTable<QXVDBPreset>("preset");
    return table;
}

template <> const QXVTable<QXVDBSample>& tableOf<QXVDBSample>()
{
    static const auto table = keyedContentTable<QXVDBSample>("sample");
    return table;
}

// Spelled out instead of using keyedContentTable because it has no key_root, key_mode or bpm: 12
// columns against 15. A change to the columns they share must be made in both places.
template <> const QXVTable<QXVDBWavetable>& tableOf<QXVDBWavetable>()
{
    using R = QXVDBWavetable;
    static const auto table = TableBuilder<R>("wavetable")
                                  .column("uuid", &R::uuid, primaryKey)
                                  .column("taggable_type", &R::taggable_type)
                                  .column("pack_id", &R::pack_id)
                                  .column("name", &R::name)
                                  .column("display_name", &R::display_name)
                                  .column("thumbnail_levels", &R::thumbnail_levels)
                                  .column("factory", &R::factory)
                                  .column("downloaded", &R::downloaded)
                                  .column("path", &R::path)
                                  .column("primary_asset_etag", &R::primary_asset_etag, plain, emptyText)
                                  .column("preview_asset_etag", &R::preview_asset_etag, plain, emptyText)
                                  .column("recently_published", &R::recently_published, plain, zero)
                                  .build();
    return table;
}

template <> const QXVTable<QXVDBPresetPack>& tableOf<QXVDBPresetPack>()
{
    static const auto table = packTable<QXVDBPresetPack>("preset_pack");
    return table;
}

template <> const QXVTable<QXVDBSamplePack>& tableOf<QXVDBSamplePack>()
{
    static const auto table = packTable<QXVDBSamplePack>("sample_pack");
    return table;
}

template <> const QXVTable<QXVDBWavetablePack>& tableOf<QXVDBWavetablePack>()
{
    static const auto table = packTable<QXVDBWavetablePack>("wavetable_pack");
    return table;
}

template <> const QXVTable<QXVDBPresetPackAuthor>& tableOf<QXVDBPresetPackAuthor>()
{
    static const auto table = packAuthorTable<QXVDBPresetPackAuthor>("preset_pack_author");
    return table;
}

template <> const QXVTable<QXVDBSamplePackAuthor>& tableOf<QXVDBSamplePackAuthor>()
{
    static const auto table = packAuthorTable<QXVDBSamplePackAuthor>("sample_pack_author");
    return table;
}

template <> const QXVTable<QXVDBWavetablePackAuthor>& tableOf<QXVDBWavetablePackAuthor>()
{
    static const auto table = packAuthorTable<QXVDBWavetablePackAuthor>("wavetable_pack_author");
    return table;
}

// A new record type must be added here as well as given a tableOf, or code that walks this list
// passes over its table.
const std::vector<const QXVTableInfo*>& allTables()
{
    static const std::vector<const QXVTableInfo*> tables{
        &tableOf<QXVDBFavorite>(),
        &tableOf<QXVDBTagging>(),
        &tableOf<QXVDBTag>(),
        &tableOf<QXVDBPresetContent>(),
        &tableOf<QXVDBPreset>(),
        &tableOf<QXVDBPresetPack>(),
        &tableOf<QXVDBPresetPackAuthor>(),
        &tableOf<QXVDBWavetable>(),
        &tableOf<QXVDBWavetablePack>(),
        &tableOf<QXVDBWavetablePackAuthor>(),
        &tableOf<QXVDBSample>(),
        &tableOf<QXVDBSamplePack>(),
        &tableOf<QXVDBSamplePackAuthor>(),
    };
    return tables;
}

// Table and column names are plain strings that the compiler does not check against the tables
// above, so a renamed column must be renamed here too.
const std::vector<QXVIndexInfo>& allIndexes()
{
    // Column order matters, as SQLite searches an index from its leftmost column. idx_tagging
    // starts with tag_uuid and so does not serve a search by taggable_uuid alone, which
    // idx_tagging_taggable does. The three pack indexes lie on the content tables, not the pack
    // tables, and serve pack_id alone or with downloaded and then factory.
    static const std::vector<QXVIndexInfo> indexes{
        {"favorites", "favorite", {"taggable_uuid", "taggable_type"}, true},
        {"idx_preset_content", "preset_content", {"preset_uuid", "content_uuid", "content_type"}, true},
        {"idx_tagging", "tagging", {"tag_uuid", "taggable_uuid", "taggable_type"}, true},
        {"idx_tagging_taggable", "tagging", {"taggable_uuid", "taggable_type"}, false},
        {"idx_preset_pack", "preset", {"pack_id", "downloaded", "factory"}, false},
        {"idx_wavetable_pack", "wavetable", {"pack_id", "downloaded", "factory"}, false},
        {"idx_sample_pack", "sample", {"pack_id", "downloaded", "factory"}, false},
    };
    return indexes;
}
