#pragma once

#include "managers/modulation/QXVParameter.h"

#include <juce_core/juce_core.h>

class QXVProcessorInterface;

// Binds a control to one host parameter, chosen by its global index (the row
// of the parameter-ID table), and turns the parameter's broadcasts into hooks.
// A broadcast reaches the hooks only when its ID is the control's own; an
// unbound control (index -1) hears nothing. Message thread only.
class QXVParameterControlBase : public QXVParameter::Listener
{
public:
    static constexpr int unbound = -1;

    explicit QXVParameterControlBase(QXVProcessorInterface* processorInterface);
    ~QXVParameterControlBase() override;

    // Binds to the parameter of that index (a further call rebinds: the old
    // registration goes first), calls onParameterAttached, then
    // onParameterValueChanged with the present values. An index that names
    // no parameter leaves the control unbound, with a WARN in the log.
    void attachToParameter(int parameterIndex);

    int getParameterIndex() const noexcept { return parameterIndex; }
    bool isListening() const noexcept { return listening; }
    // The bound parameter, null while unbound (or once it is gone).
    QXVParameter* getBoundParameter() const noexcept { return parameter.get(); }
    // The table's ID at the control's index; empty while unbound.
    const juce::String& getOwnParameterId() const noexcept { return ownId; }
    QXVProcessorInterface* getParameterProcessor() const noexcept { return parameterProcessor; }

    // Whether the parameter context menu offers the lock item for this control.
    bool lockable = false;

    // QXVParameter::Listener: filtered by ID, then handed to the hooks.
    void parameterValueChanged(const juce::String& parameterID) override;
    void parameterMappingChanged(const juce::String& parameterID) override;
    void modulatorConnectionChanged(const juce::String& parameterID, int modulatorIndex) override;
    void parameterLockStateChanged(const juce::String& parameterID) override;

    // Whether a broadcast ID is this control's own (same text object or equal text).
    bool isOwnParameterId(const juce::String& parameterID) const noexcept;

protected:
    virtual void onParameterValueChanged(float normalisedValue, float plainValue) = 0;
    virtual void onParameterAttached() {}
    virtual void onParameterMappingChanged() {}
    // The modulator is not passed on: the control re-reads all routings.
    virtual void onModulatorConnectionChanged() {}
    virtual void onLockStateChanged() {}

private:
    void stopListening();

    int parameterIndex = unbound;
    bool listening = false;
    juce::WeakReference<QXVParameter> parameter;
    QXVProcessorInterface* const parameterProcessor;
    juce::String ownId;

    JUCE_DECLARE_NON_COPYABLE(QXVParameterControlBase)
};
