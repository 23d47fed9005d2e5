/*
 * Turns a page of back-end JSON into stored entries by passing each record to
 * processContentDetailJson and collecting the entries it returns.
 */
#include "QXVDatabaseRecords.h"

#include "managers/QXVContentDownloadRequest.h"

#include <nlohmann/json.hpp>

template <typename T>
void QXVDatabaseRecords::upsertRecordsFromJson(std::vector<QXVDBContentEntry<T>>& results,
                                               QXVProcessorInterface* processorInterface,
                                               const nlohmann::json& records)
{
    results.clear();
    const auto store = [&](const nlohmann::json& object)
    {
        // An empty optional leaves no gap in results, so the list may be shorter than the page and
        // its positions need not match those in the JSON.
        if (auto entry = processContentDetailJson<T>(processorInterface, object))
            results.push_back(std::move(*entry));
    };
    // Null ends here, after the clear, so the caller is not left with entries of an earlier page.
    if (records.is_null())
        return;
    if (!records.is_array() && !records.is_object())
    {
        store(records);
        return;
    }
    // nlohmann's objects iterate in name order.
    for (const auto& element : records)
        store(element);
}

template void QXVDatabaseRecords::upsertRecordsFromJson<QXVDBPreset>(std::vector<QXVDBContentEntry<QXVDBPreset>>&,
                                                                     QXVProcessorInterface*, const nlohmann::json&);
template void QXVDatabaseRecords::upsertRecordsFromJson<QXVDBWavetable>(
    std::vector<QXVDBContentEntry<QXVDBWavetable>>&, QXVProcessorInterface*, const nlohmann::json&);
template void QXVDatabaseRecords::upsertRecordsFromJson<QXVDBSample>(std::vector<QXVDBContentEntry<QXVDBSample>>&,
                                                                     QXVProcessorInterface*, const nlohmann::json&);
