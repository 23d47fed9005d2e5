#pragma once

#include "constants/QXVMessageNames.h"
#include "core/QXVSafeListenerList.h"
#include "managers/modulation/QXVModulationStates.h"
#include "managers/session/QXVMessageManager.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_graphics/juce_graphics.h>

#include <memory>
#include <utility>
#include <vector>

class QXVParameter;

// Connects the 47 modulation sources to parameters and keeps each routing's
// settings. Source k (0..46) is module k + 3 sending on its output 0; the
// routing of parameter P from k is the graph connection into P's ModIn k
// (channel base + k), a depth routing of slot k from source j the connection
// from module j + 3 into ModDepthIn k (base + 47 + k). The settings are
// properties of P's node state, written without undo so that the node hears
// them: "ModAmount", "ModBypass", "ModBiPolar", "ModRemapSkew" and
// "DepthModRange", each followed by k. Parameters are named by their global
// index (0..1532).
//
// Message thread. Only modulatable parameters and sources 0..46 are routed;
// a routing onto a node's MIDI channel (4096) is refused with a WARN.
class QXVModulationManager : public QXVProcessorAccess, public QXVMessageListener
{
public:
    static constexpr int numModulationSources = 47;

    struct DepthModulationInfo
    {
        bool valid = false;
        juce::int32 depthModulatorIndex = -1;
        float depthRange = 0.0f;
        bool hasDepth = false;
    };

    struct ModulationInfo
    {
        bool valid = false;
        juce::int32 modulatorIndex = -1;
        juce::int32 parameterIndex = -1;
        float amount = 0.0f;
        bool bypass = false;
        bool biPolar = false;
        float remapSkew = 0.0f;
        DepthModulationInfo depth;
    };

    // Told, on the message thread, when a routing's bypass changed.
    class Listener
    {
    public:
        explicit Listener(QXVProcessorInterface* processorInterface);
        virtual ~Listener();
        virtual void connectionBypassChanged(int parameterIndex, int modulatorIndex)
        {
            juce::ignoreUnused(parameterIndex, modulatorIndex);
        }

        QXVProcessorInterface* const processorInterface;
    };

    // The primary and secondary colour of a routing as the editor draws it.
    using Colours = std::pair<juce::Colour, juce::Colour>;
    static Colours displayedColours() { return {juce::Colour(0xfffbcb15), juce::Colour(0xffa78500)}; }
    static Colours otherColours() { return {juce::Colour(0xff8d7aff), juce::Colour(0xff665cea)}; }
    static Colours bypassedColours() { return {juce::Colour(0xffa6aec0), juce::Colour(0xff6f788a)}; }

    explicit QXVModulationManager(QXVProcessorInterface* processorInterface);
    ~QXVModulationManager() override;

    virtual bool canAddModulation(int parameterIndex, int k);
    // Connects k into the parameter's ModIn k with an amount of 0.25, less
    // when the value is near the top (1 - value).
    virtual void addModulation(int parameterIndex, int k, bool notify);
    // Removes the routing and its depth routing, all five settings back to
    // their defaults; returns the routing as it was.
    virtual ModulationInfo removeModulation(int parameterIndex, int k);
    // The routing while its connection exists, else a record that is not valid.
    virtual ModulationInfo getModulation(int parameterIndex, int k);
    // Connects source j into ModDepthIn k; with moveAmountToRange the routing's
    // amount becomes its depth range.
    virtual void addDepthModulation(int parameterIndex, int j, int k, bool moveAmountToRange, bool notify);
    // Removes it and folds the depth range back into the amount.
    virtual DepthModulationInfo removeDepthModulation(int parameterIndex, int j, int k);
    // The sources connected into the parameter's ModIn channels, ascending.
    virtual std::vector<int> getConnectedModulators(int parameterIndex);

    virtual void setModAmount(int parameterIndex, int k, float amount);
    virtual void setModBypass(int parameterIndex, int k, bool bypass);
    virtual void setModBiPolar(int parameterIndex, int k, bool biPolar);
    // Limited to -1..1.
    virtual void setModRemapSkew(int parameterIndex, int k, float skew);
    virtual void setDepthModRange(int parameterIndex, int k, float range);
    // Absent or damaged settings read 0 or false.
    virtual float getModAmount(int parameterIndex, int k);
    bool getModBypass(int parameterIndex, int k);
    bool getModBiPolar(int parameterIndex, int k);
    float getModRemapSkew(int parameterIndex, int k);
    virtual float getDepthModRange(int parameterIndex, int k);

    void sendConnectionBypassChangedMessage(int parameterIndex, int k);

    // Bypassed routings grey; the displayed modulator (the highlight state's
    // preferred one: k, or `candidate`) yellow; the others violet.
    Colours getModulationColours(int parameterIndex, int k);
    Colours getModulationColoursFor(int parameterIndex, int k, int candidate);

    void setModMatrixAvailable(bool available) noexcept { modMatrixAvailable = available; }
    bool isModMatrixAvailable() const noexcept { return modMatrixAvailable; }
    // Whether a modulator's preview menu offers "View in Mod Matrix"; off
    // unless a caller (a test, a later view) turns it on.
    bool isModMatrixLinked() const noexcept { return modMatrixLinked; }
    bool modMatrixLinked = false;

    QXVModulationMatrixState& getMatrixState() noexcept { return *matrixState; }
    QXVModulationHighlightState& getHighlightState() noexcept { return *highlightState; }
    QXVModulatorQuickViewState& getQuickViewState() noexcept { return *quickViewState; }

    void addListener(Listener* listener) { listeners.addListener(listener); }
    void removeListener(Listener* listener) { listeners.removeListener(listener); }

protected:
    // The parameter when it is modulatable, else null (a WARN names why when
    // `action` is given); sources must lie in 0..46.
    QXVParameter* routableParameter(int parameterIndex, const char* action, int j, int k);
    // The node state of the parameter's module (invalid when none).
    juce::ValueTree settingsTree(const QXVParameter& parameter);
    // Whether the destination channel is a node's MIDI channel (refused with a WARN).
    bool landsOnMidiChannel(const QXVParameter& parameter, int channel, const juce::String& what);

private:
    // The node state and property name of a routing's setting; false when there is none.
    bool findSetting(int parameterIndex, int kind, int k, juce::ValueTree& tree, juce::Identifier& id);
    void writeSetting(int parameterIndex, int kind, int k, const juce::var& value);
    // Removes the setting's property from the node state.
    void clearSetting(int parameterIndex, int kind, int k);
    // A valid record with the indexes and the four settings of the routing.
    ModulationInfo readRouting(int parameterIndex, int k);
    juce::var readSetting(int parameterIndex, int kind, int k);
    DepthModulationInfo removeDepthRouting(QXVParameter& parameter, int sourceModule, int j, int k);

    QXVSafeListenerList<Listener> listeners;
    std::unique_ptr<QXVModulationMatrixState> matrixState;
    std::unique_ptr<QXVModulationHighlightState> highlightState;
    std::unique_ptr<QXVModulatorQuickViewState> quickViewState;
    bool modMatrixAvailable = false;
};
