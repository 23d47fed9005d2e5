#include "QXVTessalyNodeContentHandler.h"

#include "constants/QXVDefaultContent.h"
#include "managers/database_manager/QXVDatabaseManager.h"
#include "managers/database_manager/services/QXVDatabaseRecords.h"
#include "nodes/QXVTessalyNode.h"
#include "services/QXVProcessorInterface.h"

#include <juce_core/juce_core.h>

#include <algorithm>

QXVTessalyNode_ContentHandler::QXVTessalyNode_ContentHandler(QXVProcessorInterface* processor,
                                                             QXVTessalyNode* owner)
    : processorInterface(processor), node(owner)
{
    auto* formats = processor != nullptr ? processor->getAudioFormatManager() : nullptr;
    granularSample = std::make_shared<QXVInMemorySample>(formats);
    samplerSample = std::make_shared<QXVInMemorySample>(formats);
}

QXVTessalyNode_ContentHandler::~QXVTessalyNode_ContentHandler()
{
    stopTimer();
}

void QXVTessalyNode_ContentHandler::installSample(SampleTarget target,
                                                  std::shared_ptr<QXVInMemorySample> sample)
{
    if (sample == nullptr)
    {
        auto* formats = processorInterface != nullptr ? processorInterface->getAudioFormatManager() : nullptr;
        sample = std::make_shared<QXVInMemorySample>(formats);
    }
    auto& slot = target == SampleTarget::sampler ? samplerSample : granularSample;
    retired.reserve(retired.size() + 1);
    {
        const juce::ScopedLock nodeLock(node->getCallbackLock());
        retired.push_back(slot);
        slot = std::move(sample);
        if (target == SampleTarget::granular)
            node->getVoiceHandler().installGranularSample(granularSample);
    }
    if (releaseRetiredSamples() > 0 && !isTimerRunning())
        startTimer(250);
}

int QXVTessalyNode_ContentHandler::releaseRetiredSamples()
{
    // Only the list holds a sample whose count is 1: no voice can take it again.
    retired.erase(std::remove_if(retired.begin(), retired.end(),
                                 [](const std::shared_ptr<QXVInMemorySample>& sample)
                                 { return sample == nullptr || sample.use_count() == 1; }),
                  retired.end());
    return static_cast<int>(retired.size());
}

void QXVTessalyNode_ContentHandler::timerCallback()
{
    if (releaseRetiredSamples() == 0)
        stopTimer();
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
