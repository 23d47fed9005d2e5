#pragma once

#include <juce_core/juce_core.h>

// One-glyph texts that the converters and the editor show. Each is built from
// its code point (the framework's text constructor from char* takes ASCII only).
namespace QXVGlyphs
{
const juce::String& bullet();             // U+2022
const juce::String& indent();             // three spaces
const juce::String& sun();                // U+2600
const juce::String& privateE131();        // U+E131 (private use)
const juce::String& degree();             // U+00B0
const juce::String& infinity();           // U+221E
const juce::String& plusMinus();          // U+00B1
const juce::String& arrowLeft();          // U+2190
const juce::String& arrowUp();            // U+2191
const juce::String& arrowRight();         // U+2192
const juce::String& arrowDown();          // U+2193
const juce::String& longArrowRight();     // U+27F6
const juce::String& arrowLeftRight();     // U+2194
const juce::String& longArrowLeftRight(); // U+27F7
const juce::String& arrowUpDown();        // U+2195
const juce::String& sharp();              // U+266F
const juce::String& doubleSharp();        // U+1D12A
const juce::String& flat();               // U+266D
const juce::String& doubleFlat();         // U+1D12B

int constructionCount();
} // namespace QXVGlyphs
