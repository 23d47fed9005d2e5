/*
 * Runs browser searches, on the back-end or in a pool job over the local database, and merges
 * their answers into the cached rows. performSearch stamps each start with the query's generation
 * and a new ticket; the local job gathers its rows without holding the search lock and hands them
 * to applyAnswer. The generation decides whether an answer still fits the query, the ticket
 * whether it may clear the searching flag. The template bodies live here, so the kinds in use are
 * instantiated at the end.
 */
#include "QXVBrowserSearch.h"

#include "managers/QXVAnalyticsManager.h"
#include "managers/QXVBackendContentManager.h"
#include "managers/QXVBrowserSearchRequest.h"
#include "managers/QXVLocalSearchJob.h"
#include "managers/QXVRequestManager.h"
#include "managers/QXVSearchDocuments.h"
#include "managers/QXVSessionFunnel.h"
#include "managers/QXVThreadPoolManager.h"

#include <nlohmann/json.hpp>

template <typename T> bool QXVBrowserSearch<T>::_isModeResolved() const
{
    auto* manager = processorInterface != nullptr ? processorInterface->getBackendContentManager() : nullptr;
    // With no manager there is no mode decision to wait for, so the search goes ahead and
    // performSearch takes the local branch.
    return manager == nullptr || manager->isCloudModeResolved();
}

template <typename T> void QXVBrowserSearch<T>::performSearch()
{
    const std::lock_guard<std::recursive_mutex> guard(queryLock);
    if (!_isModeResolved())
    {
        // Returns before dirty is cleared, so runDeferredSearch, which goes through searchIfDirty,
        // still finds the search waiting.
        deferred = true;
        return;
    }
    dirty = false;
    auto* manager = processorInterface->getBackendContentManager();
    const bool inCloud = query.cloudSearch && manager != nullptr && manager->isCloudMode() &&
                         !query.downloadedOnly && !query.userOnly;
    cloud = inCloud;
    // Stored in the query before the request or job is given it. getDailyShuffle takes queryLock
    // again, which works because the mutex is recursive.
    query.dailyShuffle = getDailyShuffle();
    busy = true;
    // If start 4 is followed by start 5, the answer to 4 leaves busy set and the answer to 5
    // clears it.
    const auto ticket = ++latestTicket;
    if (query.page == 1)
        if (auto* bus = processorInterface->getMessageManager())
            bus->postMessage(isPackSearch ? QXVMessageNames::NEW_PACK_SEARCH_STARTING
                                          : QXVMessageNames::NEW_CONTENT_SEARCH_STARTING,
                             kindNumber(), {}, {}, {});
    if (inCloud)
    {
        auto* requests = processorInterface->getRequestManager();
        if (requests == nullptr)
        {
            // Nothing was queued, so no answer will come to clear the flag; left set, it would
            // make requestNextPage refuse.
            busy = false;
            return;
        }
        requests->addRequest(
            std::make_shared<QXVBrowserSearchRequest<T>>(processorInterface, query, generation, ticket));
        return;
    }
    auto* pools = processorInterface->getThreadPoolManager();
    if (pools == nullptr)
    {
        busy = false;
        return;
    }
    // The library shows what is on disk: the job's copy asks for downloaded records only.
    auto copy = query;
    // Set on the copy alone: in the shared query it would look like the user's own filter and keep
    // later runs out of the cloud.
    copy.downloadedOnly = true;
    pools->addJob(std::make_shared<QXVLocalSearchJob<T>>(processorInterface, copy, generation, ticket), {}, {});
}

template <typename T> void QXVBrowserSearch<T>::applyAnswer(QXVSearchAnswer<Row> answer)
{
    const std::lock_guard<std::recursive_mutex> guard(queryLock);
    if (answer.generation != generation)
    {
        // The changed query may not have been started yet, in which case this dropped answer still
        // holds the latest ticket and has to clear busy itself.
        endSearch(answer.ticket);
        if (processorInterface != nullptr)
        {
            if (answer.local)
                processorInterface->log() << QXVLogLevel::DEBUG << "Local search result dropped: query changed";
            else
                processorInterface->log() << QXVLogLevel::DEBUG << "Search answer dropped: kind=" << kindNumber()
                                          << " page=" << answer.page << " (the query changed since it was asked)";
        }
        return;
    }
    // Written directly and not through setQuery, so new totals do not count as a query change.
    // requestNextPage compares its page with this totalPages.
    query.totalPages = answer.totalPages;
    query.totalCount = answer.totalCount;
    {
        const std::lock_guard<std::recursive_mutex> rowsGuard(results.lock);
        if (answer.page == 1)
        {
            // Swapped: the old rows go with the answer, freed after the locks.
            results.rows.swap(answer.rows);
            // A list that is present but empty clears the chips; an absent one keeps those shown.
            if (answer.drillDownTags.has_value())
                results.drillDownTags.swap(*answer.drillDownTags);
        }
        else
        {
            // The page's counts hold for the earlier pages' rows of its packs too.
            if (!answer.packCounts.empty())
                for (auto& row : results.rows)
                    if (const auto found = answer.packCounts.find(row.pack.uuid); found != answer.packCounts.end())
                        row.packDownloadedCount = found->second;
            // Appended after the count loop, so the new rows keep the counts they arrived with.
            // Duplicates are not looked for.
            std::move(answer.rows.begin(), answer.rows.end(), std::back_inserter(results.rows));
        }
    }
    // Comes before the results notice, so a next page asked for in reply to it is not refused
    // because of busy.
    endSearch(answer.ticket);
    // An unreported answer, such as a local one, must still use up the flag set by restoreQuery,
    // or a later unrelated search would go unreported.
    if (answer.report)
        _reportSearch(query, answer.page, answer.totalCount);
    else
        skipNextSearchEvent = false;
    _postResultsChanged(answer.page);
}

template <typename T>
void QXVBrowserSearch<T>::_reportSearch(const QXVBackendSearchQueryData& asked, int page, int totalCount)
{
    // The exchange stands first because the operands after a true one are skipped; this way the
    // flag is cleared whatever the page is.
    if (skipNextSearchEvent.exchange(false) || page != 1 || processorInterface == nullptr)
        return;
    auto* analytics = processorInterface->getAnalyticsManager();
    if (analytics == nullptr)
        return;
    analytics->recordSessionActivity(QXVSessionActivity::SearchStarted);
    if (asked.isDefaultSearch())
        return;
    nlohmann::json tags = nlohmann::json::array();
    for (const auto& tag : asked.tags)
        tags.push_back(tag.toStdString());
    // The cloud flag tells where the search last ran, whereas asked.cloudSearch only tells that
    // the cloud was wanted; a filter or the browser's mode can send such a query to the local
    // database.
    analytics->postEvent("v3_search", {{"content_type", QXVSearchKindNames<T>::analyticsType},
                                       {"is_pack_search", asked.packSearch},
                                       {"is_cloud_search", cloud.load()},
                                       {"pack", asked.pack.toStdString()},
                                       {"text_search", asked.text.toStdString()},
                                       {"tags", std::move(tags)},
                                       {"user_only", asked.userOnly},
                                       {"favorites_only", asked.favoritesOnly},
                                       {"downloaded_only", asked.downloadedOnly},
                                       {"credited_only", asked.creditedOnly},
                                       {"num_results", totalCount}});
}

template <typename T> void QXVBrowserSearch<T>::_postResultsChanged(int page)
{
    if (processorInterface != nullptr)
        if (auto* bus = processorInterface->getMessageManager())
            bus->postMessage(isPackSearch ? QXVMessageNames::PACK_SEARCH_RESULTS_CHANGED
                                          : QXVMessageNames::CONTENT_SEARCH_RESULTS_CHANGED,
                             kindNumber(), page, {}, {});
}

template <typename T>
std::map<std::string, int> QXVBrowserSearch<T>::_fillDownloadedCounts(QXVProcessorInterface* processor,
                                                                     std::vector<Row>& rows)
{
    auto* database = processor != nullptr ? processor->getDatabaseManager() : nullptr;
    auto* records = database != nullptr ? database->getRecords() : nullptr;
    // The set removes repeats, so rows from packs A, B and A ask for two counts. Rows without a
    // pack uuid are left out.
    std::set<std::string> packs;
    for (const auto& row : rows)
        if (!row.pack.uuid.empty())
            packs.insert(row.pack.uuid);
    if (records == nullptr || packs.empty())
        return {};
    using Content = typename QXVPackContent<T>::type;
    auto counts =
        records->template getPackDownloadedCounts<Content>(std::vector<std::string>(packs.begin(), packs.end()));
    for (auto& row : rows)
    {
        // A pack missing from the answer leaves its rows with the count they had.
        const auto found = counts.find(row.pack.uuid);
        if (found != counts.end())
            row.packDownloadedCount = found->second;
    }
    return counts;
}

//==============================================================================
namespace
{
// One read of a pack or author the rows share: the record, or an empty one
// when no row has the uuid or the read failed.
template <typename R> R readSharedRecord(QXVDatabaseRecords& records, const std::string& uuid)
{
    auto found = records.template findRecord<R>(uuid);
    if (!found.has_value() || *found == nullptr)
        return R();
    return std::move(**found);
}
} // namespace

template <typename T> juce::ThreadPoolJob::JobStatus QXVLocalSearchJob<T>::runJob()
{
    // The database work is done here, before applyAnswer takes its locks, so a slow read does not
    // hold up callers that need the query.
    auto answer = search();
    if (shouldExit())
        return jobHasFinished;
    auto* manager = processorInterface != nullptr ? processorInterface->getBackendContentManager() : nullptr;
    if (auto* state = manager != nullptr ? manager->template getBrowserSearch<T>() : nullptr)
        state->applyAnswer(std::move(answer));
    return jobHasFinished;
}

template <typename T> QXVSearchAnswer<typename QXVBrowserSearch<T>::Row> QXVLocalSearchJob<T>::search()
{
    QXVSearchAnswer<typename QXVBrowserSearch<T>::Row> answer;
    answer.generation = generation;
    answer.ticket = ticket;
    answer.local = true;
    // A local answer is always page 1 of 1, whatever page the copied query carried: applyAnswer
    // then replaces the rows, and requestNextPage finds nothing further.
    query.page = 1;
    auto* database = processorInterface != nullptr ? processorInterface->getDatabaseManager() : nullptr;
    auto* service = database != nullptr ? database->getSearch() : nullptr;
    auto* records = database != nullptr ? database->getRecords() : nullptr;
    auto* manager = processorInterface != nullptr ? processorInterface->getBackendContentManager() : nullptr;
    auto* state = manager != nullptr ? manager->template getBrowserSearch<T>() : nullptr;
    // Work for a query that has been replaced, or for a pool that is
    // stopping, ends at the next statement. Asked under the database lock, so
    // it takes no lock of the search's.
    const auto stop = [this, state]
    { return shouldExit() || (state != nullptr && state->currentGeneration() != generation); };

    // The records and their drill-down list come from one read.
    std::vector<T> found;
    // Creates the empty list that the search call is given a pointer to. It also means that a
    // missing service clears the old chips.
    answer.drillDownTags.emplace();
    if (service != nullptr)
        found = service->template performLocalSearch<T>(query, stop, &*answer.drillDownTags);
    else
        query.totalCount = 0;
    answer.totalPages = 1;
    // Read back after the search because the job's query started with the previous answer's total;
    // without a service it has just been set to 0.
    answer.totalCount = query.totalCount;
    answer.rows.reserve(found.size());
    if constexpr (QXVSearchKind<T>::isPack)
    {
        std::map<std::string, typename QXVContentKind<T>::Author> authors;
        for (auto& pack : found)
        {
            auto& entry = answer.rows.emplace_back();
            entry.pack = std::move(pack);
            // The row is already in the list, so leaving early costs only its author and keeps the
            // order of the records.
            if (records == nullptr || entry.pack.author_id.empty() || stop())
                continue;
            auto known = authors.find(entry.pack.author_id);
            if (known == authors.end())
            {
                // An empty result is stored as well, so an author that cannot be read is not asked
                // for again by the next pack.
                known = authors
                            .emplace(entry.pack.author_id,
                                     readSharedRecord<typename QXVContentKind<T>::Author>(*records,
                                                                                          entry.pack.author_id))
                            .first;
            }
            entry.author = known->second;
        }
    }
    else
    {
        // Each distinct pack and author is read once.
        using Pack = typename QXVContentKind<T>::Pack;
        using Author = typename QXVContentKind<T>::Author;
        std::map<std::string, Pack> packs;
        std::map<std::string, Author> authors;
        for (auto& record : found)
        {
            auto& entry = answer.rows.emplace_back();
            entry.record = std::move(record);
            if (records == nullptr || entry.record.pack_id.empty() || stop())
                continue;
            // The author is reached through the pack, since the record itself gives only pack_id
            // here. Forty records from three packs by one author take three pack reads and one
            // author read.
            auto pack = packs.find(entry.record.pack_id);
            if (pack == packs.end())
            {
                pack = packs.emplace(entry.record.pack_id, readSharedRecord<Pack>(*records, entry.record.pack_id))
                           .first;
            }
            entry.pack = pack->second;
            if (entry.pack.author_id.empty())
                continue;
            auto author = authors.find(entry.pack.author_id);
            if (author == authors.end())
            {
                author =
                    authors.emplace(entry.pack.author_id, readSharedRecord<Author>(*records, entry.pack.author_id))
                        .first;
            }
            entry.author = author->second;
        }
    }
    // Has to follow the loops above, because the counts are looked up by the pack uuid they put in
    // each row. A stale answer skips the read, as applyAnswer would drop it.
    if (!stop())
        QXVBrowserSearch<T>::_fillDownloadedCounts(processorInterface, answer.rows);
    return answer;
}

// The header declares these as extern templates, so other units rely on the code generated here. A
// new kind needs its line in both places.
template class QXVBrowserSearch<QXVDBPreset>;
template class QXVBrowserSearch<QXVDBSample>;
template class QXVBrowserSearch<QXVDBWavetable>;
template class QXVBrowserSearch<QXVDBPresetPack>;
template class QXVBrowserSearch<QXVDBSamplePack>;
template class QXVBrowserSearch<QXVDBWavetablePack>;
// The job's methods are defined only in this file, so each kind that is searched locally must be
// listed.
template class QXVLocalSearchJob<QXVDBPresetPack>;
template class QXVLocalSearchJob<QXVDBPreset>;
template class QXVLocalSearchJob<QXVDBSample>;
template class QXVLocalSearchJob<QXVDBWavetable>;
template class QXVLocalSearchJob<QXVDBSamplePack>;
template class QXVLocalSearchJob<QXVDBWavetablePack>;
