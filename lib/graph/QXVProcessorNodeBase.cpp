/*
 * Runs the part of a graph node's life that its node classes share: construction from a catalogue
 * record, the start of each block, voice reset, host tempo and time, and level metering. Other
 * threads do not change a running node directly; they set atomic flags and wake the render
 * sequence, and _preProcessBlock takes those flags in a fixed order at the next block. The
 * prepared flag gates that path: blocks give silence until _resetVoicedModulation sets it, and
 * again after releaseResources clears it. Levels flow from pushOutputLevel through gatherLevel
 * into a QXVLevelHistory ring, which readers follow with positions of their own.
 */
#include "QXVProcessorNodeBase.h"
#include "graph/QXVGraphServiceSignal.h"

#include "constants/QXVEngineNodeKeys.h"
#include "constants/QXVModuleIds.h"
#include "constants/QXVNodeStateIds.h"
#include "graph/QXVNodeHandler_Parameters.h"
#include "graph/QXVNodeKindCatalogue.h"
#include "managers/modulation/QXVParameter.h"
#include "managers/session/QXVSessionInfo.h"
#include "services/QXVProcessorInterface.h"

#include <cmath>
#include <stdexcept>

namespace
{
// A missing catalogue and an unknown type number both end in the exception, so the returned
// reference always names a record.
const QXVGraphNodeKind& kindOf(int nodeType)
{
    const auto* catalogue = QXVNodeKindCatalogue::getInstalled();
    const auto* kind = catalogue != nullptr ? catalogue->findKind(nodeType) : nullptr;
    if (kind == nullptr)
        throw std::invalid_argument("no node kind of this type number");
    return *kind;
}

juce::Identifier stateTreeType(int moduleNumber)
{
    // An Identifier must not be made from an empty string, so a module number without an id gets
    // the tree type "ERROR".
    const auto id = QXVModuleIds::moduleIdForNumber(moduleNumber);
    return juce::Identifier(id.isEmpty() ? juce::String("ERROR") : id);
}
} // namespace

//==============================================================================
namespace
{
// Unique across every ring of the process, so that a reader handed a ring of a
// replaced node also starts again.
std::atomic<std::uint32_t> nextLevelHistoryGeneration{0};
} // namespace

void QXVLevelHistory::prepare(int newCapacity)
{
    // A capacity of 0 is legal: append then drops its value, and the read methods report nothing.
    capacity = juce::jmax(0, newCapacity);
    channels = 1;
    // Fresh zero pages read as 0.0f entries without being written.
    decltype(entries) fresh(static_cast<size_t>(capacity));
    entries.swap(fresh);
    writeIndex = 0;
    writerCount = 0;
    writtenCount.store(0, std::memory_order_release);
    // Stored last, so a reader that sees the new number also sees the count back at 0. fetch_add
    // returns the old value, so the first ring prepared gets 1, which differs from the 0 of a
    // fresh Reader.
    generation.store(nextLevelHistoryGeneration.fetch_add(1, std::memory_order_relaxed) + 1,
                     std::memory_order_release);
}

void QXVLevelHistory::append(float value) noexcept
{
    if (capacity <= 0)
        return;
    // Release: a reader whose acquire load sees this value also sees the count
    // published before it, and so knows the older entry here was overwritten.
    entries[static_cast<size_t>(writeIndex)].store(value, std::memory_order_release);
    // Keeps writeIndex equal to writerCount modulo capacity, which readNext relies on to find an
    // entry. With capacity 4, the fifth value goes to slot 0.
    if (++writeIndex >= capacity)
        writeIndex = 0;
    writtenCount.store(++writerCount, std::memory_order_release);
}

std::int64_t QXVLevelHistory::settle(Reader& reader) const noexcept
{
    if (const auto current = generation.load(std::memory_order_acquire); reader.generation != current)
    {
        reader.generation = current;
        reader.position = 0;
    }
    const auto written = writtenCount.load(std::memory_order_acquire);
    // The writer may be overwriting the entry one capacity behind its count,
    // so the oldest entry safely held is the one after it.
    const auto oldest = juce::jmax<std::int64_t>(0, written - capacity + 1);
    // With capacity 4 and 10 entries written, oldest is 7: a reader at 2 moves to 7 and can still
    // take entries 7, 8 and 9. One slot is thus always given up to the writer, and a ring of
    // capacity 1 never has anything to read.
    reader.position = juce::jlimit(oldest, juce::jmax(oldest, written), reader.position);
    return written;
}

int QXVLevelHistory::getUnreadCount(Reader& reader) const noexcept
{
    if (capacity <= 0)
        return 0;
    // settle may move the reader forward, so asking for the count also gives up entries that are
    // no longer held. The result is at most capacity - 1.
    const auto written = settle(reader);
    return static_cast<int>(juce::jmax<std::int64_t>(0, written - reader.position));
}

std::optional<float> QXVLevelHistory::readNext(Reader& reader) const noexcept
{
    if (capacity <= 0)
        return std::nullopt;
    // An entry the writer overwrote while it was read is dropped, and the
    // reader moves on to what is then held; a few tries are plenty.
    for (int attempt = 0; attempt < 4; ++attempt)
    {
        const auto written = settle(reader);
        if (reader.position >= written)
            return std::nullopt;
        const auto index = static_cast<size_t>(reader.position % capacity);
        const float value = entries[index].load(std::memory_order_acquire);
        // Checks again after the load. With capacity 4 and position 7, a count of 10 accepts the
        // value; a count of 11 rejects it, because the writer may already be putting entry 11 into
        // the same slot 3.
        if (writtenCount.load(std::memory_order_acquire) - reader.position < capacity)
        {
            ++reader.position;
            return value;
        }
    }
    // After four lost races the answer looks the same as an empty ring; the position has not
    // passed the entry, and the next call settles again.
    return std::nullopt;
}

void QXVLevelHistory::skip(Reader& reader, int count) const noexcept
{
    if (capacity <= 0 || count <= 0)
        return;
    const auto written = settle(reader);
    // The count applies from the settled position, so entries already lost to overwriting do not
    // use it up.
    reader.position = juce::jmin(written, reader.position + count);
}

float QXVLevelHistory::getEntry(int index) const noexcept
{
    // The index is a storage slot, not an age: the newest entry lies just before writeIndex. Slots
    // not yet written and indexes out of range both read as 0.
    if (index < 0 || index >= capacity)
        return 0.0f;
    return entries[static_cast<size_t>(index)].load(std::memory_order_relaxed);
}

//==============================================================================
QXVProcessorNodeBase::QXVProcessorNodeBase(int module, int type, BusesProperties layout,
                                           QXVProcessorInterface* processor)
    : QXVProcessorNodeDeepBase(std::move(layout)), QXVProcessorAccess(processor), moduleNumber(module),
      nodeType(type), nodeState(stateTreeType(module))
{
    const auto& kind = kindOf(type);
    advancesOnlyWhileFeedingSynth = kind.advancesOnlyWhileFeedingSynth;
    const int rows = kind.parameterRows;
    // The base constructor has already added the input buses, so the channel totals include them
    // here.
    inputConnectionRecords.resize(static_cast<size_t>(getTotalNumInputChannels()));
    outputConnectionRecords.resize(static_cast<size_t>(getTotalNumOutputChannels()));
    // Only reserves: the list stays empty, and the clear in _preProcessBlock keeps this room, so
    // refilling it with one value per output channel does not allocate on the audio thread.
    outputValues.reserve(static_cast<size_t>(getTotalNumOutputChannels()));
    parameterHandler = std::make_unique<QXVNodeHandler_Parameters>(*this, rows);
    voicedModsHandler = std::make_unique<QXVNodeHandler_VoicedMods>(this);
    nodeState.setProperty(QXVNodeStateIds::subPresetName(), "DEFAULT", nullptr);
}

QXVProcessorNodeBase::~QXVProcessorNodeBase()
{
    // Both handlers were given this node, so they go while its other members still exist. Implicit
    // destruction would destroy nodeState, declared after them, first.
    parameterHandler.reset();
    voicedModsHandler.reset();
}

//==============================================================================
void QXVProcessorNodeBase::prepareToPlay(double sampleRate, int)
{
    parameterHandler->prepare();
    for (auto& history : levelHistories)
    {
        // The sample rate serves as the number of entries. At 48000 Hz an entry stands for about
        // 480 samples, so 48000 entries hold roughly eight minutes.
        history->prepare(static_cast<int>(sampleRate));
        history->gatheredSamples = 0;
    }
}

void QXVProcessorNodeBase::releaseResources()
{
    // From here on _preProcessBlock writes silence and asks for a new prepare.
    prepared = false;
    wakeFromRest();
}

void QXVProcessorNodeBase::processBlockBypassed(juce::AudioBuffer<float>&, juce::MidiBuffer&)
{
    // Once releaseResources has cleared prepared, further bypassed blocks ask for nothing.
    if (prepared.load())
    {
        releaseWanted = true;
        QXVGraphServiceSignal::raise();
    }
}

void QXVProcessorNodeBase::reset()
{
    // onReset runs later, inside _preProcessBlock on the audio thread. The wake follows the flag,
    // since a resting sequence would otherwise skip the block that takes it.
    resetPending = true;
    wakeFromRest();
}

void QXVProcessorNodeBase::setTransportPlaying(int playing)
{
    // Start and stop have separate flags, so a stop and a start that arrive between two blocks are
    // both kept.
    if (playing == 1)
        transportStartPending = true;
    else if (playing == 0)
        transportStopPending = true;
    wakeFromRest();
}

std::atomic<std::uint32_t>& QXVRestWake::count() noexcept
{
    // One counter for the whole process, created on first use, so it is ready even for callers
    // that run during static initialisation.
    static std::atomic<std::uint32_t> count{0};
    return count;
}

juce::String QXVProcessorNodeBase::getModuleDisplayName()
{
    return moduleDisplayNameForNumber(moduleNumber);
}

//==============================================================================
void QXVProcessorNodeBase::_clearOutputs(juce::AudioBuffer<float>& buffer) noexcept
{
    blockWasSilent = true;
    const int n = buffer.getNumSamples();
    const int outputs = getTotalNumOutputChannels();
    // The table is preferred because the buffer may cover only the first channels; clearing
    // through the buffer alone would leave old samples in the rest.
    if (channelTable != nullptr)
    {
        for (int i = 0; i < juce::jmin(outputs, channelTableSize); ++i)
            juce::FloatVectorOperations::clear(channelTable[i], n);
        return;
    }
    for (int i = 0; i < juce::jmin(outputs, buffer.getNumChannels()); ++i)
        buffer.clear(i, 0, n);
}

bool QXVProcessorNodeBase::_preProcessBlock(juce::AudioBuffer<float>& buffer)
{
    // The request only sets a flag and raises a signal, as preparing may allocate and must not
    // happen on the audio thread.
    if (!prepared.load())
    {
        _clearOutputs(buffer);
        prepareWanted = true;
        QXVGraphServiceSignal::raise();
        return false;
    }
    if (stateLoading.load(std::memory_order_acquire))
    {
        _clearOutputs(buffer);
        return false;
    }

    // Each block starts as not silent; a node that writes only silence has to call markBlockSilent
    // again.
    blockWasSilent = false;
    updateDerivedState();

    // Moves the cached tempo and time back one block, so the getters ask the play head afresh. The
    // memory is one block deep: if nothing was fetched in the last block, the fallbacks are 120
    // and 0.
    lastBlockBpm = blockBpm;
    lastBlockTimeInSamples = blockTimeInSamples;
    blockBpm.reset();
    blockTimeInSamples.reset();

    // Each flag is tested before it is taken: a locked exchange per flag and block adds up over the nodes.
    const auto take = [](std::atomic<bool>& flag) noexcept
    { return flag.load(std::memory_order_relaxed) && flag.exchange(false); };
    // A stop taken in the same block as a start came before it.
    if (take(transportStopPending))
        onTransportStopped();
    const bool started = take(transportStartPending);
    const bool scaleChanged = take(bpmScalarChanged);
    bpmScalarChangedThisBlock = scaleChanged;
    // transportStartPending begins as true, so a node's first prepared block also comes through
    // here. Parameters are refreshed before resyncToHost so that it works from current values.
    if (started || scaleChanged)
    {
        outputValues.clear();
        refreshParameterValues();
        resyncToHost();
    }

    // Both flags are taken before they are tested; joined directly in the condition, a set
    // resetPending would leave resetOnResume waiting and cause a second reset one block later.
    const bool hostReset = take(resetPending);
    const bool resumed = take(resetOnResume);
    if (hostReset || resumed)
        onReset(processorInterface != nullptr && processorInterface->hasPositionJumped());

    refreshParameterValuesForBlock(buffer);
    return true;
}

void QXVProcessorNodeBase::_resetVoicedModulation()
{
    auto& voices = *voicedModsHandler;
    // Nodes without voices skip the voice reset but are still marked prepared below.
    if (voices.voiceCount > 0)
    {
        voices.lastStoppedVoice = 0;
        voices.voiceOrder.clear();
        std::fill(voices.voiceValues.begin(), voices.voiceValues.end(), voices.idleValue);
        std::fill(voices.voiceStartValues.begin(), voices.voiceStartValues.end(), voices.idleValue);
        if (voices.onResetVoices)
            voices.onResetVoices();
    }
    // Comes after the voice lists are reset, because the audio thread starts to process the node
    // once it sees this flag.
    prepared = true;
    wakeFromRest();
}

void QXVProcessorNodeBase::_syncParameterRangesFromState()
{
    // An unprepared node can skip this, since its prepareToPlay prepares the handler anyway.
    if (prepared.load())
        parameterHandler->prepare();
    for (auto* parameter : parameterHandler->parameters)
    {
        // Only parameters with a choice of ranges have a mapping key.
        const auto key = parameter != nullptr ? parameter->getMappingStateId() : juce::Identifier();
        // A null entry in the list yields an invalid key, so this test also guards the
        // dereference.
        if (key.isValid())
            parameter->setTessalyMappingSkipModel(readActiveMappingIndex(nodeState, key));
    }
}

//==============================================================================
float QXVProcessorNodeBase::getHostBpm()
{
    if (blockBpm.has_value())
        return *blockBpm;
    if (auto* playHead = getPlayHead())
    {
        if (const auto position = playHead->getPosition())
        {
            const auto bpm = position->getBpm();
            // A position without a tempo is cached as 120 for the block, whereas a missing play
            // head or position caches nothing and falls through to the last block's value.
            blockBpm = bpm.hasValue() ? static_cast<float>(*bpm) : 120.0f;
            return *blockBpm;
        }
    }
    return lastBlockBpm.value_or(120.0f);
}

juce::int64 QXVProcessorNodeBase::getHostTimeInSamples()
{
    if (blockTimeInSamples.has_value())
        return *blockTimeInSamples;
    if (auto* playHead = getPlayHead())
    {
        if (const auto position = playHead->getPosition())
        {
            const auto time = position->getTimeInSamples();
            blockTimeInSamples = time.hasValue() ? *time : 0;
            return *blockTimeInSamples;
        }
    }
    return lastBlockTimeInSamples.value_or(0);
}

float QXVProcessorNodeBase::getScaledBpm()
{
    // A session scale of 0.5 at a host tempo of 120 gives 60.
    double scale = 1.0;
    if (processorInterface != nullptr)
        if (auto* session = processorInterface->getSessionInfo())
            scale = session->getBpmScalar();
    return static_cast<float>(scale) * getHostBpm();
}

//==============================================================================
void QXVProcessorNodeBase::setNumLevelHistories(int count)
{
    // A new history has capacity 0 and drops its values until prepareToPlay sizes it. Those that
    // remain keep their address, as the vector holds pointers.
    count = juce::jmax(0, count);
    while (static_cast<int>(levelHistories.size()) > count)
        levelHistories.pop_back();
    while (static_cast<int>(levelHistories.size()) < count)
        levelHistories.push_back(std::make_unique<QXVLevelHistory>());
}

QXVLevelHistory* QXVProcessorNodeBase::getLevelHistory(int index) noexcept
{
    if (index < 0 || index >= static_cast<int>(levelHistories.size()))
        return nullptr;
    return levelHistories[static_cast<size_t>(index)].get();
}

void QXVProcessorNodeBase::pushOutputLevel(int historyIndex, float level, int numSamples) noexcept
{
    if (historyIndex < 0 || historyIndex >= static_cast<int>(levelHistories.size()))
        return;
    refreshLevelStep();
    gatherLevel(*levelHistories[static_cast<size_t>(historyIndex)], level, numSamples);
}

void QXVProcessorNodeBase::refreshLevelStep() noexcept
{
    // levelStepRate starts at -1, so the first push computes the step: 441 samples at 44100 Hz,
    // 480 at 48000 Hz.
    if (const double rate = getSampleRate(); rate != levelStepRate)
    {
        levelStepRate = rate;
        levelStep = static_cast<int>(std::lround(static_cast<float>(rate) * 0.01f));
    }
}

inline void QXVProcessorNodeBase::gatherLevel(QXVLevelHistory& history, float level, int numSamples) noexcept
{
    history.lastPushedLevel = level;
    auto& gathered = history.gatheredSamples;
    auto& pendingPeak = history.pendingPeak;
    gathered += numSamples;
    // At most one entry is written per call, and the count restarts at 0. With a step of 480 and
    // blocks of 256 samples, levels 0.9 then 0.5 reach 512 samples, write 0.9 and carry 0.5 into
    // the next entry.
    if (gathered < levelStep)
    {
        pendingPeak = pendingPeak.has_value() ? juce::jmax(*pendingPeak, level) : level;
        return;
    }

    const float value = pendingPeak.has_value() ? juce::jmax(level, *pendingPeak) : level;
    history.append(value);
    gathered = 0;
    // When an earlier, higher peak was written, this block's level counts toward the next entry.
    if (value != level)
        pendingPeak = level;
    else
        pendingPeak.reset();
}

void QXVProcessorNodeBase::repeatOutputLevels(int numSamples) noexcept
{
    refreshLevelStep();
    for (auto& history : levelHistories)
        gatherLevel(*history, history->lastPushedLevel, numSamples);
}

void QXVProcessorNodeBase::appendLevelValue(int historyIndex, float value) noexcept
{
    // Writes at once, without touching the samples and peak that gatherLevel is collecting.
    if (auto* history = getLevelHistory(historyIndex))
        history->append(value);
}

//==============================================================================
std::atomic<float>& QXVProcessorNodeBase::addAmplitudeKey(const juce::String& key)
{
    // An existing key keeps its reading. Map nodes do not move, so references handed out earlier
    // stay valid as further keys are added.
    return amplitudeMeters.try_emplace(key, 0.0f).first->second;
}

void QXVProcessorNodeBase::setAmplitude(const juce::String& key, float value) noexcept
{
    // An unknown key is ignored rather than inserted, since inserting would allocate and alter the
    // map while other threads may be searching it.
    if (auto found = amplitudeMeters.find(key); found != amplitudeMeters.end())
        found->second.store(value, std::memory_order_relaxed);
}

float QXVProcessorNodeBase::getAmplitude(const juce::String& key) const noexcept
{
    if (auto found = amplitudeMeters.find(key); found != amplitudeMeters.end())
        return found->second.load(std::memory_order_relaxed);
    // An unknown key reads like a true level of 0; hasAmplitudeKey tells the two apart.
    return 0.0f;
}

bool QXVProcessorNodeBase::hasAmplitudeKey(const juce::String& key) const noexcept
{
    return amplitudeMeters.find(key) != amplitudeMeters.end();
}
