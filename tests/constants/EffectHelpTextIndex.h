#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace tessaly::test
{
enum class EffectHelpTextKind
{
    titled, // title, empty line, explanation
    bare    // the title alone
};

// One help text of the effect views, the rack and the shared effect-panel
// controls as the tests walk them; views never use this index.
struct EffectHelpTextEntry
{
    int group; // 1 .. 13, as QXVEffectHelpTexts numbers them
    const char* title;
    const juce::String* text;
    EffectHelpTextKind kind;
    bool assembled; // joined from literals and glyphs
};

// The 148 entries in construction order.
const std::vector<EffectHelpTextEntry>& effectHelpTextIndex();
} // namespace tessaly::test
