#pragma once

#include "managers/backend/QXVBrowserSearch.h"
#include "managers/jobs/QXVThreadPoolManager.h"

// One search of the local content database for the search of kind T,
// "Local Search Job" on pool 0: it runs on its own copy of the query, reads
// everything it needs from the database (records, authors, downloaded
// counts, drill-down tags) before it takes any search lock, and hands the
// result as one page to the search (looked up through the processor), which
// drops it when its query has changed since.
template <typename T> class QXVLocalSearchJob : public QXVProcessorAccess, public QXVThreadPoolJobBase
{
public:
    QXVLocalSearchJob(QXVProcessorInterface* processorInterface, const QXVBackendSearchQueryData& query,
                      uint64_t generation = 0, uint64_t ticket = 0)
        : QXVProcessorAccess(processorInterface), QXVThreadPoolJobBase("Local Search Job", 0), query(query),
          generation(generation), ticket(ticket)
    {
    }

    JobStatus runJob() override;

    // The answer of the search without applying it.
    QXVSearchAnswer<typename QXVBrowserSearch<T>::Row> search();

    QXVBackendSearchQueryData query;
    const uint64_t generation;
    const uint64_t ticket;
};

extern template class QXVLocalSearchJob<QXVDBPresetPack>;
extern template class QXVLocalSearchJob<QXVDBPreset>;
extern template class QXVLocalSearchJob<QXVDBSample>;
extern template class QXVLocalSearchJob<QXVDBWavetable>;
extern template class QXVLocalSearchJob<QXVDBSamplePack>;
extern template class QXVLocalSearchJob<QXVDBWavetablePack>;
