#pragma once

#include "dsp/QXVInMemorySample.h"
#include "managers/database_manager/QXVContentRecords.h"

#include <juce_events/juce_events.h>

#include <memory>
#include <mutex>
#include <vector>

class QXVProcessorInterface;
class QXVTessalyNode;

// The content the synth node's voices play: the database records of the two
// wavetable oscillators, the sampler's sample and the granular oscillator's
// sample, and the two samples in memory. The message thread installs records
// and the state writers copy them, both under the handler's lock; the audio
// thread never takes it.
//
// Samples reach the voices inside the node's lock: the voices copy the two
// pointers into their settings at every control tick. A sample that is
// swapped out stays in the retire list until nothing else holds it (no
// voice, grain or captured record), and is freed on the message thread then,
// so the audio thread never releases the last reference to a sample.
class QXVTessalyNode_ContentHandler : private juce::Timer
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
    ~QXVTessalyNode_ContentHandler() override;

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

    enum class SampleTarget
    {
        sampler,
        granular
    };
    // Message thread: the sample the sampler or the granular oscillator plays
    // from now on (null: an empty one), installed under the node's lock; the
    // one it replaces is retired. Loading and rate conversion are the caller's.
    void installSample(SampleTarget target, std::shared_ptr<QXVInMemorySample> sample);
    // Message thread: frees the retired samples that nothing else holds any
    // more (also run by a timer). Returns how many stay retired.
    int releaseRetiredSamples();
    int getNumRetiredSamples() const noexcept { return static_cast<int>(retired.size()); }

    QXVProcessorInterface* const processorInterface;
    QXVTessalyNode* const node;
    std::shared_ptr<QXVInMemorySample> granularSample;
    std::shared_ptr<QXVInMemorySample> samplerSample;

private:
    void timerCallback() override;

    mutable std::mutex lock;
    Records records;
    std::vector<std::shared_ptr<QXVInMemorySample>> retired;
};
