/*
 * Searches, groups and orders records of the local database, and finds stored rows whose etags
 * differ from received ones. performLocalSearch is the centre: it checks the query, runs the pack
 * or the content query inside one safeOperation, and builds the drill-down chips. Each of the two
 * queries holds one read transaction, so matches, records and tag counts come from the same state
 * of the database. Both put their matches in a fixed name order first, and the shuffle or
 * recent-first sort starts from that. searchLocallyAsync runs the same search on a pool thread and
 * delivers on the message thread.
 */
#include "QXVDatabaseSearch.h"

#include "core/QXVLog.h"
#include "managers/jobs/QXVThreadPoolManager.h"
#include "services/QXVProcessorInterface.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <random>
#include <set>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

// A record comes back once for each tag name of the given type that it carries, so one tagged Bass
// and Lead appears twice, under each name in turn. A record without such a tag is left out,
// because the tag.type condition rejects the NULLs of the LEFT JOIN. The tag names are used for
// ordering and are not returned.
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

            // The tag type takes one variable, so a limit of 999 leaves room for 998 uuids. The
            // lower bound of 1 matters to the loop below, which would not advance with a step of
            // 0.
            const size_t room = static_cast<size_t>(std::max(1, storage.getVariableLimit() - 1));
            std::vector<std::pair<T, std::tuple<std::string>>> rows;
            if (uuids.size() <= room)
                rows = query(uuids);
            else
            {
                // Grouping is by uuid, so cutting the list between uuids tears no group apart.
                // With room for 998, a list of 2000 distinct uuids goes out as 998, 998 and 4.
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
                                     // Must follow the statement's ORDER BY, tag name and then
                                     // display name. If one of them changes, change the other too,
                                     // or long lists will be ordered differently from short ones.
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

namespace
{
// From this many listed records on, the grouping reads the type's taggings whole.
constexpr size_t wholeTypeGroupingFrom = 1000;
} // namespace

// Puts each record the caller already holds under one category, the smallest name among its tags
// of the given type: a record tagged Bass and Lead goes under Bass. Records without such a tag
// come first, with an empty category. The input is not changed, and categories, when given,
// matches the returned list index by index.
template <typename T>
std::vector<T> QXVDatabaseSearch::orderByGroupingTag(const std::vector<T>& records,
                                                     const std::string& groupingTagType,
                                                     std::vector<std::string>* categories)
{
    // Without a grouping type the records keep their given order, and categories still gets one
    // empty string per record so that both lists can be indexed alike.
    if (groupingTagType.empty())
    {
        if (categories != nullptr)
            categories->assign(records.size(), std::string());
        return records;
    }

    std::vector<std::string> uuids;
    uuids.reserve(records.size());
    for (const auto& record : records)
        uuids.push_back(record.uuid);
    // Only the uuid and the smallest tag name: the records are in hand already.
    const auto smallest = access->safeOperation(
        [&]
        {
            auto& storage = access->storage();
            const auto query = [&](const std::vector<std::string>& piece)
            {
                return storage.select<std::string, std::string>(
                    "SELECT {0}.uuid, MIN(tag.name) FROM {0} "
                    "LEFT JOIN tagging ON {0}.uuid = tagging.taggable_uuid "
                    "LEFT JOIN tag ON tagging.tag_uuid = tag.uuid "
                    "WHERE {0}.uuid IN (?) AND tag.type = ? GROUP BY {0}.uuid"_sql,
                    {&tableOf<T>()}, {piece, groupingTagType});
            };
            // A long list (or one past the variable limit): every tagging of the
            // type's few tags, read through the tag index, costs less than
            // looking up each listed uuid.
            const size_t room = static_cast<size_t>(std::max(1, storage.getVariableLimit() - 1));
            // With a variable limit of 999, up to 998 uuids go by list; with a large limit, 1000
            // still do and 1001 do not. The whole-type read also returns uuids that were not asked
            // for, which do no harm because the names are looked up by record uuid afterwards.
            // CROSS JOIN makes SQLite keep tag as the outer table.
            if (uuids.size() > std::min(room, wholeTypeGroupingFrom))
                return storage.select<std::string, std::string>(
                    "SELECT tagging.taggable_uuid, MIN(tag.name) FROM tag "
                    "CROSS JOIN tagging ON tagging.tag_uuid = tag.uuid "
                    "WHERE tag.type = ? GROUP BY tagging.taggable_uuid"_sql,
                    {}, {groupingTagType});
            return query(uuids);
        });
    // After a failed read this map stays empty, each record counts as untagged, and the list falls
    // back to plain display name order.
    std::unordered_map<std::string, std::string> nameOf;
    if (smallest.has_value())
        for (const auto& [uuid, name] : *smallest)
            nameOf.emplace(uuid, name);

    // These point into nameOf, which must not change from here on. A null pointer means no tag,
    // which stays distinct from a tag whose name is empty.
    std::vector<const std::string*> names(records.size(), nullptr);
    for (size_t i = 0; i < records.size(); ++i)
        if (const auto found = nameOf.find(records[i].uuid); found != nameOf.end())
            names[i] = &found->second;
    // Positions are sorted instead of records, because records is const and names runs parallel to
    // it. The stable sort leaves entries with equal category and display name in their given
    // order.
    std::vector<size_t> order(records.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b)
                     {
                         // Puts the untagged record first. Past this test the two pointers are
                         // both null or both set, so checking names[a] alone is enough before both
                         // are dereferenced.
                         if ((names[a] == nullptr) != (names[b] == nullptr))
                             return names[a] == nullptr;
                         if (names[a] != nullptr && *names[a] != *names[b])
                             return *names[a] < *names[b];
                         return records[a].display_name < records[b].display_name;
                     });

    std::vector<T> list;
    list.reserve(records.size());
    // Holds the uuids placed under a category. Untagged records do not enter it, since the
    // names[i] test comes first, so an untagged record given twice stays in the list twice.
    std::set<std::string> listed;
    if (categories != nullptr)
    {
        categories->clear();
        categories->reserve(records.size());
    }
    for (const size_t i : order)
    {
        // A record given twice is listed once under its category.
        if (names[i] != nullptr && !listed.insert(records[i].uuid).second)
            continue;
        list.push_back(records[i]);
        if (categories != nullptr)
            categories->push_back(names[i] != nullptr ? *names[i] : std::string());
    }
    return list;
}

namespace
{
// if constexpr discards the branches not chosen, so a pack type without primary_asset_etag still
// compiles when asked for its image etag.
template <QXVEtagColumn Column, typename T> const std::string& etagOf(const T& record)
{
    if constexpr (Column == QXVEtagColumn::primaryAsset)
        return record.primary_asset_etag;
    else if constexpr (Column == QXVEtagColumn::previewAsset)
        return record.preview_asset_etag;
    else
        return record.primary_image_etag;
}

// Must name the same column as etagOf for each value of Column: the SQL condition and the
// comparison in memory are two forms of the same test.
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

// Returns stored rows, not the received ones: if A is stored with e1 and the one record received
// is A with e2, the stored A with e1 comes back. A received record that has no row here is not
// reported.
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
            // Both lists are bound in one statement, so 600 records need 1200 variables, which a
            // limit of 999 does not allow. The NOT IN list cannot be cut into chunks, as an etag
            // missing from one chunk may stand in the next; hence the comparison in memory for
            // long lists.
            if (uuids.size() + etags.size() <= static_cast<size_t>(std::max(1, storage.getVariableLimit())))
                return storage.selectAll<T>(staleWhere<Column>(), {uuids, etags});
            // Too many values for one statement: the rows of the uuids (each once), compared here.
            const std::set<std::string> given(etags.begin(), etags.end());
            // Repeats are removed first, because a uuid that fell into two chunks would bring its
            // row twice.
            const std::set<std::string> distinct(uuids.begin(), uuids.end());
            auto rows = storage.selectAll<T>("WHERE {T}.uuid IN (?)"_sql,
                                             {std::vector<std::string>(distinct.begin(), distinct.end())},
                                             QXVChunking::byList);
            rows.erase(std::remove_if(rows.begin(), rows.end(),
                                      [&](const T& row) { return given.count(etagOf<Column>(row)) != 0; }),
                       rows.end());
            return rows;
        });
    // A failed read and a list with nothing stale look the same to the caller: both are empty.
    return stale.value_or(std::vector<T>());
}

#define QXV_SEARCH_STALE(Column, T)                                                                          \
    template std::vector<T> QXVDatabaseSearch::getRecordsWithStaleEtag<QXVEtagColumn::Column, T>(            \
        const std::vector<T>&);
// Content kinds have two etag columns to compare, while packs and authors have one, so those are
// listed singly with primaryImage.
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
    template std::vector<T> QXVDatabaseSearch::orderByGroupingTag<T>(                                        \
        const std::vector<T>&, const std::string&, std::vector<std::string>*);
QXV_SEARCH_GROUPED(QXVDBPreset)
QXV_SEARCH_GROUPED(QXVDBSample)
QXV_SEARCH_GROUPED(QXVDBWavetable)

//==============================================================================
namespace QXVDrilldownTags
{
// Being selected outranks the count: a selected chip with 2 records stands before an unselected
// one with 40. Tags may share a name, so the uuid comes last to settle ties and keep the order the
// same from run to run.
void sort(std::vector<QXVDrilldownTag>& chips)
{
    std::sort(chips.begin(), chips.end(),
              [](const QXVDrilldownTag& a, const QXVDrilldownTag& b)
              {
                  if (a.selected != b.selected)
                      return a.selected;
                  if (a.count != b.count)
                      return a.count > b.count;
                  if (a.tag.name != b.tag.name)
                      return a.tag.name < b.tag.name;
                  return a.tag.uuid < b.tag.uuid;
              });
}

// Marks chips by tag name and appends a chip for each selected name that has none, so a selected
// tag stays visible even if no counted record carries it. Returns true when something was
// appended. New chips go to the end, so sort has to come afterwards.
bool mergeSelected(std::vector<QXVDrilldownTag>& chips, const std::vector<std::string>& selected,
                   QXVMarkSelected mark)
{
    bool appended = false;
    for (const auto& name : selected)
    {
        bool marked = false;
        for (auto& chip : chips)
            if (chip.tag.name == name)
            {
                marked = chip.selected = true;
                // Chips with different uuids can share a name. firstChip marks the first of them
                // in the current order; otherwise the loop goes on and marks each one.
                if (mark == QXVMarkSelected::firstChip)
                    break;
            }
        if (marked)
            continue;
        // Gets a name but no uuid or type, as no row stands behind it. A name repeated in selected
        // finds the chip added for its first occurrence and is not added again.
        QXVDrilldownTag chip;
        chip.tag.name = name;
        chip.selected = true;
        chips.push_back(std::move(chip));
        appended = true;
    }
    return appended;
}
} // namespace QXVDrilldownTags

//==============================================================================
std::vector<std::string> QXVDatabaseSearch::_splitSearchText(const juce::String& text)
{
    // Works on UTF-8 bytes. Each byte of a multi-byte character is 0x80 or higher, so none is
    // mistaken for a blank or a capital letter. "Deep  BASS" gives "deep" and "bass": the second
    // blank leads to an empty word, which flush drops.
    std::vector<std::string> words;
    const std::string bytes = text.toStdString();
    std::string word;
    const auto flush = [&]
    {
        if (!word.empty())
            words.push_back(word);
        word.clear();
    };
    for (const char c : bytes)
    {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n')
        {
            flush();
            continue;
        }
        word.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    }
    // The last word has no blank after it; without this call "deep bass" would give "deep" alone.
    flush();
    return words;
}

// Keeps the uuids that lookup returns for each of the words: if the first word finds 1, 2 and 3
// and the second finds 2, 3 and 5, the result is 2 and 3. The result is sorted and free of
// repeats. No words also give an empty result, so a caller has to test for words itself, or "no
// filter" would look like "no match".
std::vector<std::string>
QXVDatabaseSearch::_mapToSet(const std::vector<std::string>& words,
                             const std::function<std::vector<std::string>(const std::string&)>& lookup)
{
    if (words.empty())
        return {};
    const auto first = lookup(words.front());
    std::set<std::string> running(first.begin(), first.end());
    // Stops asking once nothing is left, since a further intersection cannot bring a uuid back.
    for (size_t i = 1; i < words.size() && !running.empty(); ++i)
    {
        const auto found = lookup(words[i]);
        const std::set<std::string> next(found.begin(), found.end());
        std::set<std::string> both;
        std::set_intersection(running.begin(), running.end(), next.begin(), next.end(),
                              std::inserter(both, both.end()));
        running.swap(both);
    }
    return {running.begin(), running.end()};
}

// Escapes LIKE's two wildcards and the escape character itself, so they are searched for
// literally: 50%_a becomes %50\%\_a%. A statement using the pattern must also bind likeEscape in
// an ESCAPE clause, because SQLite's LIKE has no escape character by default.
std::string QXVDatabaseSearch::_likePattern(const std::string& word)
{
    std::string pattern = "%";
    for (const char c : word)
    {
        if (c == '%' || c == '_' || c == '\\')
            pattern.push_back('\\');
        pattern.push_back(c);
    }
    pattern.push_back('%');
    return pattern;
}

namespace
{
// The same four characters at which _splitSearchText cuts, so trimming and splitting agree on what
// a blank is.
bool isAsciiBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The text's bytes without ASCII white space at either end.
std::string trimmedBytes(const juce::String& text)
{
    const std::string bytes = text.toStdString();
    size_t from = 0, to = bytes.size();
    while (from < to && isAsciiBlank(bytes[from]))
        ++from;
    while (to > from && isAsciiBlank(bytes[to - 1]))
        --to;
    return bytes.substr(from, to - from);
}

bool isUtf8(const juce::String& text)
{
    const char* bytes = text.toRawUTF8();
    return juce::CharPointer_UTF8::isValidString(bytes, static_cast<int>(std::strlen(bytes)));
}

char foldAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
} // namespace

// Returns null when the query may run, otherwise a short text for the log. Encoding is tested
// first, because the length count below reads the bytes as UTF-8.
const char* QXVDatabaseSearch::_refusalReason(const QXVBackendSearchQueryData& query)
{
    if (!isUtf8(query.textSearch))
        return "text is not UTF-8";
    for (const auto& tag : query.selectedTags)
        if (!isUtf8(tag))
            return "text is not UTF-8";
    // Length is counted in characters after trimming, so blanks around the text use up none of the
    // allowance and é counts as one although it takes two bytes.
    const auto trimmed = trimmedBytes(query.textSearch);
    if (juce::CharPointer_UTF8(trimmed.c_str()).length() > static_cast<size_t>(maxSearchTextLength))
        return "text too long";
    // Repeated words count once, and case does not matter: "bass Bass bass" is one word. Tag names
    // are likewise counted through a set.
    if (_distinctWords(query.textSearch).size() > static_cast<size_t>(maxSearchWords))
        return "too many words";
    std::set<juce::String> names(query.selectedTags.begin(), query.selectedTags.end());
    if (names.size() > static_cast<size_t>(maxSelectedTags))
        return "too many tags";
    return nullptr;
}

// Keeps the order of first occurrence. The content search builds one condition per word, so
// dropping repeats here spares it identical conditions. insert copies the word into the set before
// the move empties it.
std::vector<std::string> QXVDatabaseSearch::_distinctWords(const juce::String& text)
{
    std::vector<std::string> words;
    std::unordered_set<std::string> seen;
    for (auto& word : _splitSearchText(text))
        if (seen.insert(word).second)
            words.push_back(std::move(word));
    return words;
}

// The test for finite values has to come first, because std::clamp would pass a NaN through. NaN
// and infinity become 0, which applySort takes to mean that no user value is set; 1.7 becomes 1.
float QXVDatabaseSearch::clampShuffleValue(float value)
{
    if (!std::isfinite(value))
        return 0.0f;
    return std::clamp(value, -1.0f, 1.0f);
}

// Returns -1, 0 or 1. Bytes are compared as unsigned, so those of non-ASCII characters sort after
// ASCII; as signed chars they could come before it. When one text is the beginning of the other,
// the shorter is first: "Bass" against "bass 2" gives -1.
int QXVDatabaseSearch::compareNoCase(const std::string& a, const std::string& b)
{
    const size_t common = std::min(a.size(), b.size());
    for (size_t i = 0; i < common; ++i)
    {
        const auto x = static_cast<unsigned char>(foldAscii(a[i]));
        const auto y = static_cast<unsigned char>(foldAscii(b[i]));
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Maps -1 to 1 onto the 32-bit range: 0 gives 2147483648 and -0.5 gives 1073741824. For 1 the
// product is exactly 4294967296, whose low 32 bits are 0, so 1 and -1 share the seed 0.
uint32_t QXVDatabaseSearch::shuffleSeed(float value)
{
    const float scaled = ((value + 1.0f) * 0.5f) * 4294967296.0f;
    // Written as a negated comparison so that NaN lands here too. The upper bound is 2 to the
    // 64th, since converting a float beyond the range of uint64_t is undefined.
    if (!(scaled > 0.0f) || scaled >= 18446744073709551616.0f)
        return 0;
    return static_cast<uint32_t>(static_cast<uint64_t>(scaled) & 0xffffffffu);
}

// Lists the swaps instead of making them, so they depend on n and seed and on nothing else; the
// standard fixes the number sequence of std::mt19937. Step i picks a partner from 0 to i, so the
// pairs must be applied in the order given.
std::vector<std::pair<size_t, size_t>> QXVDatabaseSearch::shuffleSwaps(size_t n, uint32_t seed)
{
    std::vector<std::pair<size_t, size_t>> swaps;
    if (n < 2)
        return swaps;
    std::mt19937 generator(seed);
    constexpr uint32_t top = 4294967295u;
    for (size_t i = 1; i < n; ++i)
    {
        const auto k = static_cast<uint32_t>(i + 1);
        uint32_t r = 0;
        // Draws again when r falls into an incomplete last block of k values, which would favour
        // small remainders. For k = 3, just r = 4294967295 is redrawn, leaving a number of values
        // divisible by 3. For k = 2 the last block is complete, so each draw is taken.
        do
            r = static_cast<uint32_t>(generator());
        while (!(r / k < top / k || top % k == k - 1));
        const size_t j = r % k;
        // With j equal to i the element stays put and no pair is needed. The draw is used up all
        // the same, so later swaps do not depend on this test.
        if (j != i)
            swaps.emplace_back(i, j);
    }
    return swaps;
}

namespace
{
// Opens a transaction and rolls it back unless it was committed.
class QXVReadTransaction
{
public:
    // If begin throws, the object was never constructed, so its destructor does not run and no
    // rollback is tried.
    explicit QXVReadTransaction(QXVDatabaseStorage& s) : storage(s) { storage.begin(); }
    ~QXVReadTransaction()
    {
        // Covers exceptions between begin and commit. The query methods therefore commit on their
        // early returns too, although they have written nothing.
        if (!committed)
            storage.rollbackIfInTransaction();
    }
    void commit()
    {
        storage.commit();
        // Set after the storage call: if that commit throws, the flag is still false and the
        // destructor rolls back.
        committed = true;
    }

private:
    QXVDatabaseStorage& storage;
    bool committed = false;
};

// Takes the kind from a default-built pack, so the text compared in SQL is the one a new record of
// this type carries.
template <typename Pack> std::string packTaggableType()
{
    return Pack().taggable_type;
}

// Adds to a statement over a table ({0}) the condition that a record carries
// a tag of `kind` for every distinct selected name; none selected, none added.
void addSelectedTagsCondition(const std::vector<std::string>& selectedTags, const std::string& kind,
                              QXVSqlText& sql, QXVDbParams& params)
{
    std::vector<std::string> names;
    for (const auto& name : selectedTags)
        if (std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(name);
    if (names.empty())
        return;
    // With two selected names a record needs a count of 2. DISTINCT counts names, not tags: a
    // record with two tags both called Bass would otherwise pass for Bass and Lead without having
    // Lead.
    sql.addCondition("{0}.uuid IN (SELECT tagging.taggable_uuid FROM tag CROSS JOIN tagging "
                     "ON tagging.tag_uuid = tag.uuid WHERE tag.name IN (?) AND tagging.taggable_type = ? "
                     "GROUP BY tagging.taggable_uuid HAVING COUNT(DISTINCT tag.name) >= ?)"_sql);
    // Values are bound by position, so they follow the placeholders of the condition: the name
    // list, the kind, the number of names. A condition and its values must be added together,
    // before the next condition.
    params.emplace_back(names);
    params.emplace_back(kind);
    params.emplace_back(static_cast<int64_t>(names.size()));
}
} // namespace

// Returns the packs that pass each filter in use, in name order, without a limit on their number.
// The caller wraps it in a safeOperation; the transaction is its own. inRead gets the packs before
// the commit, so what it reads belongs to the same state, and it is not called when there are
// none.
template <typename Pack>
std::vector<Pack>
QXVDatabaseSearch::_selectPackRecords(const QXVBackendSearchQueryData& query,
                                      const std::vector<std::string>& selectedTags,
                                      const std::function<void(const std::vector<Pack>&)>& inRead)
{
    using Content = typename QXVPackContent<Pack>::type;
    auto& storage = access->storage();
    const auto& packTable = tableOf<Pack>();
    const auto& contentTable = tableOf<Content>();
    const std::string kind = packTaggableType<Pack>();

    QXVReadTransaction transaction(storage);
    const auto words = _splitSearchText(query.textSearch);
    std::vector<std::string> matches;
    if (!words.empty())
    {
        // A word is in the pack's name or in a name of its tags.
        matches = _mapToSet(words,
                            [&](const std::string& word)
                            {
                                const auto pattern = _likePattern(word);
                                std::vector<std::string> uuids;
                                // UNION drops repeats, so a pack that matches by its name and by a
                                // tag gives one uuid. The pattern and its escape are bound twice,
                                // once for each half.
                                for (auto& row : storage.select<std::string>(
                                         "SELECT {0}.uuid FROM {0} WHERE {0}.name LIKE ? ESCAPE ? "
                                         "UNION SELECT tagging.taggable_uuid FROM tag CROSS JOIN tagging "
                                         "ON tagging.tag_uuid = tag.uuid "
                                         "WHERE tag.name LIKE ? ESCAPE ? AND tagging.taggable_type = ?"_sql,
                                         {&packTable}, {pattern, likeEscape, pattern, likeEscape, kind}))
                                    uuids.push_back(std::move(std::get<0>(row)));
                                return uuids;
                            });
        // Words were given and no pack holds them all, so the other filters cannot change the
        // result.
        if (matches.empty())
        {
            transaction.commit();
            return {};
        }
    }

    // Only the filters in use take part. The downloaded and user filters
    // are judged on the pack's content rows (one seek each in the content
    // table's pack index): a pack without content is the user's own when
    // the pack is, and counts as downloaded then.
    QXVSqlText sql;
    QXVDbParams params;
    if (!words.empty())
    {
        sql.addCondition("{0}.uuid IN (?)"_sql);
        params.emplace_back(matches);
    }
    // One and the same content row must be downloaded and not factory. Two separate conditions
    // would also accept a pack with a downloaded factory record and another, not downloaded, user
    // record.
    if (query.downloadedOnly && query.userOnly)
    {
        sql.addCondition("(EXISTS (SELECT * FROM {1} WHERE {1}.pack_id = {0}.uuid AND {1}.downloaded = ? "
                         "AND {1}.factory = ?) OR ({0}.factory = ? AND NOT EXISTS "
                         "(SELECT * FROM {1} WHERE {1}.pack_id = {0}.uuid)))"_sql);
        params.emplace_back(true);
        params.emplace_back(false);
        params.emplace_back(false);
    }
    else if (query.downloadedOnly)
    {
        sql.addCondition(
            "(EXISTS (SELECT * FROM {1} WHERE {1}.pack_id = {0}.uuid AND {1}.downloaded = ?) "
            "OR ({0}.factory = ? AND NOT EXISTS (SELECT * FROM {1} WHERE {1}.pack_id = {0}.uuid)))"_sql);
        params.emplace_back(true);
        params.emplace_back(false);
    }
    else if (query.userOnly)
    {
        // Both downloaded values named: the factory flag is then sought in the index, not scanned.
        sql.addCondition(
            "(EXISTS (SELECT * FROM {1} WHERE {1}.pack_id = {0}.uuid AND {1}.downloaded IN (?, ?) "
            "AND {1}.factory = ?) OR NOT EXISTS (SELECT * FROM {1} WHERE {1}.pack_id = {0}.uuid))"_sql);
        params.emplace_back(false);
        params.emplace_back(true);
        params.emplace_back(false);
    }
    if (query.favoritesOnly)
    {
        sql.addCondition("EXISTS (SELECT * FROM favorite WHERE favorite.taggable_uuid = {0}.uuid "
                         "AND favorite.taggable_type = ?)"_sql);
        params.emplace_back(kind);
    }
    if (query.pack.isNotEmpty())
    {
        sql.addCondition("{0}.uuid = ?"_sql);
        params.emplace_back(query.pack.toStdString());
    }
    addSelectedTagsCondition(selectedTags, kind, sql, params);

    std::vector<Pack> packs;
    for (auto& row : storage.selectAllWith<Pack>(""_sql, sql, {&packTable, &contentTable}, params))
        packs.push_back(std::move(row.first));
    // Name order as SQLite's NOCASE folds (ASCII only), the uuid between equal names.
    std::sort(packs.begin(), packs.end(),
              [](const Pack& a, const Pack& b)
              {
                  // applySort shuffles positions, so equal seeds give equal lists only if the
                  // order before it is fixed. Without the uuid, packs of equal name could change
                  // places between runs.
                  const int order = compareNoCase(a.name, b.name);
                  return order != 0 ? order < 0 : a.uuid < b.uuid;
              });
    if (inRead && !packs.empty())
        inRead(packs);
    transaction.commit();
    return packs;
}

namespace
{
// Chooses between the two query paths at compile time. A new pack type has to be added here, or
// performLocalSearch would treat it as content.
template <typename T> constexpr bool isPackKind()
{
    return std::is_same_v<T, QXVDBPresetPack> || std::is_same_v<T, QXVDBSamplePack> ||
           std::is_same_v<T, QXVDBWavetablePack>;
}

// The log prefix of a kind's local search.
template <typename T> const char* localSearchLogName()
{
    return isPackKind<T>() ? "performLocalPackSearch: " : "performLocalContentSearch: ";
}

// Lets applySort handle whole packs and the light matches of the content search alike, whose flags
// are spelled differently. For a QXVSearchMatch overload resolution prefers the plain function
// below over this template.
template <typename T> bool recentlyPublished(const T& record)
{
    return record.recently_published;
}
bool recentlyPublished(const QXVSearchMatch& match)
{
    return match.recentlyPublished;
}

// The order of the sort the query asks for, applied to records in name order.
template <typename R> void applySort(std::vector<R>& items, const QXVBackendSearchQueryData& query)
{
    // Sort 0 shuffles: a user value other than 0 wins, else the explore value is used, so user 0
    // and explore 0.5 give the seed 3221225472. Sort 2 moves recently published items to the
    // front, and being stable it keeps the name order within both groups. Other values leave the
    // name order as it is.
    if (query.sort == 0)
    {
        const float user = QXVDatabaseSearch::clampShuffleValue(query.userShuffleSeed);
        const float value =
            user != 0.0f ? user : QXVDatabaseSearch::clampShuffleValue(query.exploreShuffleValue);
        QXVDatabaseSearch::shuffle(items, QXVDatabaseSearch::shuffleSeed(value));
    }
    else if (query.sort == 2)
        std::stable_partition(items.begin(), items.end(),
                              [](const R& item) { return recentlyPublished(item); });
}
} // namespace

namespace
{
using QXVDrilldownRow = std::tuple<std::string, std::string, std::string, int64_t>;

// The drill-down's counts: one row per tag the records carry (uuid, name,
// type, records), taggings of T's kind only. Throws std::system_error on a
// database failure. Inside a safe operation.
template <typename T>
std::vector<QXVDrilldownRow> selectDrilldownRows(QXVDatabaseStorage& storage, const std::vector<T>& records)
{
    if (records.empty())
        return {};
    // How often each record is listed (views of the records' own uuids).
    std::unordered_map<std::string_view, int> times;
    times.reserve(records.size());
    std::vector<std::string> uuids;
    uuids.reserve(records.size());
    // The old count is 0 at the first sight of a uuid, so A, B, A leaves A and B in uuids while
    // times holds 2 for A and 1 for B.
    for (const auto& record : records)
        if (times[std::string_view(record.uuid)]++ == 0)
            uuids.push_back(record.uuid);
    const std::string kind = T().taggable_type;
    // A short list of distinct records: one row per tag with its count.
    constexpr size_t byListAtMost = 500;
    // Equal sizes prove that no record is listed twice; with repeats the SQL count, which takes
    // each uuid once, would be too low. The kind needs a variable too, so the uuids must be fewer
    // than the limit, not equal to it.
    if (uuids.size() == records.size() && uuids.size() <= byListAtMost &&
        uuids.size() < static_cast<size_t>(std::max(1, storage.getVariableLimit())))
        return storage.select<std::string, std::string, std::string, int64_t>(
            "SELECT tag.uuid, tag.name, tag.type, COUNT(DISTINCT tagging.taggable_uuid) FROM tagging "
            "JOIN tag ON tag.uuid = tagging.tag_uuid "
            "WHERE tagging.taggable_type = ? AND tagging.taggable_uuid IN (?) "
            "GROUP BY tag.uuid"_sql,
            {}, {kind, uuids});

    // Else the kind's taggings in one pass, counted here against the list (a
    // record listed twice counts twice); probing a long bound list in SQLite
    // costs far more than the pass. Then the counted tags' columns.
    std::map<std::string, int64_t> counts;
    std::string currentTag;
    // Points at the current tag's counter, so the map is searched once per run of rows with the
    // same tag. std::map does not move its values when others are inserted, so the pointer stays
    // valid. The tag order saves lookups; the sums would be right without it.
    int64_t* current = nullptr;
    storage.selectEach(
        // In tag order (the tagging index gives it), so a tag's rows come together.
        QXVSqlText("SELECT DISTINCT tagging.tag_uuid, tagging.taggable_uuid FROM tagging "
                   "WHERE tagging.taggable_type = ? ORDER BY tagging.tag_uuid"_sql),
        {}, {kind},
        [&](const QXVDatabaseStorage::Row& row)
        {
            // Taggings of records outside the list end here. For the others the number of listings
            // is added: a tag on A and B, with A listed twice, counts 3.
            const auto at = times.find(row.text(1));
            if (at == times.end())
                return;
            const auto tag = row.text(0);
            if (current == nullptr || tag != currentTag)
            {
                currentTag.assign(tag.data(), tag.size());
                current = &counts[currentTag];
            }
            *current += at->second;
        });
    if (counts.empty())
        return {};
    std::vector<std::string> tagUuids;
    tagUuids.reserve(counts.size());
    for (const auto& entry : counts)
        tagUuids.push_back(entry.first);
    std::vector<QXVDrilldownRow> counted;
    counted.reserve(counts.size());
    // A tagging whose tag has no row in the tag table gives no result here and so no chip, just as
    // the inner JOIN of the short form leaves it out.
    for (auto& [uuid, name, type] : storage.select<std::string, std::string, std::string>(
             "SELECT tag.uuid, tag.name, tag.type FROM tag WHERE tag.uuid IN (?)"_sql, {}, {tagUuids},
             QXVChunking::byList))
    {
        const auto count = counts.find(uuid);
        if (count != counts.end() && count->second > 0)
            counted.emplace_back(std::move(uuid), std::move(name), std::move(type), count->second);
    }
    return counted;
}

// The chips of the counted rows with the selected names merged in, sorted.
std::vector<QXVDrilldownTag> drilldownChips(const std::vector<QXVDrilldownRow>& rows,
                                            const std::vector<std::string>& selectedTags)
{
    std::vector<QXVDrilldownTag> chips;
    chips.reserve(rows.size());
    for (const auto& [uuid, name, type, count] : rows)
    {
        QXVDrilldownTag chip;
        chip.tag.uuid = uuid;
        chip.tag.name = name;
        chip.tag.type = type;
        chip.count = static_cast<int>(count);
        chips.push_back(std::move(chip));
    }
    // Merging comes before sorting, because it appends chips at the end and changes the selected
    // flags that the sort looks at first.
    QXVDrilldownTags::mergeSelected(chips, selectedTags);
    QXVDrilldownTags::sort(chips);
    return chips;
}
} // namespace

// Runs one search on the calling thread and writes the totals into query: totalPages is 1, and
// totalCount is the number of matches before any cut to maxResults. A refused, failed or stopped
// search returns an empty list, a totalCount of 0 and no chips; the log tells a refusal or failure
// apart. stop may be empty.
template <typename T>
std::vector<T> QXVDatabaseSearch::performLocalSearch(QXVBackendSearchQueryData& query,
                                                     const std::function<bool()>& stop,
                                                     std::vector<QXVDrilldownTag>* drilldown)
{
    if (drilldown != nullptr)
        drilldown->clear();
    const char* const logName = localSearchLogName<T>();
    query.totalPages = 1;
    query.totalCount = 0;
    if (const char* reason = _refusalReason(query))
    {
        if (processor != nullptr)
            processor->log() << QXVLogLevel::WARN << "Local search refused: " << reason << " ("
                             << query.textSearch.trim().length() << " characters)";
        return {};
    }

    std::vector<std::string> selected;
    // The repeated linear search stays small, because _refusalReason has already limited the
    // number of distinct tags.
    for (const auto& tag : query.selectedTags)
        if (std::find(selected.begin(), selected.end(), tag.toStdString()) == selected.end())
            selected.push_back(tag.toStdString());

    bool stopped = false;
    int matchCount = 0;
    std::optional<std::vector<T>> found;
    // The drill-down, when asked for, is counted in the search's own read.
    std::vector<QXVDrilldownRow> drilldownRows;
    // Left empty when no drill-down is wanted; both query methods test it before the call.
    std::function<void(const std::vector<T>&)> countDrilldown;
    if (drilldown != nullptr)
        countDrilldown = [&](const std::vector<T>& records)
        {
            // A stop seen here skips the counting. Setting stopped makes the whole search return
            // nothing, even though its records have been read by then.
            if (stop && stop())
            {
                stopped = true;
                return;
            }
            drilldownRows = selectDrilldownRows(access->storage(), records);
        };
    if constexpr (isPackKind<T>())
    {
        found = access->safeOperation([&] { return _selectPackRecords<T>(query, selected, countDrilldown); });
    }
    else
    {
        // Loaded once, so the cut below and the number of records read whole agree even if
        // maxResults changes meanwhile. A negative setting acts as 0.
        const size_t limit = static_cast<size_t>(std::max(0, maxResults.load()));
        const auto arrange = [&](std::vector<QXVSearchMatch>& matches)
        {
            // Counted before the cut: 1500 matches with a limit of 1000 give a totalCount of 1500
            // and 1000 records. Sorting also has to precede the cut, or a shuffle would draw from
            // the first names of the alphabet alone.
            matchCount = static_cast<int>(matches.size());
            applySort(matches, query);
            if (matches.size() > limit)
                matches.resize(limit);
        };
        found = access->safeOperation(
            [&] {
                return _queryContentRecords<T>(query, selected, arrange, stop, &stopped, countDrilldown,
                                               limit);
            });
    }
    // Runs before the result is examined, so it is also called after a failed or stopped query.
    if (afterQueryHook)
        afterQueryHook();

    if (!found.has_value())
    {
        if (processor != nullptr)
            processor->log() << QXVLogLevel::ERROR << logName
                             << "database operation failed, returning empty results";
        return {};
    }
    if (stopped)
        return {};
    auto records = std::move(*found);
    // Packs are sorted here, after their read, and are not cut. Content was already sorted,
    // counted and cut by arrange inside the query.
    if constexpr (isPackKind<T>())
    {
        applySort(records, query);
        matchCount = static_cast<int>(records.size());
    }
    if (processor != nullptr)
        processor->log() << QXVLogLevel::DEBUG << logName << static_cast<int>(records.size()) << " results";
    query.totalCount = matchCount;
    // An empty result gives no chips at all, not even for the selected names.
    if (drilldown != nullptr && !records.empty())
        *drilldown = drilldownChips(drilldownRows, selected);
    return records;
}

// Adds one condition per word, so each word must be found, be it in the name, the display name or
// a tag name. Runs inside the caller's transaction. Values are bound by position, so those of
// earlier conditions must already be in params.
template <typename T>
void QXVDatabaseSearch::_findWordMatches(const std::vector<std::string>& words, QXVSqlText& sql,
                                         QXVDbParams& params)
{
    if (words.empty())
        return;
    auto& storage = access->storage();
    const std::string kind = T().taggable_type;
    std::vector<std::string> patterns;
    for (const auto& word : words)
        patterns.push_back(_likePattern(word));

    // First the words that some tag name of T's kind holds, in one statement
    // over the small tag table: only those words test the record's tags, so
    // the scan of the records probes no tag list for the others.
    QXVSqlText tagged;
    QXVDbParams taggedParams;
    // Each part yields its word's index if some tag holds the word, and no row otherwise. For
    // "deep" and "bass" with a Bass tag but no tag containing "deep", the answer is the single row
    // 1.
    for (size_t i = 0; i < words.size(); ++i)
    {
        if (i > 0)
            tagged += " UNION ALL "_sql;
        tagged +=
            "SELECT ? WHERE EXISTS (SELECT tagging.taggable_uuid FROM tag CROSS JOIN tagging "
            "ON tagging.tag_uuid = tag.uuid WHERE tag.name LIKE ? ESCAPE ? AND tagging.taggable_type = ?)"_sql;
        taggedParams.emplace_back(static_cast<int64_t>(i));
        taggedParams.emplace_back(patterns[i]);
        taggedParams.emplace_back(likeEscape);
        taggedParams.emplace_back(kind);
    }
    std::vector<bool> inTags(words.size(), false);
    for (const auto& [index] : storage.select<int64_t>(tagged, {}, taggedParams))
        if (index >= 0 && static_cast<size_t>(index) < inTags.size())
            inTags[static_cast<size_t>(index)] = true;

    for (size_t i = 0; i < words.size(); ++i)
    {
        if (inTags[i])
        {
            // The tags' uncorrelated subquery is listed once per statement.
            sql.addCondition("({0}.name LIKE ? ESCAPE ? OR {0}.display_name LIKE ? ESCAPE ? OR {0}.uuid IN "
                             "(SELECT tagging.taggable_uuid FROM tag CROSS JOIN tagging "
                             "ON tagging.tag_uuid = tag.uuid "
                             "WHERE tag.name LIKE ? ESCAPE ? AND tagging.taggable_type = ?))"_sql);
        }
        else
            sql.addCondition("({0}.name LIKE ? ESCAPE ? OR {0}.display_name LIKE ? ESCAPE ?)"_sql);
        // Must match the placeholders of the condition just added: three pairs of pattern and
        // escape plus the kind make seven values when tags are tested, two pairs make four when
        // they are not.
        for (int column = 0; column < (inTags[i] ? 3 : 2); ++column)
        {
            params.emplace_back(patterns[i]);
            params.emplace_back(likeEscape);
        }
        if (inTags[i])
            params.emplace_back(kind);
    }
}

namespace
{
// The distance from the start of the column array is the index that RecordRow::column takes, so
// name has to be a real column of T.
template <typename T> int columnIndex(const char* name)
{
    const auto& table = tableOf<T>();
    return static_cast<int>(table.findColumn(name) - table.columns.data());
}
} // namespace

// Works in one transaction: a scan collects the matches, they are sorted by name, arrange may
// reorder and cut them, and a second read fetches the kept records that the scan did not read
// whole. stop is asked after the begin, before the scan and after arrange, but not during the
// scan. inRead gets the final records before the commit and is skipped when there are none.
template <typename T>
std::vector<T> QXVDatabaseSearch::_queryContentRecords(
    const QXVBackendSearchQueryData& query, const std::vector<std::string>& selectedTags,
    const std::function<void(std::vector<QXVSearchMatch>&)>& arrange, const std::function<bool()>& stop,
    bool* stopped, const std::function<void(const std::vector<T>&)>& inRead, size_t readAtMost)
{
    auto& storage = access->storage();
    const auto& table = tableOf<T>();
    const std::string kind = T().taggable_type;
    const auto halted = [&]
    {
        // An empty stop function means go on. The flag lets the caller tell an interrupted search
        // from one without matches, as both return an empty list.
        if (!stop || !stop())
            return false;
        if (stopped != nullptr)
            *stopped = true;
        return true;
    };

    QXVReadTransaction transaction(storage);
    if (halted())
    {
        transaction.commit();
        return {};
    }

    // Only the filters in use take part in the statement. Favourites without
    // a pack start from the favourite rows, a small part of the table.
    const bool fromFavorites = query.favoritesOnly && query.pack.isEmpty();
    // The join compares the kind as well as the uuid, so a favourite of another kind with the same
    // uuid brings nothing in. CROSS JOIN makes SQLite keep favorite as the outer table.
    QXVSqlText sql(fromFavorites ? "favorite CROSS JOIN {0} ON {0}.uuid = favorite.taggable_uuid "
                                   "AND {0}.taggable_type = favorite.taggable_type"_sql
                                 : "{0}"_sql);
    QXVDbParams params;
    if (query.downloadedOnly)
    {
        sql.addCondition("{0}.downloaded = ?"_sql);
        params.emplace_back(true);
    }
    if (query.userOnly)
    {
        sql.addCondition("{0}.factory = ?"_sql);
        params.emplace_back(false);
    }
    // With a pack given, the statement stays on the content table and being a favourite becomes a
    // membership test on uuid and kind together.
    if (query.favoritesOnly && !fromFavorites)
        sql.addCondition("({0}.uuid, {0}.taggable_type) IN "
                         "(SELECT favorite.taggable_uuid, favorite.taggable_type FROM favorite)"_sql);
    if (query.pack.isNotEmpty())
    {
        sql.addCondition("{0}.pack_id = ?"_sql);
        params.emplace_back(query.pack.toStdString());
    }
    addSelectedTagsCondition(selectedTags, kind, sql, params);
    _findWordMatches<T>(_distinctWords(query.textSearch), sql, params);
    if (halted())
    {
        transaction.commit();
        return {};
    }

    // One pass: the first matches are read whole, the rest only as far as
    // their order needs.
    static const int uuidColumn = columnIndex<T>("uuid");
    static const int displayNameColumn = columnIndex<T>("display_name");
    static const int recentColumn = columnIndex<T>("recently_published");
    std::vector<QXVSearchMatch> found;
    // A deque: records already read stay where they are while more arrive.
    std::deque<T> whole;
    storage.selectEachRecord<T>(sql, {&table}, params,
                                [&](const QXVDatabaseStorage::RecordRow<T>& row)
                                {
                                    QXVSearchMatch match;
                                    match.rowid = row.rowid();
                                    // These are the first matches in scan order, not in final
                                    // order. If the matches do not exceed readAtMost, no second
                                    // read is needed; beyond that a match keeps just its rowid and
                                    // the three columns that sorting uses.
                                    if (whole.size() < readAtMost)
                                    {
                                        // Taken before emplace_back, so it is the index the new
                                        // record will have in whole.
                                        match.record = whole.size();
                                        row.read(whole.emplace_back());
                                        match.recentlyPublished = whole.back().recently_published;
                                    }
                                    else
                                    {
                                        row.column(uuidColumn, match.uuid);
                                        row.column(displayNameColumn, match.displayName);
                                        row.column(recentColumn, match.recentlyPublished);
                                    }
                                    found.push_back(std::move(match));
                                });

    // Sorted as small keys, then the matches moved into their order. A key
    // starts with the first eight folded bytes of the name as one number
    // (stored texts hold no NUL, so the zeros after a short name order it
    // first, as NOCASE does): most pairs differ there.
    struct Key
    {
        uint64_t head;
        // Borrowed from whole or from found, so neither may change until the keys are sorted.
        const std::string* displayName;
        const std::string* uuid;
        size_t match;
    };
    const auto headOf = [](const std::string& text)
    {
        uint64_t head = 0;
        // "Ab" becomes the bytes 61 62 and six zeros in hexadecimal. The first byte lands in the
        // highest place, so comparing the numbers compares the folded bytes from left to right.
        for (size_t i = 0; i < 8; ++i)
            head = (head << 8) | (i < text.size() ? static_cast<unsigned char>(foldAscii(text[i])) : 0u);
        return head;
    };
    std::vector<Key> keys;
    keys.reserve(found.size());
    for (size_t i = 0; i < found.size(); ++i)
    {
        const auto& match = found[i];
        const bool held = match.record != QXVSearchMatch::npos;
        const auto* displayName = held ? &whole[match.record].display_name : &match.displayName;
        keys.push_back(
            {headOf(*displayName), displayName, held ? &whole[match.record].uuid : &match.uuid, i});
    }
    std::sort(keys.begin(), keys.end(),
              [](const Key& a, const Key& b)
              {
                  // Different heads settle the order without touching the strings. Equal heads
                  // mean that the first eight folded bytes agree, and the full comparison decides.
                  if (a.head != b.head)
                      return a.head < b.head;
                  const int order = compareNoCase(*a.displayName, *b.displayName);
                  return order != 0 ? order < 0 : *a.uuid < *b.uuid;
              });
    {
        // Moved into a second vector because the keys hold indexes into the old order. Each index
        // occurs once, so no match is moved from twice.
        std::vector<QXVSearchMatch> sorted;
        sorted.reserve(found.size());
        for (const auto& key : keys)
            sorted.push_back(std::move(found[key.match]));
        found = std::move(sorted);
    }
    // A record reached twice (a favourite row repeated in a file without its
    // unique index) is listed once; its copies sort next to each other.
    found.erase(std::unique(found.begin(), found.end(),
                            [](const QXVSearchMatch& a, const QXVSearchMatch& b)
                            { return a.rowid == b.rowid; }),
                found.end());
    // Comes after the removal of repeats, so a repeated favourite does not raise the count that
    // the caller takes here.
    if (arrange)
        arrange(found);
    if (found.empty() || halted())
    {
        transaction.commit();
        return {};
    }

    // The kept matches that the pass did not read whole, by rowid.
    std::unordered_map<int64_t, size_t> unread;
    // The second read need not return rows in the order asked for, so unread leads from a rowid
    // back to its place in the arranged list.
    std::vector<QXVDbValue> rowids;
    for (size_t i = 0; i < found.size(); ++i)
        if (found[i].record == QXVSearchMatch::npos)
        {
            unread.emplace(found[i].rowid, i);
            rowids.emplace_back(found[i].rowid);
        }
    if (!rowids.empty())
        storage.selectEachRecord<T>(
            QXVSqlText("{0} WHERE {0}.rowid IN (?)"_sql), {&table}, {QXVDbList{std::move(rowids)}},
            [&](const QXVDatabaseStorage::RecordRow<T>& row)
            {
                const auto at = unread.find(row.rowid());
                // Skips a row whose match already has its record, so a repeated row cannot be read
                // into whole twice.
                if (at == unread.end() || found[at->second].record != QXVSearchMatch::npos)
                    return;
                found[at->second].record = whole.size();
                row.read(whole.emplace_back());
            },
            QXVChunking::byList);

    // Follows found and not whole, so the records come out in the arranged order and those cut by
    // arrange stay behind. Each match has its own index, so moving out of whole empties no record
    // that is still needed.
    std::vector<T> records;
    records.reserve(found.size());
    for (const auto& match : found)
        if (match.record != QXVSearchMatch::npos)
            records.push_back(std::move(whole[match.record]));
    if (inRead && !records.empty())
        inRead(records);
    transaction.commit();
    return records;
}

// Counts the chips for a list the caller already has, in a read of its own. After a failed read
// the selected names still come back as chips; for an empty list there are none.
template <typename T>
std::vector<QXVDrilldownTag> QXVDatabaseSearch::getDrilldownTags(const std::vector<T>& records,
                                                                 const std::vector<std::string>& selectedTags)
{
    if (records.empty())
        return {};
    const auto rows = access->safeOperation([&] { return selectDrilldownRows(access->storage(), records); });
    return drilldownChips(rows.has_value() ? *rows : std::vector<QXVDrilldownRow>(), selectedTags);
}

#define QXV_SEARCH_PACKS(P)                                                                                  \
    template std::vector<P> QXVDatabaseSearch::performLocalSearch<P>(                                        \
        QXVBackendSearchQueryData&, const std::function<bool()>&, std::vector<QXVDrilldownTag>*);            \
    template std::vector<QXVDrilldownTag> QXVDatabaseSearch::getDrilldownTags<P>(                            \
        const std::vector<P>&, const std::vector<std::string>&);
#define QXV_SEARCH_PACK_RECORDS(P)                                                                           \
    template std::vector<P> QXVDatabaseSearch::_selectPackRecords<P>(                                        \
        const QXVBackendSearchQueryData&, const std::vector<std::string>&,                                   \
        const std::function<void(const std::vector<P>&)>&);
// Packs get the search and the drill-down. searchLocallyAsync is instantiated for content kinds
// and not for packs, so a call with a pack type would not link.
QXV_SEARCH_PACK_RECORDS(QXVDBPresetPack)
QXV_SEARCH_PACK_RECORDS(QXVDBSamplePack)
QXV_SEARCH_PACK_RECORDS(QXVDBWavetablePack)
QXV_SEARCH_PACKS(QXVDBPresetPack)
QXV_SEARCH_PACKS(QXVDBSamplePack)
QXV_SEARCH_PACKS(QXVDBWavetablePack)

#define QXV_SEARCH_CONTENT(T)                                                                                \
    template std::vector<T> QXVDatabaseSearch::_queryContentRecords<T>(                                      \
        const QXVBackendSearchQueryData&, const std::vector<std::string>&,                                   \
        const std::function<void(std::vector<QXVSearchMatch>&)>&, const std::function<bool()>&, bool*,       \
        const std::function<void(const std::vector<T>&)>&, size_t);                                          \
    template void QXVDatabaseSearch::_findWordMatches<T>(const std::vector<std::string>&, QXVSqlText&,       \
                                                         QXVDbParams&);                                      \
    template void QXVDatabaseSearch::searchLocallyAsync<T>(                                                  \
        const QXVBackendSearchQueryData&, std::function<void(std::vector<T>, std::vector<QXVDrilldownTag>)>, \
        std::weak_ptr<const void>);
QXV_SEARCH_PACKS(QXVDBPreset)
QXV_SEARCH_PACKS(QXVDBSample)
QXV_SEARCH_PACKS(QXVDBWavetable)
QXV_SEARCH_CONTENT(QXVDBPreset)
QXV_SEARCH_CONTENT(QXVDBSample)
QXV_SEARCH_CONTENT(QXVDBWavetable)

//==============================================================================
template <typename T>
void QXVDatabaseSearch::searchLocallyAsync(
    const QXVBackendSearchQueryData& query,
    std::function<void(std::vector<T>, std::vector<QXVDrilldownTag>)> callback,
    std::weak_ptr<const void> owner)
{
    // Without a processor, a pool manager or a callback nothing is queued and the callback is not
    // called, so a caller must not count on an answer.
    auto* pools = processor != nullptr ? processor->getThreadPoolManager() : nullptr;
    if (pools == nullptr || !callback)
        return;
    // The query is copied because the job runs later and performLocalSearch writes totals into its
    // argument; those totals stay in the copy. The job holds this as a plain pointer, so the
    // search object has to outlive it, while owner stands for the receiver of the result.
    auto work = [this, copy = query, callback = std::move(callback), owner = std::move(owner)]() mutable
    {
        // Saves the search when the receiver is already gone. An empty weak_ptr counts as expired
        // too, so a caller has to pass a live owner to get an answer.
        if (owner.expired())
            return;
        std::vector<std::string> selected;
        for (const auto& tag : copy.selectedTags)
            selected.push_back(tag.toStdString());
        // Held by shared pointers so that copying the message lambda copies no lists, and so that
        // the lists can be moved from inside a lambda that is not mutable. The empty stop function
        // below lets the search run to its end.
        auto chips = std::make_shared<std::vector<QXVDrilldownTag>>();
        auto records = std::make_shared<std::vector<T>>(performLocalSearch<T>(copy, {}, chips.get()));
        juce::MessageManager::callAsync(
            [records, chips, callback = std::move(callback), owner = std::move(owner)]
            {
                // Asked again on the message thread, as the owner may have gone during the search;
                // the result is then dropped. lock, unlike expired, also keeps the owner alive
                // while the callback runs.
                if (const auto alive = owner.lock())
                    callback(std::move(*records), std::move(*chips));
            });
    };
    pools->addJob(std::make_shared<QXVThreadPoolJobLambda>("Local Search Job", std::move(work), 0), {}, {});
}
