#pragma once

// juce::String keys the standard hash containers through the framework's own
// std::hash specialisation.
#include <juce_core/juce_core.h>
