/*
 * Turns a factory sample's database record into playback values. Both public functions go through
 * one shared lookup and pass its empty answer on as their own; once a record is there they return
 * a value in every case, falling back where its key, tempo or tags give nothing usable.
 */
#include "QXVSampleRecordSettings.h"

#include "managers/database_manager/QXVDatabaseManager.h"
#include "managers/database_manager/services/QXVDatabaseRecords.h"
#include "managers/database_manager/services/QXVDatabaseTags.h"
#include "services/QXVProcessorInterface.h"

#include <cmath>

namespace QXVSampleRecordSettings
{
namespace
{
std::optional<QXVDBSample> factorySample(QXVProcessorInterface* processor, const juce::String& uuid)
{
    auto* database = processor != nullptr ? processor->getDatabaseManager() : nullptr;
    auto* records = database != nullptr ? database->getRecords() : nullptr;
    QXVDBSample record;
    // The order matters: the factory flag means something only after getRecord has filled the
    // record, and a null records service must end the test before it is called.
    if (records == nullptr || uuid.isEmpty() || !records->getRecord(uuid.toStdString(), record) ||
        !record.factory)
        return std::nullopt;
    return record;
}
} // namespace

std::optional<int> rootNoteOf(QXVProcessorInterface* processor, const juce::String& uuid)
{
    const auto record = factorySample(processor, uuid);
    if (!record.has_value())
        return std::nullopt;
    // The key is a pitch class, 1 (C) to 12 (B); the root note is semitones above middle C, 0 to 11.
    if (record->key_root >= 1 && record->key_root <= 12)
        return record->key_root - 1;
    if (record->key_root > 12)
        processor->log() << QXVLogLevel::WARN << "Sample record " << uuid << ": key " << record->key_root
                         << " is no pitch class, root note C";
    return 0;
}

std::optional<Flex> flexSettingsOf(QXVProcessorInterface* processor, const juce::String& uuid)
{
    const auto record = factorySample(processor, uuid);
    if (!record.has_value())
        return std::nullopt;

    Flex flex;
    if (record->bpm >= 1)
        flex.sourceBpm = juce::jmin(999, record->bpm);
    else
    {
        const float host = processor->getHostBpm();
        // Finiteness is tested first because lround has no defined result for NaN. Limiting before
        // rounding keeps the result in range: 0.3 becomes 1, 127.6 becomes 128.
        flex.sourceBpm =
            std::isfinite(host) ? static_cast<int>(std::lround(juce::jlimit(1.0f, 999.0f, host))) : 120;
    }

    auto* tags = processor->getDatabaseManager()->getTags();
    // Drum is asked first, so a sample with both tags gets 1.
    if (tags != nullptr && tags->recordHasTag(*record, "Drum"))
        flex.processingMode = 1;
    else if (tags != nullptr && tags->recordHasTag(*record, "Bass"))
        flex.processingMode = 2;
    return flex;
}
} // namespace QXVSampleRecordSettings
