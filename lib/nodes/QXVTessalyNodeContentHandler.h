#pragma once

#include "dsp/QXVInMemorySample.h"
#include "managers/database_manager/QXVContentRecords.h"

#include <memory>
#include <mutex>

class QXVProcessorInterface;
class QXVTessalyNode;

// The content the synth node's voices play: the database records of the two
// wavetable oscillators, the sampler's sample and the granular oscillator's
// sample, and the two samples in memory. The message thread installs records
// and the state writers copy them, both under the handler's lock; the audio
// thread never takes it.
class QXVTessalyNode_ContentHandler
{
public:
    struct Records
    {
        QXVDBWavetable wavetable1;
        QXVDBWavetable wavetable2;
        QXVDBSample samplerSample;
        QXVDBSample granularSample;
    };

    // Default records and two empty samples on the processor's audio formats.
    QXVTessalyNode_ContentHandler(QXVProcessorInterface* processorInterface, QXVTessalyNode* owner);

    // The default wavetable's record, when the content database has it, for
    // oscillator 1 or 2; without the record nothing changes (no issue, no
    // message) and the oscillators keep the built-in table.
    void setWavetableByUuid(int oscillator, bool writeState);

    // Oscillator 1 or 2; any other number changes nothing.
    void setDBWavetable(int oscillator, const QXVDBWavetable& record);
    void setDBSamplerSample(const QXVDBSample& record);
    void setDBGranularSample(const QXVDBSample& record);

    // A copy of the four records as they stand.
    Records getRecords() const;

    QXVProcessorInterface* const processorInterface;
    QXVTessalyNode* const node;
    std::shared_ptr<QXVInMemorySample> granularSample;
    std::shared_ptr<QXVInMemorySample> samplerSample;

private:
    mutable std::mutex lock;
    Records records;
};
