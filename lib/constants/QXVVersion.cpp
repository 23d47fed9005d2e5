/*
 * Keeps version and build as separate texts, joined on request.
 */
#include "QXVVersion.h"

const char* const buildNumberText = "10";
const char* const versionNumberText = "2.2.1";

juce::String getVersionText()
{
    // The String must come first, since two char pointers cannot be added.
    return juce::String(versionNumberText) + "r" + buildNumberText;
}
