#include "QXVTessalyNodeContentHandler.h"

#include "constants/QXVDefaultContent.h"
#include "managers/database_manager/QXVDatabaseManager.h"
#include "managers/database_manager/services/QXVDatabaseRecords.h"
#include "services/QXVProcessorInterface.h"

#include <juce_core/juce_core.h>

QXVTessalyNode_ContentHandler::QXVTessalyNode_ContentHandler(QXVProcessorInterface* processor,
                                                             QXVTessalyNode* owner)
    : processorInterface(processor), node(owner)
{
    auto* formats = processor != nullptr ? processor->getAudioFormatManager() : nullptr;
    granularSample = std::make_shared<QXVInMemorySample>(formats);
    samplerSample = std::make_shared<QXVInMemorySample>(formats);
}

void QXVTessalyNode_ContentHandler::setWavetableByUuid(int oscillator, bool)
{
    auto* database = processorInterface != nullptr ? processorInterface->getDatabaseManager() : nullptr;
    auto* recordsService = database != nullptr ? database->getRecords() : nullptr;
    if (recordsService == nullptr)
        return;
    QXVDBWavetable record;
    if (recordsService->getRecord(QXVDefaultContent::defaultWavetableUuid().toStdString(), record))
        setDBWavetable(oscillator, record);
}

void QXVTessalyNode_ContentHandler::setDBWavetable(int oscillator, const QXVDBWavetable& record)
{
    jassert(oscillator == 1 || oscillator == 2);
    const std::lock_guard<std::mutex> guard(lock);
    if (oscillator == 1)
        records.wavetable1 = record;
    else if (oscillator == 2)
        records.wavetable2 = record;
}

void QXVTessalyNode_ContentHandler::setDBSamplerSample(const QXVDBSample& record)
{
    const std::lock_guard<std::mutex> guard(lock);
    records.samplerSample = record;
}

void QXVTessalyNode_ContentHandler::setDBGranularSample(const QXVDBSample& record)
{
    const std::lock_guard<std::mutex> guard(lock);
    records.granularSample = record;
}

QXVTessalyNode_ContentHandler::Records QXVTessalyNode_ContentHandler::getRecords() const
{
    const std::lock_guard<std::mutex> guard(lock);
    return records;
}
