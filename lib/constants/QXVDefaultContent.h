#pragma once

#include <juce_core/juce_core.h>

// The default wavetable, which an empty wavetable oscillator names.
namespace QXVDefaultContent
{
const juce::String& defaultWavetableName();
const juce::String& defaultWavetableUuid();
} // namespace QXVDefaultContent
