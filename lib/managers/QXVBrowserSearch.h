#pragma once

#include "constants/QXVMessageNames.h"
#include "constants/QXVSettingsKeys.h"
#include "managers/QXVMessageManager.h"
#include "managers/QXVSessionInfo.h"
#include "managers/database_manager/QXVContentRecords.h"
#include "managers/database_manager/QXVDatabaseManager.h"
#include "managers/database_manager/services/QXVDatabaseRecords.h"
#include "managers/database_manager/services/QXVDatabaseSearch.h"
#include "services/QXVProcessorAccess.h"
#include "services/QXVProcessorInterface.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

// What a browser search asks for, and the totals its last answer gave.
struct QXVBackendSearchQueryData
{
    juce::String text;
    juce::StringArray tags;
    juce::String pack;
    int page = 1;
    int sort = 2; // 0 none (shuffled), 1 alphabetical, 2 most recent
    bool cloudSearch = true;
    bool packSearch = false;
    bool favoritesOnly = false;
    bool downloadedOnly = false;
    bool userOnly = false;
    bool creditedOnly = false;
    // The user's own shuffle seed (0: none) and the day's shuffle value in
    // [-1, 1), which the search copies in when it starts.
    float userShuffleSeed = 0.0f;
    float dailyShuffle = 0.0f;
    // Written by every answer: a new search holds 1 and 0.
    int totalPages = 1;
    int totalCount = 0;

    bool operator==(const QXVBackendSearchQueryData& other) const
    {
        return text == other.text && tags == other.tags && pack == other.pack && page == other.page &&
               sort == other.sort && cloudSearch == other.cloudSearch && packSearch == other.packSearch &&
               favoritesOnly == other.favoritesOnly && downloadedOnly == other.downloadedOnly &&
               userOnly == other.userOnly && creditedOnly == other.creditedOnly &&
               userShuffleSeed == other.userShuffleSeed && dailyShuffle == other.dailyShuffle &&
               totalPages == other.totalPages && totalCount == other.totalCount;
    }
    bool operator!=(const QXVBackendSearchQueryData& other) const { return !(*this == other); }

    // No text, tags or pack and none of the four filters: what analytics
    // does not report as a search of its own.
    bool isDefaultSearch() const
    {
        return text.isEmpty() && tags.isEmpty() && pack.isEmpty() && !favoritesOnly && !downloadedOnly &&
               !userOnly && !creditedOnly;
    }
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
    std::vector<QXVDrilldownTag> drillDownTags;
};

// What an answer (a local job's result or a cloud page) brings to its search.
template <typename Row> struct QXVSearchAnswer
{
    uint64_t generation = 0; // the query generation it was asked with
    uint64_t ticket = 0;     // the search start it belongs to
    int page = 1;
    int totalPages = 1;
    int totalCount = 0;
    std::vector<Row> rows;
    // The downloaded counts of the rows' packs, which every held row of
    // those packs takes (a later page's count refreshes earlier pages' rows).
    std::map<std::string, int> packCounts;
    // Page 1 only: the chips that replace the present ones.
    std::optional<std::vector<QXVDrilldownTag>> drillDownTags;
    // Whether the answer is reported to analytics (cloud answers).
    bool report = false;
    // Whether a local search job gave it.
    bool local = false;
};

// A browser search: its query under the search lock, its searching, dirty,
// deferred and cloud flags and its cached results. Each query change counts
// one generation; a job or request carries the generation it was made for,
// and its answer is applied only while that generation stands. Lock order:
// the search lock, then the results lock, then the database's; database
// work of an answer runs before the first of them is taken.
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
        dailyShuffle = _drawDailyShuffle();
        dailyShuffleDrawnMs = juce::Time::currentTimeMillis();
    }

    QXVBackendSearchQueryData getQuery() const
    {
        const std::lock_guard<std::recursive_mutex> guard(queryLock);
        return query;
    }

    // The number of query changes so far.
    uint64_t getGeneration() const
    {
        const std::lock_guard<std::recursive_mutex> guard(queryLock);
        return generation;
    }

    // The same number without the search lock, for work that may not wait
    // for it (a job asks between database statements).
    uint64_t currentGeneration() const noexcept { return atomicGeneration.load(); }

    // Takes the query, counts a new generation, marks the search dirty and,
    // when asked, posts CONTENT_QUERY_CHANGED (pack searches
    // PACK_QUERY_CHANGED) with the kind number.
    void setQuery(const QXVBackendSearchQueryData& newQuery, bool notify)
    {
        {
            const std::lock_guard<std::recursive_mutex> guard(queryLock);
            query = newQuery;
            atomicGeneration = ++generation;
            dirty = true;
        }
        if (notify && processorInterface != nullptr)
            if (auto* bus = processorInterface->getMessageManager())
                bus->postMessage(isPackSearch ? QXVMessageNames::PACK_QUERY_CHANGED
                                              : QXVMessageNames::CONTENT_QUERY_CHANGED,
                                 kindNumber(), {}, {}, {});
    }

    // The default query; the totals of the results still held stay with them.
    void resetQuery(bool notify)
    {
        const std::lock_guard<std::recursive_mutex> guard(queryLock);
        auto fresh = defaultQuery();
        fresh.totalPages = query.totalPages;
        fresh.totalCount = query.totalCount;
        setQuery(fresh, notify);
    }

    // Sets the query as restored from the browser's saved state: its next
    // answer is not reported to analytics.
    void restoreQuery(const QXVBackendSearchQueryData& restored)
    {
        const std::lock_guard<std::recursive_mutex> guard(queryLock);
        skipNextSearchEvent = true;
        setQuery(restored, false);
    }

    // Runs the search when the query changed since the last run. Before the
    // browser's mode is decided it only notes that it was asked.
    void searchIfDirty()
    {
        const std::lock_guard<std::recursive_mutex> guard(queryLock);
        if (!_isModeResolved())
        {
            deferred = true;
            return;
        }
        if (dirty)
            performSearch();
    }

    // Runs a search that was asked for before the mode was decided.
    void runDeferredSearch()
    {
        const std::lock_guard<std::recursive_mutex> guard(queryLock);
        if (deferred.exchange(false))
            searchIfDirty();
    }

    // The search start: before the mode is decided it is deferred. Else it
    // searches the back-end when the query asks for it, the browser is in
    // cloud mode and neither downloaded-only nor user-only is set, and the
    // local database otherwise; it sets `busy` and, for page 1, posts
    // NEW_PACK_SEARCH_STARTING (content searches NEW_CONTENT_SEARCH_STARTING)
    // with the kind number. Message thread (or the paging list, under the
    // search lock).
    void performSearch();

    // The next page of a cloud search, while there is one: raises `page`
    // without a new generation and starts the search again.
    bool requestNextPage()
    {
        const std::lock_guard<std::recursive_mutex> guard(queryLock);
        if (busy || query.page >= query.totalPages)
            return false;
        ++query.page;
        performSearch();
        return true;
    }

    // Applies a finished search: stale answers (another generation) are
    // dropped with a DEBUG line. Else, under the search lock and then the
    // results lock: the totals; page 1 replaces the rows (and the chips when
    // the answer has them), later pages append and every earlier row of the
    // page's packs takes the page's count; `busy` is cleared when the
    // answer belongs to the latest start; the answer is reported (a
    // restored query's first answer only clears the skip flag); then
    // PACK_SEARCH_RESULTS_CHANGED (CONTENT_SEARCH_RESULTS_CHANGED) with
    // (kind number, page, void, void). Pool threads.
    void applyAnswer(QXVSearchAnswer<Row> answer);

    // A cloud answer that cannot be used, or a failed request: clears
    // `busy` when it belongs to the latest start. True when it does.
    bool endSearch(uint64_t ticket)
    {
        if (ticket != latestTicket.load())
            return false;
        busy = false;
        return true;
    }

    // The analytics report of one answer: a restored query's first answer
    // clears the skip flag and reports nothing; a page-1 answer counts a
    // triggered search, and one of a query other than the default one posts
    // "v3_search". Under the search lock.
    void _reportSearch(const QXVBackendSearchQueryData& asked, int page, int totalCount);

    // The downloaded counts of the rows' packs, read in one statement (no
    // lock of the search's is taken) and stored in the rows; answers the
    // counts read. Pool threads.
    static std::map<std::string, int> _fillDownloadedCounts(QXVProcessorInterface* processor,
                                                            std::vector<Row>& rows);

    // Posts the results notice with (kind number, page, void, void).
    void _postResultsChanged(int page);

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

    // The day's shuffle value, drawn anew once the held one is a day old.
    float getDailyShuffle()
    {
        const std::lock_guard<std::recursive_mutex> guard(queryLock);
        const auto now = juce::Time::currentTimeMillis();
        if (now - dailyShuffleDrawnMs >= juce::int64(24) * 60 * 60 * 1000)
        {
            dailyShuffle = _drawDailyShuffle();
            dailyShuffleDrawnMs = now;
        }
        return dailyShuffle;
    }
    void setDailyShuffle(float value)
    {
        const std::lock_guard<std::recursive_mutex> guard(queryLock);
        dailyShuffle = value;
        dailyShuffleDrawnMs = juce::Time::currentTimeMillis();
    }

    // The search lock (recursive): guards the query and the flags.
    std::recursive_mutex& getSearchLock() const { return queryLock; }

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

    // `busy` is the searching flag: set when a search starts, cleared when
    // its answer (or failure) arrives.
    std::atomic<bool> busy{false};
    std::atomic<bool> dirty{false};
    std::atomic<bool> deferred{false};
    std::atomic<bool> cloud{false};
    std::atomic<bool> skipNextSearchEvent{false};
    QXVSearchResults<Row> results;

private:
    static const std::string& uuidOf(const Row& row)
    {
        if constexpr (isPackSearch)
            return row.pack.uuid;
        else
            return row.record.uuid;
    }

    // Under the results lock. A chip lowered to zero goes; a selected chip
    // that no row carried stays.
    void _lowerDrillDownCounts(const std::vector<QXVDBTag>& tags)
    {
        auto& chips = results.drillDownTags;
        std::vector<bool> emptied(chips.size(), false);
        for (const auto& tag : tags)
            for (size_t i = 0; i < chips.size(); ++i)
                if (chips[i].tag.name == tag.name && chips[i].count > 0 && --chips[i].count == 0)
                    emptied[i] = true;
        size_t out = 0;
        for (size_t i = 0; i < chips.size(); ++i)
            if (!emptied[i])
            {
                if (out != i)
                    chips[out] = std::move(chips[i]);
                ++out;
            }
        chips.resize(out);
    }

    bool _isModeResolved() const;
    static float _drawDailyShuffle() { return juce::Random::getSystemRandom().nextFloat() * 2.0f - 1.0f; }

    mutable std::recursive_mutex queryLock;
    QXVBackendSearchQueryData query;
    uint64_t generation = 0;
    std::atomic<uint64_t> atomicGeneration{0};
    std::atomic<uint64_t> latestTicket{0};
    float dailyShuffle = 0.0f;
    juce::int64 dailyShuffleDrawnMs = 0;
};

extern template class QXVBrowserSearch<QXVDBPreset>;
extern template class QXVBrowserSearch<QXVDBSample>;
extern template class QXVBrowserSearch<QXVDBWavetable>;
extern template class QXVBrowserSearch<QXVDBPresetPack>;
extern template class QXVBrowserSearch<QXVDBSamplePack>;
extern template class QXVBrowserSearch<QXVDBWavetablePack>;
