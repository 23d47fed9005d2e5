/*
 * Replaces the caller's results with what the collection routine returns for the given JSON, for
 * presets, wavetables and samples.
 */
#include "managers/database_manager/services/QXVDatabaseRecords.h"

#include "managers/requests/QXVContentDownloadRequest.h"

#include <nlohmann/json.hpp>

template <typename T>
void QXVDatabaseRecords::upsertRecordsFromJson(std::vector<QXVDBContentEntry<T>>& results,
                                               QXVProcessorInterface* processorInterface,
                                               const nlohmann::json& records)
{
    // Plain assignment, so entries that results held before the call are dropped, not added to.
    results = processContentCollectionJson<T>(processorInterface, records);
}

// The template body is visible only in this source file, so callers link against these
// instantiations; a further record type needs its own.
template void
QXVDatabaseRecords::upsertRecordsFromJson<QXVDBPreset>(std::vector<QXVDBContentEntry<QXVDBPreset>>&,
                                                       QXVProcessorInterface*, const nlohmann::json&);
template void
QXVDatabaseRecords::upsertRecordsFromJson<QXVDBWavetable>(std::vector<QXVDBContentEntry<QXVDBWavetable>>&,
                                                          QXVProcessorInterface*, const nlohmann::json&);
template void
QXVDatabaseRecords::upsertRecordsFromJson<QXVDBSample>(std::vector<QXVDBContentEntry<QXVDBSample>>&,
                                                       QXVProcessorInterface*, const nlohmann::json&);
