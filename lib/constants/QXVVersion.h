#pragma once

#include <juce_core/juce_core.h>

// Build number of this release; the version text is "2.2.1r" + this.
extern const char* const buildNumberText;

// The program's version text, "2.2.1r10"; a new String on each call.
juce::String getVersionText();

// The plain release version, "2.2.1".
extern const char* const versionNumberText;
