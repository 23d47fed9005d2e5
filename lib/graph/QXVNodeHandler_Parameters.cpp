/*
 * Keeps one row per parameter and works out the value a node uses: the parameter's own smoothed
 * value plus what its modulation sources add. Registering a parameter fills its row and enters its
 * property names in a hash table, through which a change in the node's state tree finds the one
 * setting to update. Connection changes store the peers of a row's inputs, and
 * recomputeModulatedRows then publishes which rows are modulated. The value readers look at that
 * flag first, fetch the source values from input samples, node outputs or voices, and share one
 * computation. A row's routings are allocated only when a connection or a stored setting needs
 * them. Settings of newly registered rows are read at the next prepare.
 */
#include "QXVNodeHandler_Parameters.h"

#include "constants/QXVEngineNodeKeys.h"
#include "constants/QXVSettingsKeys.h"
#include "graph/QXVProcessorNodeBase.h"
#include "managers/modulation/QXVParameter.h"
#include "parameters/QXVValueConversions.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "services/QXVProcessorInterface.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace
{
constexpr int numSources = QXVNodeHandler_Parameters::numModulationSources;

// One NaN or infinity from a source or setting would otherwise spread through the whole sum.
float finiteOrZero(float value) noexcept
{
    return std::isfinite(value) ? value : 0.0f;
}

// Whether a stored setting is usable: absent, or a finite number.
bool isUsableSetting(const juce::var& value)
{
    return value.isVoid() || QXVSettingRules::numericValue(value).has_value();
}

// What is absent, no number or not finite counts as 0.
float settingAsFloat(const juce::var& value)
{
    // The test comes after narrowing to float, because a double such as 1e300 is finite and yet
    // has no finite float.
    return finiteOrZero(static_cast<float>(QXVSettingRules::numericValue(value).value_or(0.0)));
}
} // namespace

//==============================================================================
void QXVRoutingSource::store(const Peer& peer) noexcept
{
    // Module and channel share one atomic word, so a reader cannot pair a new module with an old
    // channel. Module 5, channel 3 is stored as 0x0000000500000003. A negative module is stored as
    // 0.
    const auto module = static_cast<std::uint32_t>(juce::jmax(0, peer.module));
    const auto channel = static_cast<std::uint32_t>(peer.channel);
    packed.store((static_cast<std::uint64_t>(module) << 32) | channel, std::memory_order_release);
}

QXVRoutingSource::Peer QXVRoutingSource::load() const noexcept
{
    // The low half goes back through the unsigned type, so a channel of -1, stored as 0xffffffff,
    // comes out as -1 again.
    const auto word = packed.load(std::memory_order_acquire);
    return {static_cast<int>(word >> 32), static_cast<int>(static_cast<std::uint32_t>(word))};
}

//==============================================================================
static_assert(QXVRowRoutings::numRoutings == QXVNodeHandler_Parameters::numModulationSources);

QXVRowRoutings::~QXVRowRoutings()
{
    reset();
}

// Frees the routings, so pointers obtained from made() or make() end here. With names cleared,
// make() returns null until new names are set.
void QXVRowRoutings::reset() noexcept
{
    delete[] block.exchange(nullptr, std::memory_order_acq_rel);
    names = nullptr;
}

// Returns the row's routings, allocating them all on first use. Source k listens on input base +
// k, and its depth input lies numRoutings further on. With a base of 10, source 2 uses input 12
// for modulation and 12 + numRoutings for depth.
QXVModulationRouting* QXVRowRoutings::make() const
{
    if (auto* existing = made())
        return existing;
    if (names == nullptr)
        return nullptr;
    auto fresh = std::make_unique<QXVModulationRouting[]>(static_cast<size_t>(numRoutings));
    for (int k = 0; k < numRoutings; ++k)
    {
        auto& routing = fresh[static_cast<size_t>(k)];
        routing.modInChannel = modInputChannel + k;
        routing.depthInChannel = modInputChannel + numRoutings + k;
        for (size_t t = 0; t < routing.propertyIds.size(); ++t)
            routing.propertyIds[t] = names->lists[t][static_cast<size_t>(k)];
    }
    // Two threads making them at once keep the first.
    QXVModulationRouting* expected = nullptr;
    // Published only once the channels and names are filled in, so another thread cannot meet
    // half-made routings. The loser of a race gets the winner's pointer through expected, and its
    // own array is freed with fresh.
    if (block.compare_exchange_strong(expected, fresh.get(), std::memory_order_acq_rel))
        return fresh.release();
    return expected;
}

// Indexing may allocate, unlike made(), so code that only wants to look should ask made() first.
QXVModulationRouting* QXVRowRoutings::operator[](size_t k) const
{
    if (k >= size())
        return nullptr;
    return make() + k;
}

//==============================================================================
size_t QXVNodeHandler_Parameters::SlotTable::hashOf(const void* key) noexcept
{
    // Hashes the address and not the text: equal Identifiers share one pooled string, so equal
    // names give equal addresses. The shifts bring high bits down because the table index is taken
    // from the low bits, which vary little between aligned addresses.
    auto x = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(key));
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    return static_cast<size_t>(x);
}

// The sizes run 64, 128, 256 and so on. They have to be powers of two, as size - 1 serves as the
// bit mask, and each entry is placed afresh because its index depends on that mask.
void QXVNodeHandler_Parameters::SlotTable::grow()
{
    std::vector<Entry> old;
    old.swap(entries);
    entries.assign(juce::jmax<size_t>(64, old.size() * 2), Entry{});
    count = 0;
    const size_t mask = entries.size() - 1;
    for (const auto& entry : old)
    {
        if (entry.key == nullptr)
            continue;
        size_t index = hashOf(entry.key) & mask;
        while (entries[index].key != nullptr)
            index = (index + 1) & mask;
        entries[index] = entry;
        ++count;
    }
}

// Adds a name or replaces the slot of one already there; a null name is ignored. A table of 64
// takes 48 names and doubles before the 49th, since 49 * 4 = 196 exceeds 64 * 3 = 192. The entries
// left empty are what ends a probe.
void QXVNodeHandler_Parameters::SlotTable::assign(const juce::Identifier& name, std::uint32_t slot)
{
    if (name.isNull())
        return;
    // At most three quarters full.
    if ((count + 1) * 4 > entries.size() * 3)
        grow();
    const void* key = name.getCharPointer().getAddress();
    const size_t mask = entries.size() - 1;
    size_t index = hashOf(key) & mask;
    while (entries[index].key != nullptr && entries[index].key != key)
        index = (index + 1) & mask;
    if (entries[index].key == nullptr)
        ++count;
    entries[index] = {key, slot};
}

bool QXVNodeHandler_Parameters::SlotTable::find(const juce::Identifier& name,
                                                std::uint32_t& slot) const noexcept
{
    // An empty table is turned away first, as its mask would wrap round to all ones.
    if (entries.empty() || name.isNull())
        return false;
    const void* key = name.getCharPointer().getAddress();
    const size_t mask = entries.size() - 1;
    // Linear probing from the hashed place. Entries are not removed one by one, so meeting an
    // empty one proves that the name is absent.
    for (size_t index = hashOf(key) & mask;; index = (index + 1) & mask)
    {
        if (entries[index].key == key)
        {
            slot = entries[index].slot;
            return true;
        }
        if (entries[index].key == nullptr)
            return false;
    }
}

// Packs a row, a source and a kind into one word: kind in bits 0 to 2, source in bits 3 to 8, row
// above. Row 2, source 5, kind 1 gives 1024 + 40 + 1 = 1065, and 1065 >> 9 = 2, (1065 >> 3) & 63 =
// 5, 1065 & 7 = 1 lead back. A source must stay below 64 and a kind below 8.
std::uint32_t QXVNodeHandler_Parameters::makeSlot(int row, int source, int kind) noexcept
{
    return (static_cast<std::uint32_t>(row) << 9) | (static_cast<std::uint32_t>(source) << 3) |
           static_cast<std::uint32_t>(kind);
}

//==============================================================================
QXVNodeHandler_Parameters::QXVNodeHandler_Parameters(QXVProcessorNodeBase& owner, int numRows) : node(owner)
{
    // The number of rows is fixed here. Atomics cannot be moved, so these vectors are built at
    // full size and are not resized later.
    const auto rows = static_cast<size_t>(juce::jmax(0, numRows));
    parameters.assign(rows, nullptr);
    modulatedValues = std::vector<std::atomic<float>>(rows);
    modulationSums = std::vector<std::atomic<float>>(rows);
    modulatedRows = std::vector<std::atomic<bool>>(rows);
    effectiveAmounts = std::vector<std::atomic<float>>(rows * numSources);
    routings = std::vector<QXVRowRoutings>(rows);
    // Comes last, because a property change calls straight back into this object and needs its
    // tables in place.
    node.nodeState.addListener(this);
}

QXVNodeHandler_Parameters::~QXVNodeHandler_Parameters()
{
    node.nodeState.removeListener(this);
}

//==============================================================================
bool QXVNodeHandler_Parameters::isRowModulated(int row) const noexcept
{
    // A negative row turns into a huge unsigned number, so one comparison covers both ends. The
    // acquire pairs with the release in recomputeModulatedRows.
    return static_cast<size_t>(row) < modulatedRows.size() &&
           modulatedRows[static_cast<size_t>(row)].load(std::memory_order_acquire);
}

// The last published value, normalised to 0..1 and not in the parameter's own units. Calls for
// single voices do not change it.
float QXVNodeHandler_Parameters::getModulatedValue(int row) const noexcept
{
    return static_cast<size_t>(row) < modulatedValues.size()
               ? modulatedValues[static_cast<size_t>(row)].load(std::memory_order_relaxed)
               : 0.0f;
}

// The last published sum of all contributions before it is added and clamped, so it can lie
// outside 0..1 or be negative.
float QXVNodeHandler_Parameters::getModulationSum(int row) const noexcept
{
    return static_cast<size_t>(row) < modulationSums.size()
               ? modulationSums[static_cast<size_t>(row)].load(std::memory_order_relaxed)
               : 0.0f;
}

// The amount as the last published computation used it, after depth modulation and the doubling
// for bipolar sources. A bipolar source set to 0.3 with no depth input reads 0.6.
float QXVNodeHandler_Parameters::getEffectiveAmount(int row, int source) const noexcept
{
    if (static_cast<size_t>(row) >= parameters.size() || static_cast<unsigned>(source) >= numSources)
        return 0.0f;
    return effectiveAmounts[static_cast<size_t>(row) * numSources + static_cast<size_t>(source)].load(
        std::memory_order_relaxed);
}

// Makes the row's routings if there are none yet, so asking for one can allocate memory.
QXVModulationRouting* QXVNodeHandler_Parameters::getRouting(int row, int source) const
{
    if (static_cast<size_t>(row) >= routings.size() || source < 0)
        return nullptr;
    return routings[static_cast<size_t>(row)][static_cast<size_t>(source)];
}

size_t QXVNodeHandler_Parameters::getRoutingMemoryBytes() const noexcept
{
    // Routings count only for the rows that have them, which is where the rows of one node differ.
    size_t bytes = routings.capacity() * sizeof(routings[0]) + effectiveAmounts.capacity() * sizeof(float);
    for (const auto& rowRoutings : routings)
        if (rowRoutings.made() != nullptr)
            bytes += numSources * sizeof(QXVModulationRouting);
    // A table shared by the nodes of one type counts in equal parts.
    return bytes +
           propertySlots->getMemoryBytes() / static_cast<size_t>(juce::jmax(1L, propertySlots.use_count()));
}

//==============================================================================
bool QXVNodeHandler_Parameters::_isModulatedRow(int row, QXVParameter*& parameter) const noexcept
{
    // The parameter is handed out even when the result is false, and is null for a bad or empty
    // row. The callers rely on this to choose between 0 and the unmodulated value.
    parameter = static_cast<size_t>(row) < parameters.size() ? parameters[static_cast<size_t>(row)] : nullptr;
    // A modulated row has a connected input, so its routings are made.
    return parameter != nullptr && parameter->isModulatable() && isRowModulated(row) &&
           routings[static_cast<size_t>(row)].made() != nullptr;
}

// Adds up what the connected sources contribute, adds the smoothed base value and converts the
// result to plain units. The callers must have filled modInValue and depthInValue just before. A
// base of 0.4 and one unipolar source shaped to 0.6 with amount 0.5 give 0.4 + 0.3 = 0.7 before
// the conversion.
float QXVNodeHandler_Parameters::_computeModulatedValue(int row, QXVParameter& parameter, bool publish,
                                                        int numSamples) noexcept
{
    const auto* rowRoutings = routings[static_cast<size_t>(row)].made();
    auto* published = effectiveAmounts.data() + static_cast<size_t>(row) * numSources;
    float sum = 0.0f;
    for (int k = 0; k < numSources; ++k)
    {
        const auto& m = rowRoutings[k];
        float a = m.amount.load(std::memory_order_relaxed);
        // An unconnected source adds nothing, but its plain amount is still published below.
        if (m.modInSource.isConnected())
        {
            if (m.depthInSource.isConnected())
            {
                // In this order and in single precision, as the depth range is defined.
                const float range = m.depthModRange.load(std::memory_order_relaxed);
                // The depth input moves the amount from a towards a + range: amount 0.2, range 0.5
                // and a depth value of 0.4 give 0.4.
                a = a + m.depthInValue * ((a + range) - a);
            }
            const float x = m.modInValue;
            const float skew = m.remapSkew.load(std::memory_order_relaxed);
            float contribution;
            if (m.biPolar.load(std::memory_order_relaxed))
            {
                // Centres the shaped value on zero, giving half a unit each way; doubling the
                // amount then makes the full swing plus or minus the amount. A shaped 0.75 with
                // amount 0.3 adds 0.25 * 0.6 = 0.15.
                contribution = applyModRemapSkew(x, skew) - 0.5f;
                a = 2.0f * a;
            }
            else
            {
                contribution = applyCurveShape(x, skew);
            }
            // Bypass leaves out only the contribution, so the effective amount stays readable
            // while a source is bypassed.
            if (!m.bypass.load(std::memory_order_relaxed))
                sum += contribution * a;
        }
        if (publish)
            published[k].store(a, std::memory_order_relaxed);
    }

    const float ramp = parameter.advanceSmoothedNormalised(numSamples);
    // Clamped once, after all sources are summed. A base of 0.9 with contributions +0.4 and -0.5
    // gives 0.8; clamping after each one would give 0.5.
    const float value = juce::jlimit(0.0f, 1.0f, ramp + sum);
    // Voices compute without publishing, otherwise the shown value would be that of whichever
    // voice came last.
    if (publish)
    {
        modulationSums[static_cast<size_t>(row)].store(sum, std::memory_order_relaxed);
        modulatedValues[static_cast<size_t>(row)].store(value, std::memory_order_relaxed);
    }
    return QXVParameter::toPlain(parameter.getAudioRange(), value);
}

// The path for a row without modulation. The published sum and value are rewritten only when the
// parameter is marked as changed, while the smoothed value is fetched on every call.
float QXVNodeHandler_Parameters::_plainValueWithoutModulation(int row, QXVParameter& parameter,
                                                              int numSamples) noexcept
{
    if (parameter.isValueDirty())
    {
        // Cleared before the read: a change made meanwhile is published next time.
        parameter.clearValueDirty();
        modulationSums[static_cast<size_t>(row)].store(0.0f, std::memory_order_relaxed);
        modulatedValues[static_cast<size_t>(row)].store(parameter.getValue(), std::memory_order_relaxed);
    }
    return parameter.getNextSmoothedValue(numSamples);
}

// Looks up the source node by its module number and takes the value it put out last. A missing
// processor, graph, node or channel gives 0, which is then shaped like any other input and is not
// the same as no connection.
float QXVNodeHandler_Parameters::_sourceOutputValue(const QXVRoutingSource::Peer& peer) const noexcept
{
    auto* processor = node.getProcessorInterface();
    auto* graph = processor != nullptr ? processor->getAudioGraphManager() : nullptr;
    auto* source = graph != nullptr ? graph->getNode(peer.module) : nullptr;
    if (source == nullptr || peer.channel < 0 ||
        peer.channel >= static_cast<int>(source->outputValues.size()))
        return 0.0f;
    return finiteOrZero(source->outputValues[static_cast<size_t>(peer.channel)]);
}

float QXVNodeHandler_Parameters::_sourceVoiceValue(const QXVRoutingSource::Peer& peer, int voice,
                                                   bool atStart) const noexcept
{
    auto* processor = node.getProcessorInterface();
    auto* graph = processor != nullptr ? processor->getAudioGraphManager() : nullptr;
    auto* source = graph != nullptr ? graph->getNode(peer.module) : nullptr;
    // A source without voiced modulation has no value per voice and reads as 0.
    if (source == nullptr || source->voicedModsHandler == nullptr)
        return 0.0f;
    const auto& values =
        atStart ? source->voicedModsHandler->voiceStartValues : source->voicedModsHandler->voiceValues;
    // The callers keep the index inside the sources' voices (40 pool voices and the display voice).
    jassert(voice >= 0 && voice < static_cast<int>(values.size()));
    if (voice < 0 || voice >= static_cast<int>(values.size()))
        return 0.0f;
    return finiteOrZero(values[static_cast<size_t>(voice)]);
}

// One value stands for the whole block: the first sample of the channel. A channel table, when the
// node has one, takes the place of the buffer, and its own size is then the limit.
float QXVNodeHandler_Parameters::_inputSample(const juce::AudioBuffer<float>& buffer,
                                              int channel) const noexcept
{
    if (channel < 0)
        return 0.0f;
    if (auto* const* table = node.getChannelTable())
        return channel < node.getChannelTableSize() ? finiteOrZero(table[channel][0]) : 0.0f;
    if (channel >= buffer.getNumChannels() || buffer.getNumSamples() < 1)
        return 0.0f;
    return finiteOrZero(buffer.getReadPointer(channel)[0]);
}

// The variant for callers without an audio buffer: the source values come from the source nodes'
// last outputs. It publishes its result, as the block variant does.
float QXVNodeHandler_Parameters::getParameterValue(int row) noexcept
{
    // Tested before anything else because the smoother is reached through the parameter even when
    // the row is not modulated.
    if (static_cast<size_t>(row) >= parameters.size() || parameters[static_cast<size_t>(row)] == nullptr)
        return 0.0f;
    QXVParameter* parameter = nullptr;
    const bool modulated = _isModulatedRow(row, parameter);
    // No glide at control rate.
    parameter->jumpSmootherToTarget();
    if (!modulated)
        return _plainValueWithoutModulation(row, *parameter, 0);

    auto* rowRoutings = routings[static_cast<size_t>(row)].made();
    for (auto* routing = rowRoutings; routing != rowRoutings + numSources; ++routing)
    {
        const auto peer = routing->modInSource.load();
        // A skipped source keeps its old modInValue, which does no harm because the computation
        // tests the connection again.
        if (!peer.isConnected())
            continue;
        routing->modInValue = _sourceOutputValue(peer);
        const auto depthPeer = routing->depthInSource.load();
        if (depthPeer.isConnected())
            routing->depthInValue = _sourceOutputValue(depthPeer);
    }
    return _computeModulatedValue(row, *parameter, true, 0);
}

// The variant for a block of audio: the source values arrive as samples on the node's own
// modulation inputs, and the smoother moves on by the length of the block.
float QXVNodeHandler_Parameters::getParameterValueForBlock(int row,
                                                           const juce::AudioBuffer<float>& buffer) noexcept
{
    QXVParameter* parameter = nullptr;
    const bool modulated = _isModulatedRow(row, parameter);
    if (parameter == nullptr)
        return 0.0f;
    const int numSamples = buffer.getNumSamples();
    if (!modulated)
        return _plainValueWithoutModulation(row, *parameter, numSamples);

    auto* rowRoutings = routings[static_cast<size_t>(row)].made();
    for (auto* routing = rowRoutings; routing != rowRoutings + numSources; ++routing)
    {
        if (!routing->modInSource.isConnected())
            continue;
        routing->modInValue = _inputSample(buffer, routing->modInChannel);
        // Read whether or not the depth input is connected; the computation decides.
        routing->depthInValue = _inputSample(buffer, routing->depthInChannel);
    }
    return _computeModulatedValue(row, *parameter, true, numSamples);
}

// Advances the smoother by 0 samples and publishes nothing, so asking for many voices within one
// block neither speeds up the glide nor disturbs the shown value.
float QXVNodeHandler_Parameters::_valueForVoice(int row, int voice, bool atStart) noexcept
{
    QXVParameter* parameter = nullptr;
    if (!_isModulatedRow(row, parameter))
        return parameter != nullptr ? parameter->getNextSmoothedValue(0) : 0.0f;
    // The voice's inputs go into the row's shared routings and are used up by the computation that
    // follows. Calls for one row must therefore not overlap.
    auto* rowRoutings = routings[static_cast<size_t>(row)].made();
    for (auto* routing = rowRoutings; routing != rowRoutings + numSources; ++routing)
    {
        const auto peer = routing->modInSource.load();
        if (!peer.isConnected())
            continue;
        routing->modInValue = _sourceVoiceValue(peer, voice, atStart);
        const auto depthPeer = routing->depthInSource.load();
        if (depthPeer.isConnected())
            routing->depthInValue = _sourceVoiceValue(depthPeer, voice, atStart);
    }
    return _computeModulatedValue(row, *parameter, false, 0);
}

float QXVNodeHandler_Parameters::getParameterValueForVoice(int row, int voice) noexcept
{
    return _valueForVoice(row, voice, false);
}

// Uses the values the sources hold for the start of a voice in place of their current ones.
float QXVNodeHandler_Parameters::getParameterValueForVoiceStart(int row, int voice) noexcept
{
    return _valueForVoice(row, voice, true);
}

float QXVNodeHandler_Parameters::applyRandomOffset(int row, float value, float amount) noexcept
{
    // Uses this handler's own generator, whose state changes with each draw. A caller on another
    // thread passes its own generator to the other overload.
    return applyRandomOffset(row, value, amount, random);
}

float QXVNodeHandler_Parameters::applyRandomOffset(int row, float value, float amount,
                                                   juce::Random& generator) const noexcept
{
    // Written as a negation so that a NaN amount also returns the value unchanged.
    if (!(amount > 0.0f) || static_cast<size_t>(row) >= parameters.size())
        return value;
    const auto* parameter = parameters[static_cast<size_t>(row)];
    if (parameter == nullptr)
        return value;
    const float r = generator.nextFloat();
    const auto& range = parameter->getAudioRange().range;
    const auto normalised = static_cast<float>(range.convertTo0to1(static_cast<double>(value)));
    // The offset is applied on the normalised scale and spans half the amount to each side. A
    // value at 0.5 with amount 0.2 and a draw of 0.75 goes to 0.55. The clamp keeps the result
    // inside the parameter's range.
    const float spread = juce::jlimit(0.0f, 1.0f, normalised + (r - 0.5f) * amount);
    return static_cast<float>(range.convertFrom0to1(static_cast<double>(spread)));
}

//==============================================================================
bool QXVNodeHandler_Parameters::knowsProperty(const juce::Identifier& name) const noexcept
{
    // The lookup needs somewhere to put the slot; only whether the name is present matters here.
    std::uint32_t slot = 0;
    return propertySlots->find(name, slot);
}

// Copies one property from the state tree into the atomic the audio side reads. An absent or
// damaged value falls back to 0 or false, and a damaged one is counted at each read.
void QXVNodeHandler_Parameters::_readSetting(QXVModulationRouting& routing, int kind)
{
    const auto& value = node.nodeState.getProperty(routing.propertyIds[static_cast<size_t>(kind)]);
    if (!isUsableSetting(value))
        damagedSettings.fetch_add(1, std::memory_order_relaxed);
    switch (kind)
    {
    case modAmount:
        routing.amount.store(settingAsFloat(value), std::memory_order_relaxed);
        break;
    case modBypass:
        routing.bypass.store(QXVSettingRules::boolValue(value, false), std::memory_order_relaxed);
        break;
    case modBiPolar:
        routing.biPolar.store(QXVSettingRules::boolValue(value, false), std::memory_order_relaxed);
        break;
    case modRemapSkew:
        // The only numeric setting limited here, to -1..1; the two amounts are taken as stored.
        routing.remapSkew.store(juce::jlimit(-1.0f, 1.0f, settingAsFloat(value)), std::memory_order_relaxed);
        break;
    case depthModRange:
        routing.depthModRange.store(settingAsFloat(value), std::memory_order_relaxed);
        break;
    default:
        break;
    }
}

// Works in two passes. The first goes through the stored properties and makes routings for rows
// that hold something other than defaults. The second reads every setting of every made row,
// including those the tree no longer holds, which puts them back to their defaults.
void QXVNodeHandler_Parameters::_rereadSettings()
{
    // A row whose settings stand in the tree gets its routings; every other
    // row's would read their defaults.
    for (int i = 0; i < node.nodeState.getNumProperties(); ++i)
    {
        const auto name = node.nodeState.getPropertyName(i);
        std::uint32_t slot = 0;
        if (!propertySlots->find(name, slot))
            continue;
        const int row = static_cast<int>(slot >> 9);
        const int source = static_cast<int>((slot >> 3) & 63u);
        const int kind = static_cast<int>(slot & 7u);
        // The name check comes first because it also tests the unpacked row before that row is
        // used as an index.
        if (_namesRouting(row, source, kind, name) &&
            _holdsMoreThanTheDefault(kind, node.nodeState.getProperty(name)))
            routings[static_cast<size_t>(row)].make();
    }
    for (auto& rowRoutings : routings)
        if (auto* made = rowRoutings.made())
            for (int k = 0; k < numSources; ++k)
                for (int kind = 0; kind < numSettingKinds; ++kind)
                    _readSetting(made[k], kind);
}

// Brings the channel numbers up to date, reads settings put off by registration, and then sets up
// the smoothers. Run it after registering parameters, as the settings of new rows take effect only
// here.
void QXVNodeHandler_Parameters::prepare()
{
    for (size_t row = 0; row < parameters.size(); ++row)
    {
        auto* parameter = parameters[row];
        if (parameter == nullptr || !parameter->isModulatable())
            continue;
        // The base channel may have changed since the routings were made, so their channel numbers
        // are derived from it again.
        const int base = parameter->getModInputChannel();
        auto& rowRoutings = routings[row];
        // Written only when it changes: a thread making the row's routings reads it.
        if (rowRoutings.modInputChannel != base)
            rowRoutings.modInputChannel = base;
        auto* made = rowRoutings.made();
        for (int k = 0; made != nullptr && k < numSources; ++k)
        {
            // Written only when they change: the audio thread reads them.
            auto& r = made[k];
            if (r.modInChannel != base + k)
                r.modInChannel = base + k;
            if (r.depthInChannel != base + numSources + k)
                r.depthInChannel = base + numSources + k;
        }
    }
    // However many parameters were registered since the last call, the tree is read through once.
    if (settingsStale)
    {
        _rereadSettings();
        settingsStale = false;
    }

    // One processor block's worth of this node's samples, in single precision:
    // a node at the processor's rate gets exactly one block.
    int steps = 0;
    if (auto* processorInterface = node.getProcessorInterface())
    {
        if (auto* processor = processorInterface->getProcessor())
        {
            const auto hostRate = static_cast<float>(processor->getSampleRate());
            if (hostRate > 0.0f)
            {
                const float blockSeconds = static_cast<float>(processor->getBlockSize()) / hostRate;
                // A block of 512 at 48000 lasts about 10.7 ms, which is 1024 samples for a node
                // running at 96000. Without a processor or a valid rate the length stays 0.
                steps = static_cast<int>(std::floor(blockSeconds * static_cast<float>(node.getSampleRate())));
            }
        }
    }
    for (auto* parameter : parameters)
    {
        if (parameter == nullptr)
            continue;
        // The new ramp length is set before the jump, so the smoother starts at the parameter's
        // value with no glide left from earlier.
        parameter->setRampLength(juce::jmax(0, steps));
        parameter->jumpSmootherToValue();
    }
}

//==============================================================================
const juce::StringArray& QXVNodeHandler_Parameters::sortedSourceSuffixes()
{
    // Sorted as text and not as numbers: twelve sources would run 0, 1, 10, 11, 2, 3 and so on.
    // Built once, on first use.
    static const juce::StringArray suffixes = []
    {
        juce::StringArray texts;
        for (int k = 0; k < numSources; ++k)
            texts.add(juce::String(k));
        std::sort(texts.begin(), texts.end(),
                  [](const juce::String& a, const juce::String& b) { return a.compare(b) < 0; });
        return texts;
    }();
    return suffixes;
}

const std::array<int, QXVNodeHandler_Parameters::numModulationSources>&
QXVNodeHandler_Parameters::sourceSuffixPositions()
{
    // The inverse of the sorted list: for each source number, its place there. In the
    // twelve-source case source 10 stands at position 2 and source 2 at position 4.
    static const std::array<int, numSources> positions = []
    {
        std::array<int, numSources> table{};
        const auto& sorted = sortedSourceSuffixes();
        for (int i = 0; i < numSources; ++i)
            table[static_cast<size_t>(sorted[i].getIntValue())] = i;
        return table;
    }();
    return positions;
}

// Returns the property names of a parameter's modulation settings, one list per kind, indexed by
// source number. Parameters with the same five bases share one immutable set of lists.
std::shared_ptr<const QXVModulationIdLists>
QXVNodeHandler_Parameters::pooledNameLists(const QXVParameterDefinition& definition)
{
    const juce::String* bases[numSettingKinds] = {&definition.modAmountID, &definition.modBypassID,
                                                  &definition.modBiPolarID, &definition.modRemapSkewID,
                                                  &definition.depthModRangeID};
    // The lists made so far in this process, by their five bases: a later pass
    // (another instance) copies references instead of asking the string pool
    // again, whose look-ups dominate a pass.
    // The rows and parameters hold their own references, which outlive these
    // (a plug-in library may be unloaded and loaded again: nothing here may leak).
    static std::mutex madeLock;
    static std::map<juce::String, std::shared_ptr<const QXVModulationIdLists>> made;
    // The line break after each base keeps different sets apart: "ab" with "c" and "a" with "bc"
    // would otherwise give the same key.
    juce::String key;
    for (const auto* base : bases)
        key << *base << '\n';
    // Held while the lists are made as well, so two threads asking for the same bases end up with
    // one set.
    const std::lock_guard<std::mutex> guard(madeLock);
    if (const auto found = made.find(key); found != made.end())
        return found->second;

    // Every name shares its kind's base, so names made from the sorted
    // suffixes come out sorted; they are placed back by source number.
    const auto& sorted = sortedSourceSuffixes();
    const auto& positions = sourceSuffixPositions();
    QXVModulationIdLists lists;
    auto bySource = std::make_shared<std::vector<std::array<juce::Identifier, numSettingKinds>>>(numSources);
    for (int t = 0; t < numSettingKinds; ++t)
    {
        std::vector<juce::Identifier> interned;
        interned.reserve(numSources);
        for (int j = 0; j < numSources; ++j)
            interned.emplace_back(*bases[t] + sorted[j]);
        auto& list = lists.lists[static_cast<size_t>(t)];
        list.resize(numSources);
        for (int k = 0; k < numSources; ++k)
        {
            // Undoes the sorting. Source k's name was made at position positions[k], and it lands
            // at index k here.
            list[static_cast<size_t>(k)] = interned[static_cast<size_t>(positions[static_cast<size_t>(k)])];
            (*bySource)[static_cast<size_t>(k)][static_cast<size_t>(t)] = list[static_cast<size_t>(k)];
        }
    }
    // The same names arranged by source first and kind second, the layout registerParameter passes
    // on to the parameter.
    lists.bySource = std::move(bySource);
    return made.emplace(key, std::make_shared<const QXVModulationIdLists>(std::move(lists))).first->second;
}

void QXVNodeHandler_Parameters::assignSlot(const juce::Identifier& name, std::uint32_t slot)
{
    std::uint32_t existing = 0;
    // An entry that is already right changes nothing. A node that took over the table of its own
    // type can therefore register the same rows without forcing the copy below.
    if (propertySlots->find(name, existing) && existing == slot)
        return;
    // A table shared with the nodes of the same type is copied before it changes.
    if (propertySlots.use_count() > 1)
        propertySlots = std::make_shared<SlotTable>(*propertySlots);
    propertySlots->assign(name, slot);
}

// Takes over the name table of another handler of the same node type, and only while this one's is
// still empty, so no entries are lost. It has to come before the first registration to be of use.
bool QXVNodeHandler_Parameters::shareNameTable(const QXVNodeHandler_Parameters& other)
{
    if (&other == this || other.node.nodeType != node.nodeType || propertySlots->size() != 0)
        return false;
    propertySlots = other.propertySlots;
    return true;
}

namespace
{
// The name tables that registration passes left, by node type. It holds a
// reference to each table, so that no table in it is changed in place (see
// assignSlot); the handlers hold their own, which outlive it.
struct ProcessNameTables
{
    std::mutex lock;
    std::map<int, std::shared_ptr<void>> byType;
};

ProcessNameTables& processNameTables()
{
    static ProcessNameTables tables;
    return tables;
}
} // namespace

// Like shareNameTable, but takes the table from the process-wide store. False means that this
// handler builds its own.
bool QXVNodeHandler_Parameters::shareProcessNameTable()
{
    if (propertySlots->size() != 0)
        return false;
    auto& tables = processNameTables();
    const std::lock_guard<std::mutex> guard(tables.lock);
    const auto found = tables.byType.find(node.nodeType);
    if (found == tables.byType.end())
        return false;
    // The cast back from void holds because leaveProcessNameTable is the one place that fills the
    // map, and it stores a SlotTable.
    propertySlots = std::static_pointer_cast<SlotTable>(found->second);
    return true;
}

void QXVNodeHandler_Parameters::leaveProcessNameTable()
{
    if (propertySlots->size() == 0)
        return;
    auto& tables = processNameTables();
    const std::lock_guard<std::mutex> guard(tables.lock);
    // emplace keeps a table already stored for the type, so the first one left stays. An empty
    // table is not stored, as it would block a filled one later.
    tables.byType.emplace(node.nodeType, propertySlots);
}

// Puts a parameter into its row, enters its names and takes over connections that already exist.
// The handler keeps the bare pointer, and registering a row again drops its former routings. The
// cache spares a pass from going through the process-wide lock for names it has already fetched.
void QXVNodeHandler_Parameters::registerParameter(int row, QXVParameter* parameter,
                                                  QXVModulationIdCache& cache)
{
    jassert(parameter != nullptr && row >= 0 && row < getNumRows());
    if (parameter == nullptr || row < 0 || row >= getNumRows())
        return;
    const auto r = static_cast<size_t>(row);

    // Switched off first, so a reader that looks from now on takes the unmodulated path while the
    // routings are replaced. The row stays off until recomputeModulatedRows runs.
    modulatedRows[r].store(false, std::memory_order_relaxed);
    QXVParameter::changeCount().fetch_add(1, std::memory_order_acq_rel);
    // Stored before the mapping write: the tree's listeners include this handler.
    parameters[r] = parameter;

    const auto& definition = parameter->getDefinition();
    const auto& mappingId = parameter->getMappingStateId();
    // Only a parameter with a choice of ranges has a mapping property.
    if (parameter->getRanges().size() >= 2 && mappingId.isValid())
    {
        // The slot has to be known before the property is written, as the write calls this
        // object's own listener, which looks it up.
        assignSlot(mappingId, makeSlot(row, 0, mappingKind));
        node.nodeState.setProperty(mappingId, parameter->getActiveRangeIndex(), nullptr);
    }
    if (!definition.isModulatable)
        return;

    auto entry = cache.find(definition.modAmountID);
    if (entry == cache.end())
        entry = cache.emplace(definition.modAmountID, pooledNameLists(definition)).first;
    const auto& lists = entry->second->lists;

    const int base = definition.modInputChannel;
    auto& rowRoutings = routings[r];
    // New routings: unconnected with their settings at the defaults until
    // something makes them (see QXVRowRoutings).
    rowRoutings.reset();
    // Set after the reset, which clears the names; without them make() would return null.
    rowRoutings.names = entry->second;
    rowRoutings.modInputChannel = base;
    for (int k = 0; k < numSources; ++k)
        for (int t = 0; t < numSettingKinds; ++t)
            assignSlot(lists[static_cast<size_t>(t)][static_cast<size_t>(k)], makeSlot(row, k, t));
    const auto& inputs = node.inputConnectionRecords;
    // Looks at the modulation and the depth inputs together, which is why the span is twice the
    // number of sources. If none is connected, the row stays without routings.
    if (base >= 0 && inputs.anyConnectedIn(static_cast<size_t>(base), 2 * numSources))
    {
        const auto sourceOf = [&inputs](int channel)
        {
            QXVRoutingSource::Peer peer;
            if (channel >= 0 && channel < static_cast<int>(inputs.size()))
            {
                const auto& record = inputs[static_cast<size_t>(channel)];
                // Only the first connection of an input counts as its source; further ones are not
                // followed here.
                if (record.hasConnections && !record.peers.empty())
                    peer = {static_cast<int>(record.peers.front().nodeID), record.peers.front().channelIndex};
            }
            return peer;
        };
        auto* made = rowRoutings.make();
        for (int k = 0; made != nullptr && k < numSources; ++k)
        {
            made[k].modInSource.store(sourceOf(made[k].modInChannel));
            made[k].depthInSource.store(sourceOf(made[k].depthInChannel));
        }
    }
    parameter->setModulatorPropertyIds(entry->second->bySource);
    // The new routings read their settings at the next prepare.
    settingsStale = true;
}

//==============================================================================
bool QXVNodeHandler_Parameters::_findRoutingForInput(int inputChannel, size_t& row, int& source,
                                                     bool& isDepthInput) const noexcept
{
    // Each modulatable row covers 2 * numSources inputs in a row from its base, modulation first
    // and depth after. With a base of 10, input 10 + numSources + 3 is the depth input of source
    // 3. When nothing matches, source and isDepthInput are left as they were.
    for (row = 0; row < parameters.size(); ++row)
    {
        const auto* parameter = parameters[row];
        if (parameter == nullptr || !parameter->isModulatable() || routings[row].empty())
            continue;
        const int offset = inputChannel - parameter->getModInputChannel();
        if (offset >= 0 && offset < 2 * numSources)
        {
            isDepthInput = offset >= numSources;
            source = offset % numSources;
            return true;
        }
    }
    return false;
}

// Stores or clears the peer of one modulation or depth input. The row's modulated flag is not
// touched here, so recomputeModulatedRows has to follow for the change to reach the value readers.
void QXVNodeHandler_Parameters::connectionRecordChanged(int inputChannel,
                                                        const ChannelConnectionRecord& record) noexcept
{
    size_t row = 0;
    int source = 0;
    bool isDepthInput = false;
    if (!_findRoutingForInput(inputChannel, row, source, isDepthInput))
        return;
    QXVRoutingSource::Peer peer;
    if (record.hasConnections && !record.peers.empty())
        peer = {static_cast<int>(record.peers.front().nodeID), record.peers.front().channelIndex};
    // Unmade routings are unconnected already.
    auto* made = routings[row].made();
    if (made == nullptr && !peer.isConnected())
        return;
    // The method is noexcept, so a failed allocation that got out would end the process. Caught
    // here, it leaves the input unconnected.
    try
    {
        if (made == nullptr)
            made = routings[row].make();
    }
    catch (const std::bad_alloc&)
    {
        jassertfalse;
    }
    if (made == nullptr)
        return;
    auto& routing = made[source];
    (isDepthInput ? routing.depthInSource : routing.modInSource).store(peer);
    QXVParameter::changeCount().fetch_add(1, std::memory_order_acq_rel);
}

// Derives the row flags and their count from the stored peers. Only a modulation input makes a row
// modulated; a connected depth input alone has nothing to scale.
void QXVNodeHandler_Parameters::recomputeModulatedRows() noexcept
{
    int count = 0;
    for (size_t row = 0; row < parameters.size(); ++row)
    {
        const auto* parameter = parameters[row];
        bool modulated = false;
        if (const auto* made = routings[row].made();
            parameter != nullptr && parameter->isModulatable() && made)
            for (int k = 0; k < numSources; ++k)
                if (made[k].modInSource.isConnected())
                {
                    modulated = true;
                    break;
                }
        // Release: the routings made before are seen by whoever sees the row modulated.
        modulatedRows[row].store(modulated, std::memory_order_release);
        count += modulated ? 1 : 0;
    }
    modulatedRowCount.store(count, std::memory_order_release);
    QXVParameter::changeCount().fetch_add(1, std::memory_order_acq_rel);
}

//==============================================================================
void QXVNodeHandler_Parameters::_selectRange(int row, const juce::Identifier& property)
{
    // The property has to be the mapping of the parameter now in the row. An entry left by a
    // former parameter is ignored, and so is the removal of the property, which leaves the range
    // as it is.
    auto* parameter = parameters[static_cast<size_t>(row)];
    if (parameter == nullptr || parameter->getMappingStateId() != property ||
        !node.nodeState.hasProperty(property))
        return;
    if (!isUsableSetting(node.nodeState.getProperty(property)))
        damagedSettings.fetch_add(1, std::memory_order_relaxed);
    const int index = readActiveMappingIndex(node.nodeState, property);
    // No node lock: the switch reaches the audio thread with the value it
    // goes with, in one word, at the node's next read; a block in hand keeps
    // the range it began with.
    parameter->selectRange(index);
    // Sent after the switch, so whoever is told of the new range finds it already selected.
    parameter->deliverRangeNotices();
}

void QXVNodeHandler_Parameters::valueTreePropertyChanged(juce::ValueTree& tree,
                                                         const juce::Identifier& property)
{
    // A ValueTree listener also hears changes in child trees, which could carry a property of the
    // same name.
    if (tree != node.nodeState)
        return;
    std::uint32_t slot = 0;
    // Most work ends here for names that belong to no parameter, after one hash lookup.
    if (!propertySlots->find(property, slot))
        return;
    const int row = static_cast<int>(slot >> 9);
    const int source = static_cast<int>((slot >> 3) & 63u);
    const int kind = static_cast<int>(slot & 7u);
    if (kind == mappingKind)
    {
        _selectRange(row, property);
        return;
    }
    // A row registered again with other names leaves old entries behind; they match nothing.
    if (!_namesRouting(row, source, kind, property))
        return;
    auto& rowRoutings = routings[static_cast<size_t>(row)];
    // Unmade routings read their defaults: a usable default leaves them so.
    if (rowRoutings.made() == nullptr &&
        !_holdsMoreThanTheDefault(kind, node.nodeState.getProperty(property)))
        return;
    // getRouting makes the row's routings if this is its first setting that differs from a
    // default.
    if (auto* routing = getRouting(row, source))
        _readSetting(*routing, kind);
}

bool QXVNodeHandler_Parameters::_namesRouting(int row, int source, int kind,
                                              const juce::Identifier& property) const noexcept
{
    // The numbers come from unpacked bits, where a source can reach 63 and a kind 7, so each is
    // checked before it serves as an index.
    if (static_cast<size_t>(row) >= routings.size() || source < 0 || source >= numSources || kind < 0 ||
        kind >= numSettingKinds)
        return false;
    const auto& names = routings[static_cast<size_t>(row)].names;
    return names != nullptr &&
           names->lists[static_cast<size_t>(kind)][static_cast<size_t>(source)] == property;
}

bool QXVNodeHandler_Parameters::_holdsMoreThanTheDefault(int kind, const juce::var& value)
{
    if (!isUsableSetting(value))
        return true; // read, so that it counts as damaged
    if (kind == modBypass || kind == modBiPolar)
        return QXVSettingRules::boolValue(value, false);
    // The numeric settings all default to 0, so any other number is reason enough to make the
    // row's routings.
    return settingAsFloat(value) != 0.0f;
}

void QXVNodeHandler_Parameters::valueTreeRedirected(juce::ValueTree& tree)
{
    // The tree object now refers to other data and sends no notice for each property, so all
    // settings are read again. One that is missing from the new data returns to its default.
    if (tree == node.nodeState)
        _rereadSettings();
}
