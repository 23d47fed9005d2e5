#pragma once

#include <juce_core/juce_core.h>

class QXVProcessorInterface;

// The "Cloud Mode" help text as it holds for this instance: with no server
// set there is no connection to retry, so its last paragraph says that no
// server is set instead. Message thread.
juce::String cloudModeTip(QXVProcessorInterface* processorInterface);
