#include "QXVTessalyNodeContentHandler.h"

#include <juce_core/juce_core.h>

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
