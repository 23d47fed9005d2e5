#pragma once

#include "managers/records/QXVContentRecords.h"
#include "managers/requests/QXVRequestBase.h"

#include <nlohmann/json_fwd.hpp>

#include <map>
#include <memory>
#include <string>
#include <vector>

// The GraphQL texts that page through one pack's presets, wavetables or
// samples: a leading line feed, `query($pack: String!, $page: Int!, $limit:
// Int!) {`, four blanks per level, no final line feed.
namespace QXVBatchDownloadQueries
{
const juce::String& presetQuery();
const juce::String& wavetableQuery();
const juce::String& sampleQuery();
// {"limit":<limit>,"pack":"<pack>","page":<page>} written compactly.
juce::String variablesFor(const juce::String& packUuid, int page, int limit);
} // namespace QXVBatchDownloadQueries

// One page of a pack's records: an empty authorized POST to "/api/v2/graphql"
// with "query" and "variables" as parameters. Run by its job on the job's
// own thread, never queued. The pack uuid travels only as a variable.
class QXVBatchDownloadRequest : public QXVAuthenticatedRequestBase
{
public:
    QXVBatchDownloadRequest(QXVProcessorInterface* processorInterface, const juce::String& query,
                            const juce::String& packUuid, int page, int limit);
};

// Brings every record of one pack (T is QXVDBPreset, QXVDBWavetable or
// QXVDBSample) onto the machine: pages through the pack 25 records at a
// time, stores each page's records, announces at once the records whose file
// is already there and queues a download (pool 2) for every other one, then
// waits until the queued downloads have finished or are parked for the
// missing factory folder. Only a 200 answer of the expected shape is read as
// a page; paging ends after a page without records and after 4,000 pages. A
// record is used only when its "id" is a content uuid and its "name" text.
// Pool 3; ends within about 100 ms of a stop request, leaving queued
// downloads to run.
template <typename T> class QXVDownloadAllJob : public QXVThreadPoolJobBase, public QXVProcessorAccess
{
public:
    QXVDownloadAllJob(QXVProcessorInterface* processorInterface, const juce::String& packUuid);
    ~QXVDownloadAllJob() override;

    JobStatus runJob() override;

    static constexpr int maxPages = 4000;

    std::vector<std::shared_ptr<QXVRequestBase>> pendingRequests;
    juce::String packUuid;
    int page = 1;
    int pageSize = 25;

private:
    // Stores a page's records (one transaction); the stored records by uuid.
    std::map<std::string, T> _storePage(const nlohmann::json& collection);
    // One record of a page; false when the job was asked to stop. A record
    // whose file is there already joins `present`.
    bool _handleRecord(const nlohmann::json& object, const std::map<std::string, T>& stored,
                       std::vector<T>& present);
    // The page's records already on disk: one refresh of their packs' counts,
    // their issues dismissed, one success message each.
    void _announcePresent(const std::vector<T>& present);
    void _logUnprocessed(const nlohmann::json& object);
    void _waitForDownloads();
};

extern template class QXVDownloadAllJob<QXVDBPreset>;
extern template class QXVDownloadAllJob<QXVDBWavetable>;
extern template class QXVDownloadAllJob<QXVDBSample>;
