#pragma once

#include "core/QXVServiceTicker.h"
#include "managers/modulation/QXVParameter.h"
#include "services/QXVProcessorAccess.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_data_structures/juce_data_structures.h>

#include <array>
#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

// What other services ask of the host parameters.
class QXVParameterManagerInterface
{
public:
    virtual ~QXVParameterManagerInterface() = default;

    // Null for an index outside 0..1532.
    virtual QXVParameter* getParameter(int index) const = 0;
    // The normalised value plus the modulation its node adds, limited to 0..1.
    virtual float getModulatedValue(int index) const = 0;
    // getModulatedValue as a snapped value of the active mapping.
    virtual float getModulatedPlainValue(int index) const = 0;
    // Null for an ID that names no parameter.
    virtual QXVParameter* getParameter(const juce::String& parameterID) const = 0;
    // "Parameters": one child per parameter, named by parameter ID, in host order.
    virtual juce::ValueTree getState() const = 0;
    // "Parameters" of one module, children named by local name in the node's order.
    virtual juce::ValueTree getModuleState(int moduleNumber) const = 0;
    // Applies a "Parameters" tree; locked parameters are left alone unless overrideLocks.
    virtual void setState(const juce::ValueTree& state, bool overrideLocks) = 0;
    // setState overriding locks, for a tree whose children are read by a reader
    // that gives a child tree out again only for the same text
    // (QXVXmlTreeReader::Reuse): a child that is the very tree the last such
    // call read at its place holds what it held then and is not read again,
    // and a parameter that already holds what it gives is left as it is.
    virtual void setStateOfKeptTrees(const juce::ValueTree& state) { setState(state, true); }
    // Applies a module tree (children matched by local name) to a module.
    virtual void setModuleState(const juce::ValueTree& state, int moduleNumber) = 0;
    // A handle on the module's node state tree itself (not a copy); invalid
    // for a module without a node.
    virtual juce::ValueTree getNodeState(int moduleNumber) = 0;
};

// Holds the 1,533 host parameters and finds them by table index, by parameter
// ID and by module. State trees store each parameter's "mapped_value" (plain,
// in the active mapping's units; the one read back) and "unmapped_value"
// (normalised). Message thread, except the getters, which any thread may call.
//
// Value changes made off the message thread are delivered to the parameters'
// listeners by this manager's service duty, every 20 ms (at the service
// ticker's idle poll when nothing has played or changed for a second).
class QXVParameterManager : public QXVParameterManagerInterface, public QXVProcessorAccess
{
public:
    static constexpr int numParameters = 1533;
    static constexpr int changeDeliveryIntervalMs = 20;
    // While a host keeps changing parameters off the message thread, its
    // changes reach the listeners (the editor) at most this often (every third
    // delivery tick), so that a burst of automation repaints the editor at a
    // bounded rate; a change after a quiet spell goes with the next tick.
    // A VST2 host on Linux runs the editor's paints under the lock its own
    // parameter calls take, so every paint it waits on delays its automation.
    static constexpr int burstDeliveryIntervalMs = 60;

    explicit QXVParameterManager(QXVProcessorInterface* processorInterface);
    ~QXVParameterManager() override;

    // Creates one parameter per table row, in table order, and hands each to
    // the processor's host list (which owns them): host index = table index.
    void createParameters(juce::AudioProcessor& processor);
    // The same, with the manager owning the parameters (no processor).
    void createParameters();

    int getNumParameters() const noexcept;
    // A module's parameters in local-index order (empty for a module without any).
    const std::vector<QXVParameter*>& getModuleParameters(int moduleNumber) const;

    QXVParameter* getParameter(int index) const override;
    float getModulatedValue(int index) const override;
    float getModulatedPlainValue(int index) const override;
    QXVParameter* getParameter(const juce::String& parameterID) const override;
    juce::ValueTree getState() const override;
    juce::ValueTree getModuleState(int moduleNumber) const override;
    void setState(const juce::ValueTree& state, bool overrideLocks) override;
    void setStateOfKeptTrees(const juce::ValueTree& state) override;
    void setModuleState(const juce::ValueTree& state, int moduleNumber) override;
    juce::ValueTree getNodeState(int moduleNumber) override;

    // Delivers flagged value changes now (the timer does this on its own).
    void deliverPendingChanges();

protected:
    // Whether the session tree holds a lock on the parameter (message thread).
    // Nothing is locked without a session.
    virtual bool isParameterLocked(const QXVParameter& parameter) const;
    // The normalised modulation offset the parameter's node published for it
    // at its last block (through the graph manager); 0 without a routing or a node.
    virtual float getNodeModulationOffset(const QXVParameter& parameter) const;

private:
    template <typename AddToHost> void create(AddToHost&& addToHost);
    // What a restore did not take as stored, counted by kind for its one summary line.
    struct RestoreTally
    {
        int clamped = 0, notFinite = 0, unknown = 0;
        juce::String firstClamped, firstNotFinite;
        // The summary ("Parameter state: ..."); empty when everything was read as stored.
        juce::String summary() const;
    };
    // The stored plain value of a child as a normalised value of the parameter's
    // active mapping, limited to its range (counted as clamped when it was
    // outside); false (counted) when it is no finite number.
    bool readStoredValue(const juce::ValueTree& child, const QXVParameter& parameter, float& normalised,
                         RestoreTally& tally) const;
    void warn(const juce::String& text) const;

    // What setStateOfKeptTrees read from the child at a position and what the
    // parameter held after it; the child is held, so that no other tree takes its address.
    struct KeptRead
    {
        juce::ValueTree child;
        const QXVParameter* parameter = nullptr;
        float normalised = 0.0f, storedPlain = 0.0f, heldPlain = 0.0f;
        int range = -1;
    };
    void applyState(const juce::ValueTree& state, bool overrideLocks, std::vector<KeptRead>* kept);
    std::vector<KeptRead> keptReads;

    std::vector<QXVParameter*> parameters;
    // Ordered by UTF-8 bytes, which is code-point order.
    struct Utf8Less
    {
        bool operator()(const juce::String& a, const juce::String& b) const noexcept
        {
            return std::strcmp(a.toRawUTF8(), b.toRawUTF8()) < 0;
        }
    };
    std::map<juce::String, QXVParameter*, Utf8Less> byId;
    std::array<std::vector<QXVParameter*>, 176> byModule;
    std::vector<std::unique_ptr<QXVParameter>> owned;
    std::atomic<bool> anyChangePending{false};
    // The delivery tick: whether changes were pending.
    bool serveDelivery();
    double lastDeliveryMs = -1.0e9;
    QXVServiceTicker::Duty delivery{changeDeliveryIntervalMs, [this] { return serveDelivery(); }};
};
