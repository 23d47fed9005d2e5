#pragma once

#include "dsp/samples/QXVInMemorySample.h"
#include "dsp/wavetables/QXVRawWavetableFrames.h"
#include "managers/content/QXVSampleRecordSettings.h"
#include "managers/records/QXVContentRecords.h"

#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class QXVProcessorInterface;
class QXVTessalyNode;

// Hands one shared object from the message thread to the audio thread
// without a lock: the message thread posts a parcel, the audio thread swaps
// its value into the audio side's slot at block start. Parcels live until the
// message thread may free them: one that was overtaken before the audio
// thread took it, or one that was taken and whose value (the object it
// replaced) nothing else holds any more. Nothing is freed on the audio thread.
template <typename T> class QXVContentHandover
{
public:
    explicit QXVContentHandover(std::shared_ptr<T>& audioSide) : audio(audioSide) {}

    // Message thread: `value` reaches the audio side at the next take.
    void post(std::shared_ptr<T> value)
    {
        parcels.reserve(parcels.size() + 1);
        auto parcel = std::make_unique<Parcel>();
        parcel->value = std::move(value);
        auto* raw = parcel.get();
        parcels.push_back(std::move(parcel));
        if (auto* overtaken = pending.exchange(raw, std::memory_order_acq_rel))
            overtaken->overtaken = true;
    }

    // Message thread, while the audio thread does not take (the node is not
    // prepared, or its lock is held): the audio side becomes `value` at once.
    void setDirectly(std::shared_ptr<T> value)
    {
        if (auto* overtaken = pending.exchange(nullptr, std::memory_order_acq_rel))
            overtaken->overtaken = true;
        audio.swap(value);
    }

    // Audio thread: applies the latest posted value. True when one came.
    bool take() noexcept
    {
        // Tested before it is taken: most blocks bring nothing.
        if (pending.load(std::memory_order_relaxed) == nullptr)
            return false;
        auto* parcel = pending.exchange(nullptr, std::memory_order_acq_rel);
        if (parcel == nullptr)
            return false;
        audio.swap(parcel->value);
        parcel->taken.store(true, std::memory_order_release);
        return true;
    }

    // Message thread: frees what may be freed; returns how many parcels stay.
    // The objects the parcels held go to `dispose` when one is given (a large
    // sample is freed on a pool thread there), else they are freed here.
    int release(const std::function<void(std::vector<std::shared_ptr<T>>)>& dispose = {})
    {
        const auto* waiting = pending.load(std::memory_order_acquire);
        std::vector<std::shared_ptr<T>> freed;
        for (size_t i = 0; i < parcels.size();)
        {
            auto& parcel = *parcels[i];
            const bool done =
                &parcel != waiting &&
                (parcel.overtaken || (parcel.taken.load(std::memory_order_acquire) &&
                                      (parcel.value == nullptr || parcel.value.use_count() == 1)));
            if (done)
            {
                if (parcel.value != nullptr)
                    freed.push_back(std::move(parcel.value));
                parcels.erase(parcels.begin() + static_cast<std::ptrdiff_t>(i));
            }
            else
                ++i;
        }
        if (dispose && !freed.empty())
            dispose(std::move(freed));
        return static_cast<int>(parcels.size());
    }

    int size() const noexcept { return static_cast<int>(parcels.size()); }
    bool isWaiting() const noexcept { return pending.load(std::memory_order_acquire) != nullptr; }

private:
    struct Parcel
    {
        std::shared_ptr<T> value;
        std::atomic<bool> taken{false};
        bool overtaken = false;
    };

    std::shared_ptr<T>& audio;
    std::atomic<Parcel*> pending{nullptr};
    std::vector<std::unique_ptr<Parcel>> parcels;
};

// The content the synth node's voices play: the database records of the two
// wavetable oscillators, the sampler's sample and the granular oscillator's
// sample, and the frames and samples in memory.
//
// The message thread (or a pool thread holding the message manager lock)
// finds, reads and converts content, keeps the records, writes the node
// state and posts the loaded messages. The installed content reaches the
// audio thread through one hand-over per target that the node's block applies
// at its start to the 40 pool voices; the display voice belongs to the message
// thread and gets it at once. While the node is not prepared, content is
// installed directly. A sample keeps its decoded file-rate data; every
// prepare converts a new copy from it, so conversions never stack.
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

    // Reads the record's file into frames and installs them in wavetable
    // oscillator 1 or 2 of every voice; with writeState the name, then the
    // uuid property is written; the oscillator's loaded message follows. False for
    // another oscillator number (nothing changes), a uuid that is no content
    // uuid, or a failed read, which keeps the previous wavetable and is
    // reported as an issue or a new download.
    bool setDBWavetable(const QXVDBWavetable& record, int oscillator, bool writeState);
    // The default wavetable's record, when the content database has it, for
    // oscillator 1 or 2; without the record nothing changes (no issue, no
    // message) and the oscillators keep what they play.
    void setWavetableByUuid(int oscillator, bool writeState);

    // Reads the whole sample, converts it to the node's rate once prepared and
    // installs it; with writeState the uuid, name and root note (and for the
    // sampler the flex settings of a factory sample) are written. A failure
    // keeps the previous sample and is reported.
    bool setDBGranularSample(const QXVDBSample& record, bool writeState);
    bool setDBSamplerSample(const QXVDBSample& record, bool writeState);
    // An empty sample in place of the present one; with writeState the uuid
    // and name are emptied and the root note set to 0 (flex settings stay).
    void clearGranularSample(bool writeState);
    void clearSamplerSample(bool writeState);

    enum class SampleTarget
    {
        sampler,
        granular
    };
    // A sample already in memory (null: an empty one) for the sampler or the
    // granular oscillator, handed over as an install; it is played as it is
    // (the caller converted it) and kept as the original for later prepares.
    void installSample(SampleTarget target, std::shared_ptr<QXVInMemorySample> sample);

    // The queued form of setDBSamplerSample / setDBGranularSample, for files
    // of any size: the file is found here, read and converted to the node's
    // rate on a job of the import pool (5), and installed on the message
    // thread as the synchronous form does (record, state, original and
    // converted copy, the loaded message). A newer queued install of the same
    // target overtakes an older one still running; a synchronous install or a
    // clear overtakes it too. `done`, when set, runs on the message thread with
    // the outcome (false also for a file that cannot be found or read, which
    // is logged here and left for the caller to report); it is dropped when
    // the handler is gone. Message thread.
    void installSampleQueued(SampleTarget target, const QXVDBSample& record, bool writeState,
                             std::function<void(bool installed)> done = {});
    // Queued installs started and not yet finished or dropped.
    int getNumQueuedInstalls() const noexcept { return queuedInstalls.load(); }
    // Held by callers whose results come back after the handler may be gone:
    // expired once it is destroyed (message thread).
    std::weak_ptr<bool> getLifetimeToken() const { return lifetimeToken; }

    // The node's prepare (message thread): each held sample is converted anew
    // from its file-rate data to `sampleRate` and handed over.
    void prepareToPlay(double sampleRate);

    // Audio thread, at block start inside the node lock: applies the waiting
    // hand-overs to the pool voices. Allocates and frees nothing.
    void applyPendingContent() noexcept;

    // Message thread: frees the replaced content that nothing holds any more
    // (a timer runs it too). Returns how many objects wait.
    int releaseRetiredSamples();
    void freeOnPool(std::vector<std::shared_ptr<QXVInMemorySample>> samples);
    // One sample a view let go of (nothing when null).
    void freeOnPool(std::shared_ptr<QXVInMemorySample> sample);
    int getNumRetiredSamples() const noexcept;

    // A copy of the four records as they stand (any thread).
    Records getRecords() const;
    // Counts every install and every change of the records (message thread):
    // the same count twice means nothing was installed in between.
    std::uint64_t getInstallCount() const noexcept { return installCount; }
    // Names items as installed without reading them (for tests of what reads the records).
    void setRecordsForTesting(const Records& newRecords);

    // The wavetable frames the message thread last installed in oscillator 1 or 2.
    std::shared_ptr<const QXVRawWavetableFrames> getInstalledFrames(int oscillator) const;
    // The file-rate sample held for the sampler or the granular oscillator.
    std::shared_ptr<QXVInMemorySample> getOriginalSample(SampleTarget target) const;

    // Message thread: the sampler's sample as last handed to the voices (the
    // audio side takes it at its next block).
    const std::shared_ptr<QXVInMemorySample>& getHandedOverSamplerSample() const noexcept
    {
        return samplerPlayable;
    }

    QXVProcessorInterface* const processorInterface;
    QXVTessalyNode* const node;

    // The audio side: what the voices play, changed only by the hand-over at
    // block start (or directly while the node is not prepared). The voices'
    // settings copy these pointers; nothing else reads them while the node renders.
    std::shared_ptr<QXVInMemorySample> granularSample;
    std::shared_ptr<QXVInMemorySample> samplerSample;
    std::array<std::shared_ptr<const QXVRawWavetableFrames>, 2> audioFrames;

private:
    void timerCallback() override;
    bool isLive() const noexcept;
    void handOverFrames(int oscillator, std::shared_ptr<const QXVRawWavetableFrames> frames);
    void handOverSample(SampleTarget target, std::shared_ptr<QXVInMemorySample> playable);
    std::shared_ptr<QXVInMemorySample> playableFrom(const std::shared_ptr<QXVInMemorySample>& original,
                                                    double rate) const;
    bool setDBSample(SampleTarget target, const QXVDBSample& record, bool writeState);
    void clearSample(SampleTarget target, bool writeState);
    void setStateProperty(const char* key, const juce::var& value);
    void post(const juce::String& name);
    void scheduleRelease();

    void finishQueuedInstall(SampleTarget target, const QXVDBSample& record, bool writeState,
                             std::optional<int> root, std::optional<QXVSampleRecordSettings::Flex> flex,
                             std::shared_ptr<QXVInMemorySample> original,
                             std::shared_ptr<QXVInMemorySample> playable);
    std::atomic<std::uint64_t>& installGeneration(SampleTarget target) noexcept
    {
        return target == SampleTarget::sampler ? samplerGeneration : granularGeneration;
    }

    mutable std::mutex lock;
    Records records;
    std::shared_ptr<bool> lifetimeToken = std::make_shared<bool>(true);
    // Numbers the installs of each target: only the newest queued one applies.
    std::atomic<std::uint64_t> samplerGeneration{0}, granularGeneration{0};
    std::atomic<int> queuedInstalls{0};
    std::uint64_t installCount = 0;

    std::array<std::shared_ptr<const QXVRawWavetableFrames>, 2> installedFrames;
    std::shared_ptr<const QXVRawWavetableFrames> builtInFrames;
    std::shared_ptr<QXVInMemorySample> granularOriginal, samplerOriginal;
    // The message side's copy of what was last handed over, and the original it came from.
    std::shared_ptr<QXVInMemorySample> granularPlayable, samplerPlayable;
    const QXVInMemorySample* granularPlayableSource = nullptr;
    const QXVInMemorySample* samplerPlayableSource = nullptr;
    QXVContentHandover<const QXVRawWavetableFrames> frames1Handover{audioFrames[0]};
    QXVContentHandover<const QXVRawWavetableFrames> frames2Handover{audioFrames[1]};
    QXVContentHandover<QXVInMemorySample> granularHandover{granularSample};
    QXVContentHandover<QXVInMemorySample> samplerHandover{samplerSample};
};
