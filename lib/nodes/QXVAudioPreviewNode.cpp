/*
 * Plays short previews of library content, one at a time, replacing the former with the newest.
 * Each request takes a sequence number on the message thread, a worker job reads and resamples the
 * file, and the result goes through a command queue to the audio thread, which mixes it in
 * renderBlock. Start and end notices and used samples travel back through two more queues that a
 * timer empties on the message thread. The sequence number ties these stages together: a load
 * whose number is no longer the newest is dropped. The audio thread neither loads nor deletes
 * samples.
 */
#include "QXVAudioPreviewNode.h"

#include "constants/QXVContentFileNames.h"
#include "constants/QXVDspUnitConstants.h"
#include "constants/QXVMessageNames.h"
#include "managers/analytics/QXVAnalyticsManager.h"
#include "managers/backend/QXVBackendContentManager.h"
#include "managers/database_manager/QXVDatabaseManager.h"
#include "managers/database_manager/services/QXVDatabaseRecords.h"
#include "managers/files/QXVContentFiles.h"
#include "managers/jobs/QXVThreadPoolManager.h"
#include "managers/session/QXVGlobalInfo.h"
#include "managers/session/QXVSessionInfo.h"
#include "services/QXVProcessorInterface.h"

#include <cmath>
#include <vector>

namespace
{
// Null without a processor, and also when its message manager is of another type, so callers test
// the result before posting.
QXVMessageManager* busOf(QXVProcessorInterface* processor) noexcept
{
    return processor != nullptr ? dynamic_cast<QXVMessageManager*>(processor->getMessageManager()) : nullptr;
}

constexpr double defaultLevelDb = QXVPlaybackSettingDefaults::browserPreviewPlayerLevelDb;

// A file a preview can be read from: there and not empty.
bool isReadableFile(const juce::File& file)
{
    // An empty file counts as missing. For a factory sample this makes previewFileOf turn to the
    // preview asset.
    return file != juce::File() && file.existsAsFile() && file.getSize() > 0;
}

// The file a record's preview plays: a factory sample its content file when
// usable, else its preview; a factory wavetable or preset its preview; a
// user record its own file. False (with `why`) when the record is unknown.
template <typename T>
bool previewFileOf(QXVProcessorInterface& processor, const std::string& uuid, juce::File& file,
                   juce::String& why)
{
    auto* database = processor.getDatabaseManager();
    auto* records = database != nullptr ? database->getRecords() : nullptr;
    T record;
    // A missing database, missing records and an unknown uuid all end with the same reason.
    if (records == nullptr || !records->getRecord(uuid, record))
    {
        why = "the library does not know it";
        return false;
    }
    // The user file is returned without a look at the disk; loadPreview tests it afterwards, as it
    // does the factory files.
    if (!record.factory)
    {
        file = QXVContentFiles::userFileAt(record.path);
        return true;
    }
    auto* content = processor.getBackendContentManager();
    if (content == nullptr)
    {
        why = "no content manager";
        return false;
    }
    const auto id = juce::String::fromUTF8(uuid.c_str());
    if constexpr (std::is_same_v<T, QXVDBSample>)
    {
        // The preview replaces the content file only when that one is missing or empty, and is
        // itself left for loadPreview to test.
        file = content->getSampleContentFile(id, QXVContentAssetType::content);
        if (!isReadableFile(file))
            file = content->getSampleContentFile(id, QXVContentAssetType::preview);
    }
    else if constexpr (std::is_same_v<T, QXVDBWavetable>)
        file = content->getWavetableContentFile(id, QXVContentAssetType::preview);
    else
        file = content->getPresetAssetFile(id, QXVContentAssetType::preview);
    return true;
}

// The "Preview Load" job's work: the record's file read whole, at most ten
// minutes of it, as two channels at `rate` (when known). Null, with one WARN
// line, on a failure; null without one when a newer request took over.
std::unique_ptr<QXVInMemorySample> loadPreview(QXVProcessorInterface& processor, const juce::String& uuid,
                                               int kind, double rate,
                                               const std::atomic<std::uint32_t>& newest,
                                               std::uint32_t sequence)
{
    // Tests for a different number, not a larger one, so a stop, which also advances the counter,
    // cancels the load too. The acquire pairs with the release stores in playContent, play and
    // stop.
    const auto superseded = [&] { return newest.load(std::memory_order_acquire) != sequence; };
    const auto fail = [&](const juce::String& why) -> std::unique_ptr<QXVInMemorySample>
    {
        processor.log() << QXVLogLevel::WARN << "Preview of " << uuid << " not played: " << why;
        return nullptr;
    };

    juce::File file;
    juce::String why;
    const auto id = uuid.toStdString();
    // 0 is a sample, 1 a wavetable and any other number a preset; playContent lets only 0, 1 and 2
    // through. The same number later picks the entry of `levels`, so it has to agree with
    // ContentKind.
    const bool known = kind == 0   ? previewFileOf<QXVDBSample>(processor, id, file, why)
                       : kind == 1 ? previewFileOf<QXVDBWavetable>(processor, id, file, why)
                                   : previewFileOf<QXVDBPreset>(processor, id, file, why);
    if (!known)
        return fail(why);
    if (!isReadableFile(file))
        return fail("its file is missing");
    // Asked again after each costly step, so that quick browsing does not keep a worker busy with
    // files nobody waits for.
    if (superseded())
        return nullptr;

    auto sample = std::make_unique<QXVInMemorySample>(processor.getAudioFormatManager());
    const int status = sample->loadFromFile(file.getFullPathName());
    if (status != QXVInMemorySample::loadedOk || !sample->isLoaded())
        return fail("its file could not be read (" + juce::String(status) + ")");
    if (superseded())
        return nullptr;

    // Two channels, the first two of the file (a mono file twice), cut at ten minutes.
    const auto& audio = sample->getBuffer();
    const float fileRate = sample->getSampleRate();
    const int frames = audio.getNumSamples();
    // A file that gives no rate is measured as if at 48000. At 44100 the ten minutes are 26460000
    // frames; a shorter file keeps its own length.
    const double limit = QXVAudioPreviewNode::maxPreviewSeconds * (fileRate > 0.0f ? fileRate : 48000.0f);
    const int keep = static_cast<int>(juce::jmin(static_cast<double>(frames), limit));
    if (keep < frames)
        processor.log() << QXVLogLevel::WARN << "Preview of " << uuid << " cut to its first "
                        << static_cast<int>(QXVAudioPreviewNode::maxPreviewSeconds) << " seconds";
    // A two-channel file within the limit is used as read, without this copy.
    if (audio.getNumChannels() != 2 || keep < frames)
    {
        const int channels = audio.getNumChannels();
        juce::AudioBuffer<float> stereo(2, keep);
        stereo.copyFrom(0, 0, audio, 0, 0, keep);
        // The second channel comes from index min(channels, 2) - 1: index 0 for a mono file, index
        // 1 for two channels or more. `audio` refers into the sample, so both copies must be made
        // before setAudio replaces its contents.
        stereo.copyFrom(1, 0, audio, juce::jmin(channels, 2) - 1, 0, keep);
        sample->setAudio(std::move(stereo), fileRate);
    }
    if (superseded())
        return nullptr;
    // Done after the cut, so no more than the kept part is resampled. Without a known rate the
    // sample stays at the file's rate, and deliverLoadedSample compares it with the rate that
    // holds by then.
    if (rate > 0.0)
        sample->resampleTo(static_cast<float>(rate));
    if (superseded())
        return nullptr;
    return sample;
}
} // namespace

QXVAudioPreviewNode::QXVAudioPreviewNode(int module, QXVProcessorInterface* processor)
    : QXVEngineNode(module, 26, processor), QXVMessageListener(processor)
{
    bindCachedState();

    // The player's callbacks run on the audio thread: they only queue the
    // sequence for the message thread and set the analytics' flag.
    onPlaybackStarted = [this]
    {
        // Reads audioSequence at the time of the call, so takeCommands and prepareNode set that
        // number before they trigger a callback.
        notices.push({true, audioSequence});
        setPreviewing(true);
    };
    onPlaybackFinished = [this]
    {
        notices.push({false, audioSequence});
        setPreviewing(false);
    };

    auto* formats = processor != nullptr ? processor->getAudioFormatManager() : nullptr;
    // The player starts with an empty sample. It becomes `spare` at the first play and goes back
    // into the player when playback ends, so the player always holds something to read.
    player = std::make_unique<QXVAudioPlayer>(std::make_unique<QXVInMemorySample>(formats), 0.05,
                                              onPlaybackStarted, onPlaybackFinished);

    listenForMessage(QXVMessageNames::AUDIO_PREVIEW_NODE_PLAY_CONTENT);
    listenForMessage(QXVMessageNames::AUDIO_PREVIEW_NODE_STOP);

    auto& wavetables = addAmplitudeKey(wavetablesLeftKey);
    auto& wavetablesRight = addAmplitudeKey(wavetablesRightKey);
    // `levels` is indexed by content kind and keeps plain pointers, so the entries must stay where
    // they are for as long as the node renders.
    levels[static_cast<size_t>(ContentKind::wavetable)] = {&wavetables, &wavetablesRight};
    auto& sounds = addAmplitudeKey(soundsLeftKey);
    auto& soundsRight = addAmplitudeKey(soundsRightKey);
    levels[static_cast<size_t>(ContentKind::sample)] = {&sounds, &soundsRight};
    auto& presets = addAmplitudeKey(presetsLeftKey);
    auto& presetsRight = addAmplitudeKey(presetsRightKey);
    levels[static_cast<size_t>(ContentKind::preset)] = {&presets, &presetsRight};

    // The settings keep their default for other readers; the level itself is the session's.
    if (auto* settings = processor != nullptr ? processor->getGlobalInfo() : nullptr)
        settings->setPropertyIfAbsent(playbackSettingsKeys().BROWSER_PREVIEW_PLAYER_LEVEL_DB, defaultLevelDb);

    // On the constructing thread, as the processor's other session listeners
    // are: a registration queued to the message thread would change the tree's
    // listener list there while this thread still builds the processor.
    listenToSession();
}

QXVAudioPreviewNode::~QXVAudioPreviewNode()
{
    // The timer and the message registrations go first, so that neither calls into a node that is
    // being taken apart.
    stopTimer();
    unlistenAll();
    // Through the node's own handle on the session tree: a host may destroy
    // the processor off the message thread.
    sessionTree.removeListener(this);
    // From here a load that arrives late finds no node, and its sample is freed with the parcel.
    masterReference.clear();
    // The queues hold owning raw pointers, which nothing else would delete. Stop and seek commands
    // carry no sample, and deleting null does nothing.
    commands.popAll([](const Command& command) { delete command.sample; });
    returned.popAll([](QXVInMemorySample* sample) { delete sample; });
}

//==============================================================================
float QXVAudioPreviewNode::sanitisedLevelDb(const juce::var& value)
{
    // Starting from the default covers the types not handled below, such as a void or an object.
    double db = defaultLevelDb;
    if (value.isString())
    {
        const auto text = value.toString().trim();
        // Refuses text with anything but number characters instead of reading its leading digits:
        // "-12.5" gives -12.5, while "-12 dB" gives the default.
        if (text.isNotEmpty() && text.containsOnly("0123456789+-.eE"))
            db = text.getDoubleValue();
    }
    else if (value.isInt() || value.isInt64() || value.isDouble() || value.isBool())
        db = static_cast<double>(value);
    // Outside the slider's range the value is no level the user chose.
    if (!std::isfinite(db) || db < minLevelDb || db > maxLevelDb)
        db = defaultLevelDb;
    return static_cast<float>(db);
}

void QXVAudioPreviewNode::readLevel()
{
    auto* session = processorInterface != nullptr ? processorInterface->getSessionInfo() : nullptr;
    const auto value = session != nullptr
                           ? session->tree.getProperty(playbackSettingsKeys().BROWSER_PREVIEW_PLAYER_LEVEL_DB,
                                                       defaultLevelDb)
                           : juce::var(defaultLevelDb);
    // Atomic because the audio thread reads it in each sounding block as the target of its gain
    // ramp.
    levelDb.store(sanitisedLevelDb(value), std::memory_order_relaxed);
}

void QXVAudioPreviewNode::listenToSession()
{
    if (auto* session = processorInterface != nullptr ? processorInterface->getSessionInfo() : nullptr)
    {
        // Taken off before the assignment, since assigning to a ValueTree that has listeners calls
        // valueTreeRedirected. It also keeps a second call from registering the node twice.
        sessionTree.removeListener(this);
        sessionTree = session->tree;
        sessionTree.addListener(this);
    }
    readLevel();
}

void QXVAudioPreviewNode::valueTreePropertyChanged(juce::ValueTree&, const juce::Identifier& property)
{
    // The changed tree is not looked at: readLevel takes the value from the session's root in any
    // case.
    if (property == playbackSettingsKeys().BROWSER_PREVIEW_PLAYER_LEVEL_DB)
        readLevel();
}

void QXVAudioPreviewNode::valueTreeRedirected(juce::ValueTree&)
{
    // A redirect swaps the whole tree without a property callback, so the level has to be read
    // anew.
    readLevel();
}

//==============================================================================
void QXVAudioPreviewNode::warn(const juce::String& text)
{
    if (processorInterface != nullptr)
        processorInterface->log() << QXVLogLevel::WARN << text;
}

void QXVAudioPreviewNode::postFinished(const juce::String& uuid)
{
    // An end without a known content carries a void value instead of an empty string.
    if (auto* bus = busOf(processorInterface))
        bus->postMessage(QXVMessageNames::AUDIO_PREVIEW_NODE_FINISHED,
                         uuid.isEmpty() ? juce::var() : juce::var(uuid), {}, {}, {});
}

void QXVAudioPreviewNode::handleMessage(const QXVMessage* message)
{
    if (message == nullptr)
        return;
    if (message->name == QXVMessageNames::AUDIO_PREVIEW_NODE_STOP)
        stop();
    else if (message->name == QXVMessageNames::AUDIO_PREVIEW_NODE_PLAY_CONTENT)
        playContent(*message);
}

void QXVAudioPreviewNode::playContent(const QXVMessage& message)
{
    // Any request replaces the one before it, also one still being read.
    const auto sequence = ++latestSequence;
    // Stored before the request is checked, so even a refused request makes a running load
    // obsolete.
    newestLoad->store(sequence, std::memory_order_release);

    const auto uuid = message.value1.toString();
    if (!isContentUuid(uuid))
    {
        // Outside input: nothing is built from it, nor repeated in the log.
        warn("Preview not played: no content uuid");
        postFinished({});
        return;
    }
    const auto& kindValue = message.value2;
    // A kind that is no number, such as the string "1", becomes -1 and is refused below, as is a
    // fraction like 1.5.
    const double kindNumber = kindValue.isInt() || kindValue.isInt64() || kindValue.isDouble()
                                  ? static_cast<double>(kindValue)
                                  : -1.0;
    if (kindNumber != 0.0 && kindNumber != 1.0 && kindNumber != 2.0)
    {
        warn("Preview of " + uuid + " not played: no content kind");
        postFinished(uuid);
        return;
    }
    // The audio thread's notices carry just the number; this entry leads back to the uuid and the
    // kind. It is removed when the load fails or is outdated, or when pumpNotices has handled its
    // end.
    requests[sequence] = {uuid, static_cast<int>(kindNumber)};
    queueLoad(sequence, uuid, static_cast<int>(kindNumber));
}

void QXVAudioPreviewNode::queueLoad(std::uint32_t sequence, const juce::String& uuid, int kind)
{
    auto* processor = processorInterface;
    auto* pools = processor != nullptr ? processor->getThreadPoolManager() : nullptr;
    if (pools == nullptr)
    {
        warn("Preview of " + uuid + " not played: no worker threads");
        loadFailed(sequence);
        return;
    }
    // The worker carries this reference along but asks for the node only in the message-thread
    // callback, where the node cannot vanish between the test and the use. The processor is held
    // by plain pointer and has to outlive the job.
    juce::WeakReference<QXVAudioPreviewNode> weak(this);
    auto newest = newestLoad;
    // The rate as it stands now; it may change while the file is read, which is why
    // deliverLoadedSample checks it again.
    const double rate = preparedRate.load(std::memory_order_acquire);
    auto work = [processor, weak, newest, sequence, uuid, kind, rate]
    {
        auto sample = loadPreview(*processor, uuid, kind, rate, *newest, sequence);
        // Freed wherever the last holder lets go: on the message thread, or here when the node is gone.
        auto parcel = std::make_shared<std::unique_ptr<QXVInMemorySample>>(std::move(sample));
        // callAsync takes a std::function, which must be copyable; the shared pointer around the
        // unique one makes the lambda so. Both outcomes arrive on the message thread, so
        // `requests` needs no lock.
        juce::MessageManager::callAsync(
            [weak, sequence, parcel]
            {
                if (auto* node = weak.get())
                {
                    if (*parcel != nullptr)
                        node->deliverLoadedSample(sequence, std::move(*parcel));
                    else
                        node->loadFailed(sequence);
                }
            });
    };
    pools->addJob(std::make_shared<QXVThreadPoolJobLambda>("Preview Load", std::move(work), 0), {}, {});
}

void QXVAudioPreviewNode::loadFailed(std::uint32_t sequence)
{
    const auto found = requests.find(sequence);
    // Copied before the entry is erased, as the finish message still needs it.
    const auto uuid = found != requests.end() ? found->second.uuid : juce::String();
    if (found != requests.end())
        requests.erase(found);
    // A request that a newer one replaced ends quietly.
    if (sequence == latestSequence)
        postFinished(uuid);
}

void QXVAudioPreviewNode::deliverLoadedSample(std::uint32_t sequence,
                                              std::unique_ptr<QXVInMemorySample> sample)
{
    // An outdated sample is freed on return and its entry erased without a message. A null sample
    // of the newest request is a failure and is announced.
    if (sequence != latestSequence || sample == nullptr)
    {
        if (sequence != latestSequence)
            requests.erase(sequence);
        else
            loadFailed(sequence);
        return;
    }
    const double rate = preparedRate.load(std::memory_order_acquire);
    // Half a hertz of tolerance absorbs the rounding of a float rate against a double. A sample
    // read for 44100 is refused once the node runs at 48000. Before the first prepare there is no
    // rate to compare.
    if (rate > 0.0 && sample->getSampleRate() > 0.0f &&
        std::abs(static_cast<double>(sample->getSampleRate()) - rate) > 0.5)
    {
        warn("Preview not played: the output rate changed while it was read");
        loadFailed(sequence);
        return;
    }
    // Every sample handed over comes back through a queue that must never be full.
    if (samplesOut >= returnCapacity - 2)
    {
        warn("Preview not played: too many previews in flight");
        loadFailed(sequence);
        return;
    }
    const auto kind = requests[sequence].kind;
    Command command;
    command.type = Command::Type::play;
    command.sample = sample.get();
    command.sequence = sequence;
    command.kind = kind;
    // Until the push succeeds the unique pointer still owns the sample, so a full queue frees it
    // on return.
    if (!pushCommand(command))
    {
        warn("Preview not played: its request queue is full");
        loadFailed(sequence);
        return;
    }
    // The audio thread may hold the sample by now, but it is deleted only on this thread, so
    // giving up the pointer after the push is early enough.
    sample.release();
    ++samplesOut;
}

void QXVAudioPreviewNode::play(juce::AudioBuffer<float> audio, const juce::String& id, ContentKind kind)
{
    const auto sequence = ++latestSequence;
    newestLoad->store(sequence, std::memory_order_release);
    requests[sequence] = {id, static_cast<int>(kind)};
    auto sample = std::make_unique<QXVInMemorySample>(
        processorInterface != nullptr ? processorInterface->getAudioFormatManager() : nullptr);
    // The audio is taken to be at the prepared rate already and is not resampled.
    sample->setAudio(std::move(audio), static_cast<float>(preparedRate.load(std::memory_order_acquire)));
    deliverLoadedSample(sequence, std::move(sample));
}

void QXVAudioPreviewNode::stop()
{
    // A load still running is dropped when it arrives.
    newestLoad->store(++latestSequence, std::memory_order_release);
    // With nothing sounding, fading or queued there is nothing to stop, and the node is not woken
    // from rest for it.
    if (!isPlaying() && !busy.load(std::memory_order_acquire) && commands.getNumReady() == 0)
        return;
    // Lowered at once, not when the audio thread gets to the command; takeCommands stores the
    // resulting state again.
    playing.store(false, std::memory_order_release);
    Command command;
    command.type = Command::Type::stop;
    pushCommand(command);
}

void QXVAudioPreviewNode::seekToFraction(double fraction)
{
    // NaN is turned away first because limiting to 0..1 would not remove it, and takeCommands
    // converts the product to an int.
    if (std::isnan(fraction) || !isPlaying())
        return;
    Command command;
    command.type = Command::Type::seek;
    command.fraction = juce::jlimit(0.0, 1.0, fraction);
    pushCommand(command);
}

bool QXVAudioPreviewNode::pushCommand(const Command& command)
{
    // The command must be in the queue before the node is woken, or the node could find nothing to
    // do and rest again.
    if (!commands.push(command))
        return false;
    wakeFromRest();
    startPump();
    return true;
}

void QXVAudioPreviewNode::startPump()
{
    // Starting a running timer would restart its interval, so a quick series of commands could
    // keep putting off the next tick.
    if (!isTimerRunning())
        startTimer(10);
}

void QXVAudioPreviewNode::timerCallback()
{
    pumpNotices();
    // `busy` is read first because the audio thread stores it after pushing its notices: once it
    // reads false, the notice of that end is already counted. Waiting for samplesOut to reach 0
    // keeps the timer going until the last sample is deleted.
    if (!busy.load(std::memory_order_acquire) && commands.getNumReady() == 0 && notices.getNumReady() == 0 &&
        samplesOut == 0)
        stopTimer();
}

void QXVAudioPreviewNode::pumpNotices()
{
    returned.popAll(
        [this](QXVInMemorySample* sample)
        {
            delete sample;
            --samplesOut;
        });

    std::vector<Notice> arrived;
    notices.popAll([&arrived](const Notice& notice) { arrived.push_back(notice); });
    auto* bus = busOf(processorInterface);
    for (const auto& notice : arrived)
    {
        const auto found = requests.find(notice.sequence);
        // When the request's entry is gone, the notice is taken to concern the content that
        // started last.
        const auto uuid = found != requests.end() ? found->second.uuid : contentId;
        if (notice.started)
        {
            // Drops older entries but keeps this one for its end notice. With entries 3, 4 and 7,
            // the start of 4 removes 3, and 7 may still be loading.
            requests.erase(requests.begin(), requests.lower_bound(notice.sequence));
            contentId = uuid;
            if (bus != nullptr)
                bus->postMessage(QXVMessageNames::AUDIO_PREVIEW_NODE_STARTED_PLAYBACK, uuid, {}, {}, {});
        }
        else
        {
            // Includes the finished entry itself: with 3, 4 and 7, the end of 4 removes 3 and 4.
            requests.erase(requests.begin(), requests.upper_bound(notice.sequence));
            if (contentId == uuid)
                contentId = {};
            postFinished(uuid);
        }
    }
}

//==============================================================================
bool QXVAudioPreviewNode::isSilentForSilentInput() const noexcept
{
    // levelsShown holds the node awake for one more block after the sound ends, in which
    // renderBlock sets the displayed levels to zero.
    return !busy.load(std::memory_order_acquire) && commands.getNumReady() == 0 &&
           !levelsShown.load(std::memory_order_relaxed);
}

void QXVAudioPreviewNode::setPreviewing(bool previewing) noexcept
{
    if (auto* analytics = processorInterface != nullptr ? processorInterface->getAnalyticsManager() : nullptr)
        analytics->setAudioPreviewing(previewing);
}

void QXVAudioPreviewNode::returnSample(std::unique_ptr<QXVInMemorySample> sample) noexcept
{
    if (sample == nullptr)
        return;
    // The message thread keeps fewer samples out than the queue holds, so this never fails.
    returned.push(sample.get());
    sample.release();
}

// Must run before the sample is swapped or the read position moved, since the tail is captured
// from where the player stands now.
void QXVAudioPreviewNode::startFade() noexcept
{
    // Without a prepared fade buffer the jump happens with no fade.
    if (player->getFadeBuffer().getNumSamples() == 0)
        return;
    // The audio that would have followed, faded out under what comes next.
    player->renderNextBlock();
    fading = true;
    fadingIn = true;
    fadePosition = 0;
}

// Ends the sounding preview, with one notice at most however often it is called. Moving `spare`
// into the player leaves `spare` null, which tells the next play that the player holds the empty
// sample. A running fade is left to finish.
void QXVAudioPreviewNode::endPlayback(bool notify) noexcept
{
    const bool wasSounding = sounding;
    sounding = false;
    playing.store(false, std::memory_order_release);
    fadingIn = false;
    if (notify && wasSounding && player->getOnPlaybackFinished())
        player->getOnPlaybackFinished()();
    // The played sample goes back to the message thread; the player keeps the empty one.
    if (spare != nullptr)
        returnSample(player->swapSample(std::move(spare)));
    playPosition.store(0, std::memory_order_relaxed);
    sampleLength.store(0, std::memory_order_relaxed);
}

void QXVAudioPreviewNode::takeCommands() noexcept
{
    if (commands.getNumReady() == 0)
        return;
    commands.popAll(
        [this](const Command& command)
        {
            switch (command.type)
            {
            case Command::Type::play:
            {
                // A fade already running is kept and not captured again, so two plays in one block
                // fade out the audio that was really heard.
                if (sounding && !fading)
                    startFade();
                auto previous = player->swapSample(std::unique_ptr<QXVInMemorySample>(command.sample));
                // Without a spare in hand, the player held it.
                if (spare == nullptr)
                    spare = std::move(previous);
                else
                    returnSample(std::move(previous));
                // From silence the gain starts right at the set level. While a tail still sounds,
                // a jump in gain would be heard in it, so there the ramp is left to renderBlock.
                if (!sounding && !fading)
                    gain.setCurrentAndTargetValue(
                        juce::Decibels::decibelsToGain(levelDb.load(std::memory_order_relaxed)));
                player->setReadPosition(0);
                sounding = true;
                // Limited because renderBlock matches it with the three content kinds.
                playingKind = juce::jlimit(0, 2, command.kind);
                audioSequence = command.sequence;
                playPosition.store(0, std::memory_order_relaxed);
                sampleLength.store(player->getSample().getBuffer().getNumSamples(),
                                   std::memory_order_relaxed);
                if (player->getOnPlaybackStarted())
                    player->getOnPlaybackStarted()();
                break;
            }
            case Command::Type::stop:
                if (sounding)
                {
                    // The tail is captured first, as endPlayback takes the sample out of the
                    // player.
                    if (!fading)
                        startFade();
                    endPlayback(true);
                }
                break;
            case Command::Type::seek:
            {
                const int length = player->getSample().getBuffer().getNumSamples();
                if (sounding && length > 0)
                {
                    if (!fading)
                        startFade();
                    // Fraction 1.0 of 1000 frames gives 1000 and is held to 999, so the last frame
                    // still plays and the preview ends in the usual way.
                    const int target =
                        juce::jlimit(0, length - 1, static_cast<int>(command.fraction * length));
                    player->setReadPosition(target);
                    playPosition.store(target, std::memory_order_relaxed);
                }
                break;
            }
            }
        });
    playing.store(sounding, std::memory_order_release);
    // After a stop this stays true until the tail has faded out, so renderBlock goes on mixing.
    busy.store(sounding || fading, std::memory_order_release);
}

void QXVAudioPreviewNode::prepareNode(double sampleRate, int)
{
    const double previous = preparedRate.exchange(sampleRate, std::memory_order_acq_rel);
    player->prepareFadeBuffer(sampleRate);
    // The captured tail belongs to the state before this prepare, so a running fade is dropped.
    fading = fadingIn = false;
    fadePosition = 0;
    // The gain ramp takes 0.05 seconds, which is 2205 steps at 44100.
    gain.reset(sampleRate, 0.05);
    // At the first known rate, or when the rate is unchanged, the preview goes on.
    if (!(previous > 0.0) || previous == sampleRate)
        return;

    // Audio read for another rate would play at the wrong pitch: the preview
    // (playing or waiting to be taken) stops, and its end is told.
    bool stopped = sounding;
    commands.popAll(
        [this, &stopped](const Command& command)
        {
            // Waiting stop and seek commands are discarded, as there will be nothing left for them
            // to act on.
            if (command.type != Command::Type::play)
                return;
            returnSample(std::unique_ptr<QXVInMemorySample>(command.sample));
            // Ends as the last waiting play, so a single end notice lets pumpNotices clear the
            // earlier requests along with it.
            audioSequence = command.sequence;
            stopped = true;
        });
    if (stopped)
    {
        // endPlayback gives notice only for a sounding preview; this makes it do so for one that
        // was still waiting in the queue.
        sounding = true;
        endPlayback(true);
    }
    busy.store(false, std::memory_order_release);
    // The timer needs a message manager. It has to run here to deliver the end notice and delete
    // the returned samples.
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        startPump();
}

void QXVAudioPreviewNode::renderBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) noexcept
{
    // Comes first, so a command takes effect in this very block and `busy` is up to date for the
    // test below.
    takeCommands();
    const int n = buffer.getNumSamples();
    if (!busy.load(std::memory_order_relaxed))
    {
        clearOutputs(buffer);
        // The exchange makes the zeros be written once after the sound ends and not in each idle
        // block.
        if (levelsShown.exchange(false, std::memory_order_relaxed))
            for (auto& pair : levels)
                for (auto* entry : pair)
                    entry->store(0.0f, std::memory_order_relaxed);
        return;
    }

    auto* left = outputChannel(buffer, 0);
    auto* right = outputChannel(buffer, 1);
    const auto& audio = player->getSample().getBuffer();
    const int length = audio.getNumSamples();
    const int position = juce::jlimit(0, length, player->getReadPosition());
    // With 1000 frames, position 900 and a block of 512, 100 frames are copied and the other 412
    // cleared. It is 0 while just a tail sounds.
    const int count = sounding && audio.getNumChannels() > 0 ? juce::jlimit(0, n, length - position) : 0;
    if (count > 0)
    {
        juce::FloatVectorOperations::copy(left, audio.getReadPointer(0, position), count);
        juce::FloatVectorOperations::copy(
            right, audio.getReadPointer(juce::jmin(audio.getNumChannels(), 2) - 1, position), count);
    }
    // The rest must be zero because the fade below adds to it.
    juce::FloatVectorOperations::clear(left + count, n - count);
    juce::FloatVectorOperations::clear(right + count, n - count);

    // A jump: the captured audio fades out while the new audio fades in.
    if (fading)
    {
        const auto& fade = player->getFadeBuffer();
        const int fadeLength = fade.getNumSamples();
        const float* fadeLeft = fade.getReadPointer(0);
        const float* fadeRight = fade.getReadPointer(1);
        // fadePosition carries the fade over block borders, so a fade longer than the block
        // continues in the next.
        const int steps = juce::jlimit(0, n, fadeLength - fadePosition);
        for (int i = 0; i < steps; ++i)
        {
            const int p = fadePosition + i;
            // Linear crossfade: at the first frame `in` is 0 and only the old audio is heard,
            // halfway both count 0.5. After a stop fadingIn is false, and the tail falls over
            // silence.
            const float in = static_cast<float>(p) / static_cast<float>(fadeLength);
            if (fadingIn && i < count)
            {
                left[i] *= in;
                right[i] *= in;
            }
            left[i] += fadeLeft[p] * (1.0f - in);
            right[i] += fadeRight[p] * (1.0f - in);
        }
        fadePosition += steps;
        if (fadePosition >= fadeLength)
            fading = fadingIn = false;
    }

    // Applied after the mix, so the fading tail follows the level setting as well.
    gain.setTargetValue(juce::Decibels::decibelsToGain(levelDb.load(std::memory_order_relaxed)));
    if (gain.isSmoothing())
        for (int i = 0; i < n; ++i)
        {
            // Drawn once per frame and used for both channels, since each call advances the ramp.
            const float g = gain.getNextValue();
            left[i] *= g;
            right[i] *= g;
        }
    else
    {
        const float g = gain.getTargetValue();
        juce::FloatVectorOperations::multiply(left, g, n);
        juce::FloatVectorOperations::multiply(right, g, n);
    }

    const auto peak = [n](const float* data)
    {
        // The larger magnitude of the two ends: samples between -0.8 and 0.5 give 0.8. Measured
        // after the gain, so the display shows what is heard.
        const auto range = juce::FloatVectorOperations::findMinAndMax(data, n);
        return juce::jmax(std::abs(range.getStart()), std::abs(range.getEnd()));
    };
    for (size_t k = 0; k < levels.size(); ++k)
    {
        // The other kinds are set to zero, so a display does not stand still when the preview
        // changes kind.
        const bool shown = static_cast<int>(k) == playingKind;
        levels[k][0]->store(shown ? peak(left) : 0.0f, std::memory_order_relaxed);
        levels[k][1]->store(shown ? peak(right) : 0.0f, std::memory_order_relaxed);
    }
    levelsShown.store(true, std::memory_order_relaxed);

    if (sounding)
    {
        player->setReadPosition(position + count);
        playPosition.store(position + count, std::memory_order_relaxed);
        // Reached in the block that plays the last frame; empty audio ends at once. endPlayback
        // swaps the sample out, so `audio` must not be read after it.
        if (position + count >= length)
            endPlayback(true);
    }
    busy.store(sounding || fading, std::memory_order_release);
}
