#pragma once

#include "managers/database_manager/QXVContentRecords.h"

#include <mutex>

// The content the synth node's voices play: the database records of the two
// wavetable oscillators, the sampler's sample and the granular oscillator's
// sample. The message thread installs records and the state writers copy
// them, both under the handler's lock; the audio thread never takes it.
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

    // Oscillator 1 or 2; any other number changes nothing.
    void setDBWavetable(int oscillator, const QXVDBWavetable& record);
    void setDBSamplerSample(const QXVDBSample& record);
    void setDBGranularSample(const QXVDBSample& record);

    // A copy of the four records as they stand.
    Records getRecords() const;

private:
    mutable std::mutex lock;
    Records records;
};
