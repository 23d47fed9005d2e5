/*
 * Installs wavetables and samples in the synth's voices: a record is resolved to a file, loaded,
 * noted in the records and the state tree and handed to the display voice and the pool voices. The
 * display voice is set on the calling thread; the pool voices get new content through one handover
 * per slot, taken in applyPendingContent() while the node is live, or written directly under the
 * node's callback lock while it is not. Replaced content is collected afterwards, by a timer if
 * need be. A sample is kept twice, as loaded and at the node's rate. A generation number per
 * sample target lets the latest request win over queued loads.
 */
#include "QXVTessalyNodeContentHandler.h"

#include "constants/QXVContentFileNames.h"
#include "constants/QXVDefaultContent.h"
#include "constants/QXVMessageNames.h"
#include "managers/content/QXVContentLoadFailures.h"
#include "managers/content/QXVSampleRecordSettings.h"
#include "managers/database_manager/QXVDatabaseManager.h"
#include "managers/database_manager/services/QXVDatabaseRecords.h"
#include "managers/files/QXVContentFiles.h"
#include "managers/jobs/QXVThreadPoolManager.h"
#include "managers/session/QXVMessageManager.h"
#include "nodes/QXVTessalyNode.h"
#include "services/QXVProcessorInterface.h"

#include <juce_core/juce_core.h>

#include <cmath>

namespace
{
// Record strings hold UTF-8, which must be decoded as such: juce::String's plain char constructor
// expects ASCII, and names with accents would break.
juce::String text(const std::string& utf8)
{
    return juce::String::fromUTF8(utf8.data(), static_cast<int>(utf8.size()));
}

// Once the node renders, the handler's work runs on the message thread or on a
// thread that holds its lock (before that, on the thread that builds or
// prepares the processor).
void assertMessageThread(bool live)
{
    // Looked up without creating one, so the check itself never brings a message manager into
    // being; where none exists it passes. The ignoreUnused call is for release builds, in which
    // jassert compiles to nothing.
    auto* manager = juce::MessageManager::getInstanceWithoutCreating();
    juce::ignoreUnused(manager, live);
    jassert(!live || manager == nullptr || manager->currentThreadHasLockedMessageManager());
}

const char* dispatchOf(QXVTessalyNode_ContentHandler::SampleTarget target)
{
    return target == QXVTessalyNode_ContentHandler::SampleTarget::sampler
               ? QXVMessageNames::BROWSER_DISPATCH_SAMPLE_TO_SAMPLER
               : QXVMessageNames::BROWSER_DISPATCH_SAMPLE_TO_GRANULAR;
}

// Gives a sampler its source: the play region is recomputed, and a source
// without samples stops it.
void giveSamplerSource(QXVSampleOscillator& oscillator, const std::shared_ptr<QXVInMemorySample>& sample,
                       bool sounding) noexcept
{
    // The pointer is set for a voice at rest too, so its next note finds the new source. Only a
    // sounding voice needs its region and its playing flags brought in line right away.
    oscillator.settings.sample = sample;
    if (!sounding)
        return;
    oscillator.updatePlaybackRegion(true);
    // Clearing a target installs an empty sample object rather than null, so it is the loaded and
    // length tests, not the null test, that stop a sounding sampler then.
    if (sample == nullptr || !sample->isLoaded() || sample->getLength() <= 0)
        oscillator.playing = oscillator.inputPlaying = false;
}
} // namespace

QXVTessalyNode_ContentHandler::QXVTessalyNode_ContentHandler(QXVProcessorInterface* processor,
                                                             QXVTessalyNode* owner)
    : processorInterface(processor), node(owner)
{
    auto* formats = processor != nullptr ? processor->getAudioFormatManager() : nullptr;
    granularSample = std::make_shared<QXVInMemorySample>(formats);
    samplerSample = std::make_shared<QXVInMemorySample>(formats);
    // Original, playable and the voices' sample start as one shared empty object, so none of these
    // pointers is null before the first install.
    granularOriginal = granularPlayable = granularSample;
    samplerOriginal = samplerPlayable = samplerSample;
    // Notes which original the playable was made from. The pointer is only compared, in
    // prepareToPlay(), and never followed, so it does not keep the original alive.
    granularPlayableSource = granularOriginal.get();
    samplerPlayableSource = samplerOriginal.get();
}

QXVTessalyNode_ContentHandler::~QXVTessalyNode_ContentHandler()
{
    stopTimer();
    // The callbacks that queued installs leave on the message thread test this token first; once
    // it has expired they return without touching the handler.
    lifetimeToken.reset();
}

bool QXVTessalyNode_ContentHandler::isLive() const noexcept
{
    // Chooses between the two ways of every handover: posted while the node is prepared, written
    // straight into the pool voices before. It also decides whether a sample is converted on
    // install or left as loaded until prepareToPlay().
    return node != nullptr && node->prepared.load();
}

//==============================================================================
void QXVTessalyNode_ContentHandler::handOverFrames(int oscillator,
                                                   std::shared_ptr<const QXVRawWavetableFrames> frames)
{
    // The oscillator must be 1 or 2, since the direct path below indexes audioFrames with it minus
    // one; setDBWavetable() has turned other numbers away.
    ++installCount;
    auto& handover = oscillator == 1 ? frames1Handover : frames2Handover;
    auto& voices = node->getVoiceHandler();
    auto& display =
        oscillator == 1 ? voices.displayVoice->wavetable1Module : voices.displayVoice->wavetable2Module;
    // The display voice does not wait for a block: it is set here in both cases. The pointer is
    // passed without a move because the handover still needs it.
    display.oscillator.setFrames(frames);
    if (isLive())
    {
        // The pool voices keep the old frames until applyPendingContent() takes this post, so the
        // replaced ones can only be collected after that.
        handover.post(std::move(frames));
        scheduleRelease();
        return;
    }
    // Not rendering: the pool voices take it at once, under the lock for safety.
    const juce::ScopedLock nodeLock(node->getCallbackLock());
    // Must come before the loop: it puts the frames into audioFrames, and the loop reads them from
    // there.
    handover.setDirectly(std::move(frames));
    for (auto* voice : voices.voices)
        (oscillator == 1 ? voice->wavetable1Module : voice->wavetable2Module)
            .oscillator.setFrames(audioFrames[static_cast<size_t>(oscillator - 1)]);
}

void QXVTessalyNode_ContentHandler::handOverSample(SampleTarget target,
                                                   std::shared_ptr<QXVInMemorySample> playable)
{
    // The caller must have stored the new original already. Its address is noted below as the
    // source of this playable, and with the old original still in place prepareToPlay() would
    // later judge from the wrong one.
    ++installCount;
    const bool sampler = target == SampleTarget::sampler;
    (sampler ? samplerPlayable : granularPlayable) = playable;
    (sampler ? samplerPlayableSource : granularPlayableSource) =
        (sampler ? samplerOriginal : granularOriginal).get();
    auto& voices = node->getVoiceHandler();
    auto& display = *voices.displayVoice;
    if (sampler)
        giveSamplerSource(display.samplerModule.oscillator, playable, display.isActive());
    else
        display.granularModule.oscillator.setSample(playable);

    auto& handover = sampler ? samplerHandover : granularHandover;
    if (isLive())
    {
        handover.post(std::move(playable));
        scheduleRelease();
        return;
    }
    const juce::ScopedLock nodeLock(node->getCallbackLock());
    handover.setDirectly(std::move(playable));
    for (auto* voice : voices.voices)
    {
        if (sampler)
        {
            giveSamplerSource(voice->samplerModule.oscillator, samplerSample, voice->isActive());
            // The module's captured settings have a sample pointer of their own; if it were left
            // alone it would still refer to the replaced sample.
            voice->samplerModule.capturedSettings.sample = samplerSample;
        }
        else
        {
            voice->granularModule.oscillator.setSample(granularSample);
            voice->granularModule.capturedSettings.sample = granularSample;
        }
    }
}

void QXVTessalyNode_ContentHandler::applyPendingContent() noexcept
{
    // The receiving end of the posts made while live. Each slot is independent, and one with
    // nothing new is left after a single take(). All pool voices are switched in the same call,
    // sounding or not, so no later note can start on content that the others have left.
    auto& voices = node->getVoiceHandler().voices;
    for (int n : {1, 2})
    {
        if (!(n == 1 ? frames1Handover : frames2Handover).take())
            continue;
        const auto& frames = audioFrames[static_cast<size_t>(n - 1)];
        for (auto* voice : voices)
            (n == 1 ? voice->wavetable1Module : voice->wavetable2Module).oscillator.setFrames(frames);
    }
    if (granularHandover.take())
        for (auto* voice : voices)
        {
            // Grains that play keep their sample; new grains read the new one.
            voice->granularModule.oscillator.setSample(granularSample);
            voice->granularModule.capturedSettings.sample = granularSample;
        }
    if (samplerHandover.take())
        for (auto* voice : voices)
        {
            // Unlike grains that play, a sounding sampler voice changes its source in the middle
            // of the note, and stops if the new one is empty.
            giveSamplerSource(voice->samplerModule.oscillator, samplerSample, voice->isActive());
            voice->samplerModule.capturedSettings.sample = samplerSample;
        }
}

int QXVTessalyNode_ContentHandler::releaseRetiredSamples()
{
    // A replaced sample may hold hundreds of megabytes: freeing it here would
    // stall the message thread, so it goes to a pool thread.
    const auto dispose = [this](std::vector<std::shared_ptr<QXVInMemorySample>> samples)
    { freeOnPool(std::move(samples)); };
    // The sum counts the replaced items that are still waiting; scheduleRelease() and
    // timerCallback() start and stop the timer by it.
    return frames1Handover.release() + frames2Handover.release() + granularHandover.release(dispose) +
           samplerHandover.release(dispose);
}

void QXVTessalyNode_ContentHandler::freeOnPool(std::vector<std::shared_ptr<QXVInMemorySample>> samples)
{
    auto* pools = processorInterface != nullptr ? processorInterface->getThreadPoolManager() : nullptr;
    if (pools == nullptr || samples.empty())
        return; // freed here, as the vector goes
    // The job clears the vector itself, so the references are dropped on the pool thread and not
    // wherever the job object happens to be destroyed. The lambda is mutable because clear()
    // changes its capture.
    pools->addJob(std::make_shared<QXVThreadPoolJobLambda>(
                      "FreeSampleJob", [held = std::move(samples)]() mutable { held.clear(); }, 5),
                  juce::String(), juce::String());
}

void QXVTessalyNode_ContentHandler::freeOnPool(std::shared_ptr<QXVInMemorySample> sample)
{
    if (sample == nullptr)
        return;
    std::vector<std::shared_ptr<QXVInMemorySample>> samples;
    // Moved so that no reference stays behind in this call; a copy left here could turn out to be
    // the last owner and free the sample on this thread.
    samples.push_back(std::move(sample));
    freeOnPool(std::move(samples));
}

int QXVTessalyNode_ContentHandler::getNumRetiredSamples() const noexcept
{
    return frames1Handover.size() + frames2Handover.size() + granularHandover.size() + samplerHandover.size();
}

void QXVTessalyNode_ContentHandler::scheduleRelease()
{
    // A first attempt is made at once, and the timer polls every 100 ms only while something is
    // left. A running timer is not started again, since that would push its next tick back with
    // each install.
    if (releaseRetiredSamples() > 0 && !isTimerRunning())
        startTimer(100);
}

void QXVTessalyNode_ContentHandler::timerCallback()
{
    if (releaseRetiredSamples() == 0)
        stopTimer();
}

//==============================================================================
void QXVTessalyNode_ContentHandler::setStateProperty(const char* key, const juce::var& value)
{
    // The null argument is the undo manager, so content changes enter no undo history. While the
    // node has no valid state tree the write is dropped.
    if (node->nodeState.isValid())
        node->nodeState.setProperty(juce::Identifier(key), value, nullptr);
}

void QXVTessalyNode_ContentHandler::post(const juce::String& name)
{
    if (auto* bus = processorInterface != nullptr ? processorInterface->getMessageManager() : nullptr)
        bus->postMessage(name, {}, {}, {}, {});
}

bool QXVTessalyNode_ContentHandler::setDBWavetable(const QXVDBWavetable& record, int oscillator,
                                                   bool writeState)
{
    // Every step that can fail comes before the first change, so a false result leaves frames,
    // record and state as they were and posts no message.
    assertMessageThread(isLive());
    if (oscillator != 1 && oscillator != 2)
        return false;
    auto* processor = processorInterface;
    if (processor == nullptr)
        return false;
    if (!record.factory && !isContentUuid(record.uuid))
    {
        processor->log() << QXVLogLevel::WARN << "Wavetable not installed: its uuid is no content uuid";
        return false;
    }
    juce::File file;
    // This exit makes no load failure report, and the built-in fallback below is not reached
    // through it: that needs a path whose load then ends in NotFound.
    if (!QXVContentFiles::findItemFile(processor, record, file))
        return false;

    auto* formats = processor->getAudioFormatManager();
    std::shared_ptr<QXVRawWavetableFrames> frames;
    // Without a format manager the status is set by hand, so this case runs into the same failure
    // report as a file that cannot be read.
    auto status = formats != nullptr ? QXVRawWavetableFrames::loadFromFile(*formats, file, frames)
                                     : QXVIOHelpers::Status::UnsupportedFormat;
    std::shared_ptr<const QXVRawWavetableFrames> shared = std::move(frames);
    // The default wavetable is built in: without its file the built-in table stands for it.
    if (status == QXVIOHelpers::Status::NotFound &&
        text(record.uuid) == QXVDefaultContent::defaultWavetableUuid())
    {
        // Built on first need and then kept, so both oscillators and later installs share one
        // table.
        if (builtInFrames == nullptr)
            builtInFrames = makeBuiltInWavetableFrames();
        shared = builtInFrames;
        status = QXVIOHelpers::Status::Success;
    }
    const auto dispatch = oscillator == 1 ? QXVMessageNames::BROWSER_DISPATCH_WAVETABLE_TO_WAVETABLE_1
                                          : QXVMessageNames::BROWSER_DISPATCH_WAVETABLE_TO_WAVETABLE_2;
    if (status != QXVIOHelpers::Status::Success || shared == nullptr)
    {
        // The previous wavetable plays on.
        QXVContentLoadFailures::report(processor, record, file, status, dispatch);
        return false;
    }

    // This reference is what getInstalledFrames() returns. It is copied here because the next line
    // moves the pointer away.
    installedFrames[static_cast<size_t>(oscillator - 1)] = shared;
    handOverFrames(oscillator, std::move(shared));
    {
        // The mutex covers the records only, which getRecords() copies out under the same lock;
        // frames and samples travel through the handovers instead.
        const std::lock_guard<std::mutex> guard(lock);
        (oscillator == 1 ? records.wavetable1 : records.wavetable2) = record;
    }
    if (writeState)
    {
        setStateProperty(oscillator == 1 ? "Wavetable1Name" : "Wavetable2Name", text(record.display_name));
        setStateProperty(oscillator == 1 ? "Wavetable1UUID" : "Wavetable2UUID", text(record.uuid));
    }
    // Posted last, so a listener finds the frames handed over and the record and state already
    // written.
    post(QXVMessageNames::newWavetableLoaded(oscillator));
    return true;
}

void QXVTessalyNode_ContentHandler::setWavetableByUuid(int oscillator, bool writeState)
{
    auto* database = processorInterface != nullptr ? processorInterface->getDatabaseManager() : nullptr;
    auto* recordsService = database != nullptr ? database->getRecords() : nullptr;
    if (recordsService == nullptr)
        return;
    // No uuid comes from the caller: it is the default wavetable's record that is looked up. If
    // the database does not have it, the oscillator keeps what it plays.
    QXVDBWavetable record;
    if (recordsService->getRecord(QXVDefaultContent::defaultWavetableUuid().toStdString(), record))
        setDBWavetable(record, oscillator, writeState);
}

//==============================================================================
std::shared_ptr<QXVInMemorySample>
QXVTessalyNode_ContentHandler::playableFrom(const std::shared_ptr<QXVInMemorySample>& original,
                                            double rate) const
{
    // In these cases the original itself is returned, not a copy, so playable and original may be
    // one object. The negated comparison also catches a rate that is not a number. The rates are
    // compared as floats, the type the sample stores.
    if (original == nullptr || !original->isLoaded() || !(rate > 0.0) ||
        original->getSampleRate() == static_cast<float>(rate))
        return original;
    auto* formats = processorInterface != nullptr ? processorInterface->getAudioFormatManager() : nullptr;
    auto converted = std::make_shared<QXVInMemorySample>(formats);
    // The audio is copied because the original must stay as loaded. A 44100 Hz file prepared at
    // 48000 and later at 96000 is converted from the 44100 Hz audio both times, so resampling
    // losses do not add up.
    converted->setAudio(juce::AudioBuffer<float>(original->getBuffer()), original->getSampleRate());
    converted->resampleTo(static_cast<float>(rate));
    return converted;
}

bool QXVTessalyNode_ContentHandler::setDBSample(SampleTarget target, const QXVDBSample& record,
                                                bool writeState)
{
    assertMessageThread(isLive());
    auto* processor = processorInterface;
    if (processor == nullptr)
        return false;
    const bool sampler = target == SampleTarget::sampler;
    // Raised before the checks, so a queued install still under way for this target is dropped
    // even if this call then fails.
    ++installGeneration(target);
    if (!record.factory && !isContentUuid(record.uuid))
    {
        processor->log() << QXVLogLevel::WARN << "Sample not installed: its uuid is no content uuid";
        return false;
    }
    juce::File file;
    if (!QXVContentFiles::findItemFile(processor, record, file))
        return false;

    // Loaded into a new object on the calling thread, so the target is untouched until the file
    // has been read and a failed load leaves the previous sample playing.
    auto sample = std::make_shared<QXVInMemorySample>(processor->getAudioFormatManager());
    const auto status = static_cast<QXVIOHelpers::Status>(sample->loadFromFile(file.getFullPathName()));
    if (status != QXVIOHelpers::Status::Success)
    {
        QXVContentLoadFailures::report(processor, record, file, status, dispatchOf(target));
        return false;
    }

    {
        const std::lock_guard<std::mutex> guard(lock);
        (sampler ? records.samplerSample : records.granularSample) = record;
    }
    if (writeState)
    {
        const auto uuid = text(record.uuid);
        setStateProperty(sampler ? "SamplerSampleUUID" : "GranularSampleUUID", uuid);
        setStateProperty(sampler ? "SamplerSampleName" : "GranularSampleName", text(record.display_name));
        if (const auto root = QXVSampleRecordSettings::rootNoteOf(processor, uuid))
            setStateProperty(sampler ? "SamplerSampleRootNote" : "GranularSampleRootNote", *root);
        if (sampler)
            if (const auto flex = QXVSampleRecordSettings::flexSettingsOf(processor, uuid))
            {
                setStateProperty("SamplerFlexSourceBPM", flex->sourceBpm);
                setStateProperty("SamplerFlexProcessingMode", flex->processingMode);
            }
    }

    (sampler ? samplerOriginal : granularOriginal) = sample;
    // The original was stored just before, as handOverSample() requires. While not live there is
    // no settled rate to convert to, so the sample goes over as loaded and prepareToPlay()
    // converts it.
    handOverSample(target, isLive() ? playableFrom(sample, node->getSampleRate()) : sample);
    post(sampler ? QXVMessageNames::SAMPLER_NEW_SAMPLE_LOADED : QXVMessageNames::GRANULAR_NEW_SAMPLE_LOADED);
    return true;
}

bool QXVTessalyNode_ContentHandler::setDBGranularSample(const QXVDBSample& record, bool writeState)
{
    return setDBSample(SampleTarget::granular, record, writeState);
}

bool QXVTessalyNode_ContentHandler::setDBSamplerSample(const QXVDBSample& record, bool writeState)
{
    return setDBSample(SampleTarget::sampler, record, writeState);
}

void QXVTessalyNode_ContentHandler::clearSample(SampleTarget target, bool writeState)
{
    assertMessageThread(isLive());
    const bool sampler = target == SampleTarget::sampler;
    // Without this a queued load that finishes later would bring a sample back into the cleared
    // target.
    ++installGeneration(target);
    {
        const std::lock_guard<std::mutex> guard(lock);
        (sampler ? records.samplerSample : records.granularSample) = QXVDBSample();
    }
    if (writeState)
    {
        setStateProperty(sampler ? "SamplerSampleUUID" : "GranularSampleUUID", juce::String());
        setStateProperty(sampler ? "SamplerSampleName" : "GranularSampleName", juce::String());
        setStateProperty(sampler ? "SamplerSampleRootNote" : "GranularSampleRootNote", 0);
    }
    installSample(target, nullptr);
    // The same message as for a new sample; a listener can tell the two apart by the record, which
    // is empty by now.
    post(sampler ? QXVMessageNames::SAMPLER_NEW_SAMPLE_LOADED : QXVMessageNames::GRANULAR_NEW_SAMPLE_LOADED);
}

void QXVTessalyNode_ContentHandler::clearGranularSample(bool writeState)
{
    clearSample(SampleTarget::granular, writeState);
}

void QXVTessalyNode_ContentHandler::clearSamplerSample(bool writeState)
{
    clearSample(SampleTarget::sampler, writeState);
}

void QXVTessalyNode_ContentHandler::installSample(SampleTarget target,
                                                  std::shared_ptr<QXVInMemorySample> sample)
{
    // Null stands for "no sample" only in the call. From here on an empty object takes its place,
    // so voices and handovers need no null case.
    if (sample == nullptr)
        sample = std::make_shared<QXVInMemorySample>(
            processorInterface != nullptr ? processorInterface->getAudioFormatManager() : nullptr);
    auto& original = target == SampleTarget::sampler ? samplerOriginal : granularOriginal;
    // The replaced original may be large and have no other owner: freed on a pool thread.
    std::vector<std::shared_ptr<QXVInMemorySample>> replaced;
    if (original != nullptr && original != sample)
        replaced.push_back(std::move(original));
    original = sample;
    handOverSample(target, std::move(sample));
    // Comes last because the old playable may have been the same object. Given away earlier, its
    // final reference could be dropped inside handOverSample(), on this thread.
    freeOnPool(std::move(replaced));
}

void QXVTessalyNode_ContentHandler::installSampleQueued(SampleTarget target, const QXVDBSample& record,
                                                        bool writeState, std::function<void(bool)> done)
{
    auto* processor = processorInterface;
    // The number this request owns; it takes effect only while it is still the target's latest. If
    // two sampler requests get 4 and 5, the first finds 5 when it lands, changes nothing and
    // reports false.
    const auto generation = ++installGeneration(target);
    const std::weak_ptr<bool> token = lifetimeToken;
    // A refusal is also reported through the message queue, so done never runs inside this call
    // and the caller meets one order of events. If the handler is gone by then, done is not
    // called.
    const auto fail = [done, token]
    {
        if (done)
            juce::MessageManager::callAsync(
                [done, token]
                {
                    if (!token.expired())
                        done(false);
                });
    };
    auto* pools = processor != nullptr ? processor->getThreadPoolManager() : nullptr;
    juce::File file;
    // Without a processor pools is null as well, so the operands after it, which need the
    // processor, are not evaluated. The last one fills in the file for the job.
    if (pools == nullptr || (!record.factory && !isContentUuid(record.uuid)) ||
        !QXVContentFiles::findItemFile(processor, record, file))
    {
        if (processor != nullptr)
            processor->log() << QXVLogLevel::WARN << "Queued sample install refused: no file for the record";
        fail();
        return;
    }

    // The rate is read now; a prepare in between is caught when the result lands.
    const double rate = isLive() ? node->getSampleRate() : 0.0;
    auto* formats = processor->getAudioFormatManager();
    // Counts a request until its callback has run on the message thread, not just until its file
    // is loaded.
    ++queuedInstalls;
    auto work = [this, token, target, record, writeState, done, generation, rate, formats, file, processor]
    {
        // Asked before the load, to spare reading a file nobody wants any more, and after it, to
        // spare the lookups and the conversion. The callback compares once more, since a newer
        // request can arrive in between.
        const auto current = [this, target, generation]
        { return installGeneration(target).load() == generation; };
        std::shared_ptr<QXVInMemorySample> original, playable;
        std::optional<int> root;
        std::optional<QXVSampleRecordSettings::Flex> flex;
        bool ok = false;
        if (current())
        {
            original = std::make_shared<QXVInMemorySample>(formats);
            const auto status = original->loadFromFile(file.getFullPathName());
            ok = status == QXVInMemorySample::loadedOk && current();
            if (status != QXVInMemorySample::loadedOk)
                processor->log() << QXVLogLevel::WARN << "Queued sample install: the file did not load ("
                                 << juce::String(status) << "): " << file.getFullPathName();
            if (ok)
            {
                // The record's settings are looked up here, away from the message thread.
                if (writeState)
                {
                    const auto uuid = text(record.uuid);
                    root = QXVSampleRecordSettings::rootNoteOf(processor, uuid);
                    if (target == SampleTarget::sampler)
                        flex = QXVSampleRecordSettings::flexSettingsOf(processor, uuid);
                }
                playable = original;
                // The same rule as in playableFrom(), but run on the pool thread and with the rate
                // captured at the request, so the node is not asked from here. With equal rates
                // the playable stays the original itself.
                if (rate > 0.0 && original->getSampleRate() != static_cast<float>(rate))
                {
                    playable = std::make_shared<QXVInMemorySample>(formats);
                    playable->setAudio(juce::AudioBuffer<float>(original->getBuffer()),
                                       original->getSampleRate());
                    playable->resampleTo(static_cast<float>(rate));
                }
            }
        }
        // State tree, handovers and message bus are worked from the message thread, so the job
        // only prepares the result and leaves the installing to this callback.
        juce::MessageManager::callAsync(
            [this, token, target, record, writeState, done, generation, ok, original, playable, root, flex]
            {
                // Must be the first test: once the token has expired no member may be touched, not
                // even the counter. In that case done is not called.
                if (token.expired())
                    return;
                --queuedInstalls;
                // Overtaken by a newer install of the same target.
                const bool applies = ok && installGeneration(target).load() == generation;
                if (applies)
                    finishQueuedInstall(target, record, writeState, root, flex, original, playable);
                // Called after the install, so on true the new sample is already in place. False
                // covers a failed load as well as an overtaken request.
                if (done)
                    done(applies);
            });
    };
    pools->addJob(std::make_shared<QXVThreadPoolJobLambda>("InstallSampleJob", std::move(work), 5),
                  juce::String(), juce::String());
}

void QXVTessalyNode_ContentHandler::finishQueuedInstall(SampleTarget target, const QXVDBSample& record,
                                                        bool writeState, std::optional<int> root,
                                                        std::optional<QXVSampleRecordSettings::Flex> flex,
                                                        std::shared_ptr<QXVInMemorySample> original,
                                                        std::shared_ptr<QXVInMemorySample> playable)
{
    // The second half of setDBSample(), with file, lookups and conversion already done in the job.
    // It is reached only after a successful load, so both original and playable are set.
    const bool sampler = target == SampleTarget::sampler;
    {
        const std::lock_guard<std::mutex> guard(lock);
        (sampler ? records.samplerSample : records.granularSample) = record;
    }
    if (writeState)
    {
        const auto uuid = text(record.uuid);
        setStateProperty(sampler ? "SamplerSampleUUID" : "GranularSampleUUID", uuid);
        setStateProperty(sampler ? "SamplerSampleName" : "GranularSampleName", text(record.display_name));
        if (root)
            setStateProperty(sampler ? "SamplerSampleRootNote" : "GranularSampleRootNote", *root);
        if (sampler && flex)
        {
            setStateProperty("SamplerFlexSourceBPM", flex->sourceBpm);
            setStateProperty("SamplerFlexProcessingMode", flex->processingMode);
        }
    }
    // The replaced original may be large: it is freed on a pool thread.
    auto replaced = std::move(sampler ? samplerOriginal : granularOriginal);
    (sampler ? samplerOriginal : granularOriginal) = original;
    // Goes to the pool only if this is the sole owner. Another owner may be the playable, which is
    // the same object when no conversion was needed.
    if (replaced != nullptr && replaced.use_count() == 1)
    {
        // Moved, not listed: a braced list would copy it, and the copy left
        // here could be the last owner once the pool has run.
        std::vector<std::shared_ptr<QXVInMemorySample>> samples;
        samples.push_back(std::move(replaced));
        freeOnPool(std::move(samples));
    }
    // Converted for the rate of the request; a prepare since then converts anew.
    if (isLive() && playable->getSampleRate() != static_cast<float>(node->getSampleRate()))
        playable = playableFrom(original, node->getSampleRate());
    else if (!isLive())
        playable = original;
    // By now the playable fits the node. Say a 44100 Hz file was requested at 44100 and the node
    // has since been prepared at 48000: the job passed the original through, and it was converted
    // just above.
    handOverSample(target, std::move(playable));
    post(sampler ? QXVMessageNames::SAMPLER_NEW_SAMPLE_LOADED : QXVMessageNames::GRANULAR_NEW_SAMPLE_LOADED);
}

void QXVTessalyNode_ContentHandler::prepareToPlay(double sampleRate)
{
    // Only the samples are brought to the new rate here; the wavetable frames are left as they
    // are.
    for (auto target : {SampleTarget::granular, SampleTarget::sampler})
    {
        const bool sampler = target == SampleTarget::sampler;
        const auto& original = sampler ? samplerOriginal : granularOriginal;
        const auto& playing = sampler ? samplerPlayable : granularPlayable;
        // A matching rate alone is not enough: a playable made from another original must be
        // replaced even if it already runs at this rate.
        const auto* source = sampler ? samplerPlayableSource : granularPlayableSource;
        // Already at this rate from this original (or nothing to convert): kept.
        if (playing != nullptr && source == original.get() &&
            (!playing->isLoaded() || playing->getSampleRate() == static_cast<float>(sampleRate)))
            continue;
        // Converted from the original, never from the present playable. With a 44100 Hz original,
        // preparing at 48000 converts, preparing at 48000 again keeps the result, and going back
        // to 44100 hands over the original itself.
        handOverSample(target, playableFrom(original, sampleRate));
    }
}

//==============================================================================
QXVTessalyNode_ContentHandler::Records QXVTessalyNode_ContentHandler::getRecords() const
{
    // Returns a copy made under the lock, so the caller's records stay consistent while a later
    // install changes the handler's own.
    const std::lock_guard<std::mutex> guard(lock);
    return records;
}

void QXVTessalyNode_ContentHandler::setRecordsForTesting(const Records& newRecords)
{
    // Replaces the records alone: voices, state tree and samples stay as they are and no message
    // is posted. It still counts as an install.
    ++installCount;
    const std::lock_guard<std::mutex> guard(lock);
    records = newRecords;
}

std::shared_ptr<const QXVRawWavetableFrames>
QXVTessalyNode_ContentHandler::getInstalledFrames(int oscillator) const
{
    // Numbers other than 1 and 2 give null instead of reading outside the array. The frames may
    // not have reached the pool voices yet, since this is set before the handover.
    return oscillator == 1 || oscillator == 2 ? installedFrames[static_cast<size_t>(oscillator - 1)]
                                              : nullptr;
}

std::shared_ptr<QXVInMemorySample> QXVTessalyNode_ContentHandler::getOriginalSample(SampleTarget target) const
{
    // The sample as loaded, at its own rate, which can differ from what the voices play. After a
    // clear it is an empty object, not null.
    return target == SampleTarget::sampler ? samplerOriginal : granularOriginal;
}
