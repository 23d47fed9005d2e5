#pragma once

#include <juce_core/juce_core.h>

// What a node's parameter handler needs of one host parameter. The host
// parameter class implements it; the handler holds the parameters of its node
// by row through this interface and owns none of them.
class QXVNodeParameterInterface
{
public:
    virtual ~QXVNodeParameterInterface() = default;

    // From the parameter's definition.
    virtual bool isModulatable() const = 0;
    // The node input channel of its modulation input 0 (-1 when not modulatable).
    virtual int getModInputChannel() const = 0;
    // The node state property that holds the selected range index; invalid
    // when the parameter has a single range.
    virtual juce::Identifier getMappingStateId() const = 0;

    // Makes the range with this index (limited to the ranges present) the active
    // one; true when the active range changed.
    virtual bool setTessalyMappingSkipModel(int rangeIndex) = 0;
    // Ramp length in steps for later value changes.
    virtual void setRampLength(int steps) noexcept = 0;
    // The smoother goes straight to the present value, nothing left to glide.
    virtual void jumpSmootherToValue() noexcept = 0;
};
