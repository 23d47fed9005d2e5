#pragma once

#include "constants/QXVModulationSources.h"
#include "core/QXVSafeListenerList.h"
#include "parameters/QXVParameterDefinition.h"
#include "services/QXVProcessorAccess.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

// The node-state property names of one modulatable definition's five
// modulation settings (amount, bypass, bipolar, remap skew, depth range) for
// every modulation source: the kind's base followed by the source number. The
// names are pooled (made juce::Identifiers) when first asked for, not when
// made: pooling the names of every row is most of what a first instance would
// otherwise spend at construction, and a host's scan never needs them. One set
// per distinct five bases is shared by every parameter and row that has them
// (shared()); any thread but the audio thread may ask.
class QXVModulationNames
{
public:
    static constexpr int numSources = QXVModulationSources::count;
    static constexpr int numKinds = 5;
    using Bases = std::array<juce::String, numKinds>;
    using BySource = std::vector<std::array<juce::Identifier, numKinds>>;

    explicit QXVModulationNames(Bases kindBases) : bases(std::move(kindBases)) {}
    // The process's set for these bases (made, not pooled, on first request).
    static std::shared_ptr<const QXVModulationNames> shared(const Bases& bases);

    const Bases& getBases() const noexcept { return bases; }
    // The pooled names by kind, each by source.
    const std::array<std::vector<juce::Identifier>, numKinds>& byKind() const;
    // The same names by source, each by kind.
    const BySource& bySource() const;

    // The sources' decimal texts ("0", "1", ...) in code-point order, and by
    // source the position of its text in that order.
    static const juce::StringArray& sortedSourceSuffixes();
    static const std::array<int, numSources>& sourceSuffixPositions();

private:
    void pool() const;

    const Bases bases;
    mutable std::once_flag pooled;
    mutable std::array<std::vector<juce::Identifier>, numKinds> kinds;
    mutable BySource sources;
};

// One host parameter, built from one row of the parameter table and keeping
// that definition. The host's value 0..1 is read through the active mapping
// (one of the definition's one to five ranges).
//
// Threads: any thread may set the value (the host's audio thread included);
// values, the active mapping and the dirty flag are atomics, and setting a
// value neither allocates nor locks. The smoother belongs to the audio thread:
// setters publish a target, getNextSmoothedValue ramps towards it. Listeners
// are called on the message thread only: at once when the value is set there,
// otherwise a flag is raised and the owning manager's timer delivers
// parameterValueChanged (to every listener) within about 20 ms. Mapping
// switches are serialised by a lock that the audio thread never takes.
class QXVParameter : public juce::AudioProcessorParameterWithID, public QXVProcessorAccess
{
public:
    static constexpr int numModulationSources = QXVModulationSources::count;
    static constexpr int numModulationSettings = 5; // amount, bypass, bipolar, remap skew, depth range

    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void parameterValueChanged(const juce::String& parameterID) = 0;
        virtual void parameterMappingChanged(const juce::String& parameterID)
        {
            juce::ignoreUnused(parameterID);
        }
        virtual void modulatorConnectionChanged(const juce::String& parameterID, int modulatorIndex)
        {
            juce::ignoreUnused(parameterID, modulatorIndex);
        }
        virtual void parameterLockStateChanged(const juce::String& parameterID)
        {
            juce::ignoreUnused(parameterID);
        }
    };

    // The definition is moved in; one without mappings gets a 0..1 "Percent" range.
    QXVParameter(QXVProcessorInterface* processorInterface, int globalIndex,
                 QXVParameterDefinition definition);
    // Shares a definition nobody changes (the parameter table's, one per process).
    QXVParameter(QXVProcessorInterface* processorInterface, int globalIndex,
                 std::shared_ptr<const QXVParameterDefinition> definition);
    ~QXVParameter() override;

    // juce::AudioProcessorParameter
    float getValue() const override;
    // Ignores values that are no finite number; limits the rest to 0..1.
    void setValue(float newValue) override;
    float getDefaultValue() const override;
    int getNumSteps() const override;
    // The active mapping's text with its unit, accidental glyphs as "#" and "b".
    juce::String getText(float normalisedValue, int maximumLength) const override;
    // Unreadable numbers ("nan", "inf") give the present value.
    float getValueForText(const juce::String& text) const override;

    void setValueIgnoringListener(float normalisedValue, Listener* excluded);
    // After a value was set from a stored plain value: keeps that plain value
    // exactly while it stands for the value held (the float round trip through
    // the normalised value may move it by a rounding step).
    void keepStoredPlainValue(float plainValue) noexcept;
    void setPlainValue(float plainValue, Listener* excluded = nullptr);
    // setPlainValue, then tells the host.
    void setPlainValueNotifyingHost(float plainValue, Listener* excluded = nullptr);
    // Audio thread: setPlainValue, with the host told later by the message
    // thread's delivery of pending value changes (no lock or allocation here).
    // On the message thread it is setPlainValueNotifyingHost.
    void setPlainValueNotifyingHostLater(float plainValue);
    float getPlainValue() const noexcept { return plainValue.load(std::memory_order_relaxed); }

    // Audio thread: advances the ramp by numSamples (0 only reads) and returns
    // the smoothed value in the active mapping's units, snapped.
    float getNextSmoothedValue(int numSamples) noexcept;
    // Audio thread: the same advance, returning the smoothed normalised value (0..1).
    float advanceSmoothedNormalised(int numSamples) noexcept;
    // Audio thread: the smoother stands at the latest target at once, nothing
    // left to glide; returns that normalised value.
    float jumpSmootherToTarget() noexcept;
    // Audio thread: the range of the value the smoother took last, which may
    // trail the active range by a block; what the audio thread reads in a
    // block is meant in it.
    int getAudioRangeIndex() const noexcept { return smoothedRange.load(std::memory_order_relaxed); }
    const QXVParameterRange& getAudioRange() const noexcept;
    // Ramp length in steps for later value changes (below 1: no ramp).
    void setRampLength(int steps) noexcept;
    // The smoother goes straight to the present value (at prepare).
    void jumpSmootherToValue() noexcept;
    // Audio thread: the smoother is still gliding towards its target.
    bool isSmoothing() const noexcept { return stepsRemaining > 0; }

    // Counts every change of any parameter's value, target, range, ramp or
    // modulation connections, in every instance: a reader that saw the same
    // count before and after knows that nothing it read has moved since.
    static std::atomic<std::uint32_t>& changeCount() noexcept;

    // Makes a mapping active (the index is limited to the ones there are). With
    // convertValueOnMappingChange, a value moving between time- and
    // frequency-like mappings keeps its meaning; otherwise its position stays.
    // The smoother jumps. The result is true when the active mapping changed.
    // selectRange followed by deliverRangeNotices.
    bool setTessalyMappingSkipModel(int rangeIndex);
    // The switch itself: the index, and the value that moves with it, are
    // stored; nobody is told yet. Cheap, so that a node may hold its lock for it.
    bool selectRange(int rangeIndex);
    // Tells the listeners, and the host when the value moved, of the switches
    // that selectRange stored since the last delivery.
    void deliverRangeNotices();
    std::atomic<bool> convertValueOnMappingChange{false};

    // The node-state property of a modulation setting: kind 0 amount, 1 bypass,
    // 2 bipolar, 3 remap skew, 4 depth range, for a modulation source. The
    // registered per-source name when there is one, else the kind's base name
    // followed by the source number. Null for another kind or an unmodulatable parameter.
    juce::Identifier getModulationPropertyId(int kind, int modulatorIndex) const;
    // Registration of the per-source names (source k, setting kind); empty until then.
    // The lists are immutable and shared by every parameter with the same names.
    using ModulatorPropertyIds = std::vector<std::array<juce::Identifier, numModulationSettings>>;
    void setModulatorPropertyIds(std::shared_ptr<const ModulatorPropertyIds> ids);
    void setModulatorPropertyIds(ModulatorPropertyIds ids);
    // The registered names as a set pooled when first read (see QXVModulationNames).
    void setModulationNames(std::shared_ptr<const QXVModulationNames> names);
    // Pools the registered set's names on the first call (not on the audio thread).
    const ModulatorPropertyIds& getModulatorPropertyIds() const;

    void sendModulatorConnectionChangedMessage(int modulatorIndex);
    void sendLockStateChangedMessage();

    // Message thread.
    void addListener(Listener* listener);
    void removeListener(Listener* listener);
    // How many of our listeners are attached (a view that forgot to detach shows here).
    int getNumListeners() const noexcept { return listeners != nullptr ? listeners->size() : 0; }
    // The framework's listeners (the host side) stay reachable beside ours.
    using juce::AudioProcessorParameter::addListener;
    using juce::AudioProcessorParameter::removeListener;

    // Set whenever the value or a modulation connection changes; the node's
    // parameter handler clears it when it re-reads the value.
    bool isValueDirty() const noexcept { return valueDirty.load(std::memory_order_acquire); }
    void clearValueDirty() noexcept { valueDirty.store(false, std::memory_order_release); }

    int getGlobalIndex() const noexcept { return globalIndex; }
    int getModuleNumber() const noexcept { return definition.moduleNumber; }
    int getLocalIndex() const noexcept { return definition.localIndex; }
    bool isModulatable() const noexcept { return definition.isModulatable; }
    // The node input channel of modulation input 0 (-1 when not modulatable).
    int getModInputChannel() const noexcept { return definition.modInputChannel; }
    // The node state property that holds the selected range index; invalid
    // when the parameter has a single range.
    const juce::Identifier& getMappingStateId() const noexcept { return definition.mappingStateID; }
    const juce::String& getShortName() const noexcept { return definition.shortName; }
    const juce::String& getLocalName() const noexcept { return definition.localName; }
    const QXVParameterDefinition& getDefinition() const noexcept { return definition; }
    const juce::Array<QXVParameterRange>& getRanges() const noexcept { return definition.mappings; }
    int getActiveRangeIndex() const noexcept { return activeRangeIndex.load(std::memory_order_acquire); }
    const QXVParameterRange& getActiveRange() const noexcept;
    // Pooled keys of the parameter ID and the local name (children of state trees).
    const juce::Identifier& getIdKey() const noexcept { return idKey; }
    const juce::Identifier& getLocalNameKey() const noexcept { return localNameKey; }

    // Conversions through a range: a plain value is limited to start..end (no
    // number gives start) before it is normalised, the result limited to 0..1;
    // a normalised value becomes a snapped plain value.
    static float toNormalised(const QXVParameterRange& range, float plain) noexcept;
    static float toPlain(const QXVParameterRange& range, float normalised) noexcept;
    static float snapToRange(const QXVParameterRange& range, float plain) noexcept;

    // Value changes made off the message thread raise a flag; a manager that
    // polls the flags on the message thread attaches its own "any pending"
    // flag here. Without one, each burst of changes posts one delivery.
    void attachChangeFlag(std::atomic<bool>* anyPending) noexcept;
    // Message thread: calls parameterValueChanged on every listener when a
    // change was flagged since the last delivery, and tells the host of a
    // value set by setPlainValueNotifyingHostLater.
    void deliverPendingValueChange();

private:
    struct MappingRecord
    {
        juce::Identifier lastConverterName; // null until the first switch records one
        float lastValue = 0.0f;
    };

    void storeValue(float normalisedValue) noexcept;
    void notifyValueChanged(Listener* excluded);
    void publishTarget(float normalisedValue, bool jump) noexcept;
    int clampRangeIndex(int index) const noexcept;
    static void countChange() noexcept { changeCount().fetch_add(1, std::memory_order_acq_rel); }
    float mappingChangeValue(const QXVParameterRange& from, const QXVParameterRange& to, float oldPlain,
                             float normalised) const;
    double hostBpm() const;

    const int globalIndex;
    const std::shared_ptr<const QXVParameterDefinition> sharedDefinition;
    const QXVParameterDefinition& definition;
    juce::Identifier idKey, localNameKey;

    std::atomic<float> plainValue{0.0f};
    std::atomic<float> normalisedValue{0.0f};
    std::atomic<int> activeRangeIndex{0};
    std::atomic<bool> valueDirty{true};

    // The smoother's target as set by any thread: float bits and a jump flag.
    std::atomic<std::uint64_t> publishedTarget{0};
    std::atomic<int> rampLength{0};
    // Audio thread only.
    float smoothedPresent = 0.0f, smoothedTarget = 0.0f, smoothedStep = 0.0f;
    int stepsRemaining = 0;
    // Written by the audio thread; atomic so that other threads may read it.
    std::atomic<int> smoothedRange{0};
    // The plain value last converted, with the normalised value and range it came from.
    float lastConvertedNormalised = std::numeric_limits<float>::quiet_NaN();
    int lastConvertedRange = -1;
    float lastConvertedPlain = 0.0f;

    std::atomic<bool> changePending{false};
    std::atomic<bool> hostNoticePending{false};
    std::atomic<std::atomic<bool>*> managerChangeFlag{nullptr};

    std::unique_ptr<QXVSafeListenerList<Listener>> listeners;
    std::shared_ptr<const ModulatorPropertyIds> modulatorPropertyIds;
    std::shared_ptr<const QXVModulationNames> modulationNames;

    std::recursive_mutex mappingLock;
    MappingRecord mappingRecord;
    // Notices owed by selectRange (under mappingLock).
    bool mappingNoticePending = false, valueNoticePending = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE(QXVParameter)
    JUCE_DECLARE_NON_COPYABLE(QXVParameter)
};
