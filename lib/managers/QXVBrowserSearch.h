#pragma once

#include "constants/QXVMessageNames.h"
#include "constants/QXVSettingsKeys.h"
#include "managers/QXVMessageManager.h"
#include "managers/QXVSessionInfo.h"
#include "managers/database_manager/QXVContentRecords.h"
#include "managers/database_manager/QXVDatabaseManager.h"
#include "managers/database_manager/services/QXVDatabaseRecords.h"
#include "services/QXVProcessorAccess.h"
#include "services/QXVProcessorInterface.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

// What a browser search asks for.
struct QXVBackendSearchQueryData
{
    juce::String text;
    juce::StringArray tags;
    juce::String pack;
    int page = 1;
    int sort = 2; // 0 none, 1 alphabetical, 2 most recent
    bool cloudSearch = true;
    bool packSearch = false;
    bool downloadedOnly = false;
    bool userOnly = false;

    bool operator==(const QXVBackendSearchQueryData& other) const
    {
        return text == other.text && tags == other.tags && pack == other.pack && page == other.page &&
               sort == other.sort && cloudSearch == other.cloudSearch && packSearch == other.packSearch &&
               downloadedOnly == other.downloadedOnly && userOnly == other.userOnly;
    }
    bool operator!=(const QXVBackendSearchQueryData& other) const { return !(*this == other); }
};

// A pack row of a pack search.
template <typename Pack> struct QXVDBPackEntry
{
    Pack pack;
    typename QXVContentKind<Pack>::Author author;
    std::vector<QXVDBTag> tags;
    int32_t packDownloadedCount = -1; // downloaded records in the pack; -1 until counted
};

// Whether T is a pack kind, and the rows its search caches.
template <typename T> struct QXVSearchKind
{
    static constexpr bool isPack = std::is_same_v<T, QXVDBPresetPack> || std::is_same_v<T, QXVDBSamplePack> ||
                                   std::is_same_v<T, QXVDBWavetablePack>;
    using Row = std::conditional_t<isPack, QXVDBPackEntry<T>, QXVDBContentEntry<T>>;
};

// The content record type whose downloaded flags a kind's pack counts sum.
template <typename P> struct QXVPackContent
{
    using type = P;
};
template <> struct QXVPackContent<QXVDBSamplePack>
{
    using type = QXVDBSample;
};
template <> struct QXVPackContent<QXVDBWavetablePack>
{
    using type = QXVDBWavetable;
};
template <> struct QXVPackContent<QXVDBPresetPack>
{
    using type = QXVDBPreset;
};

// The rows of a search and the drill-down tags, under their own lock.
template <typename Row> struct QXVSearchResults
{
    std::recursive_mutex lock;
    std::vector<Row> rows;
    std::vector<QXVDBTag> drillDownTags;
    // drillDownTagCounts[i]: the listed rows that carry drillDownTags[i] (when counted).
    std::vector<int> drillDownTagCounts;
};

// The least of a browser search: its query under a lock, its busy, dirty,
// deferred and cloud flags and its cached results. Lock order: the query
// lock, then the results lock, then the database's.
template <typename T> class QXVBrowserSearch : public QXVProcessorAccess
{
public:
    using Row = typename QXVSearchKind<T>::Row;
    static constexpr bool isPackSearch = QXVSearchKind<T>::isPack;

    explicit QXVBrowserSearch(QXVProcessorInterface* processorInterface)
        : QXVProcessorAccess(processorInterface)
    {
        const std::lock_guard<std::recursive_mutex> guard(queryLock);
        query = defaultQuery();
    }

    QXVBackendSearchQueryData getQuery() const
    {
        const std::lock_guard<std::recursive_mutex> guard(queryLock);
        return query;
    }

    // Takes the query, marks the search dirty and, when asked, posts
    // CONTENT_QUERY_CHANGED (pack searches PACK_QUERY_CHANGED) with the kind number.
    void setQuery(const QXVBackendSearchQueryData& newQuery, bool notify)
    {
        {
            const std::lock_guard<std::recursive_mutex> guard(queryLock);
            query = newQuery;
            dirty = true;
        }
        if (notify && processorInterface != nullptr)
            if (auto* bus = processorInterface->getMessageManager())
                bus->postMessage(isPackSearch ? QXVMessageNames::PACK_QUERY_CHANGED
                                              : QXVMessageNames::CONTENT_QUERY_CHANGED,
                                 kindNumber(), {}, {}, {});
    }

    void resetQuery(bool notify) { setQuery(defaultQuery(), notify); }

    // Runs the search when the query changed since the last one. No search
    // engine is attached yet: the dirty mark is cleared.
    void searchIfDirty()
    {
        const std::lock_guard<std::recursive_mutex> guard(queryLock);
        dirty = false;
    }

    // Empty text, tags and pack, page 1, the session's sort (2 when it has
    // none), cloud search asked for.
    QXVBackendSearchQueryData defaultQuery() const
    {
        QXVBackendSearchQueryData fresh;
        fresh.sort = sessionSortType(processorInterface);
        fresh.packSearch = isPackSearch;
        return fresh;
    }

    static int sessionSortType(QXVProcessorInterface* processor)
    {
        auto* session = processor != nullptr ? processor->getSessionInfo() : nullptr;
        if (session == nullptr || !session->tree.isValid())
            return 2;
        const auto value = session->tree.getProperty(browserSortTypeKey(), 2);
        const int sort = value.isInt() || value.isInt64() || value.isDouble() ? static_cast<int>(value) : 2;
        return sort >= 0 && sort <= 2 ? sort : 2;
    }

    static int kindNumber() { return QXVContentKind<T>::family; }

    // Re-reads the downloaded counts of the given packs and stores them in the
    // cached rows of those packs; answers the packs whose rows changed. Holds
    // the results lock for the whole refresh, the database read included.
    std::set<std::string> _refreshDownloadedCounts(const std::vector<std::string>& packUuids)
    {
        std::set<std::string> changed;
        const std::lock_guard<std::recursive_mutex> guard(results.lock);
        auto* database = processorInterface != nullptr ? processorInterface->getDatabaseManager() : nullptr;
        auto* records = database != nullptr ? database->getRecords() : nullptr;
        if (records == nullptr || packUuids.empty())
            return changed;
        using Content = typename QXVPackContent<T>::type;
        const auto counts = records->template getPackDownloadedCounts<Content>(packUuids);
        for (auto& row : results.rows)
        {
            const auto found = counts.find(row.pack.uuid);
            if (found == counts.end() || row.packDownloadedCount == found->second)
                continue;
            row.packDownloadedCount = found->second;
            changed.insert(row.pack.uuid);
        }
        return changed;
    }

    // A record (content searches) or pack (pack searches) that left the
    // library: a factory one stays listed, not downloaded, while the last run
    // was a cloud search; otherwise its rows go, the others keep their order.
    // A preset search also lowers the drill-down counts of the dropped rows'
    // tags by one each and drops the tags that no row carries any more.
    void removeFromResults(const std::string& uuid, bool factory)
    {
        const std::lock_guard<std::recursive_mutex> guard(results.lock);
        auto& rows = results.rows;
        if (factory && cloud.load())
        {
            if constexpr (!isPackSearch)
            {
                const auto found = std::find_if(rows.begin(), rows.end(),
                                                [&](const Row& row) { return row.record.uuid == uuid; });
                if (found != rows.end())
                    found->record.downloaded = false;
            }
            return;
        }
        std::vector<QXVDBTag> droppedTags;
        const auto kept = std::stable_partition(rows.begin(), rows.end(),
                                                [&](const Row& row) { return uuidOf(row) != uuid; });
        if constexpr (std::is_same_v<T, QXVDBPreset>)
            for (auto row = kept; row != rows.end(); ++row)
                droppedTags.insert(droppedTags.end(), row->tags.begin(), row->tags.end());
        rows.erase(kept, rows.end());
        if constexpr (std::is_same_v<T, QXVDBPreset>)
            _lowerDrillDownCounts(droppedTags);
    }

    std::atomic<bool> busy{false};
    std::atomic<bool> dirty{false};
    std::atomic<bool> deferred{false};
    std::atomic<bool> cloud{false};
    QXVSearchResults<Row> results;

private:
    static const std::string& uuidOf(const Row& row)
    {
        if constexpr (isPackSearch)
            return row.pack.uuid;
        else
            return row.record.uuid;
    }

    // Under the results lock.
    void _lowerDrillDownCounts(const std::vector<QXVDBTag>& tags)
    {
        auto& names = results.drillDownTags;
        auto& counts = results.drillDownTagCounts;
        if (counts.size() != names.size())
            return; // not counted
        for (const auto& tag : tags)
            for (size_t i = 0; i < names.size(); ++i)
                if (names[i].name == tag.name && counts[i] > 0)
                    --counts[i];
        size_t out = 0;
        for (size_t i = 0; i < names.size(); ++i)
            if (counts[i] > 0)
            {
                if (out != i)
                {
                    names[out] = std::move(names[i]);
                    counts[out] = counts[i];
                }
                ++out;
            }
        names.resize(out);
        counts.resize(out);
    }

    mutable std::recursive_mutex queryLock;
    QXVBackendSearchQueryData query;
};
