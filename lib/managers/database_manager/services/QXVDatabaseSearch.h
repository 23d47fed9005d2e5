#pragma once

#include "managers/database_manager/QXVDatabaseAccess.h"

#include "managers/records/QXVContentRecords.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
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

// What a browser search asks for, and the totals its last answer gave.
struct QXVBackendSearchQueryData
{
    juce::String textSearch;
    juce::StringArray selectedTags; // categories and drill-down tags
    juce::String pack;              // uuid of the pack listed; empty: every pack
    int sort = 2;                   // 0 none (shuffled), 1 alphabetical, 2 most recent
    int page = 1;
    bool isPackSearch = false;
    // The pack was opened from the pack list: dropping it returns there.
    bool openedFromPackList = false;
    bool favoritesOnly = false;
    bool downloadedOnly = false;
    bool userOnly = false;
    // Written by every answer: a new search holds 1 and 0.
    int totalPages = 1;
    int totalCount = 0;
    // Asked for; a search start replaces it by its decision.
    bool isCloudSearch = true;
    // The user's own shuffle seed (0: none), and the day's shuffle value in
    // [-1, 1) with the time it was drawn (ms since 1970), copied in by every
    // accepted query change.
    float userShuffleSeed = 0.0f;
    float exploreShuffleValue = 0.0f;
    juce::int64 exploreLastShuffleRefresh = 0;
    // Read by the local search; never saved, and the back-end is always sent false.
    bool creditedOnly = false;

    bool operator==(const QXVBackendSearchQueryData& other) const
    {
        return textSearch == other.textSearch && selectedTags == other.selectedTags && pack == other.pack &&
               sort == other.sort && page == other.page && isPackSearch == other.isPackSearch &&
               openedFromPackList == other.openedFromPackList && favoritesOnly == other.favoritesOnly &&
               downloadedOnly == other.downloadedOnly && userOnly == other.userOnly &&
               totalPages == other.totalPages && totalCount == other.totalCount &&
               isCloudSearch == other.isCloudSearch && userShuffleSeed == other.userShuffleSeed &&
               exploreShuffleValue == other.exploreShuffleValue &&
               exploreLastShuffleRefresh == other.exploreLastShuffleRefresh &&
               creditedOnly == other.creditedOnly;
    }
    bool operator!=(const QXVBackendSearchQueryData& other) const { return !(*this == other); }

    // No text, tags or pack and none of the four filters: what analytics
    // does not report as a search of its own.
    bool isDefaultSearch() const
    {
        return textSearch.isEmpty() && selectedTags.isEmpty() && pack.isEmpty() && !favoritesOnly &&
               !downloadedOnly && !userOnly && !creditedOnly;
    }
};

// One match of a local content search: what its order needs, and where its
// whole record is. The uuid and display name are held here only while the
// record is not read yet (`record` is npos); else the record holds them.
struct QXVSearchMatch
{
    static constexpr size_t npos = static_cast<size_t>(-1);

    std::string uuid;
    std::string displayName;
    bool recentlyPublished = false;
    int64_t rowid = 0;
    size_t record = npos;
};

// One chip of a search's drill-down row: a tag, the number of results that
// carry it, and whether the query selected it.
struct QXVDrilldownTag
{
    QXVDBTag tag;
    int count = 0;
    bool selected = false;

    bool operator==(const QXVDrilldownTag& other) const
    {
        return tag.uuid == other.tag.uuid && tag.name == other.tag.name && tag.type == other.tag.type &&
               count == other.count && selected == other.selected;
    }
};

namespace QXVDrilldownTags
{
// Selected chips first, then the higher count, then the name and then the
// uuid in byte order.
void sort(std::vector<QXVDrilldownTag>& chips);
// Which chips a selected name marks: every chip of that name (the local
// drill-down, where one name can be two tags of different types), or only
// the first (a cloud answer's list, whose other marks are the back-end's).
enum class QXVMarkSelected
{
    everyChip,
    firstChip
};
// Marks the chips whose name is one of the selected names (exactly) and
// appends a chip of count 0 for each selected name that none carries;
// true when it appended one.
bool mergeSelected(std::vector<QXVDrilldownTag>& chips, const std::vector<std::string>& selected,
                   QXVMarkSelected mark = QXVMarkSelected::everyChip);
} // namespace QXVDrilldownTags

// Local searches and grouped queries over the content database.
class QXVDatabaseSearch : public QXVDatabaseService
{
public:
    using QXVDatabaseService::QXVDatabaseService;

    // The words of a search text: split at blank, tab, CR and LF, lower-cased
    // by ASCII only (as SQLite's LOWER and LIKE fold), empty ones dropped.
    static std::vector<std::string> _splitSearchText(const juce::String& text);
    // The entries that the lookup gives for every word, ascending, stopping
    // at the first empty intersection; empty (no lookup) without words.
    static std::vector<std::string>
    _mapToSet(const std::vector<std::string>& words,
              const std::function<std::vector<std::string>(const std::string&)>& lookup);
    // "%word%" with the LIKE wildcards and the escape character escaped by
    // likeEscape, which the statements bind after the pattern (LIKE ? ESCAPE ?).
    static std::string _likePattern(const std::string& word);
    static constexpr const char* likeEscape = "\\";

    // The bounds of a local search, checked before any statement runs.
    static constexpr int maxSearchTextLength = 1024; // characters, after trimming
    static constexpr int maxSearchWords = 32;        // distinct words
    static constexpr int maxSelectedTags = 64;       // distinct names
    static constexpr int maxLocalSearchResults = 10000;

    // Why the query may not be searched ("text too long", "too many words",
    // "too many tags", "text is not UTF-8"); nullptr when it may.
    static const char* _refusalReason(const QXVBackendSearchQueryData& query);
    // The distinct words of a text in the order first typed.
    static std::vector<std::string> _distinctWords(const juce::String& text);
    // The shuffle value of a query as the shuffle takes it: not finite gives
    // 0, anything else is held to [-1, 1].
    static float clampShuffleValue(float value);
    // SQLite's NOCASE order: ASCII letters folded, then bytes, then length.
    static int compareNoCase(const std::string& a, const std::string& b);

    // Every kind: the records the query asks for, in the order its sort gives
    // (0 shuffled by the seed, 2 recently published first, else by name);
    // writes the query's totals (one page). Content kinds keep at most the
    // first maxLocalSearchResults records of that order (totalCount counts
    // every match). A refused or failed query logs a WARN or an ERROR and
    // gives no record; so does a search that `stop` ended between two
    // statements (without a log line). With `drilldown`, the chips of the
    // records (as getDrilldownTags gives them) are counted in the same read
    // transaction and written there. Pool threads.
    template <typename T>
    std::vector<T> performLocalSearch(QXVBackendSearchQueryData& query,
                                      const std::function<bool()>& stop = {},
                                      std::vector<QXVDrilldownTag>* drilldown = nullptr);

    // Content kinds: the matching records in one transaction, ordered by
    // display name (NOCASE, ties by uuid) or by `arrange`, which may reorder
    // and cut the matches. One statement of the words and filters in use
    // reads the first `readAtMost` matches whole and the others' narrow
    // columns; the kept matches not read whole then are read by rowid.
    // `stop` is asked between statements; when it answers true nothing more
    // runs and `stopped` is set. `inRead` is called with the records (when
    // there are any) before the transaction ends. Throws std::system_error on
    // a database failure (the transaction rolled back). Inside a safe operation.
    template <typename T>
    std::vector<T> _queryContentRecords(const QXVBackendSearchQueryData& query,
                                        const std::vector<std::string>& selectedTags,
                                        const std::function<void(std::vector<QXVSearchMatch>&)>& arrange = {},
                                        const std::function<bool()>& stop = {}, bool* stopped = nullptr,
                                        const std::function<void(const std::vector<T>&)>& inRead = {},
                                        size_t readAtMost = maxLocalSearchResults);
    // Adds to a statement over T's table ({0}) one condition per word: the
    // record's name or display name, or the name of one of its tags of T's
    // kind, holds the word literally (ASCII case ignored). Runs one statement
    // over the tags when there are words. Inside a safe operation.
    template <typename T>
    void _findWordMatches(const std::vector<std::string>& words, QXVSqlText& sql, QXVDbParams& params);

    // The content pickers' search: on pool 0 ("Local Search Job") the search
    // of a copy of the query and its drill-down chips; then, on the message
    // thread, the callback with both, unless `owner` has expired by then.
    template <typename T>
    void searchLocallyAsync(const QXVBackendSearchQueryData& query,
                            std::function<void(std::vector<T>, std::vector<QXVDrilldownTag>)> callback,
                            std::weak_ptr<const void> owner);

    // Tests: a lower cap of results, and a call made right after a content
    // search's statements (outside the database lock).
    void setMaxResultsForTesting(int limit) { maxResults = limit; }
    void setAfterQueryHookForTesting(std::function<void()> hook) { afterQueryHook = std::move(hook); }

    // The matching packs by name (ASCII case ignored), read in one
    // transaction: one lookup per word (name or tag contains it, literally),
    // then the candidates of the filters, then the records carrying every
    // distinct selected tag name; `inRead` as for the content kinds. Throws
    // std::system_error on a database failure (the transaction rolled back).
    // Inside a safe operation.
    template <typename Pack>
    std::vector<Pack> _selectPackRecords(const QXVBackendSearchQueryData& query,
                                         const std::vector<std::string>& selectedTags,
                                         const std::function<void(const std::vector<Pack>&)>& inRead = {});

    // The chips of a result: one per tag the records of T carry (counted in
    // one statement, taggings of T's kind only), the selected names merged
    // in, sorted. No records: no chip.
    template <typename T>
    std::vector<QXVDrilldownTag> getDrilldownTags(const std::vector<T>& records,
                                                  const std::vector<std::string>& selectedTags);

    // The shuffle's seed of a value in [-1, 1]: the low 32 bits of
    // ((s + 1) * 0.5) * 2^32 in single precision.
    static uint32_t shuffleSeed(float value);
    // The reproducible shuffle of the local searches: MT19937 from the seed,
    // for i = 1 .. n-1 a uniform j in 0..i (by rejection) swapped with i.
    template <typename R> static void shuffle(std::vector<R>& items, uint32_t seed);
    // The same swaps as index pairs, for any list of n items.
    static std::vector<std::pair<size_t, size_t>> shuffleSwaps(size_t n, uint32_t seed);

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
    // grouped records, each once under the smallest of its tag names, by that
    // name and then display name (bytes; ties keep the given order). One
    // narrow statement reads each record's smallest name (for a list past
    // 1,000 or the variable limit, from every tagging of the type);
    // `categories`, when given, receives that name beside each listed record
    // ("" for the first part). An empty type keeps the
    // search order and runs no statement; a failed query counts as no
    // grouped record.
    template <typename T>
    std::vector<T> orderByGroupingTag(const std::vector<T>& records, const std::string& groupingTagType,
                                      std::vector<std::string>* categories = nullptr);

    // The stored rows, as stored, of the received records (only their uuid
    // and their value in `Column` are read) whose tag in `Column` equals none
    // of the received tags: the files they guard are older versions. Tags are
    // compared byte for byte. One statement with both lists bound; lists past
    // the connection's variable limit are selected by uuid in pieces and
    // compared here. An empty list runs no statement; empty after a failure.
    // Run it before the received records are written.
    template <QXVEtagColumn Column, typename T>
    std::vector<T> getRecordsWithStaleEtag(const std::vector<T>& received);

private:
    std::atomic<int> maxResults{maxLocalSearchResults};
    std::function<void()> afterQueryHook;
};

template <typename R> void QXVDatabaseSearch::shuffle(std::vector<R>& items, uint32_t seed)
{
    for (const auto& [i, j] : shuffleSwaps(items.size(), seed))
        std::swap(items[i], items[j]);
}
