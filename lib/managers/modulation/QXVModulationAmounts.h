#pragma once

#include <juce_core/juce_core.h>

class QXVProcessorInterface;

// Maps every modulation amount and depth range of the listed parameters (all
// 47 sources) from a range of -1..1 onto the half as wide one: a value v that
// is not 0 becomes (v + 1) * 0.5 - 0.5 in single precision; 0 stays. A value
// that is not finite becomes 0. Used when a parameter's mapping changes so
// that its modulations keep their reach. Message thread.
void halveModulationAmounts(const juce::Array<unsigned int>& parameterIndexes,
                            QXVProcessorInterface* processorInterface);
