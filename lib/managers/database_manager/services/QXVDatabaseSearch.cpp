#include "QXVDatabaseSearch.h"

#include <algorithm>
#include <set>

template <typename T>
std::optional<std::vector<T>> QXVDatabaseSearch::getRecordsGroupedByTag(const std::vector<std::string>& uuids,
                                                                        const std::string& groupingTagType)
{
    return access->safeOperation(
        [&]
        {
            auto& storage = access->storage();
            const auto query = [&](const std::vector<std::string>& piece)
            {
                return storage.selectAllWith<T, std::string>(
                    "tag.name"_sql,
                    "LEFT JOIN tagging ON {0}.uuid = tagging.taggable_uuid "
                    "LEFT JOIN tag ON tagging.tag_uuid = tag.uuid "
                    "WHERE {0}.uuid IN (?) AND tag.type = ? "
                    "GROUP BY {0}.uuid, tag.name ORDER BY tag.name, {0}.display_name"_sql,
                    {&tableOf<T>()}, {piece, groupingTagType});
            };

            const size_t room = static_cast<size_t>(std::max(1, storage.getVariableLimit() - 1));
            std::vector<std::pair<T, std::tuple<std::string>>> rows;
            if (uuids.size() <= room)
                rows = query(uuids);
            else
            {
                for (size_t from = 0; from < uuids.size(); from += room)
                {
                    const std::vector<std::string> piece(
                        uuids.begin() + static_cast<std::ptrdiff_t>(from),
                        uuids.begin() + static_cast<std::ptrdiff_t>(std::min(uuids.size(), from + room)));
                    auto pieceRows = query(piece);
                    std::move(pieceRows.begin(), pieceRows.end(), std::back_inserter(rows));
                }
                // Each piece is in order already; the merge keeps that order.
                std::stable_sort(rows.begin(), rows.end(),
                                 [](const auto& a, const auto& b)
                                 {
                                     const auto& tagA = std::get<0>(a.second);
                                     const auto& tagB = std::get<0>(b.second);
                                     if (tagA != tagB)
                                         return tagA < tagB;
                                     return a.first.display_name < b.first.display_name;
                                 });
            }

            std::vector<T> records;
            records.reserve(rows.size());
            for (auto& row : rows)
                records.push_back(std::move(row.first));
            return records;
        });
}

template <typename T>
std::vector<T> QXVDatabaseSearch::orderByGroupingTag(const std::vector<T>& records,
                                                     const std::string& groupingTagType)
{
    if (groupingTagType.empty())
        return records;

    std::vector<std::string> uuids;
    uuids.reserve(records.size());
    for (const auto& record : records)
        uuids.push_back(record.uuid);
    auto grouped = getRecordsGroupedByTag<T>(uuids, groupingTagType).value_or(std::vector<T>());

    std::set<std::string> seen;
    std::vector<T> kept;
    for (auto& record : grouped)
        if (seen.insert(record.uuid).second)
            kept.push_back(std::move(record));

    std::vector<T> list;
    list.reserve(records.size());
    for (const auto& record : records)
        if (seen.count(record.uuid) == 0)
            list.push_back(record);
    std::sort(list.begin(), list.end(),
              [](const T& a, const T& b) { return a.display_name < b.display_name; });
    std::move(kept.begin(), kept.end(), std::back_inserter(list));
    return list;
}

namespace
{
template <QXVEtagColumn Column, typename T> const std::string& etagOf(const T& record)
{
    if constexpr (Column == QXVEtagColumn::primaryAsset)
        return record.primary_asset_etag;
    else if constexpr (Column == QXVEtagColumn::previewAsset)
        return record.preview_asset_etag;
    else
        return record.primary_image_etag;
}

template <QXVEtagColumn Column> constexpr QXVSql staleWhere()
{
    if constexpr (Column == QXVEtagColumn::primaryAsset)
        return "WHERE ({T}.uuid IN (?) AND {T}.primary_asset_etag NOT IN (?))"_sql;
    else if constexpr (Column == QXVEtagColumn::previewAsset)
        return "WHERE ({T}.uuid IN (?) AND {T}.preview_asset_etag NOT IN (?))"_sql;
    else
        return "WHERE ({T}.uuid IN (?) AND {T}.primary_image_etag NOT IN (?))"_sql;
}
} // namespace

template <QXVEtagColumn Column, typename T>
std::vector<T> QXVDatabaseSearch::getRecordsWithStaleEtag(const std::vector<T>& received)
{
    if (received.empty())
        return {};
    std::vector<std::string> uuids, etags;
    uuids.reserve(received.size());
    etags.reserve(received.size());
    for (const auto& record : received)
    {
        uuids.push_back(record.uuid);
        etags.push_back(etagOf<Column>(record));
    }

    auto stale = access->safeOperation(
        [&]
        {
            auto& storage = access->storage();
            if (uuids.size() + etags.size() <= static_cast<size_t>(std::max(1, storage.getVariableLimit())))
                return storage.selectAll<T>(staleWhere<Column>(), {uuids, etags});
            // Too many values for one statement: the rows of the uuids (each once), compared here.
            const std::set<std::string> given(etags.begin(), etags.end());
            const std::set<std::string> distinct(uuids.begin(), uuids.end());
            auto rows = storage.selectAll<T>("WHERE {T}.uuid IN (?)"_sql,
                                             {std::vector<std::string>(distinct.begin(), distinct.end())},
                                             QXVChunking::byList);
            rows.erase(std::remove_if(rows.begin(), rows.end(),
                                      [&](const T& row) { return given.count(etagOf<Column>(row)) != 0; }),
                       rows.end());
            return rows;
        });
    return stale.value_or(std::vector<T>());
}

#define QXV_SEARCH_STALE(Column, T)                                                                          \
    template std::vector<T> QXVDatabaseSearch::getRecordsWithStaleEtag<QXVEtagColumn::Column, T>(            \
        const std::vector<T>&);
#define QXV_SEARCH_STALE_CONTENT(T)                                                                          \
    QXV_SEARCH_STALE(primaryAsset, T)                                                                        \
    QXV_SEARCH_STALE(previewAsset, T)
QXV_SEARCH_STALE_CONTENT(QXVDBPreset)
QXV_SEARCH_STALE_CONTENT(QXVDBSample)
QXV_SEARCH_STALE_CONTENT(QXVDBWavetable)
QXV_SEARCH_STALE(primaryImage, QXVDBPresetPack)
QXV_SEARCH_STALE(primaryImage, QXVDBSamplePack)
QXV_SEARCH_STALE(primaryImage, QXVDBWavetablePack)
QXV_SEARCH_STALE(primaryImage, QXVDBPresetPackAuthor)
QXV_SEARCH_STALE(primaryImage, QXVDBSamplePackAuthor)
QXV_SEARCH_STALE(primaryImage, QXVDBWavetablePackAuthor)

#define QXV_SEARCH_GROUPED(T)                                                                                \
    template std::optional<std::vector<T>> QXVDatabaseSearch::getRecordsGroupedByTag<T>(                     \
        const std::vector<std::string>&, const std::string&);                                                \
    template std::vector<T> QXVDatabaseSearch::orderByGroupingTag<T>(const std::vector<T>&,                  \
                                                                     const std::string&);
QXV_SEARCH_GROUPED(QXVDBPreset)
QXV_SEARCH_GROUPED(QXVDBSample)
QXV_SEARCH_GROUPED(QXVDBWavetable)
