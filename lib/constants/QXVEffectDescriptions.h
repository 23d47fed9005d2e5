#pragma once

#include <juce_core/juce_core.h>

#include <map>

// The effect selector's tooltip of each effect kind, keyed by effect node type
// number (3 reverb .. 12 filter): the product name, the tag line and one
// sentence, separated by empty lines. Built once, on first use
// (initSharedConstants makes that happen at load), never changed. The table is
// read-only: look a key up with find (a const map has no inserting operator[]).
namespace QXVEffectDescriptions
{
const std::map<int, juce::String>& effectDescriptions();

// How often the table was built (1 after load).
int constructionCount();
} // namespace QXVEffectDescriptions
