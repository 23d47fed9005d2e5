/*
 * Keeps a control registered with at most one parameter and passes on that parameter's broadcasts.
 * Attaching drops the old registration, looks the new parameter up by index, and stores the
 * binding before it registers and calls the hooks, so they see the new state. A broadcast carries
 * no value, so the value handler reads the present ones from the parameter. The parameter is held
 * weakly and may be destroyed before the control.
 */
#include "QXVParameterControlBase.h"

#include "constants/QXVModuleIds.h"
#include "managers/modulation/QXVParameterManager.h"
#include "services/QXVProcessorInterface.h"

QXVParameterControlBase::QXVParameterControlBase(QXVProcessorInterface* processorInterface)
    : parameterProcessor(processorInterface)
{
}

QXVParameterControlBase::~QXVParameterControlBase()
{
    // Left registered, the control would remain as a dangling pointer among the parameter's
    // listeners.
    stopListening();
}

void QXVParameterControlBase::stopListening()
{
    // The weak reference is null once the parameter is gone, and then there is nothing to
    // unregister from.
    if (listening)
        if (auto* old = parameter.get())
            old->removeListener(this);
    listening = false;
}

void QXVParameterControlBase::attachToParameter(int index)
{
    // Comes before the lookup, so a rebind that fails also ends the old binding.
    stopListening();
    auto* manager = parameterProcessor != nullptr ? parameterProcessor->getParameterManager() : nullptr;
    auto* found = manager != nullptr ? manager->getParameter(index) : nullptr;
    const auto& ids = QXVModuleIds::parameterIds();
    if (found == nullptr || index < 0 || index >= ids.size())
    {
        // A null parameter is never dereferenced: the control stays unbound.
        parameterIndex = unbound;
        parameter = nullptr;
        ownId = {};
        const auto text = "A control was asked to bind to parameter index " + juce::String(index) +
                          ", which names no parameter; it stays unbound";
        if (parameterProcessor != nullptr)
            parameterProcessor->log() << QXVLogLevel::WARN << text;
        else
            writeLogLineDirect(text, QXVLogLevel::WARN);
        return;
    }

    listening = true;
    parameterIndex = index;
    ownId = ids[index];
    parameter = found;
    found->addListener(this);
    onParameterAttached();
    // Fetched again through the weak reference, as the hook just called may have changed the
    // binding.
    if (auto* p = parameter.get())
        onParameterValueChanged(p->getValue(), p->getPlainValue());
}

bool QXVParameterControlBase::isOwnParameterId(const juce::String& parameterID) const noexcept
{
    // An unbound control's ID is empty and would otherwise equal an empty broadcast ID.
    if (ownId.isEmpty())
        return false;
    // Copies of a juce::String share their text, so the pointer test can settle a match without
    // comparing characters.
    return parameterID.getCharPointer() == ownId.getCharPointer() || parameterID == ownId;
}

void QXVParameterControlBase::parameterValueChanged(const juce::String& parameterID)
{
    if (!isOwnParameterId(parameterID))
        return;
    if (auto* p = parameter.get())
        onParameterValueChanged(p->getValue(), p->getPlainValue());
}

void QXVParameterControlBase::parameterMappingChanged(const juce::String& parameterID)
{
    if (isOwnParameterId(parameterID))
        onParameterMappingChanged();
}

void QXVParameterControlBase::modulatorConnectionChanged(const juce::String& parameterID, int)
{
    if (isOwnParameterId(parameterID))
        onModulatorConnectionChanged();
}

void QXVParameterControlBase::parameterLockStateChanged(const juce::String& parameterID)
{
    if (isOwnParameterId(parameterID))
        onLockStateChanged();
}
