#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace tessaly::test
{
enum class HelpTextKind
{
    titled,
    oneLine,
    list
};

// One entry of the help-text catalogue as the tests walk it; controls never
// use this index.
struct HelpTextEntry
{
    int group; // 1 .. 23
    const char* title;
    const juce::String* text;              // null for the list
    const juce::Array<juce::String>* list; // the loop-mode names only
    HelpTextKind kind;
    bool composite;
};

// The 228 entries in catalogue order.
const std::vector<HelpTextEntry>& helpTextIndex();
} // namespace tessaly::test
