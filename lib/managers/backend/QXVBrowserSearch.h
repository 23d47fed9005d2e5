#pragma once

#include "constants/QXVMessageNames.h"
#include "constants/QXVSettingsKeys.h"
#include "managers/database_manager/QXVDatabaseManager.h"
#include "managers/database_manager/services/QXVDatabaseRecords.h"
#include "managers/database_manager/services/QXVDatabaseSearch.h"
#include "managers/records/QXVContentRecords.h"
#include "managers/session/QXVMessageManager.h"
#include "managers/session/QXVSessionInfo.h"
#include "services/QXVProcessorAccess.h"
#include "services/QXVProcessorInterface.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

// The clock and the random draw of the daily shuffle. The product uses the
// system clock and a freshly seeded juce::Random; tests replace them (null
// restores the product's).
struct QXVShuffleSources
{
    static juce::int64 now();
    // A value in [-1, 1).
    static float draw();
    static void setForTesting(std::function<juce::int64()> clock, std::function<float()> random);
};

// The longest search text and the most tags a restored query keeps.
inline constexpr int maxQueryTextLength = 1024;
inline constexpr int maxQueryTags = 64;

// BROWSER_SORT_TYPE of the session tree, the sort of every new default
// query: 2 when it is absent or no sort code.
int getBrowserSortType(QXVProcessorInterface* processor);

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

// The search state of one content or pack kind T: the query the browser
// shows, under `queryLock`, four state flags and the results of the last
// search under their own lock. Each accepted query change counts one
// generation; a job or request carries the generation it was made for, and
// its answer is applied only while that generation stands. Every accepted
// query is mirrored into the session tree's child `getStateTreeName()` (on
// the message thread), and read back from there when the host has restored
// the plug-in state (PRESET_LOAD_FINISHED with true). Lock order: the query
// lock, then the results lock (a content search's before its pack search's),
// then the database's.
template <typename T> class QXVBrowserSearch : public QXVProcessorAccess, public QXVMessageListener
{
public:
    using Row = typename QXVSearchKind<T>::Row;
    static constexpr bool isPackKind = QXVSearchKind<T>::isPack;

    // The entries and drill-down tags of the last search.
    struct Results
    {
        std::recursive_mutex resultsLock;
        std::vector<Row> entries;
        std::vector<QXVDrilldownTag> drilldownTags;
    };

    // Starts with the default query (mirrored at once) and dirty.
    explicit QXVBrowserSearch(QXVProcessorInterface* processorInterface);
    ~QXVBrowserSearch() override;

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

    // The same number without the query lock, for work that may not wait
    // for it (a job asks between database statements).
    uint64_t currentGeneration() const noexcept { return atomicGeneration.load(); }

    // Makes the query the search's query. A query of the other family (a
    // pack query given to a content search, or the reverse) is dropped
    // without trace. Otherwise: dirty, page 1, a sort code outside 0 to 2
    // becomes 1, the day's shuffle is copied in, a new generation, the
    // session child rewritten (at once on the message thread, else by one
    // posted write of the present query) and, when asked, the query-changed
    // message posted after the lock is left. Any thread.
    void setQuery(QXVBackendSearchQueryData newQuery, bool postMessage);

    // The default query: nothing asked, the browser sort type; the totals
    // of the results still held stay with them.
    void resetQuery(bool postMessage);

    // Tests: the query as a state restore gives it (its next answer is not
    // reported to analytics).
    void restoreQuery(const QXVBackendSearchQueryData& restored)
    {
        isRestoredFromSession = true;
        setQuery(restored, false);
    }

    // Starts a search when the query changed since the last start. Any thread.
    void searchIfDirty();

    // The back-end content manager's run of a search that waited for the
    // browser mode: clears `isSearchPending` and, when it was set, searches
    // when dirty.
    void runPendingSearch();

    // Starts one search: before the browser mode is decided it only sets
    // `isSearchPending`. Else it stores its decision in the query (cloud only
    // when asked, in cloud mode, and neither downloaded-only nor user-only is
    // set; a local search sets downloaded-only), sets `isSearching`, posts
    // the starting message for page 1, queues one request or one local job
    // and clears `isDirty`. No network or database work here. Callers hold
    // the query lock (it is taken again).
    void performSearch();

    // The next page while there is one: raises `page` without a new
    // generation and starts the search again.
    bool requestNextPage()
    {
        const std::lock_guard<std::recursive_mutex> guard(queryLock);
        if (isSearching || query.page >= query.totalPages)
            return false;
        ++query.page;
        performSearch();
        return true;
    }

    // Content kinds: drops the pack filter (posting the query-changed
    // message) and posts BROWSER_VIEW_TAB_CLICKED (kind number, whether the
    // pack had been opened from the pack list, void, void). Message thread.
    void onBrowserTabClicked();

    // The downloaded count of a pack: from the first entry of that pack, else
    // (content kinds) from the kind's pack search, else (pack kinds) from the
    // database with one WARN; -1 with one ERROR when that does not know it.
    int getPackDownloadedCount(const std::string& packUuid);
    // The same count from the cached entries only (content kinds: then the
    // pack search's); nothing when no entry carries the pack. Reads no
    // database, so the message thread may ask.
    std::optional<int> findPackDownloadedCount(const std::string& packUuid);

    // A record (content kinds) or pack (pack kinds) that left the library.
    // Kept in the database while the query is a cloud search: only its
    // first entry is marked not downloaded. Otherwise its entries go (the
    // others keep their order) and each of its tags lowers the drill-down
    // count of that name by one; a tag lowered to 0 leaves the list. The
    // tags are the entry's own, else `knownTags` (read by the caller before
    // it changed the database), else read from the database with no lock
    // held. A uuid no entry carries changes nothing and reads nothing.
    void removeRecordFromResults(const std::string& uuid, bool keepRecord,
                                 const std::vector<QXVDBTag>* knownTags = nullptr);

    // Whether an entry of the results carries the uuid (packs: the pack's).
    bool hasResultEntry(const std::string& uuid);

    // Applies a finished search: stale answers (another generation) are
    // dropped with a DEBUG line. Else, under the query lock and then the
    // results lock: the totals; page 1 replaces the entries (and the
    // drill-down tags when the answer has them), later pages append and
    // every earlier entry of the page's packs takes the page's count;
    // `isSearching` is cleared when the answer belongs to the latest start,
    // `isRestoredFromSession` always; the answer is reported; then
    // PACK_SEARCH_RESULTS_CHANGED (CONTENT_SEARCH_RESULTS_CHANGED) with (kind
    // number, page, void, void). Pool threads.
    void applyAnswer(QXVSearchAnswer<Row> answer);

    // A cloud answer that cannot be used, or a failed request: clears
    // `isSearching` when it belongs to the latest start. True when it does.
    bool endSearch(uint64_t ticket)
    {
        if (ticket != latestTicket.load())
            return false;
        isSearching = false;
        return true;
    }

    // The analytics report of one answer: a restored query's first answer
    // reports nothing; a page-1 answer counts a triggered search, and one of
    // a query other than the default one posts "v3_search". Under the query lock.
    void _reportSearch(const QXVBackendSearchQueryData& asked, int page, int totalCount, bool restored);

    // The downloaded counts of the entries' packs, read in one statement (no
    // lock of the search's is taken) and stored in the entries; answers the
    // counts read. Pool threads.
    static std::map<std::string, int> _fillDownloadedCounts(QXVProcessorInterface* processor,
                                                            std::vector<Row>& rows);

    // Posts the results notice with (kind number, page, void, void).
    void _postResultsChanged(int page);

    // Empty text, tags and pack, page 1, the browser sort type, cloud search
    // asked for, the kind's family.
    QXVBackendSearchQueryData defaultQuery() const;

    static int kindNumber() { return QXVContentKind<T>::family; }

    // "Backend_Search_Query_" (pack kinds "Backend_Pack_Search_Query_") and the kind number.
    const juce::String& getStateTreeName() const { return stateTreeName; }

    // The day's shuffle value as the next query change would copy it in.
    float getDailyShuffle();
    // Tests: stores the day's value with the present time in the settings,
    // and gives it to the present query.
    void setDailyShuffle(float value);

    // Re-reads the downloaded counts of the given packs and stores them in the
    // cached entries of those packs; answers the packs whose entries changed.
    // Holds the results lock for the whole refresh, the database read included.
    std::set<std::string> _refreshDownloadedCounts(const std::vector<std::string>& packUuids);

    // The session child of a query: the eleven saved members, in their order.
    static juce::ValueTree _writeQueryToState(const QXVBackendSearchQueryData& source,
                                              const juce::String& treeName);
    // Reads the saved members of a child into the query; an absent or unusable
    // value leaves the member as it was, an absent "selected_tags" gives no
    // tags. A text over 1,024 characters or more than 64 tags are cut, each
    // with one WARN.
    void _readQueryFromState(QXVBackendSearchQueryData& target, const juce::ValueTree& source) const;
    // Copies the day's shuffle value (drawn anew once it is more than 24 hours
    // old, or unreadable) and its time into the query, and keeps both in the
    // global settings.
    void _refreshExploreShuffle(QXVProcessorInterface* processor, QXVBackendSearchQueryData& target);

    // Guards the query and the flags; recursive, so a holder may call
    // setQuery, searchIfDirty and performSearch.
    mutable std::recursive_mutex queryLock;
    // From a search start until its answer or failure.
    std::atomic<bool> isSearching{false};
    // The query changed since the last search start.
    std::atomic<bool> isDirty{true};
    // A search start found the browser mode undecided.
    std::atomic<bool> isSearchPending{false};
    // The query came from the saved state; the next answer clears it.
    std::atomic<bool> isRestoredFromSession{false};
    Results results;

private:
    static const std::string& uuidOf(const Row& row)
    {
        if constexpr (isPackKind)
            return row.pack.uuid;
        else
            return row.record.uuid;
    }

    void _onPresetLoadFinished(const QXVMessage* message);
    // Rewrites the session child from the query: at once on the message
    // thread, else through one posted write of the then present query.
    void _mirror(const QXVBackendSearchQueryData& copy);
    void _writeChild(const QXVBackendSearchQueryData& source);
    std::optional<std::vector<QXVDBTag>> _readRecordTags(const std::string& uuid);
    bool _isModeResolved() const;

    const juce::String stateTreeName;
    QXVBackendSearchQueryData query;
    uint64_t generation = 0;
    std::atomic<uint64_t> atomicGeneration{0};
    std::atomic<uint64_t> latestTicket{0};
    // The session restore count a posted mirror write was made under; -1 when none waits.
    std::atomic<juce::int64> pendingMirror{-1};
    // The day's value where there are no global settings.
    float localShuffleValue = 0.0f;
    juce::int64 localShuffleRefresh = 0;
    // Work posted to the message thread checks it.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

extern template class QXVBrowserSearch<QXVDBPreset>;
extern template class QXVBrowserSearch<QXVDBSample>;
extern template class QXVBrowserSearch<QXVDBWavetable>;
extern template class QXVBrowserSearch<QXVDBPresetPack>;
extern template class QXVBrowserSearch<QXVDBSamplePack>;
extern template class QXVBrowserSearch<QXVDBWavetablePack>;
