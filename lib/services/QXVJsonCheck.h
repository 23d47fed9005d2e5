#pragma once

#include <juce_core/juce_core.h>

class QXVProcessorInterface;

// True when the text parses as JSON and, if it is an object, has no member
// "errors". With a processor, a false result is explained in its log (with
// secrets redacted and long texts capped).
bool isValidJson(const juce::String& text, QXVProcessorInterface* processor);
