#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_data_structures/juce_data_structures.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class QXVParameter;
struct QXVParameterDefinition;
class QXVProcessorNodeBase;
struct ChannelConnectionRecord;

// The other end of one node input as the graph manager last recorded it: its
// first peer's module and output channel, packed into one word so that the
// audio thread reads both at once. Written under the graph's edit lock.
class QXVRoutingSource
{
public:
    struct Peer
    {
        int module = 0; // 0: the input has no connection
        int channel = 0;

        bool isConnected() const noexcept { return module > 0; }
    };

    void store(const Peer& peer) noexcept;
    Peer load() const noexcept;
    bool isConnected() const noexcept { return load().isConnected(); }

private:
    std::atomic<std::uint64_t> packed{0};
};

// One routing of a modulatable parameter from modulation source k: its two
// input channels, their latest values, where they come from and its five
// settings. The settings are atomics that the parameter handler keeps equal
// to the node state's properties (propertyIds); the audio thread reads them
// without a lock.
struct QXVModulationRouting
{
    int modInChannel = 0;
    float modInValue = 0.0f;
    std::atomic<float> amount{0.0f};
    std::atomic<bool> bypass{false};
    std::atomic<bool> biPolar{false};
    std::atomic<float> remapSkew{0.0f}; // -1..1
    // ModAmount, ModBypass, ModBiPolar, ModRemapSkew and DepthModRange of (parameter, k).
    std::array<juce::Identifier, 5> propertyIds;
    int depthInChannel = 0;
    float depthInValue = 0.0f;
    std::atomic<float> depthModRange{0.0f};
    QXVRoutingSource modInSource, depthInSource;
};

// The names of one modulatable short name: list t holds, by source k, the
// pooled name of setting kind t; bySource holds the same names by source and
// kind, as the parameters take them. Made once per process and never changed.
struct QXVModulationIdLists
{
    std::array<std::vector<juce::Identifier>, 5> lists;
    std::shared_ptr<const std::vector<std::array<juce::Identifier, 5>>> bySource;
};

// The 47 routings of one modulatable row. They take memory only once they can
// differ from unconnected routings at their defaults: when one of the row's
// inputs is connected, one of its settings is written into the node state, or
// a caller looks one up. A row with a connected input always has them. The
// routings are made on the message thread (never by the audio thread) and
// stay until the row is registered again or the handler goes.
class QXVRowRoutings
{
public:
    static constexpr int numRoutings = 47;

    QXVRowRoutings() = default;
    ~QXVRowRoutings();

    // 47 for a registered modulatable row, else 0.
    size_t size() const noexcept { return names != nullptr ? static_cast<size_t>(numRoutings) : 0; }
    bool empty() const noexcept { return names == nullptr; }
    // Routing k, made with the row's others when missing (not on the audio
    // thread); null past size().
    QXVModulationRouting* operator[](size_t k) const;
    // The row's routings when they are made, else null (any thread).
    QXVModulationRouting* made() const noexcept { return block.load(std::memory_order_acquire); }

private:
    friend class QXVNodeHandler_Parameters;
    // Makes the routings when missing: unconnected, settings at their defaults.
    QXVModulationRouting* make() const;
    // Back to an unregistered row (the routings freed; not while the audio thread reads them).
    void reset() noexcept;

    std::shared_ptr<const QXVModulationIdLists> names;
    int modInputChannel = 0;
    mutable std::atomic<QXVModulationRouting*> block{nullptr};

    JUCE_DECLARE_NON_COPYABLE(QXVRowRoutings)
};

// The names of a registration pass, keyed by the ModAmount base ID, so that
// each short name's 235 names are looked up once. The lists themselves are
// made once per process and kept until it ends.
using QXVModulationIdCache = std::map<juce::String, std::shared_ptr<const QXVModulationIdLists>>;

// A node's host parameters by row, one modulation routing per pair of
// modulatable row and modulation source, and the values published for the
// editor. It computes the value a node's DSP uses for a row: the smoothed
// normalised value plus the sum of its modulations, mapped through the active
// range.
//
// Threads: the value operations run on the audio thread under the node's lock
// and read only atomics, the node's channel table and the sources' output and
// per-voice values. As the listener of the node state tree it keeps every
// routing's settings equal to their properties and follows range selections,
// holding the node's lock only to store a new range index.
class QXVNodeHandler_Parameters : public juce::ValueTree::Listener
{
public:
    static constexpr int numModulationSources = 47;
    static constexpr int numSettingKinds = 5;
    enum SettingKind
    {
        modAmount = 0,
        modBypass = 1,
        modBiPolar = 2,
        modRemapSkew = 3,
        depthModRange = 4
    };

    // Sizes every per-row container to numRows empty rows and listens to the node's state tree.
    QXVNodeHandler_Parameters(QXVProcessorNodeBase& owner, int numRows);
    ~QXVNodeHandler_Parameters() override;

    int getNumRows() const noexcept { return static_cast<int>(parameters.size()); }

    //==============================================================================
    // Values of a row (audio thread; nothing allocates or locks). An empty row gives 0.
    // Control rate: modulation from the sources' latest output values; no glide.
    float getParameterValue(int row) noexcept;
    // Block rate: modulation from sample 0 of the node's own modulation inputs;
    // the smoothing ramp advances by the block's length.
    float getParameterValueForBlock(int row, const juce::AudioBuffer<float>& buffer) noexcept;
    // A voice's value from the sources' present per-voice values (or those of
    // the voice's note-on); nothing is published and the ramp stays.
    float getParameterValueForVoice(int row, int voice) noexcept;
    float getParameterValueForVoiceStart(int row, int voice) noexcept;
    // Whether the two above depend on the voice (a modulated row); any other
    // row gives every voice the same value.
    bool isRowModulatedForVoices(int row) const noexcept
    {
        QXVParameter* parameter = nullptr;
        return _isModulatedRow(row, parameter);
    }
    // A random spread of a plain value: within ±amount/2 in normalised units,
    // limited to 0..1, not snapped. An amount not above 0 changes nothing and
    // draws nothing. The handler's generator serves the audio thread only;
    // other callers pass their own.
    float applyRandomOffset(int row, float value, float amount) noexcept;
    float applyRandomOffset(int row, float value, float amount, juce::Random& generator) const noexcept;

    //==============================================================================
    // Re-targets every routing at the node's channels, re-reads settings that
    // changed while nothing listened (after a registration), and sets every
    // parameter's smoothing to one processor block's worth of node samples.
    void prepare();

    // Ties a parameter to its row (registration pass of engine construction;
    // not on the audio thread). A modulatable parameter gets 47 new routings
    // with its pooled property names, which also go to the parameter.
    void registerParameter(int row, QXVParameter* parameter, QXVModulationIdCache& cache);
    // Before a node's first registration: takes the name table of a node of
    // the same type, which its own registrations then find filled (the nodes
    // of one type register the same names in the same rows). A registration
    // that names otherwise copies the table first. False (nothing shared) for
    // another type or a handler that has names already.
    bool shareNameTable(const QXVNodeHandler_Parameters& other);
    // The same across instances: the first handler of a node type in a
    // registration pass takes the table that an earlier pass of the process
    // left for the type (false when there is none, or the handler has names
    // already), and after its pass leaves its own when none is there. A left
    // table is never changed again: a registration that names otherwise copies it.
    bool shareProcessNameTable();
    void leaveProcessNameTable();
    bool sharesNameTableWith(const QXVNodeHandler_Parameters& other) const noexcept
    {
        return propertySlots == other.propertySlots;
    }

    // The decimal texts "0" to "46" in code-point order, and by source the
    // position of its text in that order.
    static const juce::StringArray& sortedSourceSuffixes();
    static const std::array<int, numModulationSources>& sourceSuffixPositions();

    //==============================================================================
    // Graph manager, under its edit lock: an input record of the node changed.
    void connectionRecordChanged(int inputChannel, const ChannelConnectionRecord& record) noexcept;
    // Marks each row whose parameter has a connected ModIn input.
    void recomputeModulatedRows() noexcept;

    // Published values (any thread).
    bool isRowModulated(int row) const noexcept;
    // Some row may be modulated (a row's mark may have been cleared since it was counted).
    bool anyRowModulated() const noexcept { return modulatedRowCount.load(std::memory_order_acquire) > 0; }
    float getModulatedValue(int row) const noexcept;
    float getModulationSum(int row) const noexcept;
    float getEffectiveAmount(int row, int source) const noexcept;
    // Null for a row without routings. Makes the row's routings when they are
    // not made yet: not on the audio thread.
    QXVModulationRouting* getRouting(int row, int source) const;

    // Memory that the routings and their name lookup take, in bytes.
    size_t getRoutingMemoryBytes() const noexcept;

    // Whether a node state property is one of the routings' settings or a
    // range selection of this node, and how many such names there are.
    bool knowsProperty(const juce::Identifier& name) const noexcept;
    int getNumKnownProperties() const noexcept { return static_cast<int>(propertySlots->size()); }
    // Settings read since the last call that held no finite number (they
    // count as 0); the state loader reports them.
    int takeDamagedSettingCount() noexcept { return damagedSettings.exchange(0); }

    //==============================================================================
    void valueTreePropertyChanged(juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeRedirected(juce::ValueTree& tree) override;

    std::vector<QXVParameter*> parameters;
    std::vector<std::atomic<float>> modulatedValues;
    std::vector<std::atomic<float>> modulationSums;
    std::vector<std::atomic<bool>> modulatedRows;
    std::atomic<int> modulatedRowCount{0};
    std::vector<std::atomic<float>> effectiveAmounts;
    std::vector<QXVRowRoutings> routings;
    QXVProcessorNodeBase& node;
    juce::Random random;

private:
    // An open-addressing table from pooled name (its text's address) to slot.
    class SlotTable
    {
    public:
        void assign(const juce::Identifier& name, std::uint32_t slot);
        bool find(const juce::Identifier& name, std::uint32_t& slot) const noexcept;
        size_t size() const noexcept { return count; }
        size_t getMemoryBytes() const noexcept { return entries.capacity() * sizeof(Entry); }

    private:
        struct Entry
        {
            const void* key = nullptr;
            std::uint32_t slot = 0;
        };
        static size_t hashOf(const void* key) noexcept;
        void grow();

        std::vector<Entry> entries;
        size_t count = 0;
    };

    // Slots: row, source and kind; kind 5 is a row's range selection.
    static constexpr int mappingKind = 5;
    static std::uint32_t makeSlot(int row, int source, int kind) noexcept;

    // The pooled names of a modulatable definition's five settings, by source.
    static std::shared_ptr<const QXVModulationIdLists>
    pooledNameLists(const QXVParameterDefinition& definition);
    void assignSlot(const juce::Identifier& name, std::uint32_t slot);

    float _computeModulatedValue(int row, QXVParameter& parameter, bool publish, int numSamples) noexcept;
    float _plainValueWithoutModulation(int row, QXVParameter& parameter, int numSamples) noexcept;
    float _valueForVoice(int row, int voice, bool atStart) noexcept;
    float _sourceOutputValue(const QXVRoutingSource::Peer& peer) const noexcept;
    float _sourceVoiceValue(const QXVRoutingSource::Peer& peer, int voice, bool atStart) const noexcept;
    float _inputSample(const juce::AudioBuffer<float>& buffer, int channel) const noexcept;
    bool _isModulatedRow(int row, QXVParameter*& parameter) const noexcept;
    void _readSetting(QXVModulationRouting& routing, int kind);
    // Whether a property is setting `kind` of (row, source) by its registered name.
    bool _namesRouting(int row, int source, int kind, const juce::Identifier& property) const noexcept;
    // Whether a setting's stored value reads as other than an unmade routing's (or is damaged).
    static bool _holdsMoreThanTheDefault(int kind, const juce::var& value);
    void _rereadSettings();
    void _selectRange(int row, const juce::Identifier& property);
    // The row and source whose ModIn or depth input a channel is, or false.
    bool _findRoutingForInput(int inputChannel, size_t& row, int& source, bool& isDepthInput) const noexcept;

    std::shared_ptr<SlotTable> propertySlots = std::make_shared<SlotTable>();
    std::atomic<int> damagedSettings{0};
    // Routings whose settings have not been read from the tree since they were made.
    bool settingsStale = false;

    JUCE_DECLARE_NON_COPYABLE(QXVNodeHandler_Parameters)
};
