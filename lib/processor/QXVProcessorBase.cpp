#include "QXVProcessorBase.h"

#include "constants/QXVChannelNameMaps.h"
#include "constants/QXVDefaultContent.h"
#include "constants/QXVMessageNames.h"
#include "constants/QXVModuleIds.h"
#include "constants/QXVSettingsKeys.h"
#include "constants/QXVTopBarConstants.h"
#include "core/QXVJson.h"
#include "core/QXVMessageThread.h"
#include "core/QXVProcessExit.h"
#include "core/QXVXmlTreeReader.h"
#include "dsp/samples/QXVInMemorySample.h"
#include "dsp/voice/QXVFunctionalFadeOut.h"
#include "graph/QXVAudioGraphManager.h"
#include "graph/QXVGraphRenderSequence.h"
#include "graph/QXVProcessorNodeBase.h"
#include "managers/analytics/QXVAnalyticsManager.h"
#include "managers/database_manager/QXVDatabaseManager.h"
#include "managers/jobs/QXVThreadPoolManager.h"
#include "managers/library/QXVBackgroundJobs.h"
#include "managers/modulation/QXVParameter.h"
#include "managers/modulation/QXVParameterManager.h"
#include "managers/presets/QXVPresetManager.h"
#include "managers/requests/QXVUpdateCheck.h"
#include "managers/session/QXVGlobalProperties.h"
#include "managers/session/QXVMessageManager.h"
#include "managers/session/QXVSessionInfo.h"
#include "processor/QXVOversamplingLatency.h"
#include "processor/QXVStateSnapshot.h"

#include <cmath>
#include <mutex>
#include <thread>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace
{
constexpr int graphMidiReserve = 512;
constexpr int deferredMidiReserve = 128;
// Host MIDI kept while a large host block is processed in pieces.
constexpr int chunkMidiReserve = 4096;
// Output above this peak (-100 dB) sounds: with an editor showing, the message-thread duties keep their
// cadence.
constexpr float soundingOutputLevel = 1.0e-5f;

// Moves events of `from` at non-negative positions into `to` when they fall
// before `limit`; the others stay deferred, moved on by `limit`.
void takeDeferred(juce::MidiBuffer& from, juce::MidiBuffer& to, juce::MidiBuffer& scratch, int limit)
{
    scratch.clear();
    for (const auto meta : from)
    {
        if (meta.samplePosition < 0)
            continue;
        if (meta.samplePosition < limit)
            to.addEvent(meta.data, meta.numBytes, meta.samplePosition);
        else
            scratch.addEvent(meta.data, meta.numBytes, meta.samplePosition - limit);
    }
    from.swapWith(scratch);
    scratch.clear();
}
} // namespace

QXVProcessorTestAudio::~QXVProcessorTestAudio() = default;

// A rebuilt graph (connections, slot order) makes the snapshot old.
struct QXVProcessorBase::SnapshotGraphWatch final : QXVAudioGraphManagerInterface::GraphListener
{
    explicit SnapshotGraphWatch(QXVStateSnapshot& s) : snapshot(s) {}
    virtual ~SnapshotGraphWatch() = default;
    void graphRebuilt() override { snapshot.markChanged(); }
    QXVStateSnapshot& snapshot;
};

QXVProcessorProfiler::QXVProcessorProfiler()
{
    running.name = "Main Process";
    ready.name = "Main Process";
}

void QXVProcessorProfiler::startBlock(int numSamples) noexcept
{
    pendingTimer.reset();
    pendingTimer.emplace(loadMeasurer, numSamples);
    counterStartTicks = juce::Time::getHighResolutionTicks();
}

void QXVProcessorProfiler::stopBlock() noexcept
{
    const auto elapsed =
        juce::Time::highResolutionTicksToSeconds(juce::Time::getHighResolutionTicks() - counterStartTicks);
    running.addResult(elapsed);
    if (running.numRuns >= runsPerPrintout && !readyToPrint.load(std::memory_order_acquire))
    {
        ready.averageSeconds = running.averageSeconds;
        ready.maximumSeconds = running.maximumSeconds;
        ready.minimumSeconds = running.minimumSeconds;
        ready.totalSeconds = running.totalSeconds;
        ready.numRuns = running.numRuns;
        readyToPrint.store(true, std::memory_order_release);
        running.clear();
    }
    pendingTimer.reset();
}

void QXVProcessorProfiler::printIfReady()
{
    if (!readyToPrint.load(std::memory_order_acquire))
        return;
    auto stats = ready;
    stats.averageSeconds = stats.numRuns > 0 ? stats.totalSeconds / static_cast<double>(stats.numRuns) : 0.0;
    juce::Logger::writeToLog(stats.toString());
    readyToPrint.store(false, std::memory_order_release);
}

void QXVProcessorProfiler::printRemaining()
{
    pendingTimer.reset();
    printIfReady();
    if (running.numRuns > 0)
    {
        auto stats = running;
        stats.averageSeconds = stats.totalSeconds / static_cast<double>(stats.numRuns);
        juce::Logger::writeToLog(stats.toString());
    }
}

namespace
{
// The C library's allocator raises the size from which it maps a block of its
// own each time such a block is freed (up to 32 MB), after which an instance's
// large buffers come from the heap arenas and, freed, stay there scattered
// among live blocks: a host that adds and removes instances grows by tens of
// kilobytes per instance even after malloc_trim. Setting the size once keeps
// it at the library's own default (128 KB), so large blocks always go back to
// the system when freed. It is a setting of the process, the host's too.
void keepLargeBlocksMapped()
{
#if defined(__GLIBC__)
    static std::once_flag once;
    std::call_once(once, [] { ::mallopt(M_MMAP_THRESHOLD, 128 * 1024); });
#endif
}
} // namespace

QXVProcessorBase::QXVProcessorBase()
{
    juce::WeakReference<QXVProcessorBase> anchor(this);
    juce::ignoreUnused(anchor);
    keepLargeBlocksMapped();

    outputFade = std::make_unique<QXVFunctionalFadeOut>();

    // The standalone test player is not part of the plug-in builds: the record exists and stays idle.
    testAudio = std::make_unique<QXVProcessorTestAudio>(this);

    oversampling = std::make_unique<QXVProcessorOversampling>();
    oversampling->processorInterface = this;
    profiler = std::make_unique<QXVProcessorProfiler>();
    inputBuffer = std::make_unique<QXVProcessorInputBuffer>();
    inputBuffer->processorInterface = this;

    getGlobalProperties()->onSettingsChanged = [this] { applyGlobalPropertyChanges(); };

    // A process that ends with this instance loaded quiets it first.
    processExitToken = qxv::processExit::addQuieting([this] { quietForProcessExit(); });
    qxv::processExit::armHandler();

    getGraph()->setPlayConfigDetails(getTotalNumInputChannels(), getTotalNumOutputChannels(), 44100.0, 512);
    getGraph()->_buildEngineGraph();

    const auto& sections = QXVDefaultContent::presetStateSectionNames();
    snapshot = std::make_unique<QXVStateSnapshot>(
        [this] { return writeStateXml(); },
        [this]() -> std::unique_ptr<juce::XmlElement>
        {
            auto* parameters = getParameterManager();
            return parameters != nullptr ? parameters->getState().createXml() : nullptr;
        },
        "App_State", sections[QXVDefaultContent::PresetSection::parameters]);

    pump.start();
}

QXVProcessorBase::~QXVProcessorBase()
{
    qxv::processExit::removeQuieting(processExitToken);
    stopBackgroundWork();
    holdMessageThreadForTeardown();
    forgetDeferredHostState();
    pump.stop();
    if (auto* props = getGlobalProperties())
        props->onSettingsChanged = nullptr;
    if (snapshotGraphWatch != nullptr)
        getGraph()->removeGraphListener(snapshotGraphWatch.get());
    snapshot->unwatchAll();

    getGraph()->releaseResources();
    // The nodes go while the parameters, the bus and the settings they use are still there.
    getGraph()->clearEngine();
    masterReference.clear();
    bypassDelay.setSize(0, 0);
    inputBuffer.reset();
    oversampling.reset();
    outputFade.reset();
    if (profiler != nullptr)
        profiler->printRemaining();
    profiler.reset();
    testAudio.reset();
}

//==============================================================================
void QXVProcessorBase::parkAudioThread()
{
    reconfiguring.store(true);
    // Wait for a block in flight; the audio thread never waits for us.
    const auto start = juce::Time::getMillisecondCounter();
    while (audioInBlock.load())
    {
        if (juce::Time::getMillisecondCounter() - start > 2000)
        {
            writeLogLineDirect("Audio thread did not leave its block; reconfiguring anyway",
                               QXVLogLevel::WARN);
            break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

void QXVProcessorBase::unparkAudioThread()
{
    reconfiguring.store(false);
}

void QXVProcessorBase::prepareToPlay(double sampleRate, int blockSize)
{
    const std::lock_guard<std::mutex> guard(prepareMutex);
    parkAudioThread();
    prepareAll(sampleRate, blockSize);
    unparkAudioThread();
    // The first prepare made more of the library's static objects; the exit handler must run before they go.
    if (!exitHandlerArmedAtPrepare)
    {
        exitHandlerArmedAtPrepare = true;
        qxv::processExit::armHandler();
    }
}

void QXVProcessorBase::quietForProcessExit()
{
    // The block in flight ends (the next returns at once), then the jobs are
    // told to stop. A job still running when the statics go would use them:
    // the waits are bounded, but long enough for a job between two checks of
    // its stop flag (a database step, a file read).
    const auto start = juce::Time::getMillisecondCounter();
    while (audioInBlock.load() && juce::Time::getMillisecondCounter() - start < 250)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    if (auto* pools = getThreadPoolManager())
        pools->stopAllJobs(1000);
}

void QXVProcessorBase::prepareAll(double sampleRate, int blockSize)
{
    auto* props = getGlobalProperties();
    const int oversamplingSetting = props->getOversamplingFactor();
    props->oversamplingChanged = false;
    props->blockSizeChanged = false;

    const auto* inBus = getBus(true, 0);
    const auto* outBus = getBus(false, 0);
    log() << QXVLogLevel::INFO << "prepareToPlay: sampleRate=" << juce::String(sampleRate, 2)
          << " blockSize=" << blockSize << " inputs=" << (inBus != nullptr ? inBus->getNumberOfChannels() : 0)
          << " outputs=" << (outBus != nullptr ? outBus->getNumberOfChannels() : 0)
          << " oversampling=" << oversamplingSetting << " nonRealtime=" << (isNonRealtime() ? 1 : 0);

    blockSize = juce::jmax(1, blockSize);
    // The framework's oversampler builds at most four stages.
    const int stages = juce::jlimit(0, 4, oversamplingSetting);

    auto& os = *oversampling;
    os.numInputChannels = 2;
    os.numOutputChannels = outBus != nullptr ? outBus->getNumberOfChannels() : 0;
    os.channelPointers.assign(2, nullptr);
    os.factor = 1;
    os.oversampledRate = sampleRate;
    os.oversampledBlockSize = blockSize;
    for (int i = 0; i < stages; ++i)
    {
        os.factor *= 2;
        os.oversampledRate *= 2.0;
        os.oversampledBlockSize *= 2;
    }

    os.engine = std::make_unique<juce::dsp::Oversampling<float>>(
        static_cast<size_t>(juce::jmax(2, os.numOutputChannels)), static_cast<size_t>(stages),
        juce::dsp::Oversampling<float>::filterHalfBandFIREquiripple, false);
    os.engine->initProcessing(static_cast<size_t>(blockSize));
    os.engine->reset();
    os.hostBlockCapacity = blockSize;

    os.graphMidi.ensureSize(graphMidiReserve);
    os.deferredInputMidi.ensureSize(deferredMidiReserve);
    os.deferredOutputMidi.ensureSize(deferredMidiReserve);
    os.deferredScratch.ensureSize(deferredMidiReserve);
    os.hostMidiCopy.ensureSize(chunkMidiReserve);
    os.chunkMidi.ensureSize(chunkMidiReserve);
    os.graphMidi.clear();
    os.deferredInputMidi.clear();
    os.deferredOutputMidi.clear();

    const auto halves = QXVOversamplingLatency::forFirEquiripple(stages);
    os.upLatency = juce::roundToInt(halves.up);
    os.downLatency = juce::roundToInt(halves.down);
    os.engineLatency = os.engine->getLatencyInSamples();

    outputFade->prepare(static_cast<float>(sampleRate), static_cast<float>(blockSize));
    getGraph()->setNonRealtime(isNonRealtime());
    prepareGraph();

    const int latency = computeLatency();
    reportedLatency = latency;
    setLatencySamples(latency);
    latencyReportedToHost = latency;

    profiler->loadMeasurer.reset(sampleRate, blockSize);
    inputBuffer->buffer.setSize(2, blockSize, false, true, false);
    resizeBypassLine(latency, true);
    bypassResetPending = false;
    audioPrepared = true;
}

void QXVProcessorBase::prepareGraph()
{
    auto& os = *oversampling;
    const int n =
        QXVGlobalProperties::internalBlockSizeForIndex(getGlobalProperties()->getInternalBlockSize());
    const int size = static_cast<int>(juce::jmax(44100.0, os.oversampledRate) / 44100.0 * n);
    getGraph()->prepareToPlay(os.oversampledRate, juce::jmax(1, juce::jmin(size, os.oversampledBlockSize)));
    getGraph()->sequenceRebuilt = false;
}

int QXVProcessorBase::computeLatency() const
{
    const auto& os = *oversampling;
    const double graphLatency = static_cast<double>(getGraph()->getRenderLatency()) / os.factor;
    return juce::roundToInt(graphLatency + os.engineLatency);
}

void QXVProcessorBase::resizeBypassLine(int latency, bool allowAllocation)
{
    // Room for one second of delay, or more when the latency needs it (prepare only).
    if (allowAllocation)
    {
        const int capacity = juce::jmax(latency + 1, static_cast<int>(getSampleRate()) + 1, 1);
        bypassDelay.setSize(2, capacity, false, false, true);
    }
    bypassDelaySamples = juce::jlimit(0, juce::jmax(0, bypassDelay.getNumSamples() - 1), latency);
    bypassBufferLength = bypassDelaySamples + 1;
    bypassDelay.clear();
    bypassWritePosition = 0;
}

void QXVProcessorBase::applyGlobalPropertyChanges()
{
    const std::lock_guard<std::mutex> guard(prepareMutex);
    auto* props = getGlobalProperties();
    if (!audioPrepared.load())
    {
        // The next prepare reads the new values.
        props->oversamplingChanged = false;
        props->blockSizeChanged = false;
        return;
    }
    const bool oversamplingChanged = props->oversamplingChanged.exchange(false);
    const bool blockSizeChanged = props->blockSizeChanged.exchange(false);
    if (!oversamplingChanged && !blockSizeChanged)
        return;

    // The audio thread outputs silence while the new configuration is built here.
    parkAudioThread();
    if (oversamplingChanged)
    {
        prepareAll(getSampleRate(), getBlockSize());
    }
    else
    {
        prepareGraph();
        const int latency = computeLatency();
        reportedLatency = latency;
        resizeBypassLine(latency, true);
    }
    unparkAudioThread();
    runMessageThreadDuties();
}

void QXVProcessorBase::finishConstruction()
{
    if (!backgroundJobsStarted.exchange(true))
    {
        // Before the hold on the message thread ends: a host may ask for the
        // state from a thread of its own while that thread does not answer.
        startStateSnapshot();
        startBackgroundJobs();
    }
    releaseConstructionHold();
}

void QXVProcessorBase::startStateSnapshot()
{
    if (snapshotStarted)
        return;
    snapshotStarted = true;
    auto* graph = getGraph();
    for (const int module : graph->getNodeModuleNumbers())
        snapshot->watch(graph->getNodeStateTree(module));
    for (auto* group : graph->processorGroups)
        snapshot->watch(group->state);
    if (auto* props = getGlobalProperties())
        snapshot->watch(props->tree);
    if (auto* session = getSessionInfo())
        snapshot->watch(session->tree);
    snapshotGraphWatch = std::make_unique<SnapshotGraphWatch>(*snapshot);
    graph->addGraphListener(snapshotGraphWatch.get());
    checkPresetRecordForSnapshot();
    snapshot->write();
}

bool QXVProcessorBase::runMessageThreadDuties()
{
    bool worked = !backgroundJobsStarted.load();
    finishConstruction();
    if (outputBusChangedPending.load() && outputBusChangedPending.exchange(false))
    {
        worked = true;
        if (auto* bus = getMessageManager())
            bus->postMessage(QXVMessageNames::OUTPUT_BUS_CHANGED, {}, {}, {}, {});
    }

    const int latency = reportedLatency.load();
    if (latencyReportedToHost.exchange(latency) != latency)
    {
        setLatencySamples(latency);
        worked = true;
    }

    auto* graph = getGraph();
    if (graph->rebuildRequested.load())
    {
        graph->triggerRebuild();
        graph->rebuildRequested = false;
        bypassResetPending = true;
        worked = true;
    }

    // The snapshot follows what changed, coalesced (one left waiting for the
    // interval is written at a later tick, the idle poll's at the latest);
    // never from a thread that does not own the trees.
    if (snapshotStarted && qxv::isMessageThreadOrLocked())
    {
        checkPresetRecordForSnapshot();
        snapshot->writeIfChanged(snapshotIntervalMs);
    }

    profiler->printIfReady();
    return worked;
}

//==============================================================================
void QXVProcessorBase::_checkOutputChannelsChanged(int numOutputChannels)
{
    const bool mono = numOutputChannels == 1;
    if (outputIsMono.exchange(mono) != mono)
        outputBusChangedPending = true;
}

void QXVProcessorBase::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const QXVRealtimeScope realtime;
    juce::ScopedNoDenormals noDenormals;

    audioInBlock.store(true);
    if (reconfiguring.load() || !audioPrepared.load() || qxv::processExit::isExiting())
    {
        if (qxv::processExit::isExiting())
        {
            buffer.clear();
            midi.clear();
        }
        audioInBlock.store(false);
        processingStarted = true;
        buffer.clear();
        if (midiOutputEnabled.load())
            midi.clear();
        return;
    }

    if (buffer.getNumSamples() <= oversampling->hostBlockCapacity)
        processHostBlock(buffer, midi, 0);
    else
        processInHostSlices(buffer, midi);
    audioInBlock.store(false);
}

void QXVProcessorBase::processInHostSlices(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // A host block larger than announced is processed in pieces of the prepared size.
    auto& os = *oversampling;
    const int n = buffer.getNumSamples();
    os.hostMidiCopy.clear();
    os.hostMidiCopy.addEvents(midi, 0, n, 0);
    const bool midiOut = midiOutputEnabled.load();
    if (midiOut)
        midi.clear();
    for (int start = 0; start < n; start += os.hostBlockCapacity)
    {
        const int length = juce::jmin(os.hostBlockCapacity, n - start);
        juce::AudioBuffer<float> piece(buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start,
                                       length);
        os.chunkMidi.clear();
        os.chunkMidi.addEvents(os.hostMidiCopy, start, length, -start);
        processHostBlock(piece, os.chunkMidi, start);
        if (midiOut)
            midi.addEvents(os.chunkMidi, 0, length, start);
    }
}

void QXVProcessorBase::processHostBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi,
                                        juce::int64 positionOffset)
{
    const int n = buffer.getNumSamples();

    processingStarted = true;
    lastProcessCallMs.store(juce::Time::getMillisecondCounterHiRes(), std::memory_order_relaxed);
    if (const double rate = getSampleRate(); rate > 0.0)
        lastBlockMs.store(1000.0 * n / rate, std::memory_order_relaxed);
    positionJumped = false;
    processedSinceBypass = true;

    const auto position = readPlayHead();
    // What needs the message-thread duties on their cadence: the transport
    // playing, MIDI in or out, sounding output with an editor showing.
    // Modulators running with no note, on silence, do not.
    if (position.has_value() && position->getIsPlaying())
        QXVServiceTicker::noteActivity();

    const bool profiling = profiler->enabled.load(std::memory_order_relaxed);
    if (profiling)
        profiler->startBlock(n);

    _checkOutputChannelsChanged(getTotalNumOutputChannels());
    const auto source = prepareHostChannels(buffer);
    updateLatencyAndBypassLine();
    updateGraphTransport(position, positionOffset, n);
    if (restIdleHostBlock(buffer, midi, source))
    {
        if (profiling)
            profiler->stopBlock();
        return;
    }
    if (!midi.isEmpty())
        QXVServiceTicker::noteActivity();
    copyHostInput(buffer, source);

    const int oversampledLength = n * oversampling->factor;
    juce::AudioBuffer<float> graphBuffer;
    upsampleInput(n, graphBuffer);
    passMidiIntoGraph(midi, n);

    auto& rested = getGraph()->restedBlocks;
    const auto restedBefore = rested.load(std::memory_order_relaxed);
    getGraph()->processBlock(graphBuffer, oversampling->graphMidi);
    // A block the graph skipped at rest is silence; without oversampling (whose
    // filters may still ring) so is the host block.
    const bool restedSilent =
        oversampling->factor == 1 && rested.load(std::memory_order_relaxed) != restedBefore;

    mixMonoOutput(graphBuffer, oversampledLength);
    downsampleOutput(buffer);
    passMidiToHost(midi, n);
    clampOversampledOutput(buffer);
    countAudibleTime(buffer, restedSilent);
    // Sound keeps the duties on their cadence only for a viewable editor: with
    // none, held notes need nothing of the message thread (the audible time is
    // counted here; the queues they fill report their own work).
    if ((midiOutputEnabled.load(std::memory_order_relaxed) && !midi.isEmpty()) ||
        (editorOpen.load(std::memory_order_relaxed) &&
         lastOutputPeak.load(std::memory_order_relaxed) > soundingOutputLevel))
        QXVServiceTicker::noteActivity();
    applyOutputFade(buffer);

    if (profiling)
        profiler->stopBlock();
}

std::optional<juce::AudioPlayHead::PositionInfo> QXVProcessorBase::readPlayHead()
{
    if (auto* playHead = getPlayHead())
    {
        if (auto info = playHead->getPosition())
        {
            if (auto bpm = info->getBpm())
                lastHostBpm = static_cast<float>(*bpm);
            return *info;
        }
    }
    return std::nullopt;
}

QXVProcessorBase::HostInputChannels QXVProcessorBase::prepareHostChannels(juce::AudioBuffer<float>& buffer)
{
    const int n = buffer.getNumSamples();

    // Output channels without an input counterpart start silent.
    if (!buffer.hasBeenCleared())
        for (int ch = getTotalNumInputChannels();
             ch < juce::jmin(getTotalNumOutputChannels(), buffer.getNumChannels()); ++ch)
            buffer.clear(ch, 0, n);

    // Input selection: a later mono or stereo bus overrides an earlier one.
    // Picked again only after a layout change (comparing layouts copies them).
    if (const auto generation = layoutGeneration.load(std::memory_order_acquire);
        generation != pickedLayoutGeneration)
    {
        int picked[2] = {-1, -1};
        for (int busIndex = 0; busIndex < getBusCount(true); ++busIndex)
        {
            const auto* bus = getBus(true, busIndex);
            if (bus == nullptr || !bus->isEnabled())
                continue;
            const int first = getChannelIndexInProcessBlockBuffer(true, busIndex, 0);
            const auto layout = bus->getCurrentLayout();
            if (layout == juce::AudioChannelSet::mono())
                picked[0] = picked[1] = first;
            else if (layout == juce::AudioChannelSet::stereo())
            {
                picked[0] = first;
                picked[1] = first + 1;
            }
        }
        pickedInputLeft = picked[0];
        pickedInputRight = picked[1];
        pickedLayoutGeneration = generation;
    }
    int left = pickedInputLeft, right = pickedInputRight;
    if (left >= buffer.getNumChannels())
        left = -1;
    if (right >= buffer.getNumChannels())
        right = -1;
    return {left, right};
}

void QXVProcessorBase::processorLayoutsChanged()
{
    juce::AudioProcessor::processorLayoutsChanged();
    layoutGeneration.fetch_add(1, std::memory_order_acq_rel);
}

void QXVProcessorBase::copyHostInput(const juce::AudioBuffer<float>& buffer, HostInputChannels channels)
{
    const int n = buffer.getNumSamples();
    auto& input = inputBuffer->buffer;
    const bool inputClear = buffer.hasBeenCleared();
    for (int ch = 0; ch < 2; ++ch)
    {
        const int source = ch == 0 ? channels.left : channels.right;
        if (source < 0 || inputClear)
            input.clear(ch, 0, n);
        else
            input.copyFrom(ch, 0, buffer, source, 0, n);
    }
}

bool QXVProcessorBase::restIdleHostBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi,
                                         HostInputChannels source)
{
    // With oversampling the filters may still ring; the full path then runs.
    auto& os = *oversampling;
    const int n = buffer.getNumSamples();
    if (os.factor != 1 || n <= 0 || !midi.isEmpty())
        return false;
    if (!buffer.hasBeenCleared())
        for (const int ch : {source.left, source.right})
            if (ch >= 0 && !BrenvikAudio::GraphRenderSequence::isSilentChannel(buffer.getReadPointer(ch), n))
                return false;
    if (!getGraph()->restIdleBlock(n))
        return false;

    // What the full path leaves: the graph's silence on the outputs it feeds, no MIDI.
    os.graphMidi.clear();
    const int channels = juce::jmin(buffer.getNumChannels(), os.numOutputChannels);
    for (int ch = 0; ch < channels; ++ch)
        juce::FloatVectorOperations::clear(buffer.getWritePointer(ch), n);
    if (midiOutputEnabled.load(std::memory_order_relaxed))
        midi.clear();
    countAudibleTime(buffer, true);
    applyOutputFade(buffer);
    return true;
}

void QXVProcessorBase::updateLatencyAndBypassLine()
{
    // A rebuilt render sequence may have changed the latency.
    // Each flag is read before it is taken (a read is cheaper than a swap).
    if (auto& rebuilt = getGraph()->sequenceRebuilt;
        rebuilt.load(std::memory_order_relaxed) && rebuilt.exchange(false))
    {
        const int latency = computeLatency();
        reportedLatency = latency;
        resizeBypassLine(latency, false);
    }

    // After a requested rebuild the bypass line starts over.
    if (bypassResetPending.load(std::memory_order_relaxed) && bypassResetPending.exchange(false))
        resizeBypassLine(reportedLatency.load(), false);

    // A fade-in holds silence as long as the reported latency.
    outputFade->delaySamples = reportedLatency.load();
}

void QXVProcessorBase::updateGraphTransport(const std::optional<juce::AudioPlayHead::PositionInfo>& position,
                                            juce::int64 positionOffset, int n)
{
    auto* graph = getGraph();

    // Tempo scaling changes refresh the active nodes.
    const float bpmScalar = static_cast<float>(getSessionInfo()->getBpmScalar());
    auto* props = getGlobalProperties();
    if (bpmScalar != props->cachedBpmScalar)
    {
        graph->markBpmScalarChanged();
        props->cachedBpmScalar = bpmScalar;
    }

    // Transport jumps reset the graph.
    if (position.has_value() && position->getIsPlaying())
    {
        const juce::int64 t = position->getTimeInSamples().orFallback(0) + positionOffset;
        if (t >= 0 && (expectedPlayPosition < t - n || expectedPlayPosition > t + n))
        {
            positionJumped = true;
            graph->reset();
        }
        expectedPlayPosition = t + n;
    }

    graph->setPlayHead(getPlayHead());
    std::optional<double> bpm;
    if (position.has_value())
        if (const auto hostBpm = position->getBpm())
            bpm = *hostBpm;
    graph->setBlockTempo(bpm);
    if (position.has_value())
    {
        const int playing = position->getIsPlaying() ? 1 : 0;
        if (graph->transportPlaying.load(std::memory_order_relaxed) != playing &&
            graph->transportPlaying.exchange(playing) != playing)
            graph->setTransportPlayingOnNodes(playing);
    }
}

void QXVProcessorBase::upsampleInput(int n, juce::AudioBuffer<float>& graphBuffer)
{
    auto& os = *oversampling;
    if (n <= 0)
        return;
    const auto& input = inputBuffer->buffer;
    const juce::dsp::AudioBlock<const float> inBlock(input.getArrayOfReadPointers(), 2, 0,
                                                     static_cast<size_t>(n));
    auto upBlock = os.engine->processSamplesUp(inBlock);
    for (size_t ch = 0; ch < 2; ++ch)
        os.channelPointers[ch] = upBlock.getChannelPointer(ch);
    graphBuffer.setDataToReferTo(os.channelPointers.data(), 2, n * os.factor);
}

void QXVProcessorBase::passMidiIntoGraph(const juce::MidiBuffer& midi, int n)
{
    auto& os = *oversampling;
    const int oversampledLength = n * os.factor;
    os.graphMidi.clear();
    takeDeferred(os.deferredInputMidi, os.graphMidi, os.deferredScratch, oversampledLength);
    if (os.factor == 1)
    {
        for (const auto meta : midi)
        {
            if (meta.samplePosition >= n)
                break;
            os.graphMidi.addEvent(meta.data, meta.numBytes, meta.samplePosition);
        }
        return;
    }
    // Events move by the up-sampler's latency; those beyond this block wait for the next.
    for (const auto meta : midi)
    {
        const int p = (meta.samplePosition + os.upLatency) * os.factor;
        if (p < oversampledLength)
            os.graphMidi.addEvent(meta.data, meta.numBytes, p);
        else
            os.deferredInputMidi.addEvent(meta.data, meta.numBytes, p - oversampledLength);
    }
}

void QXVProcessorBase::mixMonoOutput(juce::AudioBuffer<float>& graphBuffer, int oversampledLength)
{
    // A mono host output gets the average of both graph outputs.
    const auto* outBus = getBus(false, 0);
    if (outBus == nullptr || outBus->getNumberOfChannels() != 1 || oversampledLength <= 0)
        return;
    auto* l = graphBuffer.getWritePointer(0);
    const auto* r = graphBuffer.getReadPointer(1);
    for (int i = 0; i < oversampledLength; ++i)
        l[i] = (l[i] + r[i]) * 0.5f;
}

void QXVProcessorBase::downsampleOutput(juce::AudioBuffer<float>& buffer)
{
    auto& os = *oversampling;
    const int n = buffer.getNumSamples();
    const int channels = juce::jmin(buffer.getNumChannels(), os.numOutputChannels);
    if (n <= 0 || channels <= 0)
        return;
    juce::dsp::AudioBlock<float> outBlock(buffer.getArrayOfWritePointers(), static_cast<size_t>(channels), 0,
                                          static_cast<size_t>(n));
    os.engine->processSamplesDown(outBlock);
}

void QXVProcessorBase::passMidiToHost(juce::MidiBuffer& midi, int n)
{
    if (!midiOutputEnabled.load(std::memory_order_relaxed))
        return;
    auto& os = *oversampling;
    midi.clear();
    takeDeferred(os.deferredOutputMidi, midi, os.deferredScratch, n);
    if (os.factor == 1)
    {
        for (const auto meta : os.graphMidi)
        {
            if (meta.samplePosition >= n)
                break;
            midi.addEvent(meta.data, meta.numBytes, meta.samplePosition);
        }
        return;
    }
    // Events move by the down-sampler's latency; those beyond this block wait for the next.
    for (const auto meta : os.graphMidi)
    {
        const int p = meta.samplePosition / os.factor + os.downLatency;
        if (p < n)
            midi.addEvent(meta.data, meta.numBytes, p);
        else
            os.deferredOutputMidi.addEvent(meta.data, meta.numBytes, p - n);
    }
}

void QXVProcessorBase::clampOversampledOutput(juce::AudioBuffer<float>& buffer)
{
    const int n = buffer.getNumSamples();
    const int totalOutputs = juce::jmin(getTotalNumOutputChannels(), buffer.getNumChannels());
    if (oversampling->factor <= 1 || !clampOutput.load(std::memory_order_relaxed) || totalOutputs <= 0 ||
        n <= 0)
        return;
    for (int ch = 0; ch < totalOutputs; ++ch)
    {
        auto* data = buffer.getWritePointer(ch);
        for (int i = 0; i < n; ++i)
        {
            if (data[i] > 0.999f)
                data[i] = 0.999f;
            else if (data[i] < -0.999f)
                data[i] = -0.999f;
        }
    }
}

void QXVProcessorBase::countAudibleTime(const juce::AudioBuffer<float>& buffer, bool knownSilent)
{
    const int n = buffer.getNumSamples();
    if (knownSilent || buffer.getNumChannels() <= 0 || buffer.hasBeenCleared() || n <= 0)
    {
        lastOutputPeak.store(0.0f, std::memory_order_relaxed);
        return;
    }
    float peak = 0.0f;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        peak = juce::jmax(peak, buffer.getMagnitude(ch, 0, n));
    lastOutputPeak.store(peak, std::memory_order_relaxed);
    const double rate = getSampleRate();
    if (peak > 0.0f && rate > 0.0)
        if (auto* analytics = getAnalyticsManager())
            analytics->addAudibleTime(static_cast<float>(n / rate));
}

void QXVProcessorBase::applyOutputFade(juce::AudioBuffer<float>& buffer)
{
    outputFade->process(buffer);

    // A finished fade-out suspends processing until the next fade-in.
    if (outputFade->takeDone())
    {
        fadeFinishedEvent.signal();
        suspendProcessing(true);
    }
}

void QXVProcessorBase::processBlockBypassed(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const QXVRealtimeScope realtime;
    juce::ignoreUnused(midi);
    audioInBlock.store(true);
    if (reconfiguring.load() || !audioPrepared.load() || qxv::processExit::isExiting())
    {
        if (qxv::processExit::isExiting())
        {
            buffer.clear();
            midi.clear();
        }
        audioInBlock.store(false);
        return;
    }

    if (processedSinceBypass)
    {
        bypassDelay.clear();
        processedSinceBypass = false;
    }

    const int n = buffer.getNumSamples();
    const int inputs = getTotalNumInputChannels();
    const auto delayChannels = [&](int numChannels)
    {
        if (n <= 0 || bypassDelaySamples <= 0)
            return;
        for (int i = 0; i < n; ++i)
        {
            int readPosition = bypassWritePosition - bypassDelaySamples;
            if (readPosition < 0)
                readPosition += bypassBufferLength;
            for (int ch = 0; ch < numChannels; ++ch)
            {
                auto* data = buffer.getWritePointer(ch);
                bypassDelay.setSample(ch, bypassWritePosition, data[i]);
                data[i] = bypassDelay.getSample(ch, readPosition);
            }
            if (++bypassWritePosition >= bypassBufferLength)
                bypassWritePosition = 0;
        }
    };

    if (inputs == 2 && buffer.getNumChannels() >= 2)
    {
        delayChannels(2);
    }
    else if (inputs == 1 && buffer.getNumChannels() >= 1)
    {
        delayChannels(1);
        if (getTotalNumOutputChannels() == 2 && n > 0 && buffer.getNumChannels() >= 2)
            buffer.copyFrom(1, 0, buffer, 0, 0, n);
    }
    audioInBlock.store(false);
}

void QXVProcessorBase::setNonRealtime(bool isNonRealtime) noexcept
{
    juce::AudioProcessor::setNonRealtime(isNonRealtime);
    getGraph()->setNonRealtime(isNonRealtime);
}

//==============================================================================
void QXVProcessorBase::fadeInOutput()
{
    const juce::ScopedLock sl(getCallbackLock());
    suspendProcessing(false);
    outputFade->startFadeIn();
}

bool QXVProcessorBase::isHostProcessing() const noexcept
{
    const double window = juce::jmax(50.0, 4.0 * lastBlockMs.load(std::memory_order_relaxed));
    return juce::Time::getMillisecondCounterHiRes() - lastProcessCallMs.load(std::memory_order_relaxed) <
           window;
}

bool QXVProcessorBase::startOutputFadeOut()
{
    // Only a host that processes plays anything, and only audible output needs
    // a fade: a stopped host would never finish one, and silence cannot click.
    if (!isHostProcessing() || lastOutputPeak.load(std::memory_order_relaxed) <= 0.0f)
        return false;
    const juce::ScopedLock sl(getCallbackLock());
    auto& fade = *outputFade;
    if (fade.isMuted())
        return false;
    fade.startFadeOut();
    // A signal left over from an earlier, unwaited fade must not end a wait early.
    fadeFinishedEvent.reset();
    return true;
}

void QXVProcessorBase::requestOutputFadeOut()
{
    startOutputFadeOut();
}

bool QXVProcessorBase::hasOutputFadedOut()
{
    if (!isHostProcessing())
        return true;
    const juce::ScopedLock sl(getCallbackLock());
    const auto& fade = *outputFade;
    const bool fadingOut = fade.isFadingOut && !fade.isClosed;
    return !fadingOut;
}

void QXVProcessorBase::fadeOutOutput()
{
    if (!startOutputFadeOut())
        return;
    if (QXVRealtimeScope::isActive())
        return;

    // The ramp plays out while the host goes on processing; a host that stops
    // ends the wait, and it never lasts longer than fadeOutWaitMs in all.
    const double deadline = juce::Time::getMillisecondCounterHiRes() + fadeOutWaitMs;
    for (;;)
    {
        const double left = deadline - juce::Time::getMillisecondCounterHiRes();
        if (left <= 0.0)
            return;
        if (fadeFinishedEvent.wait(juce::jmin(5, static_cast<int>(std::ceil(left)))))
            return;
        if (!isHostProcessing())
            return;
    }
}

float QXVProcessorBase::getCpuLoad()
{
    if (!profiler->enabled.load())
        return 0.0f;
    return juce::jlimit(0.0f, 1.0f, static_cast<float>(profiler->loadMeasurer.getLoadAsProportion()));
}

void QXVProcessorBase::setProfilingEnabled(bool enabled)
{
    profiler->enabled = enabled;
}

void QXVProcessorBase::updateMidiOutputRouting()
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED
    auto* graph = getAudioGraphManager();
    if (graph == nullptr)
        return;
    constexpr int midi = QXVChannelNames::midiChannelIndex;
    constexpr int input = QXVModuleIds::midiInputModule;
    constexpr int manipulator = QXVModuleIds::midiManipulatorModule;
    constexpr int output = QXVModuleIds::midiOutputModule;
    constexpr int synth = QXVModuleIds::synthModule;
    auto* synthNode = graph->getNode(synth);
    const bool processed = synthNode != nullptr && synthNode->nodeState.isValid() &&
                           static_cast<bool>(synthNode->nodeState.getProperty("OutputProcessedMidi", false));
    const bool fromManipulator = graph->isConnected(manipulator, midi, output, midi);
    const bool fromInput = graph->isConnected(input, midi, output, midi);
    const int wanted = processed ? manipulator : input;
    const int unwanted = processed ? input : manipulator;
    const bool wantedThere = processed ? fromManipulator : fromInput;
    const bool unwantedThere = processed ? fromInput : fromManipulator;
    if (wantedThere && !unwantedThere)
        return;
    graph->setRebuildEnabled(false);
    if (unwantedThere)
        graph->removeConnection(unwanted, midi, output, midi, false);
    if (!wantedThere)
        graph->addConnection(wanted, midi, output, midi, false);
    graph->setRebuildEnabled(true);
}

void QXVProcessorBase::startBackgroundJobs()
{
    if (auto* database = getDatabaseManager(); database != nullptr && !database->isHealthy())
        if (auto* analytics = getAnalyticsManager())
            analytics->postEvent(
                "v3_corrupt_database",
                QXVJsonWrap{{"integrity_check", database->getIntegrityCheckText().toStdString()}}.json);

    if (auto* pools = getThreadPoolManager())
    {
        // A database that another program holds is filled once it is free.
        auto* database = getDatabaseManager();
        const auto addLibraryJobs = [this]
        {
            if (auto* threads = getThreadPoolManager())
            {
                threads->addJob(std::make_shared<QXVRescanPresetFoldersJob>(this), {}, {});
                threads->addJob(std::make_shared<QXVIndexFactoryLibraryJob>(this), {}, {});
            }
        };
        if (database == nullptr || !database->whenOpened(addLibraryJobs))
            addLibraryJobs();
        pools->addJob(std::make_shared<QXVSyncCloudFavoritesJob>(this), {}, {});
        if (isUpdateCheckedProduct("Tessaly"))
            pools->addJob(std::make_shared<QXVCheckForUpdateJob>(this), {}, {});
    }
}
